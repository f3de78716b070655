#include "twain/SourceModel.h"

namespace deskmate::twain {

const SourceModel& ThisModel() {
    static constexpr SourceModel kModel{"VANTOR R-30 Series", "R30Img.bmp"};
    return kModel;
}

}  // namespace deskmate::twain
