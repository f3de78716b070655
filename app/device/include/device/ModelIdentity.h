#pragma once
// Identifying the model from the name the board reports, and the label the panel shows for it.

#include <QString>

#include "device/SessionRecord.h"

namespace deskmate::device {

// The family names shown before the model name.
struct FamilyLabels {
    QString v8;   // LabelV8
    QString r30;  // LabelR30 (also the R-35)
    QString t30;  // LabelT30
};

struct ModelIdentity {
    Model model = Model::None;  // None: the name is not one of the family's
    QString deviceLabel;        // empty when the model is None
};

// Names are compared exactly. A monochrome R-30 (not colour-capable) is shown as the R-30U.
ModelIdentity IdentifyModelName(const QString& name, bool colourCapable,
                                const FamilyLabels& labels);

}  // namespace deskmate::device
