#pragma once
// The marker manager: the four marker windows near the corners of the projector monitor, which
// the board scans with the sheet so that the projected screen can be found on it. Each call
// replaces the four windows. GUI thread.

#include <QColor>
#include <QObject>
#include <QRect>
#include <array>
#include <memory>

#include "projector/MarkerPlacement.h"
#include "projector/TfrmMarker.h"

namespace deskmate::projector {

class TfrmMakerManager : public QObject {
    Q_OBJECT
  public:
    explicit TfrmMakerManager(QObject* parent = nullptr);
    ~TfrmMakerManager() override;

    // New marker windows in `colour` (an invalid colour: markers stay off) placed on `monitor`
    // (virtual-screen pixels), shown top-most when `on`, hidden otherwise.
    void SetMarkers(bool on, const QColor& colour, const QRect& monitor);
    // Back on top without taking the focus.
    void RaiseMarkers();

    bool Shown() const { return m_shown; }
    const MarkerPlacement& Placement() const { return m_placement; }
    // Markers 1 to 4 (index 0 to 3).
    TfrmMarker* Marker(int index) const { return m_markers.at(std::size_t(index)).get(); }

  private:
    void Recreate();

    std::array<std::unique_ptr<TfrmMarker>, 4> m_markers;
    MarkerPlacement m_placement;
    bool m_shown = false;
};

}  // namespace deskmate::projector
