#include "imaging/Warp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/Resample.h"
#include "imaging/Rgb24.h"

namespace deskmate::imaging {
namespace {

// base + trunc(delta * k / count) for k = 0, 1, 2 ... without a division per step: the quotient
// and remainder of |delta| * k by count are carried along.
class LineStepper {
  public:
    LineStepper(int base, int delta, int count)
        : m_base(base),
          m_negative(delta < 0),
          m_count(count),
          m_quotientStep(std::abs(delta) / count),
          m_remainderStep(std::abs(delta) % count) {}
    int Value() const { return m_negative ? m_base - m_quotient : m_base + m_quotient; }
    void Next() {
        m_quotient += m_quotientStep;
        m_remainder += m_remainderStep;
        if (m_remainder >= m_count) {
            m_remainder -= m_count;
            ++m_quotient;
        }
    }

  private:
    int m_base;
    bool m_negative;
    int m_count;
    int m_quotientStep;
    int m_remainderStep;
    int m_quotient = 0;
    int m_remainder = 0;
};

int Along(int from, int to, int j, int count) {
    return from + int(std::int64_t(to - from) * j / count);
}

bool IsAxisParallelRectangle(const Quad& q) {
    return q[0].y() == q[1].y() && q[1].x() == q[2].x() && q[2].y() == q[3].y() &&
           q[3].x() == q[0].x();
}

struct Bounds {
    int left, top, right, bottom;
};

Bounds BoundsOf(const Quad& q) {
    Bounds b{q[0].x(), q[0].y(), q[0].x(), q[0].y()};
    for (const QPoint& p : q) {
        b.left = std::min(b.left, p.x());
        b.right = std::max(b.right, p.x());
        b.top = std::min(b.top, p.y());
        b.bottom = std::max(b.bottom, p.y());
    }
    return b;
}

// Area-average taps of a shrink along one axis in 8-bit fixed point (each tap's weights sum to
// 256): target pixel i covers [i * scale, (i + 1) * scale) of the source.
struct ShrinkTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::uint16_t> weights;  // kMaxTaps per target pixel, unused ones 0
};
constexpr int kMaxTaps = 6;

ShrinkTaps TapsFor(int from, int to) {
    ShrinkTaps taps;
    taps.first.resize(std::size_t(to));
    taps.count.resize(std::size_t(to));
    taps.weights.assign(std::size_t(to) * kMaxTaps, 0);
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        const double start = i * scale;
        const double end = std::min((i + 1) * scale, double(from));
        const int first = int(start);
        int n = 0;
        int given = 0;
        int largest = 0;
        std::uint16_t* w = &taps.weights[std::size_t(i) * kMaxTaps];
        for (int s = first; s < end && n < kMaxTaps; ++s, ++n) {
            const double covered = std::min(end, s + 1.0) - std::max(start, double(s));
            w[n] = std::uint16_t(covered / scale * 256.0);
            given += w[n];
            if (w[n] > w[largest]) largest = n;
        }
        w[largest] = std::uint16_t(w[largest] + (256 - given));
        taps.first[std::size_t(i)] = first;
        taps.count[std::size_t(i)] = n;
    }
    return taps;
}

// One target row from the vertically mixed row: `Taps` weights a pixel, unused ones 0 (the row
// is padded so the last pixel's spare taps read zeros). A fixed count lets the compiler unroll.
template <int Taps>
void MixColumns(const std::uint16_t* m, const ShrinkTaps& columns, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t* cw = &columns.weights[std::size_t(x) * kMaxTaps];
        const std::uint16_t* p = m + std::ptrdiff_t(columns.first[std::size_t(x)]) * 3;
        std::uint32_t r = 1u << 15, g = 1u << 15, b = 1u << 15;
        for (int t = 0; t < Taps; ++t) {
            r += std::uint32_t(p[3 * t]) * cw[t];
            g += std::uint32_t(p[3 * t + 1]) * cw[t];
            b += std::uint32_t(p[3 * t + 2]) * cw[t];
        }
        out[3 * x] = std::uint8_t(r >> 16);
        out[3 * x + 1] = std::uint8_t(g >> 16);
        out[3 * x + 2] = std::uint8_t(b >> 16);
    }
}

void MixRow(const std::uint16_t* m, const ShrinkTaps& columns, int widest, std::uint8_t* out,
            int width) {
    switch (widest) {
        case 1:
        case 2:
            return MixColumns<2>(m, columns, out, width);
        case 3:
            return MixColumns<3>(m, columns, out, width);
        case 4:
            return MixColumns<4>(m, columns, out, width);
        default:
            return MixColumns<kMaxTaps>(m, columns, out, width);
    }
}

// The canvas brought down to the quadrilateral's size by area averaging: columns of rows first
// (whole rows at once, which the compiler vectorises), then along each row.
QImage ShrinkCanvas(const QImage& canvas, QSize to) {
    const ShrinkTaps rows = TapsFor(canvas.height(), to.height());
    const ShrinkTaps columns = TapsFor(canvas.width(), to.width());
    QImage result(to, QImage::Format_RGB888);
    if (result.isNull()) return {};
    const int rowBytes = canvas.width() * 3;
    std::vector<std::uint16_t> mixed(static_cast<std::size_t>(rowBytes + kMaxTaps * 3), 0);
    const int widest = *std::max_element(columns.count.begin(), columns.count.end());
    for (int y = 0; y < to.height(); ++y) {
        std::uint16_t* m = mixed.data();
        const int first = rows.first[std::size_t(y)];
        const std::uint16_t* w = &rows.weights[std::size_t(y) * kMaxTaps];
        {
            const std::uint8_t* in = canvas.constScanLine(first);
            const std::uint16_t weight = w[0];
            for (int i = 0; i < rowBytes; ++i) m[i] = std::uint16_t(in[i] * weight);
        }
        for (int t = 1; t < rows.count[std::size_t(y)]; ++t) {
            const std::uint8_t* in = canvas.constScanLine(first + t);
            const std::uint16_t weight = w[t];
            for (int i = 0; i < rowBytes; ++i) m[i] = std::uint16_t(m[i] + in[i] * weight);
        }
        MixRow(m, columns, widest, result.scanLine(y), to.width());
    }
    return result;
}

