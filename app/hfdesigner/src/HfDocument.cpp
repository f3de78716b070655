/*
 * Keeps the document's items as an ordered list of owned items, in the order RenderStrips draws
 * them. Insert, Take and Append move ownership in and out of the list, and KeepDateInFront uses
 * Take and Append to move the first date item to the end.
 */
#include "hfdesigner/HfDocument.h"

#include <algorithm>

#include "hfdesigner/Conversions.h"

namespace deskmate::hfdesigner {

int HfDocument::AreaScreenHeight(TParentType area) const {
    return hfdesigner::AreaScreenHeight(AreaBoardHeight(area), m_screenWidth);
}

TImageListItem& HfDocument::Append(std::unique_ptr<TImageListItem> item) {
    m_items.push_back(std::move(item));
    return *m_items.back();
}

TImageListItem& HfDocument::Insert(std::size_t index, std::unique_ptr<TImageListItem> item) {
    // An index past the end is clamped, so the item is appended rather than rejected.
    index = std::min(index, m_items.size());
    auto it = m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return **it;
}

// Returns null for an index out of range; otherwise the item leaves the list and the caller owns
// it.
std::unique_ptr<TImageListItem> HfDocument::Take(std::size_t index) {
    if (index >= m_items.size()) {
        return nullptr;
    }
    auto item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
}

int HfDocument::FirstDateIndex() const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->type == TType::tyDate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only the first date item moves, e.g. [date, image, line] becomes [image, line, date].
void HfDocument::KeepDateInFront() {
    const int index = FirstDateIndex();
    if (index >= 0) {
        Append(Take(static_cast<std::size_t>(index)));
    }
}

}  // namespace deskmate::hfdesigner
