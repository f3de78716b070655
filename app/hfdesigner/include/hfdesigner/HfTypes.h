#pragma once
// Kinds, areas and fixed sizes of the header/footer document.

#include <cstdint>

namespace deskmate::hfdesigner {

// Stored in the items section as identifiers ("tyString"); the numbers are the enumeration order.
enum class TType : std::uint8_t {
    tyImage = 0,
    tyString = 1,
    tyLine = 2,
    tyDate = 3,
    tyBackground = 4,
};

enum class TParentType : std::uint8_t {
    ptyHeader = 0,
    ptyFooter = 1,
};

// Bits of the `FontStyle` set, in the set's element order.
enum FontStyleFlag : std::uint8_t {
    fsBold = 0x01,
    fsItalic = 0x02,
};

// A colour as the file stores it: 0x00BBGGRR, or a system colour with the high byte set.
using TColor = std::int32_t;

// Board dots.
inline constexpr int kStripWidth = 1500;
inline constexpr int kHeaderStripHeight = 140;
inline constexpr int kFooterStripHeight = 50;

// Height in board dots of an area.
constexpr int AreaBoardHeight(TParentType area) {
    return area == TParentType::ptyFooter ? kFooterStripHeight : kHeaderStripHeight;
}

// File layout.
inline constexpr std::uint32_t kHeaderRecordSize = 33;
inline constexpr std::uint32_t kHeaderBlockOffset = 0x100;
inline constexpr std::uint32_t kHeaderBlockSize = kStripWidth * kHeaderStripHeight;  // 210000
inline constexpr std::uint32_t kFooterBlockOffset = 0x34000;
inline constexpr std::uint32_t kFooterBlockSize = kStripWidth * kFooterStripHeight;  // 75000
inline constexpr std::uint32_t kBlocksEnd = kFooterBlockOffset + kFooterBlockSize;   // 287992
inline constexpr std::uint32_t kItemsOffset = 0x48000;                               // 294912

// Limits on what a file from elsewhere may make us allocate. A strip is 1500 x 140 dots; a
// picture of 16 Mpixels (64 MiB decoded) is far beyond any item a designer places on it, and a
// file of 64 MiB holds several such pictures uncompressed.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{4096} * 4096;
inline constexpr std::int64_t kMaxHfdFileBytes = std::int64_t{64} * 1024 * 1024;

const char* TypeName(TType type);
const char* ParentTypeName(TParentType area);

}  // namespace deskmate::hfdesigner
