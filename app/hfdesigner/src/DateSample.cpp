#include "hfdesigner/DateSample.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace deskmate::hfdesigner {
namespace {

// The longest side drawn: text of a larger point size only costs time to render.
constexpr int kMaxSampleSide = 8192;

}  // namespace

void DrawDateSample(TImageListItem& item) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        item.Width <= 0 || item.Height <= 0) {
        return;
    }
    // A file from elsewhere may give a date item any size; beyond what a picture may be, the
    // item stays without a sample rather than asking for gigabytes.
    if (std::int64_t{item.Width} * item.Height > kMaxPicturePixels ||
        std::max(item.Width, item.Height) > kMaxSampleSide) {
        item.ClearPicture();
        return;
    }
    QImage picture(item.Width, item.Height, QImage::Format_RGB32);
    if (picture.isNull()) {
        return;
    }
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        // The face stays the surface's default; the size is found from the height of "1" at 20.
        QFont font = painter.font();
        font.setPointSize(20);
        const int h1 = QFontMetrics(font, &picture).height();
        if (h1 > 0) {
            const auto size = static_cast<int>((std::int64_t{item.Height} * 20 / h1) * 70 / 100);
            if (size > 0) {
                font.setPointSize(size);
                painter.setFont(font);
                const QString text = QString::fromStdString(item.text);
                const QFontMetrics metrics(font, &picture);
                const int x = (item.Width - metrics.horizontalAdvance(text)) / 2;
                const int y = (item.Height - metrics.height()) / 2;
                painter.setPen(Qt::black);
                painter.drawText(x, y + metrics.ascent(), text);
            }
        }
    }
    item.SetPicture(picture);
}

}  // namespace deskmate::hfdesigner
