/*
 * Simulates the board behind the link. Receive reads a checked packet, answers it from the
 * boot-loader table or the normal table depending on update mode, and then lets pending faults
 * spoil the first reply. Operations (print, feed, memory scan, scan to PC, page moves) have no
 * timer of their own. The time-taking entry points call Advance with the caller's time, and
 * Advance derives state, progress and page from the time elapsed since Start. A scan to PC ends
 * with SendImage, which builds the image through Image's cache. Firmware progress packets are
 * queued by StartFirmware and released by Tick as their times pass.
 */
#include "Board.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/FirmwareStart.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Keys.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"
#include "sim/SheetImage.h"

namespace deskmate::sim {

namespace {

using protocol::Code;
using protocol::ModelFamily;
using protocol::ToByte;
using Bytes = std::vector<std::uint8_t>;

// What a firmware start reply carries when the boot loader accepts the announced size.
constexpr std::uint8_t kFirmwareAccepted = 0x00;
// The inspection result reported while the white reference measurement runs; Advance replaces it
// with kInspectionPassed once m_whiteReferenceEnd has passed.
constexpr std::uint8_t kInspectionRunning = 0x80;
constexpr std::uint8_t kInspectionPassed = 1;
// Key number that starts the white reference measurement on the non-V-8 families; PressKey checks
// it before looking in the family's key table.
constexpr std::uint8_t kWhiteReferenceKey = 10;
// V-8 keys the inspection page names: memory, print (feed is in the common table).
constexpr std::uint8_t kV8MemoryKey = 1;
constexpr std::uint8_t kV8PrintKey = 2;
// Resolution reported in the device info reply.
constexpr int kDotsPerInch = 200;
constexpr std::uint32_t kSerialNumber = 0x00012345;
// The first four bytes of a stored header/footer record. A factory-reset block is recognised by
// them, and Strip reads nothing from a block that lacks them.
constexpr char kBlockTag[] = "LSHF";

// Highest value each setting takes; a set outside it leaves the setting alone.
constexpr std::pair<Code, std::uint8_t> kSettingRanges[] = {
    {Code::ColorMode, 1},       {Code::Density, 1},          {Code::ImageFileType, 2},
    {Code::Installation, 1},    {Code::TimeStamp, 1},        {Code::PaperSize, 1},
    {Code::BindingMargin, 1},   {Code::PrintRatio, 1},       {Code::DataRatio, 1},
    {Code::TimeStampFormat, 2}, {Code::Resolution, 1},       {Code::HeaderFooterPrinting, 1},
    {Code::EraseReminder, 1},   {Code::ColorProhibition, 2}, {Code::TemporaryCertification, 1},
    {Code::FactoryFlag, 1},
};

// Linear search of kSettingRanges by wire code; an empty result tells Answer that the code is not
// a setting, so the packet goes unanswered.
std::optional<std::uint8_t> SettingMax(std::uint8_t code) {
    for (const auto& [c, max] : kSettingRanges)
        if (ToByte(c) == code) return max;
    return std::nullopt;
}

// Wraps a reply packet into an Outgoing with no image and no unplug or stall point.
Outgoing Reply(std::uint8_t code, std::span<const std::uint8_t> params) {
    return Outgoing{protocol::BuildPacket(code, params), nullptr, std::nullopt, std::nullopt};
}

// Lets callers write the parameter bytes as a brace list, e.g. Reply(code, {params[0]}).
Outgoing Reply(std::uint8_t code, std::initializer_list<std::uint8_t> params) {
    return Reply(code, std::span<const std::uint8_t>(params.begin(), params.size()));
}

// Seconds of the PC's local wall-clock time read as if it were UTC: localtime_r splits now in the
// local zone, and timegm counts those fields without a zone. DateTime and SetDateTime both work on
// this scale, so the board clock follows local time and the offset carries no zone.
std::int64_t LocalNaiveNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(timegm(&local));
}

// The 3-3-2 levels the host's palette uses, so a strip scans back as the designer drew it.
constexpr std::uint8_t kLevels3[8] = {0x00, 0x20, 0x40, 0x60, 0x9F, 0xBF, 0xDF, 0xFF};
constexpr std::uint8_t kLevels2[4] = {0x00, 0x40, 0xBF, 0xFF};
// Header/footer block: a record ("LSHF", sizes, date, block offsets), then the two strips.
constexpr int kStripWidth = 1500;
constexpr std::uint32_t kHeaderStripOffset = 256;
constexpr std::uint32_t kFooterStripOffset = 212992;

// Maps any page number onto 1..pages, wrapping both ways. With 5 pages, 0 gives ((-1 % 5) + 5) % 5
// + 1 = 5 and 6 gives 1. Adding pages before the second modulo turns C++'s negative remainder
// positive. pages must be at least 1, which the constructor ensures.
int Wrap(int page, int pages) {
    return ((page - 1) % pages + pages) % pages + 1;
}

}  // namespace

