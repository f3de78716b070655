#pragma once
// Set on the device page: every shown setting whose group differs from the board's last
// reported value goes to the board, one packet each, in a fixed order, and the date and time
// when the pickers differ from the board's clock. The first packet that cannot be written ends
// the run; what was written before it stays written.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/Replies.h"
#include "settings/DeviceSettings.h"

namespace deskmate::settings {

// What the page shows when Set is pressed.
struct PageValues {
    // Per setting: the selected item, -1 with nothing selected; nothing while the group is hidden.
    std::array<std::optional<int>, kDeviceSettingCount> items{};
    // The date picker's day and the time picker's hour and minute (seconds are not sent).
    protocol::BoardDateTime picked;
};

// The board as Set reaches it (the device session).
class SettingsBoard {
  public:
    virtual ~SettingsBoard() = default;
    // The board's last reported value of the setting. Read afresh for every setting: replies
    // arriving during the pauses rewrite it.
    virtual int Mirror(DeviceSetting setting) const = 0;
    virtual void StoreMirror(DeviceSetting setting, int value) = 0;
    virtual protocol::BoardDateTime BoardTime() const = 0;
    // Writes one packet with the settings' retry; true when written.
    virtual bool Send(std::span<const std::uint8_t> packet) = 0;
    // The short pause after each setting, in which the board's replies are handled.
    virtual void Pause() = 0;
};

class SettingsWriter {
  public:
    // Runs Set; true when everything that had to go was written (the window may close).
    static bool Apply(const PageValues& page, SettingsBoard& board);

    // The one-byte setting packet (N = 2) and the date and time packet (N = 7).
    static std::vector<std::uint8_t> SettingPacket(DeviceSetting setting, std::uint8_t value);
    static std::vector<std::uint8_t> DateTimePacket(const protocol::BoardDateTime& time);
};

}  // namespace deskmate::settings
