// The designer's own ini sections and their file dialog filters.

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "hfedit/SectionTexts.h"

namespace deskmate::hfedit {
namespace {

// The ini holds only Caption and one Show switch, so every other key read here is missing: Text
// answers the string "0" and Switch answers false, and the same holds for a key asked for in
// another section.
TEST(SectionTexts, MissingTextsReadAsZeroAndMissingSwitchesAsOff) {
    deskmate::testing::TempDir dir;
    std::ofstream(dir / "Vantor_dm.ini") << "[FormHF]\nCaption=Designer\nShowHintBtnSave=1\n";
    const SectionTexts texts(dir / "Vantor_dm.ini", "FormHF");
    EXPECT_EQ(texts.Text("Caption"), QStringLiteral("Designer"));
    EXPECT_EQ(texts.Text("HintBtnSave"), QStringLiteral("0"));
    EXPECT_TRUE(texts.Switch("ShowHintBtnSave"));
    EXPECT_FALSE(texts.Switch("ShowHintBtnUndo"));
    EXPECT_EQ(texts.Text("StringDialog", "Caption"), QStringLiteral("0"));
    EXPECT_EQ(WithoutAccelerator(QStringLiteral("&YYYY/M/D")), QStringLiteral("YYYY/M/D"));
}

// A pipe-separated list of description and pattern pairs becomes Qt's form, with semicolons turned
// into spaces and pairs joined by ";;"; a description that already shows its pattern is left as it
// is, and "0" gives an empty filter.
TEST(SectionTexts, IniFiltersBecomeQtFilters) {
    EXPECT_EQ(QtFileFilter(QStringLiteral("Header/footer file (*.hfd)|*.hfd")),
              QStringLiteral("Header/footer file (*.hfd)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Image files|*.bmp;*.jpg|All|*.*")),
              QStringLiteral("Image files (*.bmp *.jpg);;All (*.*)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("0")), QString());
}

}  // namespace
}  // namespace deskmate::hfedit