Board::Board(BoardModel model) : m_model(std::move(model)) {
    const bool v8 = m_model.family == ModelFamily::V8;
    // Factory defaults, as the QC page checks them.
    m_settings[ToByte(Code::ColorMode)] = m_model.family == ModelFamily::T30 ? 0 : 1;
    // The V-8 defaults to ImageFileType 0 with TimeStamp on; the other families default to
    // ImageFileType 1 with TimeStamp off. The T-30 starts monochrome, set just above.
    m_settings[ToByte(Code::ImageFileType)] = v8 ? 0 : 1;
    m_settings[ToByte(Code::TimeStamp)] = v8 ? 1 : 0;
    m_settings[ToByte(Code::PrintRatio)] = 1;
    m_settings[ToByte(Code::DataRatio)] = 1;
    m_settings[ToByte(Code::HeaderFooterPrinting)] = 1;
    m_settings[ToByte(Code::ColorProhibition)] = m_model.colorProhibition;
    // A model with colour prohibited cannot start in colour, whatever its family default;
    // SetSetting keeps the same rule later.
    if (!ColorAllowed()) m_settings[ToByte(Code::ColorMode)] = 0;
    // At least one page, so Wrap never divides by zero and m_sheets is never empty. Each page's
    // drawing is seeded by its page number, so page 2 shows the same drawing on every run.
    m_model.pages = std::max(1, m_model.pages);
    for (int page = 1; page <= m_model.pages; ++page)
        m_sheets.push_back(GenerateWhiteboard(m_model.SheetWidth(), m_model.SheetHeight(),
                                              static_cast<unsigned>(page)));
}

// Resets progress and advances at once, so the state shows the new operation before the next
// query. An operation with a zero duration ends right here and leaves the board in standby.
void Board::Start(Op op, Clock::time_point now) {
    m_op = op;
    m_opStart = now;
    m_progress = 0;
    Advance(now);
}

void Board::Advance(Clock::time_point now) {
    // The white reference finishes on its own timer, even while another operation runs.
    if (m_whiteReferenceEnd && now >= *m_whiteReferenceEnd) {
        m_inspection = kInspectionPassed;
        m_whiteReferenceEnd.reset();
    }
    if (m_op == Op::None) return;
    const auto elapsed = now - m_opStart;
    // Integer percent of a duration, capped at 100: 1.5 s into a 4 s print gives 150/4 = 37. A
    // zero or negative total counts as done.
    auto percent = [&](Clock::duration total) {
        if (total.count() <= 0) return std::uint8_t{100};
        return static_cast<std::uint8_t>(std::min<std::int64_t>(100, elapsed * 100 / total));
    };
    // Fixed-length operations: the board stays in `state` until `duration` has elapsed, then
    // returns to standby with progress cleared.
    auto timed = [&](std::uint8_t state, Millis duration) {
        if (elapsed >= duration) {
            m_op = Op::None;
            m_state = protocol::kStateStandby;
            m_progress = 0;
        } else {
            m_state = state;
            m_progress = percent(duration);
        }
    };
    const bool v8 = m_model.family == ModelFamily::V8;
    switch (m_op) {
        case Op::None:
            break;
        case Op::Print:
            timed(protocol::kStateScanPrint, m_model.timings.print);
            break;
        case Op::Feed:
            timed(protocol::kStateFeed, m_model.timings.feed);
            break;
        case Op::Memory:
            timed(protocol::kStateScanMemory, m_model.timings.memory);
            break;
        case Op::ScanToPc:
            // Scanning, then waiting for the host to fetch the image; the V-8 numbers both
            // states one higher.
            if (elapsed >= m_model.timings.scan) {
                m_state = v8 ? protocol::kStateV8TransImage : protocol::kStateTransImage;
                // The image waits at 100 percent until SendImage ends the operation; Advance never
                // ends a scan to PC by itself.
                m_progress = 100;
            } else {
                m_state = v8 ? protocol::kStateTransImage : protocol::kStateScanPC;
                m_progress = percent(m_model.timings.scan);
            }
            break;
        case Op::PageMove: {
            // The move shows one page per pageMove interval, then the end state for pageSettle,
            // then standby. Example: from page 4 of 5 with +3 steps and 1 s per page, at 2.5 s the
            // board shows Wrap(4 + 2) = 1, and after 3 s plus the settle time it rests on page 2.
            const int steps = std::abs(m_pageSteps);
            const int direction = m_pageSteps < 0 ? -1 : 1;
            // At least one clock tick per page, so the division below never divides by zero.
            const auto perPage =
                std::max<Clock::duration>(m_model.timings.pageMove, Clock::duration(1));
            const auto moving = perPage * steps;
            if (elapsed < moving) {
                m_state = protocol::kStatePageMove;
                m_page = Wrap(m_pageFrom + direction * static_cast<int>(elapsed / perPage),
                              m_model.pages);
                m_progress = percent(moving);
            } else if (elapsed < moving + m_model.timings.pageSettle) {
                m_state = protocol::kStatePageMoveEnd;
                m_page = m_pageDestination;
                m_progress = 100;
            } else {
                m_op = Op::None;
                m_state = protocol::kStateStandby;
                m_page = m_pageDestination;
                m_progress = 0;
            }
            break;
        }
    }
}

