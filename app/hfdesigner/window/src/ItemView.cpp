/*
 * Shows one document item as a widget inside its area's panel, placed at the item's screen
 * Left/Top/Width/Height and painting the item's picture stretched to fit. An ItemOverlay child
 * covers the whole view. It takes every mouse event, draws the selection frame and handles, and
 * passes each event on to the view's Image* methods. Those methods select, move and resize the
 * item through the hfedit helpers, and they report to ItemHost for the shared edit mode,
 * deselection, area size, undo snapshots, editing and reordering. The press stores the grab point,
 * the bounds and the aspect ratio that later moves and the release rely on.
 */
#include "hfwindow/ItemView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "hfdesigner/TImageListItem.h"
#include "hfedit/SectionTexts.h"

namespace deskmate::hfwindow {

using hfdesigner::TType;

namespace {

// NWSE maps to Qt's forward-diagonal cursor and NESW to the backward one; Arrow falls through to
// the default.
Qt::CursorShape ToQt(hfedit::Cursor cursor) {
    switch (cursor) {
        case hfedit::Cursor::SizeAll:
            return Qt::SizeAllCursor;
        case hfedit::Cursor::SizeNWSE:
            return Qt::SizeFDiagCursor;
        case hfedit::Cursor::SizeNESW:
            return Qt::SizeBDiagCursor;
        case hfedit::Cursor::SizeNS:
            return Qt::SizeVerCursor;
        case hfedit::Cursor::SizeWE:
            return Qt::SizeHorCursor;
        case hfedit::Cursor::Arrow:
            break;
    }
    return Qt::ArrowCursor;
}

// White becomes see-through, as the strip takes a text item's picture.
QImage WhiteTransparent(const QImage& picture) {
    // Converting to ARGB32 makes each scan line a row of 32-bit QRgb values. The test masks off
    // alpha, so only exact white becomes 0 (fully transparent); 0xFFFFFE stays opaque.
    QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = 0;
        }
    }
    return shown;
}

}  // namespace

ItemView::ItemView(hfdesigner::TImageListItem& item, ItemHost& host, QWidget* area)
    : QWidget(area), m_item(item), m_host(host) {
    setObjectName(QStringLiteral("TImageListItem"));
    // The shown picture is fixed when the view is made; a changed item picture appears only in a
    // new view.
    m_shown = item.Transparent ? WhiteTransparent(item.Picture()) : item.Picture();
    // Made before FollowItem, because FollowItem sizes the overlay.
    m_overlay = new ItemOverlay(*this);
    // A date item gets no order menu, and contextMenuEvent checks for its absence.
    if (item.type != TType::tyDate) {
        // The captions are read whenever an item is made, as the designer has always done.
        const hfedit::SectionTexts texts("FormHF");
        m_popupMenuZorder = new QMenu(this);
        m_popupMenuZorder->setObjectName(QStringLiteral("PopupMenuZorder"));
        QAction* front = m_popupMenuZorder->addAction(texts.Text("PopupFront"));
        QAction* back = m_popupMenuZorder->addAction(texts.Text("PopupBack"));
        // Tag 0 asks the host to bring the item to the front and tag 1 to send it to the back.
        connect(front, &QAction::triggered, this, [this] { PopupMenuItemsClick(0); });
        connect(back, &QAction::triggered, this, [this] { PopupMenuItemsClick(1); });
    }
    FollowItem();
}

void ItemView::FollowItem() {
    // The coordinates are relative to the area panel that parents this view; the overlay always
    // covers the whole view.
    setGeometry(m_item.Left, m_item.Top, m_item.Width, m_item.Height);
    m_overlay->setGeometry(rect());
    update();
    m_overlay->update();
}

void ItemView::SetSelected(bool selected) {
    // Returns early when nothing changes, so no repaint or area switch happens. Selecting also
    // makes the item's area the active one.
    if (m_item.Selected == selected) return;
    m_item.Selected = selected;
    if (selected) m_host.ActivateArea(m_item);
    m_overlay->update();
}

hfedit::Rect ItemView::Bounds() const {
    return hfedit::RectOf(m_item.Left, m_item.Top, m_item.Width, m_item.Height);
}

void ItemView::SetBounds(int left, int top, int width, int height) {
    m_item.Left = left;
    m_item.Top = top;
    m_item.Width = width;
    m_item.Height = height;
    FollowItem();
}

// Only the left button acts. Every other item is deselected first. A Resize mode already set by
// hovering over a handle is kept; otherwise the press starts a move.
void ItemView::ImageMouseDown(QPoint pos, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_down = pos;
    m_host.DeselectAll();
    SetSelected(true);
    if (m_host.EditMode() == hfedit::EditMode::None) {
        m_host.SetEditMode(hfedit::EditMode::Move);
        m_overlay->setCursor(Qt::SizeAllCursor);
    }
    m_host.UpdateButtons();
    // The reference and the aspect feed ResizeStep, and m_downBounds lets the release tell a drag
    // from a plain click. An 80 x 40 item gives an aspect of 0.5; a zero width gives 1.0 instead
    // of a division by zero.
    m_reference = Bounds();
    m_downBounds = m_reference;
    m_aspect = m_reference.Width() > 0
                   ? static_cast<double>(m_reference.Height()) / m_reference.Width()
                   : 1.0;
}

