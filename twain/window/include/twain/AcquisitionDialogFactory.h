#pragma once
// The factory a shipped data source hands to its DataSource: the acquisition dialog, or nothing
// when the host runs no Qt widget application on the calling thread (reason on stderr).

#include <memory>

#include "twain/AcquisitionWindow.h"

namespace deskmate::twain {

std::unique_ptr<AcquisitionWindow> CreateAcquisitionDialog(AcquisitionHost& host);

}  // namespace deskmate::twain
