/*
 * Describes the simulated boards. ForName builds a BoardModel from a product name, setting the
 * family, model code, firmware strings and page count for each product. The size accessors then
 * derive the sheet and band dimensions from the family. A V8 swaps its two sheet dimensions when
 * rotatedLayout is set. Other families take their width from IsWide and use a fixed height, and
 * only T30 reports non-zero header and footer bands.
 */
#include "sim/BoardModel.h"

#include <algorithm>

namespace deskmate::sim {

namespace {

constexpr int kStandardWidth = 1500;  // the print width of the board, in dots
constexpr int kWideWidth = 2000;
constexpr int kStandardHeight = 1000;
constexpr int kV8Groups = 1700;
constexpr int kV8GroupBytes = 1152;
// The printed strips the T-30 scans with the sheet: header 140 and footer 50 dots high.
constexpr int kT30HeaderBand = 140;
constexpr int kT30FooterBand = 50;

}  // namespace

BoardTimings BoardTimings::Uniform(Millis d) {
    // All eight timing fields get the same duration d.
    return BoardTimings{d, d, d, d, d, d, d, d};
}

int BoardModel::SheetWidth() const {
    // Example: a V8 with rotatedLayout gives a 1152 by 1700 sheet, and without it 1700 by 1152.
    // SheetHeight reads the same flag, so the two dimensions swap together.
    if (family == protocol::ModelFamily::V8) return rotatedLayout ? kV8GroupBytes : kV8Groups;
    return IsWide() ? kWideWidth : kStandardWidth;
}

int BoardModel::SheetHeight() const {
    if (family == protocol::ModelFamily::V8) return rotatedLayout ? kV8Groups : kV8GroupBytes;
    return kStandardHeight;
}

int BoardModel::HeaderBand() const {
    // A value in headerBandLines replaces the default of 140, and a negative value is clamped to
    // 0. Families other than T30 have no band at all.
    return family == protocol::ModelFamily::T30
               ? std::max(0, headerBandLines.value_or(kT30HeaderBand))
               : 0;
}
int BoardModel::FooterBand() const {
    return family == protocol::ModelFamily::T30
               ? std::max(0, footerBandLines.value_or(kT30FooterBand))
               : 0;
}

std::optional<BoardModel> BoardModel::ForName(std::string_view productName) {
    using protocol::ModelFamily;
    // Fields that a branch does not set keep the defaults of a default-built BoardModel, so R-30L
    // and R-30T differ from those defaults only in name.
    BoardModel m;
    if (productName == "V-8") {
        m.name = "V-8";
        m.family = ModelFamily::V8;
        m.firmwareVersion = "V01.05";
        m.iplVersion = "IPL-V1.00";
    } else if (productName == "R-30L" || productName == "R-30T") {
        m.name = std::string(productName);
    } else if (productName == "R-30U") {
        // The monochrome R-30 reports the name of the board it is built on; only the
        // prohibition value 2 tells it apart.
        m.name = "R-30L";
        m.colorProhibition = 2;
    } else if (productName == "R-35") {
        m.name = "R-35";
        m.family = ModelFamily::R35;
        m.modelCode = protocol::ToByte(protocol::ModelCode::R35);
        m.firmwareVersion = "V02.01";
        m.pages = 5;
    } else if (productName == "T-30L" || productName == "T-30T") {
        m.name = std::string(productName);
        m.family = ModelFamily::T30;
        m.modelCode = protocol::ToByte(protocol::ModelCode::T30);
        m.firmwareVersion = "V03.10";
    } else {
        // Any other spelling, including a different case or spacing, yields no model.
        return std::nullopt;
    }
    return m;
}

std::vector<std::string> BoardModel::ProductNames() {
    // These are exactly the seven names ForName accepts, so the two must be kept in step when a
    // product is added.
    return {"V-8", "R-30L", "R-30T", "R-30U", "R-35", "T-30L", "T-30T"};
}

}  // namespace deskmate::sim