// While in update mode the boot loader's state hides whatever m_state holds; Advance still runs,
// so the timers keep going.
std::uint8_t Board::State(Clock::time_point now) {
    Advance(now);
    return m_updateMode ? protocol::kStateFirmwareUpdate : m_state;
}

// Forcing a state also cancels the running operation; otherwise the next Advance would overwrite
// the forced state.
void Board::SetState(std::uint8_t state, std::uint8_t progress) {
    m_op = Op::None;
    m_state = state;
    m_progress = progress;
}

// Stores the value without a range check (Answer checks ranges before calling). Switching colour
// prohibition on forces colour mode off.
void Board::SetSetting(std::uint8_t code, std::uint8_t value) {
    m_settings[code] = value;
    if (code == ToByte(Code::ColorProhibition) && !ColorAllowed())
        m_settings[ToByte(Code::ColorMode)] = 0;
}

int Board::Page(Clock::time_point now) {
    Advance(now);
    return m_page;
}

// Jumps at once and cancels any page move; afterwards the current and destination pages agree, and
// the number wraps like a key press.
void Board::SetPage(int page) {
    if (m_op == Op::PageMove) m_op = Op::None;
    m_page = m_pageDestination = Wrap(page, m_model.pages);
}

// Entering or leaving update mode drops the running operation, any announced firmware size and any
// queued progress packets, so nothing from before the switch arrives after it.
void Board::SetUpdateMode(bool on) {
    m_updateMode = on;
    m_op = Op::None;
    m_state = protocol::kStateStandby;
    m_progress = 0;
    m_firmwareSize.reset();
    m_scheduled.clear();
}

// Counts of zero or less are ignored; a fault with no code applies to whichever reply comes first.
void Board::InjectFault(Fault fault, int count, std::optional<std::uint8_t> code) {
    if (count > 0) m_faults.push_back({fault, count, code});
}

// Removes every pending fault of this kind, whatever its code or count.
void Board::ClearFault(Fault fault) {
    std::erase_if(m_faults, [fault](const PendingFault& f) { return f.fault == fault; });
}

// Page 0 or below means the current page; any other number wraps into range.
QImage Board::Sheet(int page) const {
    const int index = (page <= 0 ? m_page : Wrap(page, m_model.pages)) - 1;
    return m_sheets[static_cast<std::size_t>(index)];
}

// The stored sheet is always the model's sheet size in RGB32, stretched without keeping the aspect
// ratio. The cached image is dropped so the next scan encodes the new drawing.
void Board::SetSheet(const QImage& sheet, int page) {
    const int index = (page <= 0 ? m_page : Wrap(page, m_model.pages)) - 1;
    const int w = m_model.SheetWidth();
    const int h = m_model.SheetHeight();
    QImage scaled = sheet.size() == QSize(w, h)
                        ? sheet
                        : sheet.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_sheets[static_cast<std::size_t>(index)] = scaled.convertToFormat(QImage::Format_RGB32);
    m_imageKey.reset();
}

// Resolution 1 doubles the scanned image in both directions; any other value keeps the sheet's
// size.
int Board::BandScale() const {
    return m_settings[ToByte(Code::Resolution)] == 1 ? 2 : 1;
}

