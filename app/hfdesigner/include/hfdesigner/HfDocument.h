#pragma once
// The header/footer document: the ordered item list (first item at the back), the designer's
// screen width W of both areas, the date format checked in the designer's date menu, the file
// path and the modified flag. Owned and used on the GUI thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "hfdesigner/TImageListItem.h"

namespace deskmate::hfdesigner {

class HfDocument {
  public:
    explicit HfDocument(int screenWidth = kStripWidth) : m_screenWidth(screenWidth) {}

    int ScreenWidth() const { return m_screenWidth; }
    void SetScreenWidth(int w) { m_screenWidth = w; }
    // Height in screen pixels of an area at the current W.
    int AreaScreenHeight(TParentType area) const;

    // 0, 1 or 2: the date menu entry written into the header record.
    int DateFormat() const { return m_dateFormat; }
    void SetDateFormat(int format) { m_dateFormat = format; }

    const std::string& Path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    std::size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    TImageListItem& At(std::size_t index) { return *m_items.at(index); }
    const TImageListItem& At(std::size_t index) const { return *m_items.at(index); }
    const std::vector<std::unique_ptr<TImageListItem>>& Items() const { return m_items; }

    // The list owns its items; the references stay valid while the item is in the list.
    TImageListItem& Append(std::unique_ptr<TImageListItem> item);
    TImageListItem& Insert(std::size_t index, std::unique_ptr<TImageListItem> item);
    std::unique_ptr<TImageListItem> Take(std::size_t index);
    void Clear() { m_items.clear(); }

    // Index of the first date item, or -1.
    int FirstDateIndex() const;
    // Moves the first date item to the end of the list (the front), where the designer keeps it.
    void KeepDateInFront();

  private:
    std::vector<std::unique_ptr<TImageListItem>> m_items;
    int m_screenWidth = kStripWidth;
    int m_dateFormat = 0;
    std::string m_path;
    bool m_modified = false;
};

}  // namespace deskmate::hfdesigner
