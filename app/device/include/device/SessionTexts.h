#pragma once
// The configuration values the session uses, handed in by the application from its
// configuration record. (The texts of what it tells the user are the application's:
// NoticeTexts.)

#include <QString>

#include "device/ModelIdentity.h"

namespace deskmate::device {

struct SessionTexts {
    FamilyLabels labels;
    bool serviceMode = false;  // the service page is enabled
};

}  // namespace deskmate::device
