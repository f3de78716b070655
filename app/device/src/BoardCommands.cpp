/*
 * Sends the board its key packets through the session. Most commands first stop a busy board and
 * poll until the busy flag clears, then write the key and pump events so its reply can reach the
 * record. Setting and page keys then send a query, so the record learns the value or the page that
 * results.
 */
#include "device/BoardCommands.h"

#include <chrono>

#include "protocol/Codes.h"
#include "protocol/Keys.h"
#include "protocol/Packet.h"

namespace deskmate::device {

namespace {

using namespace std::chrono_literals;
using protocol::BoardKey;
using protocol::ModelFamily;

constexpr std::uint8_t kKeyFeedV8 = 3;
constexpr std::uint8_t kKeyFeedT30 = 6;
// The poll ends early once the listening thread clears the busy flag on a status reply.
constexpr auto kBusyWait = 500ms;  // for a stopped board to leave state 0
constexpr auto kPrintSettle = 200ms;
constexpr auto kSettingSettle = 150ms;

}  // namespace

bool BoardCommands::Key(std::uint8_t number) {
    return m_session.Send(protocol::BuildPacket(protocol::Code::Key, {number}), RetryKind::None);
}

void BoardCommands::StopIfBusy() {
    if (m_session.View().busy) Key(protocol::kStopKeyNumber);
}

bool BoardCommands::KeyAfterBusy(ModelFamily family, BoardKey key) {
    StopIfBusy();
    const SessionRecord& record = m_session.View();
    m_session.Waiter().Polling(kBusyWait, [&record] { return record.busy == 0; });
    // A key this family has no number for falls back to the stop key.
    return Key(protocol::KeyNumber(family, key).value_or(protocol::kStopKeyNumber));
}

void BoardCommands::Feed() {
    const SessionRecord& record = m_session.View();
    if (record.busy) {
        Key(protocol::kStopKeyNumber);
        m_session.Waiter().Polling(kBusyWait, [&record] { return record.busy == 0; });
    }
    // On the T30 the feed key doubles as stop while an operation is in progress.
    if (record.isT30) {
        Key(record.operationInProgress ? protocol::kStopKeyNumber : kKeyFeedT30);
    } else {
        Key(kKeyFeedV8);
    }
}

void BoardCommands::Print(ModelFamily family) {
    KeyAfterBusy(family, BoardKey::Print);
    m_session.Waiter().Pumping(kPrintSettle);
}

void BoardCommands::SettingKey(ModelFamily family, BoardKey key, std::uint8_t queryCode) {
    const bool written = KeyAfterBusy(family, key);
    // One pump step lets the board take the key before the query asks for the changed setting.
    m_session.Waiter().Pumping(platform::Waiter::kStep);
    // Send reports true when the link is down, so written is not proof the key reached the board.
    if (written) m_session.Query(queryCode, RetryKind::None);
    m_session.Waiter().Pumping(kSettingSettle);
}

void BoardCommands::PageKey(BoardKey key) {
    if (!KeyAfterBusy(ModelFamily::R35, key)) return;
    // The board tells its page only when asked: the first status reply of the move starts the
    // session's page loop, which then asks again until the sheet stops.
    m_session.Waiter().Pumping(platform::Waiter::kStep);
    m_session.Query(protocol::ToByte(protocol::Code::Status), RetryKind::None);
}

void BoardCommands::StopUnlessBusy() {
    // The inverse of StopIfBusy: stop is sent only to a board that is not busy.
    if (m_session.View().busy) return;
    Key(protocol::kStopKeyNumber);
}

bool BoardCommands::IdentifyAs(const QByteArray& modelName) {
    return m_session.IdentifyAs(modelName);
}

}  // namespace deskmate::device
