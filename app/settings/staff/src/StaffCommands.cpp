/*
 * Runs the board's staff-only commands (certification, shipping destination, factory reset,
 * inspection slots and the white reference) as timed sequences of set, query and wait steps over a
 * DeviceSession. Every command goes out through SendValue or PressKey. Answers arrive
 * asynchronously: the constructor's handlers copy shipping and factory-flag answers into members,
 * and the session record mirrors the other values. Each wait pumps or polls until a predicate
 * holds or the time runs out, so a mirror is cleared before it is queried, and a stale answer
 * cannot end the wait.
 */
#include "settings/StaffCommands.h"

#include <chrono>
#include <vector>

#include "protocol/Codes.h"
#include "protocol/Keys.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"

namespace deskmate::settings {

namespace {

using namespace std::chrono_literals;
using protocol::Code;
using protocol::ToByte;

constexpr auto kAnswerWait = 500ms;  // 50 polls of 10 ms
constexpr auto kSecond = 1000ms;
constexpr auto kSettle = 100ms;  // after a setting the board acts on before it answers
constexpr std::uint8_t kStopKey = protocol::kStopKeyNumber;
// The reset bar takes 45 steps of 90 ms, about 4 s, and reports twice the step number, so the
// caller sees 2, 4, … 90.
constexpr int kResetBarSteps = 45;
constexpr auto kResetBarStep = 90ms;
constexpr int kWhiteReferencePasses = 30;
// The inspection value the white-reference loop waits out, for at most 30 one-second passes.
constexpr std::uint8_t kWhiteReferenceRunning = 0x80;
constexpr int kR30UProhibition = 2;

}  // namespace

// The lambdas store the answers that the wait predicates read, and using m_context as the receiver
// ties both connections to its lifetime.
StaffCommands::StaffCommands(device::DeviceSession& session) : m_session(session) {
    const device::StaffSignals& staff = session.Staff();
    QObject::connect(&staff, &device::StaffSignals::ShippingValue, &m_context, [this](int value) {
        m_shippingValue = value;
        if (value == protocol::kShippingConfirmed) m_shippingConfirmed = true;
    });
    QObject::connect(&staff, &device::StaffSignals::FactoryFlag, &m_context,
                     [this](bool set) { m_factoryFlag = set; });
}

void StaffCommands::SendValue(std::uint8_t command, int value, device::RetryKind kind) {
    // A negative value queries the setting instead of writing it. Any other value is cast to one
    // byte, so 258 would go as 2.
    if (value < 0) {
        m_session.Query(command, kind);
    } else {
        const std::uint8_t byte = static_cast<std::uint8_t>(value);
        m_session.Send(protocol::BuildPacket(command, std::span<const std::uint8_t>(&byte, 1)),
                       kind);
    }
    // Each send pumps one step, so answers already queued are handled before the caller's next
    // check.
    m_session.Waiter().Pumping(platform::Waiter::kStep);
}

void StaffCommands::PressKey(std::uint8_t code) {
    SendValue(ToByte(Code::Key), code);
}

bool StaffCommands::WaitFor(const std::function<bool()>& done) {
    return m_session.Waiter().Pumping(kAnswerWait, done);
}

// Returns false as soon as a pass with checkStatus ends with a status error. A count of 0 or less
// returns true without waiting.
bool StaffCommands::WaitSeconds(int count, bool checkStatus) {
    const device::SessionRecord& record = m_session.View();
    for (int pass = 0; pass < count; ++pass) {
        if (checkStatus) {
            // Clearing the error first means only an error reported during this pass counts.
            m_session.ForgetStatusError();
            m_session.Query(ToByte(Code::Status), device::RetryKind::Identification);
        }
        m_session.Waiter().Pumping(kSecond);
        if (checkStatus && record.statusError != 0) return false;
    }
    return true;
}

void StaffCommands::StopIfBusy() {
    if (!m_session.View().busy) return;
    PressKey(kStopKey);
    // The busy flag is the packet handler's: plain sleeps see it change.
    m_session.Waiter().Polling(kAnswerWait, [this] { return !m_session.View().busy; });
}

void StaffCommands::SetCertification(bool enable) {
    // Only enabling stops a busy board first; disabling is sent as it is.
    if (enable) StopIfBusy();
    SendValue(ToByte(Code::TemporaryCertification), enable ? 1 : 0);
    m_session.Waiter().Pumping(kSettle);
    m_session.QueryCertification();
}

bool StaffCommands::SetShippingDestination(bool r30u) {
    const device::SessionRecord& record = m_session.View();
    // Cleared before sending, so only an answer to this run can confirm it.
    m_shippingConfirmed = false;
    // The same confirmation for every destination; the colour prohibition below tells them apart.
    m_session.Send(protocol::BuildPacket(Code::ShippingDestination, {0xFF, 0xFF, 0x01}),
                   device::RetryKind::None);
    m_session.Waiter().Pumping(kSettle);
    m_session.Query(ToByte(Code::ShippingDestination), device::RetryKind::None);
    WaitFor([&] { return m_shippingConfirmed; });

    // A V-8 board is finished after the first confirmation; other boards also get the colour
    // prohibition written and read back.
    if (m_shippingConfirmed && !record.isV8) {
        m_shippingConfirmed = false;
        const bool late = RunsFactoryFlagSteps(record);
        m_factoryFlag = false;
        if (late) {
            SendValue(ToByte(Code::FactoryFlag), 1);
            // Cleared again after the set, so the wait below needs a fresh answer to the query.
            m_factoryFlag = false;
            SendValue(ToByte(Code::FactoryFlag), kQuery);
            WaitFor([&] { return m_factoryFlag; });
        }
        // For example, r30u on a late board sends 2; every other combination sends 0.
        const int prohibition = r30u && late ? kR30UProhibition : 0;
        SendValue(ToByte(Code::ColorProhibition), prohibition);
        // The mirror is forgotten, so an earlier value equal to the prohibition cannot pass the
        // wait.
        m_session.ForgetColourProhibition();
        SendValue(ToByte(Code::ColorProhibition), kQuery);
        if (WaitFor([&] { return record.colourProhibition == prohibition; })) {
            m_shippingConfirmed = true;
        }
        if (late) {
            m_shippingConfirmed = false;
            SendValue(ToByte(Code::FactoryFlag), 0);
            SendValue(ToByte(Code::FactoryFlag), kQuery);
            if (WaitFor([&] { return !m_factoryFlag; })) m_shippingConfirmed = true;
        }
    }
    return m_shippingConfirmed;
}

StaffCommands::ResetBlock StaffCommands::ResetBoard(const std::function<void(int)>& bar) {
    if (m_session.View().isV8) return ResetBlock::Done;
    // "LSHF" and zeros: the board's header and footer are cleared.
    std::vector<std::uint8_t> block(protocol::kFactoryResetBlockSize - 1, 0);
    block.insert(block.begin(), {'L', 'S', 'H', 'F'});
    block.resize(protocol::kFactoryResetBlockSize);
    // Only Written goes on to the reset key; every answer other than NotWritten reports Failed.
    switch (m_session.SendDataBlock(block)) {
        case device::DeviceSession::BlockAnswer::NotWritten:
            return ResetBlock::NotWritten;
        case device::DeviceSession::BlockAnswer::Written:
            break;
        default:
            return ResetBlock::Failed;
    }
    PressKey(protocol::kResetKeyNumber);
    for (int step = 1; step <= kResetBarSteps; ++step) {
        bar(2 * step);
        m_session.Waiter().Polling(kResetBarStep);
        m_session.Waiter().Pump();
    }
    PressKey(kStopKey);
    return ResetBlock::Done;
}

void StaffCommands::BeginInspection() {
    PressKey(kStopKey);
    WaitSeconds(1, false);
}

void StaffCommands::EndInspection() {
    SendValue(ToByte(Code::ColorMode), 1, device::RetryKind::Settings);
}

bool StaffCommands::RunInspectionSlot(int selection, std::span<const std::int32_t> waits,
                                      const std::function<void(int)>& chooseColour) {
    const InspectionStep step = InspectionStepFor(selection);
    if (step.colour) {
        chooseColour(*step.colour);
        SendValue(ToByte(Code::ColorMode), *step.colour, device::RetryKind::Settings);
    }
    if (step.key) PressKey(*step.key);
    // A wait index beyond the given list waits 0 seconds, so WaitSeconds returns true at once.
    const int seconds = step.waitIndex < waits.size() ? waits[step.waitIndex] : 0;
    return WaitSeconds(seconds, step.checkStatus);
}

int StaffCommands::QueryShippingValue() {
    // Zeroed first, so a board that does not answer within the second gives 0.
    m_shippingValue = 0;
    m_session.Query(ToByte(Code::ShippingDestination), device::RetryKind::None);
    WaitSeconds(1, false);
    return m_shippingValue;
}

bool StaffCommands::CheckWhiteReference(int level, const std::function<void(int)>& bar) {
    const device::SessionRecord& record = m_session.View();
    SendValue(ToByte(Code::ConfirmationQuery), kQuery);
    // The confirmation-run flag covers only the level send and its one-second wait, and it is
    // cleared before the key press.
    m_session.SetConfirmationRunActive(true);
    SendValue(ToByte(Code::Inspection), level);
    WaitSeconds(1, false);
    m_session.SetConfirmationRunActive(false);
    PressKey(protocol::kWhiteReferenceKeyNumber);
    WaitSeconds(1, false);
    SendValue(ToByte(Code::Inspection), kQuery);
    WaitSeconds(1, false);
    // -1 before the loop and -2 after it mark the start and the end. Between them the caller gets
    // the pass numbers 0 to 29.
    bar(-1);
    for (int pass = 0;
         pass < kWhiteReferencePasses && record.inspectionValue == kWhiteReferenceRunning; ++pass) {
        WaitSeconds(1, false);
        bar(pass);
        SendValue(ToByte(Code::Inspection), kQuery);
    }
    bar(-2);
    SendValue(ToByte(Code::InspectionQuery), kQuery);
    // The check passes only when the mirrored inspection value is 1.
    return record.inspectionValue == 1;
}

}  // namespace deskmate::settings
