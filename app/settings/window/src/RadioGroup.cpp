/*
 * Provides a group box of exclusive radio buttons, rebuilt from a list of item texts. The buttons
 * sit in a grid of m_columns columns, where 0 puts them all in one row. Each button's id is its
 * item index, so ItemIndex and SetItemIndex work in item positions, and clicks are passed on
 * through Clicked.
 */
#include "settings/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace deskmate::settings {

RadioGroup::RadioGroup(const QString& objectName, QWidget* parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)), m_layout(new QGridLayout(this)) {
    setObjectName(objectName);
    m_buttons->setExclusive(true);
    m_layout->setContentsMargins(4, 1, 4, 1);
    m_layout->setVerticalSpacing(0);
    connect(m_buttons, &QButtonGroup::idClicked, this, &RadioGroup::Clicked);
}

// Old buttons are taken out of the group and deleted before the new ones are made. Example: five
// items in two columns go to rows 0, 0, 1, 1, 2 and columns 0, 1, 0, 1, 0.
void RadioGroup::SetItems(const QStringList& items) {
    for (QAbstractButton* button : m_buttons->buttons()) {
        m_buttons->removeButton(button);
        delete button;
    }
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        const int columns = m_columns > 0 ? m_columns : static_cast<int>(items.size());
        m_layout->addWidget(button, i / columns, i % columns);
    }
}

// A negative count is stored as 0, meaning one row. The checked index is read before the rebuild
// and set again after it, because SetItems makes new, unchecked buttons.
void RadioGroup::SetColumns(int columns) {
    m_columns = columns < 0 ? 0 : columns;
    const int index = ItemIndex();
    SetItems(m_items);
    SetItemIndex(index);
}

int RadioGroup::ItemIndex() const {
    return m_buttons->checkedId();
}

// A negative index or an empty list unchecks everything. Exclusivity is switched off for a moment,
// since an exclusive group will not let its checked button be unchecked.
void RadioGroup::SetItemIndex(int index) {
    if (index < 0 || m_items.isEmpty()) {
        if (QAbstractButton* checked = m_buttons->checkedButton()) {
            m_buttons->setExclusive(false);
            checked->setChecked(false);
            m_buttons->setExclusive(true);
        }
        return;
    }
    // An index past the end is clamped to the last item: with three items, 7 checks item 2.
    if (index >= m_items.size()) index = static_cast<int>(m_items.size()) - 1;
    m_buttons->button(index)->setChecked(true);
}

}  // namespace deskmate::settings
