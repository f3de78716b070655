#pragma once
// The single-instance channel a running Vantor_dm holds, as the other programs of the system
// reach it: its name and the message numbers they send over it. The application posts each
// message it receives to its main window under the same number.

#include <QString>

#include "platform/ApplicationMessages.h"

namespace deskmate::platform {

inline const QString kApplicationChannelName =
    QString::fromLatin1(kApplicationChannelSocketName.data(),
                        static_cast<qsizetype>(kApplicationChannelSocketName.size()));

}  // namespace deskmate::platform