// Encodes only the current page, as the board scans it: scaled by resolution on the non-V-8
// families, with printed strips added on the T-30, then turned into grey or 3-3-2 bytes. The
// result is cached under the key and reused while page, colour, scale, strips and block version
// stay the same.
BoardImage Board::Image() {
    const bool colour = ColorAllowed() && m_settings[ToByte(Code::ColorMode)] == 1;
    const bool v8 = m_model.family == ModelFamily::V8;
    const int scale = v8 ? 1 : BandScale();
    const bool bands =
        m_model.family == ModelFamily::T30 && m_settings[ToByte(Code::HeaderFooterPrinting)] == 1;
    // The header/footer version is counted up for each stored block, so a new block invalidates
    // the cache even when the other fields match.
    const std::array<int, 5> key{m_page, colour, scale, bands, m_headerFooterVersion};
    if (m_imageKey == key && m_image.bytes) return m_image;

    QImage sheet = m_sheets[static_cast<std::size_t>(m_page - 1)];
    if (scale != 1)
        sheet = sheet.scaled(sheet.width() * scale, sheet.height() * scale, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    if (bands) {
        // The T-30 scans the printed header and footer strips with the sheet; the host cuts
        // them off again by the heights it gets from the capture-bands reply.
        const int header = m_model.HeaderBand() * scale;
        const int footer = m_model.FooterBand() * scale;
        // Stacks header strip, sheet and footer strip into one image; the strips are stretched
        // from kStripWidth to the scaled sheet width and from their stored heights to the scaled
        // band heights.
        QImage whole(sheet.width(), sheet.height() + header + footer, QImage::Format_RGB32);
        QPainter p(&whole);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, whole.width(), header), Strip(true));
        p.drawImage(0, header, sheet);
        p.drawImage(QRect(0, header + sheet.height(), whole.width(), footer), Strip(false));
        p.end();
        sheet = whole;
    }

    BoardImage image;
    image.colorFlag = colour ? 1 : 0;
    auto bytes = std::make_shared<Bytes>(EncodeLines(sheet, colour));
    if (v8 && !m_model.rotatedLayout) {
        // One group per column, read from the bottom line up.
        const int w = sheet.width();
        const int h = sheet.height();
        // For a 3 x 2 sheet, pixel (x 0, y 1) lands at 0*2 + (2-1-1) = 0, the first byte of the
        // first group, and pixel (0, 0) lands at 1. The header then reports the column count as
        // height and the line count as width.
        auto groups = std::make_shared<Bytes>(bytes->size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                (*groups)[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(h - 1 - y)] =
                    (*bytes)[static_cast<std::size_t>(y) * w + x];
        bytes = groups;
        image.height = static_cast<std::uint16_t>(w);
        image.width = static_cast<std::uint16_t>(h);
    } else {
        image.height = static_cast<std::uint16_t>(sheet.height());
        image.width = static_cast<std::uint16_t>(sheet.width());
    }
    // Summed once here and kept in the cache with the bytes.
    image.sum = protocol::SumBytes(*bytes);
    image.bytes = std::move(bytes);
    m_image = image;
    m_imageKey = key;
    return image;
}

std::vector<Outgoing> Board::Receive(std::span<const std::uint8_t> packet, Clock::time_point now) {
    Advance(now);
    // The simulator hands over only packets that passed the check.
    const std::uint8_t code = protocol::ReadFrameHead(packet)->code;
    // The parameters follow the frame head; Answer compares lengths as N = parameter count + 1.
    const auto params = packet.subspan(protocol::kFrameHeadSize);
    std::vector<Outgoing> replies =
        m_updateMode ? AnswerUpdateMode(code, params, now) : Answer(code, params, now);
    // Faults are applied after answering, so a spoiled reply still leaves the command's effect on
    // the board's state.
    ApplyFaults(code, replies);
    return replies;
}

std::vector<Outgoing> Board::AnswerUpdateMode(std::uint8_t code,
                                              std::span<const std::uint8_t> params,
                                              Clock::time_point now) {
    // The boot loader knows only identification, status and the firmware commands; keys and
    // inspection are refused so that the host can tell the user.
    switch (static_cast<Code>(code)) {
        case Code::DeviceInfo:
        case Code::Key:
        case Code::Inspection:
            return {Reply(code, {protocol::kReplyRefused})};
        case Code::Versions:
            return {Reply(code, Versions())};
        case Code::Status:
            return {Reply(code, Status(now))};
        case Code::FirmwareStart: {
            // A request the boot loader cannot read is not answered.
            const auto start = protocol::DecodeFirmwareStart(params);
            if (!start) return {};
            // Remembered so that the following data packet can be checked against it.
            m_firmwareSize = start->size;
            return {Reply(code, {kFirmwareAccepted})};
        }
        case Code::FirmwareData:
            // No direct reply: the progress reports that StartFirmware queues, released by Tick,
            // are the only answer.
            StartFirmware(params, now);
            return {};
        default:
            return {};
    }
}

void Board::StartFirmware(std::span<const std::uint8_t> data, Clock::time_point now) {
    // Without an accepted start, or with another size than announced, the boot loader drops
    // the data and reports nothing.
    if (!m_firmwareSize || *m_firmwareSize != data.size()) {
        m_firmwareSize.reset();
        return;
    }
    // Cleared on both paths, so each start admits one data packet; a second data packet without a
    // new start is dropped.
    m_firmwareSize.reset();
    m_firmware.assign(data.begin(), data.end());
    // Receiving (already complete), converting, erasing, writing.
    const std::pair<std::uint8_t, std::uint8_t> reports[] = {
        {0, 100}, {1, 0}, {1, 50}, {1, 100}, {2, 0}, {2, 50}, {2, 100}, {3, 0}, {3, 50}, {3, 100}};
    // Ten reports: the first is due at once and each later one firmwareStep after the previous.
    // With a 500 ms step, the last (step 3 at 100) is due 4.5 s after the data arrived.
    auto due = now;
    for (const auto& [step, percent] : reports) {
        m_scheduled.push_back(
            {due, protocol::BuildPacket(ToByte(Code::FirmwareProgress),
                                        protocol::EncodeFirmwareProgress({step, percent}))});
        due += m_model.timings.firmwareStep;
    }
}

