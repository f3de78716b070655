#pragma once
// The board itself, without the link: answers packets, runs its operations over time, and keeps
// its settings, sheets and stored blocks. Not thread-safe; BoardSimulator serialises every call.

#include <QImage>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/BoardModel.h"
#include "sim/Fault.h"

namespace deskmate::sim {

using Clock = std::chrono::steady_clock;

// One thing the board sends: a packet in one transfer, or (image) the 11-byte header transfer
// followed by the image bytes in transfers of at most 4096 bytes.
struct Outgoing {
    std::vector<std::uint8_t> packet;
    std::shared_ptr<const std::vector<std::uint8_t>> image;
    // The cable is pulled once this many image bytes have gone out.
    std::optional<std::size_t> unplugAfter;
    // The board sends no more once this many image bytes have gone out.
    std::optional<std::size_t> stallAfter;
};

// The image packet's fields and bytes for the board's current settings.
struct BoardImage {
    std::uint16_t height = 0;  // P0-P1 (V-8: groups)
    std::uint16_t width = 0;   // P2-P3 (V-8: bytes per group)
    std::uint8_t colorFlag = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    // The byte sum of `bytes`, kept with them: summing 6 MB on every request would hold back
    // the first transfer by milliseconds.
    std::uint8_t sum = 0;
};

class Board {
  public:
    explicit Board(BoardModel model);

    // A whole packet from the host (N + 5 bytes, checksum already checked).
    std::vector<Outgoing> Receive(std::span<const std::uint8_t> packet, Clock::time_point now);
    // What the board sends on its own (firmware progress) that is due by `now`.
    std::vector<Outgoing> Tick(Clock::time_point now);
    std::optional<Clock::time_point> NextDeadline() const;
    // A status reply nobody asked for, as a flood sends it: whole, or spoiled as BadChecksum,
    // WrongLength or AlterLastByte spoil a reply.
    std::vector<std::uint8_t> UnaskedStatus(Clock::time_point now, std::optional<Fault> spoil);

    const BoardModel& Model() const { return m_model; }
    void SetTimings(const BoardTimings& timings) { m_model.timings = timings; }

    std::uint8_t State(Clock::time_point now);
    void SetState(std::uint8_t state, std::uint8_t progress);
    std::uint8_t Error() const { return m_error; }
    void SetError(std::uint8_t error) { m_error = error; }
    std::uint8_t Setting(std::uint8_t code) const { return m_settings[code]; }
    void SetSetting(std::uint8_t code, std::uint8_t value);
    int Page(Clock::time_point now);
    void SetPage(int page);
    bool UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(bool on);
    void SetShippingValue(std::uint16_t value) { m_shipping = value; }
    void InjectFault(Fault fault, int count, std::optional<std::uint8_t> code);
    void ClearFault(Fault fault);

    // Sheets: one per page (R-35: five). `page` counts from 1; 0 means the current page.
    QImage Sheet(int page) const;
    void SetSheet(const QImage& sheet, int page);
    BoardImage Image();

    const std::vector<std::uint8_t>& SecurityBlock() const { return m_securityBlock; }
    const std::vector<std::uint8_t>& HeaderFooterBlock() const { return m_headerFooter; }
    const std::vector<std::uint8_t>& Firmware() const { return m_firmware; }

  private:
    enum class Op { None, Print, Feed, Memory, ScanToPc, PageMove };
    struct PendingFault {
        Fault fault;
        int count;
        std::optional<std::uint8_t> code;
    };
    struct Scheduled {
        Clock::time_point due;
        std::vector<std::uint8_t> packet;
    };

    void Advance(Clock::time_point now);
    void Start(Op op, Clock::time_point now);
    std::vector<Outgoing> Answer(std::uint8_t code, std::span<const std::uint8_t> params,
                                 Clock::time_point now);
    std::vector<Outgoing> AnswerUpdateMode(std::uint8_t code, std::span<const std::uint8_t> params,
                                           Clock::time_point now);
    void PressKey(std::uint8_t key, Clock::time_point now);
    void MovePages(int steps, Clock::time_point now);
    std::vector<std::uint8_t> DeviceInfo() const;
    std::vector<std::uint8_t> Versions() const;
    std::vector<std::uint8_t> Status(Clock::time_point now);
    std::vector<std::uint8_t> DateTime() const;
    bool SetDateTime(std::span<const std::uint8_t> params);
    std::vector<std::uint8_t> CaptureBands() const;
    void StartFirmware(std::span<const std::uint8_t> data, Clock::time_point now);
    bool TakeFault(Fault fault, std::uint8_t code);
    void ApplyFaults(std::uint8_t code, std::vector<Outgoing>& replies);
    bool ColorAllowed() const { return m_settings[43] == 0; }
    int BandScale() const;
    QImage Strip(bool header) const;

    BoardModel m_model;
    std::array<std::uint8_t, 256> m_settings{};
    std::uint8_t m_state = 1;
    std::uint8_t m_progress = 0;
    std::uint8_t m_error = 0;
    bool m_updateMode = false;

    Op m_op = Op::None;
    Clock::time_point m_opStart{};
    int m_pageFrom = 1;
    int m_pageSteps = 0;  // signed: forward positive
    int m_page = 1;
    int m_pageDestination = 1;
    int m_pageBeforeScreen = 1;

    std::int64_t m_clockOffset = 0;  // board clock minus the PC's local clock, seconds
    std::uint16_t m_shipping = 0xFFFF;
    std::uint8_t m_inspectionLevel = 0;
    std::uint8_t m_inspection = 0;
    std::optional<Clock::time_point> m_whiteReferenceEnd;

    std::optional<std::uint32_t> m_firmwareSize;  // announced by firmware start
    std::vector<std::uint8_t> m_firmware;
    std::vector<std::uint8_t> m_securityBlock;
    std::vector<std::uint8_t> m_headerFooter;
    int m_headerFooterVersion = 0;
    std::deque<Scheduled> m_scheduled;
    std::vector<PendingFault> m_faults;

    std::vector<QImage> m_sheets;
    // The encoded image is kept until a setting it depends on or the sheet changes.
    std::optional<std::array<int, 5>> m_imageKey;
    BoardImage m_image;
};

}  // namespace deskmate::sim
