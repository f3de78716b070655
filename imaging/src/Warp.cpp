#include "imaging/Warp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "CanvasShrinker.h"
#include "imaging/Resample.h"
#include "imaging/Rgb24.h"
#include "imaging/SimdLevel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

using Pixel = std::uint32_t;  // bytes R, G, B and one unused, as in the canvas
constexpr Pixel kWhite = 0xFFFFFFFFu;

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step: one byte shuffle spreads 12 bytes into four words. Stops where the 16-byte
// load would pass the row's end; returns how many pixels it did.
__attribute__((target("ssse3"))) int ToPixelsSsse3(const std::uint8_t* in, int width, Pixel* out) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i unused = _mm_set1_epi32(int(0xFF000000u));
    int k = 0;
    for (; 3 * k + 16 <= 3 * width; k += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), unused));
    }
    return k;
}
#endif

// One source row as canvas pixels: one load and one store per paint instead of three of each.
void ToPixels(const std::uint8_t* in, int width, Pixel* out) {
    int k = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (Simd() >= SimdLevel::Ssse3) k = ToPixelsSsse3(in, width, out);
#endif
    for (; k < width; ++k) {
        out[k] =
            Pixel(in[3 * k]) | Pixel(in[3 * k + 1]) << 8 | Pixel(in[3 * k + 2]) << 16 | 0xFF000000u;
    }
}

// Where each source row's first and last pixels land on the canvas, and which canvas rows the
// row paints (its target points' rows and the rows below them, clamped to the canvas).
class RowSweep {
  public:
    RowSweep(const Quad& canvasQuad, int sourceHeight, int canvasHeight)
        : m_quad(canvasQuad), m_height(sourceHeight), m_lastRow(canvasHeight - 1) {}

    struct Ends {
        int leftX, leftY, rightX, rightY;
    };
    Ends At(int j) const {
        return {Along(m_quad[0].x(), m_quad[3].x(), j, m_height),
                Along(m_quad[0].y(), m_quad[3].y(), j, m_height),
                Along(m_quad[1].x(), m_quad[2].x(), j, m_height),
                Along(m_quad[1].y(), m_quad[2].y(), j, m_height)};
    }
    // Every target point of a row lies between its two ends.
    int LowestRow(const Ends& e) const {
        return std::clamp(std::min(e.leftY, e.rightY), 0, m_lastRow);
    }
    int HighestRow(const Ends& e) const {
        return std::min(std::clamp(std::max(e.leftY, e.rightY), 0, m_lastRow) + 1, m_lastRow);
    }

  private:
    Quad m_quad;
    int m_height;
    int m_lastRow;
};

// Step 4 for one source row: each pixel at its target point and the row below, a column the
// mapping stepped over filled with the pixel before. `rows[y]` is canvas row y and `rows[y + 1]`
// the row under it (the last row under itself). The row is painted in runs of one target row
// each, where only x moves: a run's rows are fixed, and its gap fill needs no branch, since a
// fill where there is no gap lands where the pixel itself is painted next.
void PaintRow(const Pixel* in, int width, const RowSweep::Ends& ends, Pixel* const* rows,
              int lastColumn, int lastRow) {
    LineStepper tx(ends.leftX, ends.rightX - ends.leftX, width);
    const int stepY = ends.rightY < ends.leftY ? -1 : 1;
    const std::int64_t dy = std::abs(std::int64_t(ends.rightY) - ends.leftY);
    // Past the last column, so that the row's first pixel fills no gap.
    int previousX = lastColumn + 1;
    Pixel* previousRow = nullptr;
    Pixel* previousBelow = nullptr;
    int k = 0;
    for (int t = 0; k < width; ++t) {
        // Pixel k's y is leftY + stepY * trunc(dy * k / width): run t ends where that reaches t
        // + 1.
        const int end =
            dy == 0
                ? width
                : int(std::min<std::int64_t>(width, ((t + 1) * std::int64_t(width) + dy - 1) / dy));
        if (end <= k) continue;
        const int y = std::clamp(ends.leftY + stepY * t, 0, lastRow);
        Pixel* const row = rows[y];
        Pixel* const below = rows[y + 1];
        // The run's first pixel: a gap before it belongs to the run before, at that run's rows.
        int x = std::clamp(tx.Value(), 0, lastColumn);
        if (previousX + 1 < x) {
            previousRow[previousX + 1] = in[k - 1];
            previousBelow[previousX + 1] = in[k - 1];
        }
        row[x] = in[k];
        below[x] = in[k];
        previousX = x;
        for (++k, tx.Next(); k < end; ++k, tx.Next()) {
            x = std::clamp(tx.Value(), 0, lastColumn);
            const int gap = previousX + 1 < x ? previousX + 1 : x;
            row[gap] = in[k - 1];
            below[gap] = in[k - 1];
            row[x] = in[k];
            below[x] = in[k];
            previousX = x;
        }
        previousRow = row;
        previousBelow = below;
    }
}