std::vector<Outgoing> Board::Answer(std::uint8_t code, std::span<const std::uint8_t> params,
                                    Clock::time_point now) {
    const std::size_t n = params.size() + 1;  // the length field N
    switch (static_cast<Code>(code)) {
        case Code::DeviceInfo:
            return {Reply(code, DeviceInfo())};
        case Code::Versions:
            return {Reply(code, Versions())};
        case Code::Status:
            return {Reply(code, Status(now))};
        case Code::StartScan:
            // A scan request while anything runs is ignored and gets no reply.
            if (m_state == protocol::kStateStandby && m_op == Op::None) Start(Op::ScanToPc, now);
            return {};
        case Code::SendImage: {
            const std::uint8_t ready = m_model.family == ModelFamily::V8
                                           ? protocol::kStateV8TransImage
                                           : protocol::kStateTransImage;
            // Only a finished scan waiting for the host hands out an image; any other request goes
            // unanswered.
            if (m_op != Op::ScanToPc || m_state != ready) return {};
            const BoardImage image = Image();
            Outgoing out;
            // The packet holds only the image header; the bytes travel in `image`, so the link
            // sends them as separate transfers.
            out.packet.resize(protocol::kImageHeaderSize);
            protocol::BuildImageHeader(image.height, image.width, image.colorFlag,
                                       static_cast<std::uint32_t>(image.bytes->size()), image.sum,
                                       out.packet.data());
            out.image = image.bytes;
            // Fetching the image ends the scan and returns the board to standby, so a second
            // request before the next scan goes unanswered.
            m_op = Op::None;
            m_state = protocol::kStateStandby;
            m_progress = 0;
            return {std::move(out)};
        }
        case Code::Key:
            // Needs exactly one parameter, the key number, which is echoed back.
            if (n != 2) return {};
            PressKey(params[0], now);
            return {Reply(code, {params[0]})};
        case Code::DateTime:
            // Seven is N for six parameter bytes: a little-endian year, month, day, hour and
            // minute. Any other length, or values SetDateTime rejects, leave the clock as it is;
            // the reply carries the board's date either way.
            if (n == 7) SetDateTime(params);
            return {Reply(code, DateTime())};
        case Code::FirmwareStart:
            return {Reply(code, {protocol::kReplyRefused})};
        case Code::SecurityBlock:
            // Stored as received; the host gets back what EncodeSecurityEcho makes of the same
            // bytes.
            m_securityBlock.assign(params.begin(), params.end());
            return {Reply(code, protocol::EncodeSecurityEcho(params))};
        case Code::ShippingDestination: {
            static constexpr std::uint8_t kConfirm[] = {0xFF, 0xFF, 0x01};
            // Only the exact three-byte confirmation sets the value; any other request just reads
            // the value back.
            if (n == 4 && std::equal(params.begin(), params.end(), kConfirm)) m_shipping = 0xFFFF;
            return {Reply(code, protocol::EncodeShipping(m_shipping))};
        }
        case Code::DataBlock: {
            // An injected block failure is taken before the block is examined, so nothing is
            // stored.
            if (TakeFault(Fault::BlockFailed, code))
                return {Reply(code, protocol::EncodeBlockResult(protocol::BlockResult::Failed))};
            // A header/footer block is recognised by its size alone, a factory reset by its size
            // plus the tag. A factory reset clears the stored strips. Either one counts up the
            // version, so Image re-encodes with the new strips.
            const bool headerFooter = n == protocol::kHeaderFooterBlockSize + 1;
            const bool factoryReset = n == protocol::kFactoryResetBlockSize + 1 &&
                                      std::memcmp(params.data(), kBlockTag, 4) == 0;
            if (headerFooter) m_headerFooter.assign(params.begin(), params.end());
            if (factoryReset) m_headerFooter.clear();
            if (headerFooter || factoryReset) ++m_headerFooterVersion;
            return {Reply(code, protocol::EncodeBlockResult(headerFooter || factoryReset
                                                                ? protocol::BlockResult::Written
                                                                : protocol::BlockResult::Failed))};
        }
        case Code::CaptureBands:
            return {Reply(code, CaptureBands())};
        case Code::TestScan:
            // Echoes its one parameter; without exactly one it answers 0.
            return {Reply(code, {n == 2 ? params[0] : std::uint8_t{0}})};
        case Code::Inspection:
            // With one parameter it sets the level and accepts; without one it reports the current
            // result, as InspectionQuery does.
            if (n == 2) {
                m_inspectionLevel = params[0];
                return {Reply(code, {protocol::kReplyAccepted})};
            }
            return {Reply(code, {m_inspection})};
        case Code::InspectionQuery:
            return {Reply(code, {m_inspection})};
        case Code::ConfirmationQuery:
            // A new confirmation run starts from an unmeasured white reference.
            m_inspection = 0;
            return {Reply(code, {0})};
        default:
            break;
    }
    // A one-byte value within range is stored, a colour mode set is refused while colour is
    // prohibited, and every request, applied or not, is answered with the stored value. For
    // example, ImageFileType set to 3 exceeds its maximum of 2, so the reply carries the old
    // value.
    if (const auto max = SettingMax(code)) {
        if (n == 2 && params[0] <= *max) {
            const bool colourRefused = code == ToByte(Code::ColorMode) && !ColorAllowed();
            if (!colourRefused) SetSetting(code, params[0]);
        }
        return {Reply(code, protocol::EncodeSettingValue(m_settings[code]))};
    }
    return {};  // codes the board does not know go unanswered
}

