#pragma once
// The pages of an R-35 scanned in one run, as the image window holds and steps through them:
// each sheet with the board page it came from, in the order scanned, and which one is shown.
// No widgets.
//
// An R-35 prints no header or footer bands and takes no projection, so a page leaves the window
// as its body, the same image the window shows for it.
//
// Threads: GUI thread only.

#include <QImage>
#include <vector>

#include "imagewin/ReceivedSheet.h"

namespace deskmate::imagewin {

class PageSet {
  public:
    struct Page {
        int number = 0;  // the board's page, 1 to 4
        ReceivedSheet sheet;
    };

    void Clear();
    // Adds a page after the others; the first one added becomes the shown one.
    void Add(int number, ReceivedSheet sheet);

    int Count() const { return static_cast<int>(m_pages.size()); }
    bool Empty() const { return m_pages.empty(); }
    // More than one page: saving and printing take them all.
    bool Several() const { return m_pages.size() > 1; }
    const Page& At(int index) const { return m_pages[std::size_t(index)]; }

    // The shown page's place in the set (0-based), -1 while empty.
    int Current() const { return m_pages.empty() ? -1 : m_current; }
    bool CanStepBack() const { return !m_pages.empty() && m_current > 0; }
    bool CanStepForward() const { return !m_pages.empty() && m_current + 1 < Count(); }
    // Moves the shown page by `delta` places; false (nothing changes) when that leaves the set.
    bool Step(int delta);

    // What each page leaves the window as, in order.
    std::vector<QImage> OutputImages() const;

  private:
    std::vector<Page> m_pages;
    int m_current = 0;
};

}  // namespace deskmate::imagewin
