// The staff pages' rules: firmware numbers, the QC page's verdicts and the inspection tests.

#include <gtest/gtest.h>

#include "settings/StaffChecks.h"

namespace deskmate::settings {
namespace {

using device::Model;

// Rows show the rule: an R-30 whose version reads 08.00 or more offers the R30U item, and one at
// 10.00 or more also runs the factory flag steps. A T-30 gets neither at any version, and a
// version too short or with a non-digit, such as "Vx8.00", gets neither on an R-30 either.
TEST(StaffChecksTest, FirmwareNumberDecidesTheR30UItemAndTheFactoryFlagSteps) {
    const struct {
        const char* version;
        bool r30;
        bool offersR30U;
        bool factoryFlagSteps;
    } cases[] = {
        {"V07.99", true, false, false},  {"V08.00", true, true, false},
        {"V09.12", true, true, false},   {"V10.00", true, true, true},
        {"V10.00", false, false, false},  // only the R-30 series
        {"V1", true, false, false},       // too short to read
        {"Vx8.00", true, false, false},   // not digits
    };
    // Each row gets a fresh record; the version and model are streamed into the failure message
    // because two rows share "V10.00" and differ only in model.
    for (const auto& c : cases) {
        device::SessionRecord record;
        record.SetModel(c.r30 ? Model::R30 : Model::T30);
        record.SetVersions(c.version, "IPL");
        EXPECT_EQ(OffersR30U(record), c.offersR30U) << c.version << " " << c.r30;
        EXPECT_EQ(RunsFactoryFlagSteps(record), c.factoryFlagSteps) << c.version << " " << c.r30;
    }
}

TEST(StaffChecksTest, ShippingVerdictRunsUnknownValueAndMinutesTogether) {
    // Only the value 0xFFFF reads as OK; any other value is printed straight after "unknown" with
    // no space, so 42 gives "unknown42 min." and a failing verdict.
    EXPECT_EQ(ShippingVerdict(0xFFFF).text, "OK");
    EXPECT_TRUE(ShippingVerdict(0xFFFF).ok);
    EXPECT_EQ(ShippingVerdict(42).text, "unknown42 min.");
    EXPECT_FALSE(ShippingVerdict(42).ok);
}

// A record holding the model's factory defaults.
void Defaults(device::SessionRecord& record, Model model) {
    // The model's factory defaults: colour mode is 0 only on a T-30, and the image file type is 0
    // only on a V-8; every other field is the same for all three models.
    const bool v8 = model == Model::V8;
    record.colourMode = model == Model::T30 ? 0 : 1;
    record.density = 0;
    record.bindingMargin = 0;
    record.paperSize = 0;
    record.timeStamp = 1;
    record.timeStampFormat = 0;
    record.printRatio = 1;
    record.imageFileType = v8 ? 0 : 1;
    record.installation = 0;
    record.eraseReminder = 0;
    record.headerFooterPrinting = 1;
    record.colourProhibition = 0;
    record.resolution = 0;
    record.dataRatio = 1;
}

// Defaults give no NG lines on every model. Colour prohibition 2 still adds no line on a T-30, but
// the verdict, which takes the prohibition value separately, turns "OK" into "OK : U type".
TEST(StaffChecksTest, DefaultsPassAndAMonochromeBoardIsAUType) {
    for (Model model : {Model::V8, Model::R30, Model::T30}) {
        device::SessionRecord record;
        Defaults(record, model);
        const auto lines = SettingsCheckLines(model, record);
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(SettingsVerdict(lines, record.colourProhibition).text, "OK");
    }
    device::SessionRecord t30u;
    Defaults(t30u, Model::T30);
    t30u.colourProhibition = 2;
    const auto lines = SettingsCheckLines(Model::T30, t30u);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(SettingsVerdict(lines, 2).text, "OK : U type");
}

TEST(StaffChecksTest, EveryDifferenceAddsItsLineInOrder) {
    device::SessionRecord record;
    Defaults(record, Model::T30);
    record.colourMode = 1;
    record.eraseReminder = 1;
    record.colourProhibition = 1;
    record.dataRatio = 0;
    // The binding margin is not among the T-30's checks, so this change adds no line.
    record.bindingMargin = 1;  // not a T-30 setting
    const auto lines = SettingsCheckLines(Model::T30, record);
    EXPECT_EQ(lines, (std::vector<std::string>{"NG:Color", "NG:Check Erace", "NG:No Color",
                                               "NG:DAta Compression"}));
    // Any NG line makes the verdict plain "NG", whatever prohibition value is passed.
    EXPECT_EQ(SettingsVerdict(lines, 1).text, "NG");

    device::SessionRecord v8;
    Defaults(v8, Model::V8);
    v8.timeStamp = 0;
    v8.installation = 1;
    // The erase reminder is not among the V-8's checks, so only the time stamp and installation
    // changes give lines.
    v8.eraseReminder = 1;  // not a V-8 setting
    EXPECT_EQ(SettingsCheckLines(Model::V8, v8),
              (std::vector<std::string>{"NG:TimeStamp", "NG:Orientation"}));
}

// Selections 1 to 4 alternate colour 0 and 1 and use key 1 for the first pair and key 2 for the
// second; 5 has no colour and key 3. The wait index equals the selection for 1 to 5, while 0, 9
// and -1 give an empty step with no status check.
TEST(StaffChecksTest, InspectionTestsChooseColourKeyAndWait) {
    const struct {
        int selection;
        std::optional<int> colour;
        std::optional<std::uint8_t> key;
        std::size_t wait;
        bool check;
    } cases[] = {
        {0, {}, {}, 0, false}, {1, 0, 1, 1, true},  {2, 1, 1, 2, true},    {3, 0, 2, 3, true},
        {4, 1, 2, 4, true},    {5, {}, 3, 5, true}, {9, {}, {}, 0, false}, {-1, {}, {}, 0, false},
    };
    for (const auto& c : cases) {
        const InspectionStep step = InspectionStepFor(c.selection);
        EXPECT_EQ(step.colour, c.colour) << c.selection;
        EXPECT_EQ(step.key, c.key) << c.selection;
        EXPECT_EQ(step.waitIndex, c.wait) << c.selection;
        EXPECT_EQ(step.checkStatus, c.check) << c.selection;
    }
}

}  // namespace
}  // namespace deskmate::settings
