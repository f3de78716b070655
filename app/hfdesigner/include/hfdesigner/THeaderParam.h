#pragma once
// The 33-byte header record of a header/footer file and the two strip pixel blocks. Lives for
// one write of a file.

#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace deskmate::hfdesigner {

class THeaderParam {
  public:
    // Date area values of record byte 15 (not the area enumeration).
    static constexpr std::uint8_t kNoDate = 0;
    static constexpr std::uint8_t kDateInHeader = 1;
    static constexpr std::uint8_t kDateInFooter = 2;

    // Fills the record with its fixed values (no date, blocks at 256 and 212992) and allocates
    // both pixel blocks, white.
    THeaderParam();
    THeaderParam(const THeaderParam&) = delete;
    THeaderParam& operator=(const THeaderParam&) = delete;

    const std::array<std::uint8_t, 33>& Record() const { return m_record; }
    void SetDate(std::uint8_t area, std::uint8_t format, std::uint32_t bottom, std::uint32_t left);
    std::uint32_t HeaderBlockOffset() const;
    std::uint32_t FooterBlockOffset() const;

    std::span<std::uint8_t> HeaderPixels() { return m_headerPixels; }
    std::span<std::uint8_t> FooterPixels() { return m_footerPixels; }

    // Packs `strip` into `dest` as 3-3-2 bytes, column by column from the left, each column from
    // the bottom row up; the low bits of each channel are dropped. Returns width x height, or 0
    // (nothing written) when `dest` is smaller than that.
    std::size_t EncodeStrip(const QImage& strip, std::span<std::uint8_t> dest) const;

  private:
    std::array<std::uint8_t, 33> m_record{};
    std::vector<std::uint8_t> m_headerPixels;
    std::vector<std::uint8_t> m_footerPixels;
};

// The fields of a header record as a file holds them (not validated).
struct HeaderRecordFields {
    std::array<char, 4> magic{};
    std::uint8_t byte4 = 0;
    std::uint16_t headerHeight = 0;
    std::uint16_t headerWidth = 0;
    std::uint16_t footerHeight = 0;
    std::uint16_t footerWidth = 0;
    std::uint8_t byte13 = 0;
    std::uint8_t byte14 = 0;
    std::uint8_t dateArea = 0;
    std::uint8_t dateFormat = 0;
    std::uint32_t dateBottom = 0;
    std::uint32_t dateLeft = 0;
    std::uint32_t headerOffset = 0;
    std::uint32_t footerOffset = 0;
};

// False when fewer than 33 bytes are given.
bool DecodeHeaderRecord(std::span<const std::uint8_t> bytes, HeaderRecordFields& fields);

// Both strip blocks the record points at lie inside `file`: what every header/footer file holds,
// and what a file of another kind almost never does by chance.
bool StripBlocksInFile(std::span<const std::uint8_t> file, const HeaderRecordFields& fields);
// Draws the strip block at `offset` (kStripWidth x `height` 3-3-2 bytes, as EncodeStrip packs
// them) into `out` from row `top` down; `out` is kStripWidth wide and has the rows. False, with
// nothing drawn, when the block does not lie inside `file`.
bool DecodeStripBlock(std::span<const std::uint8_t> file, std::uint32_t offset, int height,
                      QImage& out, int top);

// The 3-3-2 byte of a colour, and the colour the board prints for a byte (levels spread evenly).
std::uint8_t PackColor332(QRgb rgb);
QRgb UnpackColor332(std::uint8_t value);

}  // namespace deskmate::hfdesigner
