#pragma once
// The board's key sequences as the panels run them: print, colour, density, feed, page and stop,
// and the identification by hand of the model selection. Logic only; the windows keep what they
// show (a button that ignores clicks while its sequence runs) around these calls.
//
// Threads: GUI thread. The busy flag these sequences wait for is written by the session's packet
// handler on the listening thread, so the busy waits poll without running events.

#include <QByteArray>
#include <cstdint>

#include "device/DeviceSession.h"
#include "protocol/Keys.h"

namespace deskmate::device {

class BoardCommands {
  public:
    // `session` must outlive the commands.
    explicit BoardCommands(DeviceSession& session) : m_session(session) {}

    // Sends key `number` (code 13). True when written.
    bool Key(std::uint8_t number);
    // The stop key when the board is busy.
    void StopIfBusy();
    // A busy board is stopped first and waited for (at most 500 ms); then `key` of `family`.
    bool KeyAfterBusy(protocol::ModelFamily family, protocol::BoardKey key);

    // Main panel's feed: a busy board is stopped and waited for; then the T-30 stops a running
    // operation or feeds, the others feed.
    void Feed();
    // Print, then 200 ms with events running before the button takes clicks again.
    void Print(protocol::ModelFamily family);
    // Colour or density: the key, then the setting's query (the board answers a key with the key;
    // asking for the setting is what moves the lamp), then 150 ms with events running.
    void SettingKey(protocol::ModelFamily family, protocol::BoardKey key, std::uint8_t queryCode);
    // R-35 page back, page forward, screen: the key, then the status, so that the session follows
    // the sheet to its destination page.
    void PageKey(protocol::BoardKey key);
    // R-35 stop: in state 0 the board takes no stop key from the panel.
    void StopUnlessBusy();

    // The model selection: identification as if the board had named itself `modelName`.
    bool IdentifyAs(const QByteArray& modelName);

  private:
    DeviceSession& m_session;
};

}  // namespace deskmate::device
