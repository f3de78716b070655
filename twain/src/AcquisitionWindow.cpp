/*
 * Creates the windowless NoUiAcquisition every time, without checking its environment variable.
 */
#include "twain/AcquisitionWindow.h"

#include "NoUiAcquisition.h"

namespace deskmate::twain {

std::unique_ptr<AcquisitionWindow> AcquisitionWindow::Create(AcquisitionHost& host) {
    return std::make_unique<NoUiAcquisition>(host);
}

}  // namespace deskmate::twain