void Board::PressKey(std::uint8_t key, Clock::time_point now) {
    using protocol::BoardKey;
    // Operations start only from idle; the colour and density toggles below do not check it.
    const bool idle = m_state == protocol::kStateStandby && m_op == Op::None;
    if (key == protocol::kStopKeyNumber) {
        // Stop ends whatever runs (the sheet stops on the page it has reached) and clears the
        // error shown on the board.
        if (m_op == Op::PageMove) m_pageDestination = m_page;
        m_op = Op::None;
        m_state = protocol::kStateStandby;
        m_progress = 0;
        m_error = 0;
        return;
    }
    if (m_model.family == ModelFamily::V8) {
        // The V-8 reads its operation keys by number and has no white reference; it ignores any
        // other key and any key while busy.
        if (!idle) return;
        if (key == kV8MemoryKey) Start(Op::Memory, now);
        if (key == kV8PrintKey) Start(Op::Print, now);
        if (key == 3) Start(Op::Feed, now);
        return;
    }
    if (key == kWhiteReferenceKey) {
        // Runs for whiteReference; Advance then sets the result to passed.
        m_inspection = kInspectionRunning;
        m_whiteReferenceEnd = now + m_model.timings.whiteReference;
        return;
    }
    const auto which = protocol::KeyFromNumber(m_model.family, key);
    if (!which) return;
    switch (*which) {
        case BoardKey::Color:
            // Toggles between 0 and 1, but only while colour is allowed; Density toggles
            // unconditionally.
            if (ColorAllowed()) m_settings[ToByte(Code::ColorMode)] ^= 1;
            break;
        case BoardKey::Density:
            m_settings[ToByte(Code::Density)] ^= 1;
            break;
        case BoardKey::Print:
            if (idle) Start(Op::Print, now);
            break;
        case BoardKey::Feed:
            if (idle) Start(Op::Feed, now);
            break;
        case BoardKey::PageForward:
            if (idle) MovePages(1, now);
            break;
        case BoardKey::PageBack:
            if (idle) MovePages(-1, now);
            break;
        case BoardKey::Screen:
            // The last page is the projection screen; the key goes there and back again.
            if (!idle) break;
            if (m_page != m_model.pages) {
                // Example with 5 pages, starting on page 2: the key moves +3 to page 5 and
                // remembers 2; pressed again on page 5, it moves -3 back.
                m_pageBeforeScreen = m_page;
                MovePages(m_model.pages - m_page, now);
            } else {
                MovePages(m_pageBeforeScreen - m_page, now);
            }
            break;
        case BoardKey::Stop:
            break;
    }
}

void Board::MovePages(int steps, Clock::time_point now) {
    // A zero-step move, such as Screen pressed on the last page when the remembered page is also
    // the last, starts no operation.
    if (steps == 0) return;
    // Advance counts pages from m_pageFrom in the sign of m_pageSteps; the destination wraps like
    // every page number.
    m_pageFrom = m_page;
    m_pageSteps = steps;
    m_pageDestination = Wrap(m_page + steps, m_model.pages);
    Start(Op::PageMove, now);
}

