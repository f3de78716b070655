#pragma once
// One item of the document on the designer's screen: its picture, shown stretched over its
// bounds, and above it the transparent overlay that draws the selection marks and takes the
// mouse: selecting, moving within the limits, resizing by the handles, the order menu and
// double-click editing. The item itself belongs to the document; the view only points to it and
// is rebuilt whenever the document's list changes.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "hfedit/ItemGeometry.h"

class QMenu;

namespace deskmate::hfdesigner {
class TImageListItem;
}

namespace deskmate::hfwindow {

class ItemView;

// What an item asks of the designer it lies in.
class ItemHost {
  public:
    virtual ~ItemHost() = default;
    virtual hfedit::EditMode EditMode() const = 0;
    virtual void SetEditMode(hfedit::EditMode mode) = 0;
    // Deselects every item of the document (redrawing their marks).
    virtual void DeselectAll() = 0;
    // The item's area became the active one.
    virtual void ActivateArea(const hfdesigner::TImageListItem& item) = 0;
    virtual void UpdateButtons() = 0;
    virtual QSize AreaSize(const hfdesigner::TImageListItem& item) const = 0;
    // A drag ended with the item elsewhere: snapshot and modified.
    virtual void ItemChanged() = 0;
    virtual void EditItem(ItemView& view) = 0;
    // Order menu: tag 0 front, 1 back.
    virtual void Reorder(ItemView& view, int tag) = 0;
};

class ItemOverlay;

class ItemView : public QWidget {
    Q_OBJECT
  public:
    ItemView(hfdesigner::TImageListItem& item, ItemHost& host, QWidget* area);

    hfdesigner::TImageListItem& Item() { return m_item; }
    const hfdesigner::TImageListItem& Item() const { return m_item; }
    ItemOverlay* Overlay() const { return m_overlay; }
    // Assigning Selected redraws the marks; nothing happens when the value does not change.
    void SetSelected(bool selected);
    // Takes the item's bounds again.
    void FollowItem();

    // The overlay's mouse handlers (positions relative to the item).
    void ImageMouseDown(QPoint pos, Qt::MouseButton button);
    void ImageMouseMove(QPoint pos, Qt::MouseButtons buttons);
    void ImageMouseUp(QPoint pos, Qt::MouseButton button);
    void ImageDblClick();
    // The order menu's entries: tag 0 "PopupFront", 1 "PopupBack".
    void PopupMenuItemsClick(int tag);
    // The order menu, or none for a date item.
    QMenu* PopupMenuZorder() const { return m_popupMenuZorder; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SetBounds(int left, int top, int width, int height);
    void ResizeBy(QPoint pos);
    hfedit::Rect Bounds() const;

    hfdesigner::TImageListItem& m_item;
    ItemHost& m_host;
    ItemOverlay* m_overlay = nullptr;
    QMenu* m_popupMenuZorder = nullptr;
    QImage m_shown;  // the picture as painted (white see-through for text)
    QPoint m_down;
    hfedit::Rect m_reference;
    // The bounds at mouse down: a corner drag moves m_reference along, so the drop is judged
    // against these.
    hfedit::Rect m_downBounds;
    double m_aspect = 1.0;
    int m_handle = 0;
};

// Lies over the item, draws the selection marks and passes the mouse to the item's handlers.
class ItemOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit ItemOverlay(ItemView& view);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    ItemView& m_view;
};

}  // namespace deskmate::hfwindow
