/*
 * Owns four marker windows, numbered 1 to 4, and either shows them at the monitor positions
 * PlaceMarkers computes or hides them.
 */
#include "projector/TfrmMakerManager.h"

namespace deskmate::projector {

TfrmMakerManager::TfrmMakerManager(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmMakerManager"));
    Recreate();
}

TfrmMakerManager::~TfrmMakerManager() = default;

void TfrmMakerManager::Recreate() {
    // Replacing each pointer destroys the earlier window, so SetMarkers starts from new windows
    // every time.
    for (int i = 0; i < 4; ++i) m_markers[std::size_t(i)] = std::make_unique<TfrmMarker>(i + 1);
}

void TfrmMakerManager::SetMarkers(bool on, const QColor& colour, const QRect& monitor) {
    Recreate();
    m_placement = PlaceMarkers(monitor);
    // An invalid colour or a zero side hides all four windows. The markers are still prepared, in
    // white when the colour is invalid.
    m_shown = on && colour.isValid() && m_placement.side > 0;
    for (std::size_t i = 0; i < 4; ++i) {
        TfrmMarker& marker = *m_markers[i];
        marker.Prepare(m_placement.side, m_placement.inset,
                       colour.isValid() ? colour : QColor(Qt::white), m_placement.positions[i]);
        if (m_shown) {
            marker.show();
            marker.raise();
        } else {
            marker.hide();
        }
    }
}

void TfrmMakerManager::RaiseMarkers() {
    if (!m_shown) return;
    for (const auto& marker : m_markers) marker->raise();
}

}  // namespace deskmate::projector
