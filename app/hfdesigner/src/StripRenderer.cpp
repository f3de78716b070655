/*
 * Paints a document's items into a white header strip and a white footer strip measured in board
 * dots, then limits each strip to colours the board can store. Items are drawn in list order onto
 * the strip of their area, so a later item overwrites an earlier one where they overlap; date
 * items and items without a picture are skipped. A strip with at most 256 colours keeps them
 * exactly. Otherwise it is dithered onto the fixed 3-3-2 palette that THeaderParam packs into
 * bytes. Both strips come back in RGB32.
 */
#include "hfdesigner/StripRenderer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <unordered_map>

#include "hfdesigner/Conversions.h"
#include "hfdesigner/THeaderParam.h"

namespace deskmate::hfdesigner {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
// Resampling a whole picture above this size would cost more memory than the strip is worth.
constexpr long long kMaxResampledPixels = 4LL * 1024 * 1024;

// Copies `picture` into `strip` with its top-left corner at (x, y), clipped to the strip. With
// `whiteTransparent` pure white pixels leave the strip as it is.
void DrawClipped(QImage& strip, const QImage& picture, int x, int y, bool whiteTransparent) {
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    // The end bounds are computed in long long so that x plus the picture width cannot overflow; a
    // picture wholly off the strip gives an empty range.
    const long long x1 =
        std::min<long long>(strip.width(), static_cast<long long>(x) + src.width());
    const long long y1 =
        std::min<long long>(strip.height(), static_cast<long long>(y) + src.height());
    for (int ty = y0; ty < y1; ++ty) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(ty - y));
        auto* out = reinterpret_cast<QRgb*>(strip.scanLine(ty));
        for (int tx = x0; tx < x1; ++tx) {
            // Setting the alpha byte makes the white test depend on colour alone.
            const QRgb pixel = in[tx - x] | 0xFF000000u;
            if (whiteTransparent && pixel == kWhite) {
                continue;
            }
            out[tx] = pixel;
        }
    }
}

void DrawItem(QImage& strip, const TImageListItem& item, int w) {
    if (item.type == TType::tyDate || item.Picture().isNull()) {
        return;
    }
    const int area = AreaBoardHeight(item.ParentType);
    int x = ScreenToBoard(item.Left, w);
    int y = ScreenToBoard(item.Top, w);
    if (item.type == TType::tyString) {
        // Text pictures are already in board dots; they are kept inside the strip, which cuts
        // off the left part of one wider than the strip.
        const QImage& picture = item.Picture();
        if (x < 0) {
            x = 0;
        }
        if (static_cast<long long>(x) + picture.width() > kStripWidth) {
            x = kStripWidth - picture.width();
        }
        if (y < 0) {
            y = 0;
        }
        // With an area 100 dots high, a 40-dot picture at y 80 moves up to 60; a picture taller
        // than the area gets a negative y.
        if (static_cast<long long>(picture.height()) + y > area) {
            y = area - picture.height();
        }
        DrawClipped(strip, picture, x, y, true);
        return;
    }
    // An item spanning its area on screen spans the whole strip, whatever the rounding says.
    const int targetWidth =
        item.Width == BoardToScreen(kStripWidth, w) ? kStripWidth : ScreenToBoard(item.Width, w);
    const int targetHeight =
        item.Height == BoardToScreen(area, w) ? area : ScreenToBoard(item.Height, w);
    // A zero or negative target size, such as one from a negative Width, draws nothing.
    if (targetWidth <= 0 || targetHeight <= 0) {
        return;
    }
    // Up to kMaxResampledPixels the whole picture is scaled smoothly and copied opaque; for
    // example, 2000 x 2000 = 4,000,000 stays under 4,194,304.
    if (static_cast<long long>(targetWidth) * targetHeight <= kMaxResampledPixels) {
        const QImage resized = item.Picture().scaled(
            targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        DrawClipped(strip, resized, x, y, false);
        return;
    }
    // A picture stretched far beyond the strip: resample only what lands on the strip.
    QPainter painter(&strip);
    // Source composition writes the picture's pixels without blending, like DrawClipped without
    // transparency.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(x, y, targetWidth, targetHeight),
                      item.Picture().convertToFormat(QImage::Format_RGB32));
}