QImage Board::Strip(bool header) const {
    const int height = header ? m_model.HeaderBand() : m_model.FooterBand();
    QImage strip(kStripWidth, height, QImage::Format_RGB32);
    strip.fill(Qt::white);  // nothing stored (or cleared by a factory reset): nothing printed
    const Bytes& block = m_headerFooter;
    // A record shorter than 33 bytes cannot hold the footer offset, whose four bytes end at byte
    // 33, and a missing tag means no block is stored; in both cases the strip stays white.
    if (block.size() < 33 || std::memcmp(block.data(), kBlockTag, 4) != 0) return strip;
    // The record's own offset is tried first; if the strip does not fit behind it, the fixed
    // offset is tried next.
    std::uint32_t offset = protocol::ReadLe32(&block[header ? 25 : 29]);
    const std::size_t size = static_cast<std::size_t>(kStripWidth) * height;
    // Written as block.size() - offset after checking offset, so the unsigned subtraction never
    // wraps below zero; if neither offset fits, the strip stays white.
    if (offset > block.size() || block.size() - offset < size)
        offset = header ? kHeaderStripOffset : kFooterStripOffset;
    if (offset > block.size() || block.size() - offset < size) return strip;
    // Column by column from the left; each column from the bottom row up.
    const std::uint8_t* pixel = block.data() + offset;
    for (int x = 0; x < kStripWidth; ++x) {
        for (int y = height - 1; y >= 0; --y, ++pixel) {
            const std::uint8_t b = *pixel;
            // Each byte is 3-3-2 colour mapped through the palette levels; for example, 0xE0 gives
            // red 0xFF, green 0 and blue 0.
            strip.setPixel(x, y, qRgb(kLevels3[b >> 5], kLevels3[(b >> 2) & 7], kLevels2[b & 3]));
        }
    }
    return strip;
}

std::vector<std::uint8_t> Board::DeviceInfo() const {
    protocol::DeviceInfo info;
    info.modelCode = m_model.modelCode;
    info.sheetWidth = static_cast<std::uint16_t>(m_model.SheetWidth());
    info.sheetHeight = static_cast<std::uint16_t>(m_model.SheetHeight());
    info.dotsPerInch = static_cast<std::uint8_t>(kDotsPerInch);
    info.serialNumber = kSerialNumber;
    // Four bytes per sheet pixel, whatever the colour setting.
    info.imageBytes = static_cast<std::uint32_t>(m_model.SheetWidth()) *
                      static_cast<std::uint32_t>(m_model.SheetHeight()) * 4;
    // Layout 1 only for a V-8 with the rotated layout.
    info.layout = m_model.family == ModelFamily::V8 && m_model.rotatedLayout ? 1 : 0;
    info.modelName = m_model.name;
    return protocol::EncodeDeviceInfo(info);
}

std::vector<std::uint8_t> Board::Versions() const {
    return protocol::EncodeVersions({m_model.firmwareVersion, m_model.iplVersion});
}

std::vector<std::uint8_t> Board::Status(Clock::time_point now) {
    protocol::Status status;
    status.state = State(now);
    status.progress = m_updateMode ? 0 : m_progress;
    status.error = m_error;
    status.currentPage = static_cast<std::uint8_t>(m_page);
    status.destinationPage = static_cast<std::uint8_t>(m_pageDestination);
    // The R-35 flag is passed on to the status encoder.
    return protocol::EncodeStatus(status, m_model.family == ModelFamily::R35);
}

std::vector<std::uint8_t> Board::DateTime() const {
    // Adding the offset to local time read as UTC, then splitting it with gmtime_r, gives the
    // board's wall-clock fields without any zone shift.
    const std::time_t t = static_cast<std::time_t>(LocalNaiveNow() + m_clockOffset);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return protocol::EncodeDateTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min});
}

