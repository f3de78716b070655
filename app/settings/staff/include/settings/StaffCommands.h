#pragma once
// The board sequences of the service, factory and QC pages on the device session: value
// commands and queries paced 10 ms apart, keys, counted seconds that may watch the board's status,
// and the certification, shipping, factory reset, inspection and confirmation runs. Widget-free:
// the pages show what these report.
//
// Threads: GUI thread. Waits run the event loop (the replies are handled as they come) and are
// all bounded: 50 polls of 10 ms, or the counted seconds. The shipping value and the factory
// flag come from the session's staff reports while the commands live.

#include <QObject>
#include <cstdint>
#include <functional>
#include <span>

#include "device/DeviceSession.h"
#include "settings/StaffChecks.h"

namespace deskmate::settings {

class StaffCommands {
  public:
    explicit StaffCommands(device::DeviceSession& session);

    static constexpr int kQuery = -1;
    // Value command `command` with one byte, or a query when `value` is negative; then 10 ms
    // with events running.
    void SendValue(std::uint8_t command, int value,
                   device::RetryKind kind = device::RetryKind::None);
    // Key command (code 13) with `code`.
    void PressKey(std::uint8_t code);
    // `count` passes of one second on the clock; when `checkStatus`, each pass asks for the status
    // first and fails as soon as the board reports an error. True when every pass went by.
    bool WaitSeconds(int count, bool checkStatus);
    // A busy board gets the stop key, then at most 50 sleeps of 10 ms to leave busy.
    void StopIfBusy();

    // Temporary certification on or off; the board's answer moves the page's status.
    void SetCertification(bool enable);

    // The shipping setting (code 34) and, per model and firmware, the colour prohibition and
    // factory flag that go with it. True when the board confirmed it.
    bool SetShippingDestination(bool r30u);

    enum class ResetBlock { NotWritten, Failed, Done };
    // The factory reset's board part: the clearing block (not on the V-8), then the reset key
    // with 45 steps of the bar (`bar` gets each new value) and the stop key.
    ResetBlock ResetBoard(const std::function<void(int)>& bar);

    // One inspection slot; `chooseColour` shows the colour on the device page. True when it
    // passed.
    bool RunInspectionSlot(int selection, std::span<const std::int32_t> waits,
                           const std::function<void(int)>& chooseColour);
    // Before the slots: the stop key and a second. After them: colour mode back to colour.
    void BeginInspection();
    void EndInspection();

    // Confirmation: the shipping value after a fresh query and a second.
    int QueryShippingValue();
    // The white-reference check at `level`; `bar` gets -1 to show the bar, each pass's index, and
    // -2 to hide it. True when the board measured it good (inspection value 1).
    bool CheckWhiteReference(int level, const std::function<void(int)>& bar);

  private:
    bool WaitFor(const std::function<bool()>& done);

    device::DeviceSession& m_session;
    // The board's staff answers since these commands asked; the connections end with `m_context`.
    QObject m_context;
    int m_shippingValue = 0;
    bool m_shippingConfirmed = false;
    bool m_factoryFlag = false;
};

}  // namespace deskmate::settings
