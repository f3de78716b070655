#include "settings/SettingsWriter.h"

#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::settings {

namespace {

// The date and time go out after installation, before the settings only the R-30 and T-30 have.
constexpr DeviceSetting kDateTimeBefore = DeviceSetting::Resolution;

}  // namespace

std::vector<std::uint8_t> SettingsWriter::SettingPacket(DeviceSetting setting, std::uint8_t value) {
    const std::uint8_t params[] = {value};
    return protocol::BuildPacket(CommandOf(setting), params);
}

std::vector<std::uint8_t> SettingsWriter::DateTimePacket(const protocol::BoardDateTime& time) {
    return protocol::BuildPacket(protocol::ToByte(protocol::Code::DateTime),
                                 protocol::EncodeDateTime(time));
}

bool SettingsWriter::Apply(const PageValues& page, SettingsBoard& board) {
    bool ok = true;
    for (DeviceSetting setting : kEveryDeviceSetting) {
        if (setting == kDateTimeBefore && ok && page.picked != board.BoardTime()) {
            // The board's clock is left as it was: its reply to this command reports the new one.
            ok = board.Send(DateTimePacket(page.picked));
        }
        const std::optional<int> item = page.items[Index(setting)];
        // A group with nothing selected has no value to give the board.
        if (!ok || !item || *item < 0 || *item == board.Mirror(setting)) continue;
        ok = board.Send(SettingPacket(setting, static_cast<std::uint8_t>(*item)));
        if (ok) board.StoreMirror(setting, *item);
        board.Pause();
    }
    return ok;
}

}  // namespace deskmate::settings
