/*
 * Checks IdentifyModelName against a table: each name, paired with a colour capability and the
 * family names, must give the expected model and device label.
 */
#include <gtest/gtest.h>

#include "device/ModelIdentity.h"

using namespace deskmate::device;

TEST(ModelIdentity, NamesGiveTheirFamilyAndLabel) {
    const FamilyLabels labels{QStringLiteral("Ideawall"), QStringLiteral("Lumaslate"),
                              QStringLiteral("Snapslate")};
    // The R-30T without colour capability is labelled R-30U, while lowercase, incomplete or empty
    // names give Model::None and an empty label.
    struct Case {
        const char* name;
        bool colourCapable;
        Model model;
        const char* label;
    } cases[] = {
        {"V-8", true, Model::V8, "Ideawall V-8"},
        {"R-30L", true, Model::R30, "Lumaslate R-30L"},
        {"R-30T", true, Model::R30, "Lumaslate R-30T"},
        {"R-30T", false, Model::R30, "Lumaslate R-30U"},
        {"R-35", false, Model::R35, "Lumaslate R-35"},
        {"T-30L", true, Model::T30, "Snapslate T-30L"},
        {"T-30T", false, Model::T30, "Snapslate T-30T"},
        {"r-30t", true, Model::None, ""},
        {"R-30", true, Model::None, ""},
        {"", true, Model::None, ""},
    };
    for (const Case& c : cases) {
        const ModelIdentity id =
            IdentifyModelName(QString::fromLatin1(c.name), c.colourCapable, labels);
        EXPECT_EQ(id.model, c.model) << c.name;
        EXPECT_EQ(id.deviceLabel, QString::fromUtf8(c.label)) << c.name;
    }
}
