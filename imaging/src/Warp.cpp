#include "imaging/Warp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
    QImage result = ResampleSmooth(canvas, QSize(targetWidth, targetHeight));
    if (progress) progress(100);
    return result;
}

}  // namespace deskmate::imaging