inline void Put(std::uint8_t* row, int x, const std::uint8_t* pixel) {
    std::uint8_t* at = row + std::ptrdiff_t(x) * 3;
    at[0] = pixel[0];
    at[1] = pixel[1];
    at[2] = pixel[2];
}

}  // namespace

QImage WarpIntoQuad(const QImage& sourceImage, const Quad& quad, const WarpProgress& progress) {
    if (sourceImage.isNull()) return {};
    const QImage source = ToRgb24(sourceImage);
    const int w = source.width();
    const int h = source.height();
    if (IsAxisParallelRectangle(quad)) {
        const QSize size(quad[1].x(), quad[3].y());
        if (size.isEmpty()) return {};
        if (progress) progress(0);
        QImage result = ResampleSmooth(source, size);
        if (progress) progress(100);
        return result;
    }

    const Bounds target = BoundsOf(quad);
    const int targetWidth = target.right - target.left;
    const int targetHeight = target.bottom - target.top;
    if (targetWidth <= 0 || targetHeight <= 0) return {};

    // Painted at twice the source's scale, so that neighbouring source pixels land at most a
    // column apart and the rows overlap.
    Quad canvasQuad;
    for (std::size_t i = 0; i < 4; ++i) {
        canvasQuad[i] = QPoint(int(std::int64_t(quad[i].x()) * w / targetWidth) * 2,
                               int(std::int64_t(quad[i].y()) * h / targetHeight) * 2);
    }
    const Bounds canvasBounds = BoundsOf(canvasQuad);
    const int canvasWidth = canvasBounds.right - canvasBounds.left;
    const int canvasHeight = canvasBounds.bottom - canvasBounds.top;
    if (canvasWidth <= 0 || canvasHeight <= 0) return {};
    for (QPoint& p : canvasQuad) p -= QPoint(canvasBounds.left, canvasBounds.top);

    QImage canvas(canvasWidth, canvasHeight, QImage::Format_RGB888);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::white);
    std::uint8_t* const bits = canvas.bits();
    const std::ptrdiff_t stride = canvas.bytesPerLine();
    const int lastRow = canvasHeight - 1;
    const int lastColumn = canvasWidth - 1;
    const auto [x0, y0] = std::pair(canvasQuad[0].x(), canvasQuad[0].y());
    const auto [x1, y1] = std::pair(canvasQuad[1].x(), canvasQuad[1].y());
    const auto [x2, y2] = std::pair(canvasQuad[2].x(), canvasQuad[2].y());
    const auto [x3, y3] = std::pair(canvasQuad[3].x(), canvasQuad[3].y());

    const int progressRows = h / 10 + 1;
    int progressed = 0;
    for (int j = 0; j < h; ++j) {
        const int leftX = Along(x0, x3, j, h);
        const int leftY = Along(y0, y3, j, h);
        const int rightX = Along(x1, x2, j, h);
        const int rightY = Along(y1, y2, j, h);
        LineStepper tx(leftX, rightX - leftX, w);
        LineStepper ty(leftY, rightY - leftY, w);
        const std::uint8_t* in = source.constScanLine(j);
        int previousX = 0;
        int previousY = 0;
        for (int k = 0; k < w; ++k, tx.Next(), ty.Next()) {
            const int x = std::clamp(tx.Value(), 0, lastColumn);
            const int y = std::clamp(ty.Value(), 0, lastRow);
            const std::uint8_t* pixel = in + std::ptrdiff_t(k) * 3;
            if (k > 0 && previousX + 1 < x) {
                // A column the mapping stepped over: the pixel before fills it.
                const std::uint8_t* before = pixel - 3;
                Put(bits + stride * previousY, previousX + 1, before);
                Put(bits + stride * std::min(previousY + 1, lastRow), previousX + 1, before);
            }
            Put(bits + stride * y, x, pixel);
            Put(bits + stride * std::min(y + 1, lastRow), x, pixel);
            previousX = x;
            previousY = y;
        }
        if (progress && (j + 1) % progressRows == 0) {
            progressed = std::min(progressed + 10, 90);
            progress(progressed);
        }
    }
    // The canvas is about twice the source; a quadrilateral more than twice the source's size
    // (more than four times the canvas's) is an enlargement the shrink does not cover.
    const QSize size(targetWidth, targetHeight);
    const bool shrinks = canvasWidth >= targetWidth && canvasHeight >= targetHeight &&
                         canvasWidth < targetWidth * 5 && canvasHeight < targetHeight * 5;
    QImage result = shrinks ? ShrinkCanvas(canvas, size) : ResampleSmooth(canvas, size);
    if (progress) progress(100);
    return result;
}

}  // namespace deskmate::imaging
