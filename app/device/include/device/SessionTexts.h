#pragma once
// The configuration values the session uses, handed in by the application from its
// configuration record.

#include <QString>

#include "device/ModelIdentity.h"

namespace deskmate::device {

struct SessionTexts {
    QString msgConfirmation;  // caption of every box
    QString msgUsbOpenErr;
    QString msgDetatchErr;
    QString msgWriteErr;
    QString msgCmdErr;
    QString msgModeErr;
    FamilyLabels labels;
    bool serviceMode = false;  // the service page is enabled
};

}  // namespace deskmate::device
