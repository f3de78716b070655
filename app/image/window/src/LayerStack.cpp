#include "imagewin/LayerStack.h"

#include <QRect>

#include "imaging/Compose.h"
#include "imaging/Rgb24.h"

namespace deskmate::imagewin {

void LayerStack::ClearLayers() {
    for (Layer& layer : m_layers) layer = Layer{};
}

void LayerStack::Clear() {
    ClearLayers();
    m_base = QImage();
}

int LayerStack::LayerAt(QPoint point) const {
    for (int index = kLayerCount - 1; index >= 0; --index) {
        const Layer& layer = At(index);
        if (!layer.shown || layer.image.isNull()) continue;
        if (QRect(layer.position, layer.image.size()).contains(point)) return index;
    }
    return -1;
}

namespace {

// The base itself where it is 24-bit already: a layer pasted over it makes Qt copy it first, so
// a sheet with nothing laid over it (or only views of its own pixels) is shown without a second
// copy of its memory.
QImage SharedRgb24(const QImage& image) {
    return image.format() == QImage::Format_RGB888 ? image : imaging::ToRgb24(image);
}

}  // namespace

QImage LayerStack::Composite() const {
    QImage result = SharedRgb24(m_base);
    if (result.isNull()) return result;
    for (const Layer& layer : m_layers) {
        if (!layer.shown || layer.image.isNull()) continue;
        if (layer.whiteTransparent) {
            imaging::PasteWhiteTransparent(result, layer.image, layer.position);
        } else {
            imaging::PasteOpaque(result, layer.image, layer.position);
        }
    }
    return result;
}

FlattenResult LayerStack::Flatten(QImage& out) const {
    const Layer& projector = At(kProjectorLayer);
    const Layer& body = At(kBodyLayer);
    const Layer& header = At(kHeaderLayer);
    const Layer& footer = At(kFooterLayer);
    const bool projectorAndBody = !projector.image.isNull() && !body.image.isNull();
    if (!projectorAndBody && header.image.isNull() && footer.image.isNull()) {
        return FlattenResult::NothingToFlatten;
    }
    if (m_base.isNull()) return FlattenResult::Failed;

    QImage result;
    if (!projector.image.isNull()) {
        // The projector layer lies inside the base image's rectangle, so the union of the two is
        // the base's: start from the projector image placed on a base-sized canvas, then lay the
        // base over it with its white left out.
        result = QImage(m_base.size(), QImage::Format_RGB888);
        if (result.isNull()) return FlattenResult::Failed;
        result.fill(Qt::white);
        imaging::PasteOpaque(result, projector.image, projector.position);
        imaging::PasteWhiteTransparent(result, m_base, QPoint(0, 0));
    } else {
        result = SharedRgb24(m_base);
    }
    if (result.isNull()) return FlattenResult::Failed;
    if (!header.image.isNull()) imaging::PasteOpaque(result, header.image, QPoint(0, 0));
    if (!footer.image.isNull()) {
        imaging::PasteOpaque(result, footer.image,
                             QPoint(0, result.height() - footer.image.height()));
    }
    out = std::move(result);
    return FlattenResult::Flattened;
}

}  // namespace deskmate::imagewin
