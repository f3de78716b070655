/*
 * Keeps a run's pages in arrival order with a current index that moves only by bounded steps, and
 * hands out their body images in that order.
 */
#include "imagewin/PageSet.h"

namespace deskmate::imagewin {

void PageSet::Clear() {
    m_pages.clear();
    m_current = 0;
}

void PageSet::Add(int number, ReceivedSheet sheet) {
    m_pages.push_back({number, std::move(sheet)});
}

bool PageSet::Step(int delta) {
    // Widened to long long so a large delta cannot overflow before the bounds check.
    const long long target = static_cast<long long>(m_current) + delta;
    if (m_pages.empty() || target < 0 || target >= Count()) return false;
    m_current = static_cast<int>(target);
    return true;
}

std::vector<QImage> PageSet::OutputImages() const {
    std::vector<QImage> images;
    images.reserve(m_pages.size());
    for (const Page& page : m_pages) images.push_back(page.sheet.body);
    return images;
}

}  // namespace deskmate::imagewin
