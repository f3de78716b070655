#include "hfdesigner/DateSample.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>

namespace deskmate::hfdesigner {

void DrawDateSample(TImageListItem& item) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        item.Width <= 0 || item.Height <= 0) {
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
            const int size = (item.Height * 20 / h1) * 70 / 100;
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