// colours gives each distinct opaque colour an index from 0 upward, so the table has exactly
// colours.size() entries. Every pixel of rgb must be in the map.
QImage ToIndexedExact(const QImage& rgb, const std::unordered_map<QRgb, int>& colours) {
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    QList<QRgb> table(static_cast<qsizetype>(colours.size()));
    for (const auto& [colour, index] : colours) {
        table[index] = colour;
    }
    indexed.setColorTable(table);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            out[x] = static_cast<uchar>(colours.at(in[x] | 0xFF000000u));
        }
    }
    return indexed;
}

// Floyd-Steinberg onto the 256 colours the board prints. Each palette colour packs back to its
// own index, so the reduction and the packing agree.
QImage ToIndexed332(const QImage& rgb) {
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        table[i] = UnpackColor332(static_cast<std::uint8_t>(i));
    }
    indexed.setColorTable(table);
    const int width = rgb.width();
    // Error rows carry spare entries so that entry x + 1 belongs to pixel x, and spreading error
    // to x - 1 and x + 1 needs no bounds checks.
    std::vector<std::array<int, 3>> current(static_cast<std::size_t>(width) + 2);
    std::vector<std::array<int, 3>> next(static_cast<std::size_t>(width) + 2);
    auto nearest = [](int value, int levels) {
        // Rounds to the nearest of `levels` evenly spaced steps; e.g. 200 with 8 levels gives
        // (1400 + 127) / 255 = 5.
        const int level = std::clamp((value * (levels - 1) + 127) / 255, 0, levels - 1);
        return level;
    };
    for (int y = 0; y < rgb.height(); ++y) {
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Error is accumulated sixteen times too large and divided here, which yields the
            // weights 7/16, 3/16, 5/16 and 1/16.
            const std::array<int, 3> wanted{
                std::clamp(qRed(in[x]) + current[x + 1][0] / 16, 0, 255),
                std::clamp(qGreen(in[x]) + current[x + 1][1] / 16, 0, 255),
                std::clamp(qBlue(in[x]) + current[x + 1][2] / 16, 0, 255)};
            const int r = nearest(wanted[0], 8);
            const int g = nearest(wanted[1], 8);
            const int b = nearest(wanted[2], 4);
            // Red and green take 3 bits each and blue 2, the layout UnpackColor332 reads back for
            // the error.
            const auto index = static_cast<std::uint8_t>((r << 5) | (g << 2) | b);
            out[x] = index;
            const QRgb got = table[index];
            const std::array<int, 3> error{wanted[0] - qRed(got), wanted[1] - qGreen(got),
                                           wanted[2] - qBlue(got)};
            for (int c = 0; c < 3; ++c) {
                current[x + 2][c] += error[c] * 7;
                next[x][c] += error[c] * 3;
                next[x + 1][c] += error[c] * 5;
                next[x + 2][c] += error[c];
            }
        }
        // After the swap the next row's error becomes current; the new next row is cleared at the
        // top of the loop.
        std::swap(current, next);
    }
    return indexed;
}

}  // namespace

QImage ReduceColors(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, int> colours;
    // Counting stops once a 257th colour appears, because only whether more than 256 exist decides
    // the method.
    for (int y = 0; y < rgb.height() && colours.size() <= 256; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // try_emplace keeps the first index of a repeated colour, so indices run 0 to n - 1 in
            // order of first appearance.
            colours.try_emplace(in[x] | 0xFF000000u, static_cast<int>(colours.size()));
            if (colours.size() > 256) {
                break;
            }
        }
    }
    if (colours.size() <= 256) {
        return ToIndexedExact(rgb, colours);
    }
    return ToIndexed332(rgb);
}

Strips RenderStrips(const HfDocument& document) {
    Strips strips{QImage(kStripWidth, kHeaderStripHeight, QImage::Format_RGB32),
                  QImage(kStripWidth, kFooterStripHeight, QImage::Format_RGB32)};
    strips.header.fill(kWhite);
    strips.footer.fill(kWhite);
    for (const auto& item : document.Items()) {
        QImage& strip = item->ParentType == TParentType::ptyFooter ? strips.footer : strips.header;
        DrawItem(strip, *item, document.ScreenWidth());
    }
    // Each strip is turned back into RGB32 for EncodeStrip.
    strips.header = ReduceColors(strips.header).convertToFormat(QImage::Format_RGB32);
    strips.footer = ReduceColors(strips.footer).convertToFormat(QImage::Format_RGB32);
    return strips;
}

}  // namespace deskmate::hfdesigner
