#include "twain/SourceModel.h"

namespace deskmate::twain {

const SourceModel& ThisModel() {
    static constexpr SourceModel kModel{"VANTOR V-8 Series", "V8Img.bmp"};
    return kModel;
}

}  // namespace deskmate::twain
