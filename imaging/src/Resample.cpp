#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/Rgb24.h"

namespace deskmate::imaging {
namespace {

// The source pixels one target pixel is made of along one axis, and their weights (summing to 1).
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// Shrinking: the target pixel covers [i * scale, (i + 1) * scale) of the source; every source
// pixel counts by how much of it lies inside. Enlarging: bilinear between the two nearest
// source pixel centres.
std::vector<Tap> Taps(int from, int to) {
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        Tap& tap = taps[std::size_t(i)];
        if (to < from) {
            const double start = i * scale;
            const double end = std::min((i + 1) * scale, double(from));
            tap.first = int(std::floor(start));
            for (int s = tap.first; s < end; ++s) {
                const double covered = std::min(end, s + 1.0) - std::max(start, double(s));
                tap.weights.push_back(float(covered / scale));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            tap.first = std::min(int(centre), std::max(from - 2, 0));
            const float fraction = float(centre - tap.first);
            tap.weights = {1.0f - fraction};
            if (from > 1) tap.weights.push_back(fraction);
        }
    }
    return taps;
}

QImage HalveBoxes(const QImage& source) {
    const QSize half = HalfSize(source.size());
    QImage target(half, QImage::Format_RGB888);
    const int usedBytes = half.width() * 6;
    std::vector<std::uint16_t> sums(static_cast<std::size_t>(usedBytes));
    for (int y = 0; y < half.height(); ++y) {
        const std::uint8_t* top = source.constScanLine(2 * y);
        const std::uint8_t* bottom = source.constScanLine(2 * y + 1);
        std::uint16_t* sum = sums.data();
        // Two passes the compiler vectorises: the two rows added byte by byte, then each target
        // byte from the same byte of two neighbouring pixels, rounded half up.
        for (int i = 0; i < usedBytes; ++i) sum[i] = std::uint16_t(top[i] + bottom[i]);
        std::uint8_t* out = target.scanLine(y);
        for (int x = 0; x < half.width(); ++x) {
            const std::uint16_t* p = sum + 6 * x;
            out[3 * x] = std::uint8_t((p[0] + p[3] + 2) >> 2);
            out[3 * x + 1] = std::uint8_t((p[1] + p[4] + 2) >> 2);
            out[3 * x + 2] = std::uint8_t((p[2] + p[5] + 2) >> 2);
        }
    }
    return target;
}

}  // namespace

QSize HalfSize(QSize size) {
    return QSize(size.width() / 2, size.height() / 2);
}

QImage ResampleSmooth(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return {};
    const QImage source = image.format() == QImage::Format_RGB888
                              ? image
                              : image.convertToFormat(QImage::Format_RGB888);
    if (size == source.size()) return source.copy();
    if (size == HalfSize(source.size())) return HalveBoxes(source);

    const std::vector<Tap> columns = Taps(source.width(), size.width());
    const std::vector<Tap> rows = Taps(source.height(), size.height());
    QImage target(size, QImage::Format_RGB888);
    const int sourceBytes = source.width() * 3;
    std::vector<float> line(static_cast<std::size_t>(sourceBytes));
    for (int y = 0; y < size.height(); ++y) {
        // Vertical pass into one float line, then the horizontal pass out of it.
        std::fill(line.begin(), line.end(), 0.0f);
        const Tap& row = rows[std::size_t(y)];
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            const std::uint8_t* in = source.constScanLine(row.first + int(k));
            const float w = row.weights[k];
            for (int i = 0; i < sourceBytes; ++i) line[std::size_t(i)] += w * in[i];
        }
        std::uint8_t* out = target.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const Tap& column = columns[std::size_t(x)];
            float sum[3] = {0, 0, 0};
            for (std::size_t k = 0; k < column.weights.size(); ++k) {
                const float* px = &line[std::size_t(column.first + int(k)) * 3];
                const float w = column.weights[k];
                sum[0] += w * px[0];
                sum[1] += w * px[1];
                sum[2] += w * px[2];
            }
            for (int b = 0; b < 3; ++b) {
                out[3 * x + b] = std::uint8_t(std::clamp(std::lround(sum[b]), 0L, 255L));
            }
        }
    }
    return target;
}

QImage HalfSizeSmooth(const QImage& image) {
    if (image.isNull()) return {};
    return ResampleSmooth(image, HalfSize(image.size()));
}

}  // namespace deskmate::imaging