void ItemView::ImageMouseMove(QPoint pos, Qt::MouseButtons buttons) {
    // An unselected item never moves; it only resets the mode and the cursor.
    if (!m_item.Selected) {
        m_host.SetEditMode(hfedit::EditMode::None);
        m_overlay->setCursor(Qt::ArrowCursor);
        return;
    }
    if (buttons & Qt::LeftButton) {
        if (m_host.EditMode() == hfedit::EditMode::Move) {
            // pos is relative to the view, which moves with the item, so pos - m_down is the step
            // since the last event. Grabbed at (10,5), a mouse at (14,5) moves the item 4 right,
            // and the same screen point then reads (10,5) again, so m_down needs no update here.
            const QSize area = m_host.AreaSize(m_item);
            const hfedit::Moved moved =
                hfedit::MoveBy(m_item.type, Bounds(), pos.x() - m_down.x(), pos.y() - m_down.y(),
                               area.width(), area.height());
            SetBounds(moved.left, moved.top, m_item.Width, m_item.Height);
        } else if (m_host.EditMode() == hfedit::EditMode::Resize) {
            ResizeBy(pos);
        }
        return;
    }
    // With no button down, the pointer's place in the item picks the mode, the handle and the
    // cursor for the next press.
    const hfedit::Hover hover =
        hfedit::HoverAt(m_item.type, pos.x(), pos.y(), m_item.Width, m_item.Height);
    m_host.SetEditMode(hover.mode);
    m_handle = hover.handle;
    m_overlay->setCursor(ToQt(hover.cursor));
}

void ItemView::ResizeBy(QPoint pos) {
    const int dx = pos.x() - m_down.x();
    const int dy = pos.y() - m_down.y();
    const hfedit::Rect current = Bounds();
    const hfedit::ResizeResult step =
        hfedit::ResizeStep(m_handle, dx, dy, current, m_reference, m_aspect);
    const QSize area = m_host.AreaSize(m_item);
    const hfedit::Moved moved =
        hfedit::MoveBy(m_item.type, current, dx, dy, area.width(), area.height());
    // A step the size rule or the area's edge refuses leaves the item as it was.
    if (!step.take || moved.clamped) return;
    m_reference = step.reference;
    SetBounds(step.bounds.left, step.bounds.top, step.bounds.Width(), step.bounds.Height());
    // Deselecting and reselecting forces both changes through SetSelected, which repaints the
    // handles and reasserts the item's area.
    SetSelected(false);
    SetSelected(true);
    // The next step is measured from here.
    m_down =
        QPoint(pos.x() + current.left - step.bounds.left, pos.y() + current.top - step.bounds.top);
}

void ItemView::ImageMouseUp(QPoint, Qt::MouseButton button) {
    // Only the end of a left-button edit counts. A release with unchanged bounds adds no undo step
    // and does not mark the document modified.
    if (button != Qt::LeftButton || m_host.EditMode() == hfedit::EditMode::None) return;
    m_host.SetEditMode(hfedit::EditMode::None);
    if (Bounds() != m_downBounds) {
        m_host.ItemChanged();
        return;
    }
    m_host.UpdateButtons();
}

void ItemView::ImageDblClick() {
    m_host.SetEditMode(hfedit::EditMode::None);
    // Only image and text items have an editor; the host opens it.
    if (m_item.type == TType::tyImage || m_item.type == TType::tyString) m_host.EditItem(*this);
}

void ItemView::PopupMenuItemsClick(int tag) {
    m_host.Reorder(*this, tag);
}

void ItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture is scaled to the view's current size, which shows the stretch.
    if (!m_shown.isNull()) painter.drawImage(rect(), m_shown);
}

ItemOverlay::ItemOverlay(ItemView& view) : QWidget(&view), m_view(view) {
    setObjectName(QStringLiteral("Overlay"));
    // Tracking lets hover cursors change while no button is held.
    setMouseTracking(true);
}

void ItemOverlay::paintEvent(QPaintEvent*) {
    // An unselected item shows no frame.
    if (!m_view.Item().Selected) return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::blue, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by one pixel so the 2-pixel pen stays inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
    // Handles appear only on items that resize freely.
    if (hfedit::ResizeModeOf(m_view.Item().type) != hfedit::ResizeMode::Free) return;
    const int w = width();
    const int h = height();
    const int s = hfedit::kHandleSize;
    // The eight handle squares sit at the corners and at the middles of the edges; mx and my
    // centre the middle squares.
    const int mx = (w - s) / 2;
    const int my = (h - s) / 2;
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(mx, 0), QPoint(w - s, 0), QPoint(w - s, my), QPoint(w - s, h - s),
          QPoint(mx, h - s), QPoint(0, h - s), QPoint(0, my)}) {
        painter.fillRect(QRect(at, QSize(s, s)), Qt::blue);
    }
}

void ItemOverlay::mousePressEvent(QMouseEvent* event) {
    // The overlay fills the view from (0,0), so its positions are the view's own.
    m_view.ImageMouseDown(event->position().toPoint(), event->button());
}

void ItemOverlay::mouseMoveEvent(QMouseEvent* event) {
    m_view.ImageMouseMove(event->position().toPoint(), event->buttons());
}

void ItemOverlay::mouseReleaseEvent(QMouseEvent* event) {
    m_view.ImageMouseUp(event->position().toPoint(), event->button());
}

void ItemOverlay::mouseDoubleClickEvent(QMouseEvent*) {
    m_view.ImageDblClick();
}

void ItemOverlay::contextMenuEvent(QContextMenuEvent* event) {
    // A right click opens the order menu (none on a date) and leaves the selection alone.
    if (QMenu* menu = m_view.PopupMenuZorder()) menu->popup(event->globalPos());
}

}  // namespace deskmate::hfwindow
