/*
 * Shows one QIcon stretched over its whole rect. The icon is either a fixed picture or one built
 * on demand by an index-to-picture function, and the last index is kept as m_index.
 */
#include "panels/PictureBox.h"

#include <QPainter>

namespace deskmate::panels {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Pictures are drawn over the parent's face: nothing of their own behind them.
    setAttribute(Qt::WA_TranslucentBackground);
}

void PictureBox::SetPicture(const QIcon& picture) {
    m_list = {};
    m_picture = picture;
    m_index = 0;
    update();
}

void PictureBox::SetPictureList(PictureList list, int index) {
    m_list = std::move(list);
    m_picture = QIcon();
    ShowPicture(index);
}

void PictureBox::ShowPicture(int index) {
    // The picture is rebuilt only when the index changes or none is held yet. Without a list, only
    // the stored index changes.
    if (m_list && (index != m_index || m_picture.isNull())) m_picture = m_list(index);
    m_index = index;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_picture.paint(&painter, rect());
}

}  // namespace deskmate::panels