// Calls the progress callback as the painting goes: a step of ten after every H / 10 + 1 rows,
// at most 90 before the end.
class RowProgress {
  public:
    RowProgress(const WarpProgress& progress, int sourceHeight)
        : m_progress(progress), m_rows(sourceHeight / 10 + 1) {}
    void Painted(int j) {
        if (m_progress && (j + 1) % m_rows == 0) {
            m_percent = std::min(m_percent + 10, 90);
            m_progress(m_percent);
        }
    }

  private:
    const WarpProgress& m_progress;
    int m_rows;
    int m_percent = 0;
};

// A run of target rows [first, end) and the canvas rows [firstRow, endRow) they average.
struct Band {
    int first, end;
    int firstRow, endRow;
};

Band BandOf(const CanvasShrinker& shrinker, int first, int end) {
    return {first, end, shrinker.FirstRow(first), shrinker.LastRow(end - 1) + 1};
}

// When a band's canvas rows become final and how deep its ring must be. Before source row j is
// painted, rows above settled[j] are final: those no source row reached are laid white, and every
// target row they complete is averaged. Rows are entered (laid white) in order, and entering one
// reuses the slot of the row `depth` above it. Source rows that paint nothing in the band count
// as painting below it.
struct RingSchedule {
    std::vector<int> settled;  // the lowest band row source rows j ... H - 1 paint
    std::vector<int> highest;  // the highest band row source row j paints, or -1
    int depth = 1;
};

RingSchedule ScheduleFor(const RowSweep& sweep, int h, const CanvasShrinker& shrinker,
                         const Band& band) {
    RingSchedule plan;
    plan.settled.assign(std::size_t(h) + 1, band.endRow);
    plan.highest.assign(std::size_t(h), -1);
    for (int j = h - 1; j >= 0; --j) {
        const RowSweep::Ends ends = sweep.At(j);
        const int lowest = sweep.LowestRow(ends);
        const int highest = sweep.HighestRow(ends);
        int settled = plan.settled[std::size_t(j) + 1];
        if (highest >= band.firstRow && lowest < band.endRow) {
            settled = std::min(settled, std::max(lowest, band.firstRow));
            plan.highest[std::size_t(j)] = std::min(highest, band.endRow - 1);
        }
        plan.settled[std::size_t(j)] = settled;
    }
    // Rows live at step j: from the lower of the first row a later source row paints and the
    // first row a target row not yet averaged needs, to the last row entered. Step H enters the
    // rows below everything painted.
    int entered = band.firstRow;
    int done = band.first;
    for (int j = 0; j <= h; ++j) {
        const int oldest = std::min(plan.settled[std::size_t(j)],
                                    done < band.end ? shrinker.FirstRow(done) : band.endRow);
        entered = std::max(entered, plan.settled[std::size_t(j)]);
        if (j < h) entered = std::max(entered, plan.highest[std::size_t(j)] + 1);
        plan.depth = std::max(plan.depth, entered - oldest);
        while (done < band.end && shrinker.LastRow(done) < plan.settled[std::size_t(j)]) ++done;
    }
    plan.depth = std::min(plan.depth, band.endRow - band.firstRow);
    return plan;
}

// The target rows of one band: every source row painted, in order, into the band's canvas rows
// (a paint outside them lands in a scratch row), those rows kept in a ring only as deep as one
// source row's slope plus one target row's taps, and each canvas row averaged into the target as
// soon as no later source row can reach it, while it is still in the cache. The whole canvas
// (tens of megabytes, written white and read back) never exists. Bands share nothing but the
// source and write disjoint target rows; each canvas pixel a band keeps gets its paints in the
// same order as in one band, so any split gives the same bytes.
void PaintAndShrinkBand(const QImage& source, const RowSweep& sweep, QSize canvasSize, QSize size,
                        const Band& band, std::uint8_t* targetBits, std::ptrdiff_t targetStride,
                        const WarpProgress& progress) {
    const int w = source.width();
    const int h = source.height();
    const int canvasWidth = canvasSize.width();
    const int canvasHeight = canvasSize.height();
    CanvasShrinker shrinker(canvasSize, size);
    const RingSchedule plan = ScheduleFor(sweep, h, shrinker, band);

    std::vector<Pixel> ring(std::size_t(plan.depth + 1) * std::size_t(canvasWidth));
    Pixel* const scratch = ring.data() + std::size_t(plan.depth) * std::size_t(canvasWidth);
    std::vector<Pixel*> rows(std::size_t(canvasHeight) + 1, scratch);
    for (int r = band.firstRow; r < band.endRow; ++r) {
        rows[std::size_t(r)] =
            ring.data() + std::size_t((r - band.firstRow) % plan.depth) * std::size_t(canvasWidth);
    }
    // Row r's row below is rows[r + 1], except the last row's, which is itself.
    rows[std::size_t(canvasHeight)] = rows[std::size_t(canvasHeight) - 1];
    std::vector<Pixel> line(static_cast<std::size_t>(w));

    int entered = band.firstRow;
    const auto enter = [&](int upTo) {
        for (; entered <= upTo; ++entered) {
            std::fill_n(rows[std::size_t(entered)], canvasWidth, kWhite);
        }
    };
    int next = band.first;
    RowProgress rowProgress(progress, h);
    for (int j = 0; j <= h; ++j) {
        // Final rows no source row reached stay white.
        enter(plan.settled[std::size_t(j)] - 1);
        for (; next < band.end && shrinker.LastRow(next) < plan.settled[std::size_t(j)]; ++next) {
            shrinker.ShrinkRow(next, rows.data(), targetBits + targetStride * next);
        }
        if (j == h) break;
        if (plan.highest[std::size_t(j)] >= 0) {
            enter(plan.highest[std::size_t(j)]);
            ToPixels(source.constScanLine(j), w, line.data());
            PaintRow(line.data(), w, sweep.At(j), rows.data(), canvasWidth - 1, canvasHeight - 1);
        }
        rowProgress.Painted(j);
    }
}