bool Board::SetDateTime(std::span<const std::uint8_t> p) {
    const int year = protocol::ReadLe16(p.data());
    // Accepts years 2000-2099, month 1-12, day 1-31, hour 0-23 and minute 0-59; a day past the end
    // of its month is not rejected.
    if (year < 2000 || year > 2099 || p[2] < 1 || p[2] > 12 || p[3] < 1 || p[3] > 31 || p[4] > 23 ||
        p[5] > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = p[2] - 1;
    tm.tm_mday = p[3];
    tm.tm_hour = p[4];
    tm.tm_min = p[5];
    // Example: with local time 10:00 and the board set to 12:00 the same day, the offset is +7200
    // s, and DateTime keeps reporting two hours ahead.
    m_clockOffset = static_cast<std::int64_t>(timegm(&tm)) - LocalNaiveNow();
    return true;
}

std::vector<std::uint8_t> Board::CaptureBands() const {
    protocol::CaptureBands bands;
    // The header height goes in the first value and the footer height in the third, both scaled by
    // resolution; the middle value is left as constructed.
    bands.values[0] = static_cast<std::uint16_t>(m_model.HeaderBand() * BandScale());
    bands.values[2] = static_cast<std::uint16_t>(m_model.FooterBand() * BandScale());
    return protocol::EncodeCaptureBands(bands);
}

std::vector<Outgoing> Board::Tick(Clock::time_point now) {
    Advance(now);
    std::vector<Outgoing> due;
    // Releases due packets in queue order and stops at the first one not yet due.
    while (!m_scheduled.empty() && m_scheduled.front().due <= now) {
        due.push_back({std::move(m_scheduled.front().packet), nullptr, std::nullopt, std::nullopt});
        m_scheduled.pop_front();
    }
    return due;
}

std::vector<std::uint8_t> Board::UnaskedStatus(Clock::time_point now, std::optional<Fault> spoil) {
    const std::uint8_t code = protocol::ToByte(Code::Status);
    std::vector<Outgoing> replies{Reply(code, Status(now))};
    if (spoil) {
        // Spoiled by the same code as a reply's fault, without touching the pending ones.
        auto pending = std::move(m_faults);
        // A single use with no code restriction, so ApplyFaults applies exactly this fault; the
        // pending list, restored below, keeps its counts unchanged.
        m_faults = {{*spoil, 1, std::nullopt}};
        ApplyFaults(code, replies);
        m_faults = std::move(pending);
    }
    return std::move(replies.front().packet);
}

// As StartFirmware fills the queue, its front is the earliest entry, so this is when Tick next has
// something to send.
std::optional<Clock::time_point> Board::NextDeadline() const {
    if (m_scheduled.empty()) return std::nullopt;
    return m_scheduled.front().due;
}

// Uses the first pending fault of this kind whose code is unset or matches. The entry is removed
// when its count reaches zero, and returning right after the erase keeps the iterator unused.
bool Board::TakeFault(Fault fault, std::uint8_t code) {
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->fault != fault || (it->code && *it->code != code)) continue;
        if (--it->count <= 0) m_faults.erase(it);
        return true;
    }
    return false;
}

// Spoils only the front reply, with the first pending fault whose code matches and whose kind fits
// the reply. Image faults need an image; the block and link kinds are skipped.
void Board::ApplyFaults(std::uint8_t code, std::vector<Outgoing>& replies) {
    if (replies.empty()) return;
    const bool image = replies.front().image != nullptr;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->code && *it->code != code) continue;
        if ((it->fault == Fault::CorruptImage || it->fault == Fault::UnplugMidImage ||
             it->fault == Fault::StallMidImage) &&
            !image)
            continue;
        // Taken by the data block itself; StopReading is the link's and never pending here.
        if (it->fault == Fault::BlockFailed || it->fault == Fault::StopReading) continue;
        Outgoing& reply = replies.front();
        switch (it->fault) {
            case Fault::BadChecksum:
                // Byte 4 is the checksum that PacketChecksum writes, so adding one makes it wrong.
                ++reply.packet[4];
                break;
            case Fault::WrongLength: {
                // Makes the leading 32-bit length one too large. On a plain reply the checksum is
                // recomputed, so only the length is wrong; on an image header the checksum is left
                // as built.
                const std::uint32_t n = protocol::ReadLe32(reply.packet.data()) + 1;
                protocol::WriteLe32(reply.packet.data(), n);
                if (!image) reply.packet[4] = protocol::PacketChecksum(reply.packet);
                break;
            }
            case Fault::Stall:
                // The command gets no reply at all.
                replies.clear();
                break;
            case Fault::Refuse:
                reply = Reply(code, {protocol::kReplyRefused});
                break;
            case Fault::AlterLastByte:
                // Flips the last byte and fixes the checksum, so the packet passes the check but
                // carries a wrong value; packets that are too short and image headers pass
                // unchanged.
                if (!image && reply.packet.size() > protocol::kFrameOverhead + 1) {
                    reply.packet.back() ^= 0xFF;
                    reply.packet[4] = protocol::PacketChecksum(reply.packet);
                }
                break;
            case Fault::CorruptImage: {
                // Copies the bytes first because the cached image shares them, so later scans stay
                // intact; then the middle byte is altered.
                auto corrupt = std::make_shared<Bytes>(*reply.image);
                if (!corrupt->empty()) (*corrupt)[corrupt->size() / 2] ^= 0x5A;
                reply.image = std::move(corrupt);
                break;
            }
            case Fault::UnplugMidImage:
                // Half of the image bytes go out before the cable is pulled; StallMidImage below
                // stops the board at the same point.
                reply.unplugAfter = reply.image->size() / 2;
                break;
            case Fault::StallMidImage:
                reply.stallAfter = reply.image->size() / 2;
                break;
            case Fault::BlockFailed:
            case Fault::StopReading:
                break;
        }
        // One fault per reply: its count is used up, and the entry is removed when the count
        // reaches zero.
        if (--it->count <= 0) m_faults.erase(it);
        return;
    }
}

}  // namespace deskmate::sim
