/*
 * Pins the board's lookup tables against literal expectations. It covers state codes to message
 * keys and default texts in the R30 and V8 tables, and state codes to the application's flag
 * reaction. It also covers error codes to keys and texts, and per-family key numbers and their
 * inverse. Last come code names for logs. When a table entry changes, the failed case names the
 * state, key or code that moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Keys.h"

using namespace deskmate::protocol;

namespace {
// StatusText's key can be null. Mapping null to the test's "(unchanged)" label lets EXPECT_EQ
// compare a string without dereferencing null.
std::string Key(StatusText t) {
    return t.key ? t.key : "(unchanged)";
}
}  // namespace

TEST(BoardStates, TextKeysPerTable) {
    struct Case {
        int state;
        const char* r30;
        const char* v8;
    };
    // The columns agree up to 14, then V8 is shifted by one: V8 16 is R30 15 (ScanPC) and V8 17 is
    // R30 16 (TransImage). Codes 251 and 255 fall back to MsgErrorOTHER in both tables. 252 gets a
    // separate IPL key in each table.
    const Case cases[] = {
        {0, "(unchanged)", "(unchanged)"},
        {1, "MsgStatusStandby", "MsgStatusStandby"},
        {4, "MsgErrorOTHER", "MsgErrorOTHER"},
        {6, "MsgStatusFeed", "MsgStatusFeed"},
        {14, "(unchanged)", "(unchanged)"},
        {15, "MsgStatusScanPC", "MsgErrorOTHER"},
        {16, "MsgStatusTransImage", "MsgStatusScanPC"},
        {17, "MsgErrorOTHER", "MsgStatusTransImage"},
        {19, "MsgStatusSecurity", "MsgErrorOTHER"},
        {21, "MsgStatusHF", "MsgErrorOTHER"},
        {22, "MsgStatusFeed", "MsgErrorOTHER"},
        {24, "MsgStatusSP", "MsgErrorOTHER"},
        {251, "MsgErrorOTHER", "MsgErrorOTHER"},
        {252, "MsgStatusIpl", "MsgIplError"},
        {255, "MsgErrorOTHER", "MsgErrorOTHER"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Key(StateText(c.state, StateTextTable::R30)), c.r30) << c.state;
        EXPECT_EQ(Key(StateText(c.state, StateTextTable::V8)), c.v8) << c.state;
    }
    // StateText without a table argument gives state 15 the R-30 wording, which matches the R30
    // column above.
    EXPECT_STREQ(StateText(15).defaultText, "Acquiring image from R-30...");
    EXPECT_STREQ(StateText(16, StateTextTable::V8).defaultText, "Acquiring image from V-8...");
    EXPECT_STREQ(StateText(252, StateTextTable::V8).defaultText,
                 "The lumaslate unit is in firmware-update mode.");
}

TEST(BoardStates, MainApplicationFlagReaction) {
    auto count = [](StateReaction r) {
        int n = 0;
        // Counts over all 256 byte values, not just the listed ones.
        for (int s = 0; s < 256; ++s) n += ReactionToState(s) == r;
        return n;
    };
    EXPECT_EQ(ReactionToState(0), StateReaction::Busy);
    EXPECT_EQ(ReactionToState(1), StateReaction::Ready);
    for (int s : {2, 3, 5, 6, 15, 22, 27, 28})
        EXPECT_EQ(ReactionToState(s), StateReaction::OperationInProgress) << s;
    for (int s : {14, 16, 20, 21, 24, 25, 26, 29, 30, 31})
        EXPECT_EQ(ReactionToState(s), StateReaction::IdleNotReady) << s;
    for (int s : {4, 7, 13, 17, 18, 19, 23, 32, 252})
        EXPECT_EQ(ReactionToState(s), StateReaction::LeaveFlags) << s;
    // These totals equal the sizes of the two lists above, so no unlisted state gets
    // OperationInProgress or IdleNotReady.
    EXPECT_EQ(count(StateReaction::OperationInProgress), 8);
    EXPECT_EQ(count(StateReaction::IdleNotReady), 10);
}

TEST(ErrorCodes, KeysAndTexts) {
    EXPECT_EQ(ErrorText(0).key, nullptr);
    EXPECT_STREQ(ErrorText(7).key, "MsgErrorFL");
    // The default text keeps the board's exact wording, bracketed error tag included.
    EXPECT_STREQ(ErrorText(7).defaultText, "(FL ERROR)The USB memory device is full.");
    EXPECT_STREQ(ErrorText(9).defaultText, "(E6 ERROR)Cannot found page boundary.");
    EXPECT_STREQ(ErrorText(10).key, "MsgErrorOTHER");
    // Code 255 still yields a text, the generic "ERROR".
    EXPECT_STREQ(ErrorText(255).defaultText, "ERROR");
}

TEST(Keys, NumbersPerFamilyAndBack) {
    struct Case {
        ModelFamily family;
        BoardKey key;
        int number;  // -1: the family has no such key
    };
    const Case cases[] = {
        {ModelFamily::R30, BoardKey::Print, 8},       {ModelFamily::R30, BoardKey::Color, 4},
        {ModelFamily::R30, BoardKey::Density, 3},     {ModelFamily::R30, BoardKey::Feed, 6},
        {ModelFamily::R30, BoardKey::Stop, -1},       {ModelFamily::R35, BoardKey::Stop, 0},
        {ModelFamily::R35, BoardKey::Density, 1},     {ModelFamily::R35, BoardKey::Color, 2},
        {ModelFamily::R35, BoardKey::Screen, 4},      {ModelFamily::R35, BoardKey::PageBack, 5},
        {ModelFamily::R35, BoardKey::PageForward, 6}, {ModelFamily::R35, BoardKey::Print, 8},
        {ModelFamily::V8, BoardKey::Feed, 3},         {ModelFamily::V8, BoardKey::Print, -1},
        {ModelFamily::T30, BoardKey::Stop, 0},        {ModelFamily::T30, BoardKey::Feed, 6},
    };
    for (const auto& c : cases) {
        const auto n = KeyNumber(c.family, c.key);
        // A key the family lacks must give an empty optional, not a number.
        if (c.number < 0) {
            EXPECT_FALSE(n) << BoardKeyName(c.key);
            continue;
        }
        ASSERT_TRUE(n) << BoardKeyName(c.key);
        EXPECT_EQ(*n, c.number) << BoardKeyName(c.key);
        // Each number found must map back to its key, so the forward and reverse tables agree on
        // every listed case.
        EXPECT_EQ(KeyFromNumber(c.family, *n), c.key);
    }
}

TEST(Codes, NamesForLogs) {
    EXPECT_STREQ(CodeName(10), "Status");
    EXPECT_STREQ(CodeName(148), "ConfirmationQuery");
    // A code with no name here is logged as "Code" followed by its decimal value.
    EXPECT_STREQ(CodeName(99), "Code99");
}
