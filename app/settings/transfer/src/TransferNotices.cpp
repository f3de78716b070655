/*
 * Three functions turn a session outcome or a file-read status into the Notice a transfer page
 * shows, or into nullopt when it shows nothing. Each one reads only its arguments. As a result,
 * the same outcome and configuration always give the same notice.
 */
#include "settings/TransferNotices.h"

namespace deskmate::settings {

using device::DeviceSession;

std::optional<Notice> TransferNotices::ForFirmwareStart(DeviceSession::FirmwareStartResult result,
                                                        bool t30Layout, const AppConfig& config) {
    switch (result) {
        case DeviceSession::FirmwareStartResult::Refused:
            // The layout flag only chooses between the two refusal texts; both use the same
            // caption.
            return Notice{t30Layout ? config.MsgUpDateModeErr2 : config.MsgUpDateModeErr,
                          config.MsgConfirmation};
        case DeviceSession::FirmwareStartResult::NoResponse:
            return Notice{"No Response", "Error"};
        case DeviceSession::FirmwareStartResult::NotWritten:
        case DeviceSession::FirmwareStartResult::Accepted:
            break;
    }
    // Reached by NotWritten and Accepted, and also by any value outside the listed cases.
    return std::nullopt;
}

std::optional<Notice> TransferNotices::ForFirmwareFile(FirmwareFile::Status status,
                                                       const AppConfig& config) {
    // Read, Missing and ShortRead all give no notice.
    if (status != FirmwareFile::Status::Unreadable) return std::nullopt;
    // The third field asks for OK and Cancel.
    return Notice{config.MsgUpdateFileErr, config.MsgConfirmation, true};
}

std::optional<Notice> TransferNotices::ForHeaderFooter(DeviceSession::BlockAnswer answer,
                                                       const AppConfig& config) {
    switch (answer) {
        case DeviceSession::BlockAnswer::Written:
            // The user now confirms the new strips on the board's own panel.
            return Notice{config.MsgOperateText, config.MsgConfirmation};
        case DeviceSession::BlockAnswer::Refused:
        case DeviceSession::BlockAnswer::NoAnswer:
            // A refusal and a missing answer share one text.
            return Notice{config.MsgHfdTransErr, config.MsgConfirmation};
        case DeviceSession::BlockAnswer::NotWritten:
            break;
    }
    return std::nullopt;
}

}  // namespace deskmate::settings
