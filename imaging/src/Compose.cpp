#include "imaging/Compose.h"

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace deskmate::imaging {
namespace {

QImage As24(const QImage& image) {
    return image.format() == QImage::Format_RGB888 ? image
                                                   : image.convertToFormat(QImage::Format_RGB888);
}

// The part of `source` placed at `at` that falls inside `target`, in target coordinates.
QRect Overlap(const QImage& target, const QImage& source, QPoint at) {
    return QRect(at, source.size()).intersected(target.rect());
}

// True when `source` is a view of `target`'s own pixels at `at` (a band or body cut from the
// sheet it is laid back onto): the paste would change nothing, and writing would only make Qt
// copy a shared target for no purpose.
bool AlreadyInPlace(const QImage& target, const QImage& source, QPoint at) {
    if (source.format() != target.format() || source.bytesPerLine() != target.bytesPerLine()) {
        return false;
    }
    if (at.x() != 0 || at.y() < 0 || at.y() + source.height() > target.height()) return false;
    return source.width() <= target.width() && source.constBits() == target.constScanLine(at.y());
}

}  // namespace

void PasteOpaque(QImage& target, const QImage& source, QPoint at) {
    if (target.isNull() || source.isNull() || AlreadyInPlace(target, source, at)) return;
    if (target.format() != QImage::Format_RGB888) target = As24(target);
    const QImage src = As24(source);
    const QRect area = Overlap(target, src, at);
    if (area.isEmpty()) return;
    const std::size_t bytes = std::size_t(area.width()) * 3;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::memcpy(target.scanLine(y) + std::size_t(area.left()) * 3,
                    src.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 3, bytes);
    }
}

void PasteWhiteTransparent(QImage& target, const QImage& source, QPoint at) {
    if (target.isNull() || source.isNull() || AlreadyInPlace(target, source, at)) return;
    if (target.format() != QImage::Format_RGB888) target = As24(target);
    const QImage src = As24(source);
    const QRect area = Overlap(target, src, at);
    if (area.isEmpty()) return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t* d = target.scanLine(y) + std::size_t(area.left()) * 3;
        const std::uint8_t* s =
            src.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 3;
        for (int x = 0; x < area.width(); ++x, d += 3, s += 3) {
            const bool white = (s[0] == 0xFF) & (s[1] == 0xFF) & (s[2] == 0xFF);
            if (!white) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
}

}  // namespace deskmate::imaging
