/*
 * Builds and decodes the fixed record at the start of a header/footer file and converts strips to
 * and from their pixel blocks. The record holds a tag, the header and footer strip sizes, the date
 * placement and the offsets of the two blocks. These are little-endian numbers at fixed byte
 * positions, shared by the constructor, SetDate and DecodeHeaderRecord. Each pixel is one byte in
 * 3-3-2 form, and a block runs column by column, each column from the bottom row up.
 */
#include "hfdesigner/THeaderParam.h"

#include <cstring>

#include "LittleEndian.h"
#include "hfdesigner/HfTypes.h"

namespace deskmate::hfdesigner {
THeaderParam::THeaderParam()
    : m_headerPixels(kHeaderBlockSize, 0xFF), m_footerPixels(kFooterBlockSize, 0xFF) {
    std::memcpy(m_record.data(), "LSHF", 4);
    m_record[4] = 0;
    PutU16(&m_record[5], kHeaderStripHeight);
    PutU16(&m_record[7], kStripWidth);
    PutU16(&m_record[9], kFooterStripHeight);
    PutU16(&m_record[11], kStripWidth);
    m_record[13] = 2;
    m_record[14] = 2;
    PutU32(&m_record[25], kHeaderBlockOffset);
    PutU32(&m_record[29], kFooterBlockOffset);
}

void THeaderParam::SetDate(std::uint8_t area, std::uint8_t format, std::uint32_t bottom,
                           std::uint32_t left) {
    m_record[15] = area;
    m_record[16] = format;
    PutU32(&m_record[17], bottom);
    PutU32(&m_record[21], left);
}

std::uint32_t THeaderParam::HeaderBlockOffset() const {
    return GetU32(&m_record[25]);
}

std::uint32_t THeaderParam::FooterBlockOffset() const {
    return GetU32(&m_record[29]);
}

std::uint8_t PackColor332(QRgb rgb) {
    // Keeps the top 3 bits of red and green and the top 2 bits of blue, e.g. qRgb(255, 128, 64)
    // gives 0xE0 + 0x10 + 0x01 = 0xF1.
    return static_cast<std::uint8_t>((qRed(rgb) & 0xE0) + ((qGreen(rgb) & 0xE0) >> 3) +
                                     ((qBlue(rgb) & 0xC0) >> 6));
}

QRgb UnpackColor332(std::uint8_t value) {
    // Each field is stretched back to 0..255, so its lowest and highest levels give 0 and 255; for
    // example, 0xF1 gives (255, 145, 85).
    return qRgb((value >> 5) * 255 / 7, ((value >> 2) & 7) * 255 / 7, (value & 3) * 255 / 3);
}

std::size_t THeaderParam::EncodeStrip(const QImage& strip, std::span<std::uint8_t> dest) const {
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(rgb.width());
    const auto height = static_cast<std::size_t>(rgb.height());
    // A strip that does not fit in dest writes nothing and returns 0; otherwise the count of bytes
    // written is returned.
    if (rgb.isNull() || dest.size() < width * height) {
        return 0;
    }
    std::size_t out = 0;
    for (std::size_t x = 0; x < width; ++x) {
        // y-- > 0 runs y from height - 1 down to 0 without unsigned wrap.
        for (std::size_t y = height; y-- > 0;) {
            const auto* line =
                reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
            dest[out++] = PackColor332(line[x]);
        }
    }
    return out;
}

bool DecodeHeaderRecord(std::span<const std::uint8_t> bytes, HeaderRecordFields& f) {
    // A span shorter than the record leaves f untouched.
    if (bytes.size() < kHeaderRecordSize) {
        return false;
    }
    const std::uint8_t* b = bytes.data();
    std::memcpy(f.magic.data(), b, 4);
    f.byte4 = b[4];
    f.headerHeight = GetU16(b + 5);
    f.headerWidth = GetU16(b + 7);
    f.footerHeight = GetU16(b + 9);
    f.footerWidth = GetU16(b + 11);
    f.byte13 = b[13];
    f.byte14 = b[14];
    f.dateArea = b[15];
    f.dateFormat = b[16];
    f.dateBottom = GetU32(b + 17);
    f.dateLeft = GetU32(b + 21);
    f.headerOffset = GetU32(b + 25);
    f.footerOffset = GetU32(b + 29);
    return true;
}

namespace {

// A block of kStripWidth x `height` bytes at `offset` lies inside `file`; the sizes come from
// the file, so nothing here may overflow.
bool BlockInside(std::span<const std::uint8_t> file, std::uint32_t offset, int height) {
    const std::size_t size = static_cast<std::size_t>(kStripWidth) * height;
    // Checking the offset first keeps file.size() - offset from wrapping.
    return offset <= file.size() && file.size() - offset >= size;
}

}  // namespace

bool StripBlocksInFile(std::span<const std::uint8_t> file, const HeaderRecordFields& f) {
    return BlockInside(file, f.headerOffset, kHeaderStripHeight) &&
           BlockInside(file, f.footerOffset, kFooterStripHeight);
}

bool DecodeStripBlock(std::span<const std::uint8_t> file, std::uint32_t offset, int height,
                      QImage& out, int top) {
    // A block that falls outside the file draws nothing. Otherwise it is read in EncodeStrip's
    // order into rows top through top + height - 1 of out.
    if (!BlockInside(file, offset, height)) {
        return false;
    }
    std::size_t in = offset;
    for (int x = 0; x < kStripWidth; ++x) {
        for (int y = height - 1; y >= 0; --y) {
            out.setPixel(x, top + y, UnpackColor332(file[in++]));
        }
    }
    return true;
}

}  // namespace deskmate::hfdesigner
