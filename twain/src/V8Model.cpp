/*
 * Gives this source's model as one static constant; each ThisModel() call returns that object.
 */
#include "twain/SourceModel.h"

namespace deskmate::twain {

const SourceModel& ThisModel() {
    static constexpr SourceModel kModel{
        "VANTOR V-8 Series", "V8Img.bmp", "V-8",      "V-8 Series TWAIN Driver Ver.1.00",
        "V-8 TWAIN",         "V8",        "V8Tw.ini", true};
    return kModel;
}

}  // namespace deskmate::twain
