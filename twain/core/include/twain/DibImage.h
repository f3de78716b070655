#pragma once
// The image handle of a data source: one zero-filled malloc block holding an 8-bit
// device-independent bitmap: 40-byte BITMAPINFOHEADER, 256 RGBQUADs, then the pixel rows,
// `stride` bytes each, stored bottom-up (stored row 0 is the last row of the displayed bitmap
// until the native transfer reverses the rows).

#include <cstddef>
#include <cstdint>

namespace deskmate::twain {

inline constexpr std::size_t kBitmapInfoHeaderSize = 40;
inline constexpr std::size_t kPaletteBytes = 256 * 4;
inline constexpr std::size_t kDibHeaderSize = kBitmapInfoHeaderSize + kPaletteBytes;  // 1064
// 200 dpi
inline constexpr std::int32_t kPixelsPerMetre = 7875;

class DibImage {
  public:
    // Unset pixels are for a caller that writes every pixel row itself: zeroing a scan-sized
    // bitmap that is overwritten at once costs as much as the copy that fills it.
    enum class Pixels { Zero, Unset };

    DibImage() = default;
    // Header and palette filled, pixels zero (or unset). Empty when the memory cannot be had or
    // the geometry is 0 or narrower than the stride allows.
    static DibImage Create(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                           bool colour, Pixels pixels = Pixels::Zero);

    ~DibImage();
    DibImage(DibImage&& other) noexcept;
    DibImage& operator=(DibImage&& other) noexcept;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    bool Empty() const { return m_block == nullptr; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    std::uint32_t Stride() const { return m_stride; }
    bool Colour() const { return m_colour; }

    std::uint8_t* Block() { return m_block; }
    const std::uint8_t* Block() const { return m_block; }
    std::size_t BlockSize() const { return kDibHeaderSize + std::size_t{m_stride} * m_height; }
    std::uint8_t* Palette() { return m_block + kBitmapInfoHeaderSize; }
    const std::uint8_t* Palette() const { return m_block + kBitmapInfoHeaderSize; }
    std::uint8_t* Row(std::uint32_t stored) {
        return m_block + kDibHeaderSize + std::size_t{m_stride} * stored;
    }
    const std::uint8_t* Row(std::uint32_t stored) const {
        return m_block + kDibHeaderSize + std::size_t{m_stride} * stored;
    }

    // Exchanges row i and row height - 1 - i for every i below height / 2.
    void ReverseRows();
    // Gives the block away (the receiver frees it with free()); the image is empty afterwards.
    std::uint8_t* Release();

  private:
    std::uint8_t* m_block = nullptr;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_stride = 0;
    bool m_colour = false;
};

}  // namespace deskmate::twain
