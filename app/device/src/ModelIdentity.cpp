#include "device/ModelIdentity.h"

namespace deskmate::device {

ModelIdentity IdentifyModelName(const QString& name, bool colourCapable,
                                const FamilyLabels& labels) {
    const QChar space(QLatin1Char(' '));
    if (name == QLatin1String("V-8")) return {Model::V8, labels.v8 + space + name};
    if (name == QLatin1String("R-30L") || name == QLatin1String("R-30T")) {
        // The monochrome board reports the name of the colour one; only the prohibition value
        // tells them apart.
        const QString shown = colourCapable ? name : name.left(4) + QLatin1Char('U');
        return {Model::R30, labels.r30 + space + shown};
    }
    if (name == QLatin1String("R-35")) return {Model::R35, labels.r30 + space + name};
    if (name == QLatin1String("T-30L") || name == QLatin1String("T-30T")) {
        return {Model::T30, labels.t30 + space + name};
    }
    return {};
}

}  // namespace deskmate::device
