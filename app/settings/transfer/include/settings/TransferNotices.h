#pragma once
// The message each outcome of a firmware update or header/footer transfer gets, or none.
// Texts from the configuration record, captioned MsgConfirmation, except the fixed
// "No Response" box of a board that never answered the update request.

#include <optional>
#include <string>

#include "device/DeviceSession.h"
#include "settings/AppConfig.h"
#include "settings/FirmwareFile.h"

namespace deskmate::settings {

struct Notice {
    std::string text;
    std::string caption;
    bool okCancel = false;  // OK and Cancel instead of OK alone

    bool operator==(const Notice&) const = default;
};

class TransferNotices {
  public:
    // Refused: the key that starts update mode is Feed on the T-30 layout, Save elsewhere.
    static std::optional<Notice> ForFirmwareStart(device::DeviceSession::FirmwareStartResult result,
                                                  bool t30Layout, const AppConfig& config);
    // A file gone or read short ends the update silently; one that cannot be had says so.
    static std::optional<Notice> ForFirmwareFile(FirmwareFile::Status status,
                                                 const AppConfig& config);
    // A block not written has been reported by the session already.
    static std::optional<Notice> ForHeaderFooter(device::DeviceSession::BlockAnswer answer,
                                                 const AppConfig& config);
};

}  // namespace deskmate::settings
