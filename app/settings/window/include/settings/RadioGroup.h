#pragma once
// A titled group of radio buttons whose item index is the value (the settings page's groups).

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace deskmate::settings {

class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit RadioGroup(const QString& objectName, QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    void ClearItems() { SetItems({}); }
    int ItemCount() const { return m_items.size(); }
    QStringList Items() const { return m_items; }
    // Items per row; 0 (the default) puts every item on one row.
    void SetColumns(int columns);

    // -1: nothing selected.
    int ItemIndex() const;
    // A value beyond the items selects the nearest end; below 0 clears the selection.
    void SetItemIndex(int index);

  signals:
    // The user clicked an item.
    void Clicked(int index);

  private:
    QButtonGroup* m_buttons = nullptr;
    QGridLayout* m_layout = nullptr;
    QStringList m_items;
    int m_columns = 0;
};

}  // namespace deskmate::settings
