#pragma once
// A small white RGB sheet for the marker tests, with rings drawn the way the marker windows draw
// them (a disc of the marker colour with a background-coloured disc inside).

#include <cstdint>
#include <vector>

#include "projector/RgbImageView.h"

namespace deskmate::projector::test {

struct Rgb {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kBlack{0, 0, 0};

class TestSheet {
  public:
    TestSheet(int width, int height, Rgb paper = kWhite)
        : m_width(width), m_height(height), m_rgb(static_cast<std::size_t>(width) * height * 3) {
        for (std::size_t i = 0; i < m_rgb.size(); i += 3) {
            m_rgb[i] = paper.r;
            m_rgb[i + 1] = paper.g;
            m_rgb[i + 2] = paper.b;
        }
    }

    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        std::uint8_t* p = &m_rgb[(static_cast<std::size_t>(y) * m_width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    // A ring in the square (left, top, side, side) whose hole is inset by `inset`.
    void Ring(int left, int top, int side, int inset, Rgb colour, Rgb hole = kWhite) {
        Disc(left, top, side, colour);
        Disc(left + inset, top + inset, side - 2 * inset, hole);
    }

    void Disc(int left, int top, int side, Rgb colour) {
        const double r = side / 2.0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double dx = x + 0.5 - r;
                const double dy = y + 0.5 - r;
                if (dx * dx + dy * dy <= r * r) Set(left + x, top + y, colour);
            }
        }
    }

    void Rect(int left, int top, int width, int height, Rgb colour) {
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) Set(x, y, colour);
        }
    }

    RgbImageView View() const {
        return {m_rgb.data(), m_width, m_height, static_cast<std::ptrdiff_t>(m_width) * 3,
                ChannelOrder::Rgb};
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint8_t>& Bytes() const { return m_rgb; }

  private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgb;
};

}  // namespace deskmate::projector::test