// A canvas bigger than the target in both directions, averaged down band by band. With two
// threads a helper does the lower half of the target rows; progress stays on the calling thread.
QImage PaintAndShrink(const QImage& source, const RowSweep& sweep, QSize canvasSize, QSize size,
                      const WarpProgress& progress, int threads) {
    QImage result(size, QImage::Format_RGB888);
    if (result.isNull()) return {};
    // Rows are written through one pointer taken here: scanLine() on a shared QImage from two
    // threads would race on its detach bookkeeping.
    std::uint8_t* const bits = result.bits();
    const std::ptrdiff_t stride = result.bytesPerLine();
    const CanvasShrinker shrinker(canvasSize, size);
    const int half = threads > 1 ? size.height() / 2 : size.height();
    if (half < size.height() && half > 0) {
        // Joined when it goes out of scope, also if this thread's band throws.
        const std::jthread helper([&] {
            PaintAndShrinkBand(source, sweep, canvasSize, size,
                               BandOf(shrinker, half, size.height()), bits, stride, {});
        });
        PaintAndShrinkBand(source, sweep, canvasSize, size, BandOf(shrinker, 0, half), bits, stride,
                           progress);
    } else {
        PaintAndShrinkBand(source, sweep, canvasSize, size, BandOf(shrinker, 0, size.height()),
                           bits, stride, progress);
    }
    return result;
}

// A target bigger than the canvas: the whole canvas painted, then one smoothing resample.
QImage PaintAndResample(const QImage& source, const RowSweep& sweep, QSize canvasSize, QSize size,
                        const WarpProgress& progress) {
    QImage canvas(canvasSize, QImage::Format_RGBX8888);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::white);
    const int canvasHeight = canvasSize.height();
    std::vector<Pixel*> rows(std::size_t(canvasHeight) + 1);
    for (int r = 0; r < canvasHeight; ++r) {
        rows[std::size_t(r)] = reinterpret_cast<Pixel*>(canvas.scanLine(r));
    }
    rows[std::size_t(canvasHeight)] = rows[std::size_t(canvasHeight) - 1];
    std::vector<Pixel> line(std::size_t(source.width()));
    RowProgress rowProgress(progress, source.height());
    for (int j = 0; j < source.height(); ++j) {
        ToPixels(source.constScanLine(j), source.width(), line.data());
        PaintRow(line.data(), source.width(), sweep.At(j), rows.data(), canvasSize.width() - 1,
                 canvasHeight - 1);
        rowProgress.Painted(j);
    }
    return ResampleSmooth(canvas, size);
}

}  // namespace

QImage WarpIntoQuad(const QImage& sourceImage, const Quad& quad, const WarpProgress& progress,
                    int threads) {
    if (sourceImage.isNull()) return {};
    // Only read: a 24-bit image is used as it is, without a copy.
    const QImage source =
        sourceImage.format() == QImage::Format_RGB888 ? sourceImage : ToRgb24(sourceImage);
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

    const QSize canvasSize(canvasWidth, canvasHeight);
    const QSize size(targetWidth, targetHeight);
    const RowSweep sweep(canvasQuad, h, canvasHeight);
    QImage result = CanvasShrinker::Covers(canvasSize, size)
                        ? PaintAndShrink(source, sweep, canvasSize, size, progress, threads)
                        : PaintAndResample(source, sweep, canvasSize, size, progress);
    if (progress) progress(100);
    return result;
}

}  // namespace deskmate::imaging
