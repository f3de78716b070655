#pragma once
// The sheet as the image window holds it: a base image with thirteen layers drawn over it in
// index order. Each layer has its own image, a position in base-image pixels, a shown switch and
// optionally pure white as its transparent colour. Widget-free, so the composition the window
// shows and the flattened image it hands out for output are tested pixel by pixel.

#include <QImage>
#include <QPoint>
#include <array>

namespace deskmate::imagewin {

enum LayerIndex : int {
    kProjectorLayer = 0,
    kBodyLayer = 1,
    kFirstHandleLayer = 2,  // 2 to 9: the projector layer's drag handles
    kLastHandleLayer = 9,
    kHeaderLayer = 10,
    kFooterLayer = 11,
    kSpareLayer = 12,  // always empty
    kLayerCount = 13,
};

struct Layer {
    QImage image;
    QPoint position;
    bool shown = false;
    bool whiteTransparent = false;
};

// Flatten's results.
enum class FlattenResult : int {
    Flattened = 0,         // the flattened image is ready
    NothingToFlatten = 1,  // only the base image exists: the caller uses it as it is
    Failed = -1,           // a composition step failed
};

class LayerStack {
  public:
    const QImage& Base() const { return m_base; }
    void SetBase(QImage image) { m_base = std::move(image); }

    Layer& At(int index) { return m_layers.at(static_cast<std::size_t>(index)); }
    const Layer& At(int index) const { return m_layers.at(static_cast<std::size_t>(index)); }

    // Every layer emptied and hidden; the base image stays.
    void ClearLayers();
    // Base image and every layer emptied.
    void Clear();

    // The topmost shown layer with an image whose rectangle holds `point` (base-image pixels);
    // -1 over none. White transparent pixels still belong to their layer: a handle is grabbed by
    // its square.
    int LayerAt(QPoint point) const;

    // What the window shows: the base with every shown layer drawn over it in index order, each
    // layer's white pixels left out where it is white-transparent. 24-bit.
    QImage Composite() const;

    // The image for output: the base composed over the projector layer (white in the base lets
    // the projector show through), then the header and footer bands pasted opaquely at the top
    // and bottom. `out` is set only on Flattened.
    FlattenResult Flatten(QImage& out) const;

  private:
    QImage m_base;
    std::array<Layer, kLayerCount> m_layers;
};

}  // namespace deskmate::imagewin
