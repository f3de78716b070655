/*
 * Supplies this source's model as one static constant, so every ThisModel() call returns the same
 * object.
 */
#include "twain/SourceModel.h"

namespace deskmate::twain {

const SourceModel& ThisModel() {
    static constexpr SourceModel kModel{
        "VANTOR R-30 Series", "R30Img.bmp", "R-30",      "R-30 Series TWAIN Driver Ver.1.00",
        "R-30 Series TWAIN",  "R30",        "R30Tw.ini", false};
    return kModel;
}

}  // namespace deskmate::twain
