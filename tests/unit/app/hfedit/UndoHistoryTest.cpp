// Two-step undo and redo over deep copies of the document.

#include <gtest/gtest.h>

#include "HfTestItems.h"
#include "hfedit/UndoHistory.h"

namespace deskmate::hfedit {
namespace {

using namespace hfdesigner;

// The document after `n` changes holds lines at tops 1 ... n.
void Change(HfDocument& doc, UndoHistory& history, int top) {
    // Each change appends a header line whose top is the change number, then takes a snapshot, so
    // the list of tops shows which snapshot the document holds.
    doc.Append(test::LineItem(TParentType::ptyHeader, top, 750, 1, 0));
    history.TakeSnapshot(doc);
}

std::vector<int> Tops(const HfDocument& doc) {
    std::vector<int> tops;
    for (const auto& item : doc.Items()) tops.push_back(item->Top);
    return tops;
}

// Restart makes the document the base with nothing to undo or redo; after three changes only two
// undos succeed, reaching the state after change 1 and not the empty start, and a third Undo
// returns false and leaves the document as it was.
TEST(UndoHistory, UndoesAtMostTwoStepsAndRedoesThem) {
    HfDocument doc(750);
    UndoHistory history;
    history.Restart(doc);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());

    Change(doc, history, 1);
    EXPECT_TRUE(history.CanUndo());
    Change(doc, history, 2);
    Change(doc, history, 3);
    EXPECT_TRUE(history.Undo(doc));
    EXPECT_EQ(Tops(doc), (std::vector<int>{1, 2}));
    EXPECT_TRUE(history.Undo(doc));
    EXPECT_EQ(Tops(doc), (std::vector<int>{1}));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo(doc));
    EXPECT_EQ(Tops(doc), (std::vector<int>{1}));

    EXPECT_TRUE(history.Redo(doc));
    EXPECT_TRUE(history.Redo(doc));
    EXPECT_EQ(Tops(doc), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(history.CanRedo());
}

// A change after undoing to {1} throws away the redo of {1, 2}, and the single undo left goes back
// to {1}, the state that was undone to.
TEST(UndoHistory, AChangeAfterUndoingDropsRedoAndUndoesToTheStateUndoneTo) {
    HfDocument doc(750);
    UndoHistory history;
    history.Restart(doc);
    Change(doc, history, 1);
    Change(doc, history, 2);
    ASSERT_TRUE(history.Undo(doc));
    Change(doc, history, 9);
    EXPECT_EQ(Tops(doc), (std::vector<int>{1, 9}));
    EXPECT_FALSE(history.CanRedo());
    ASSERT_TRUE(history.Undo(doc));
    EXPECT_EQ(Tops(doc), (std::vector<int>{1}));
    EXPECT_FALSE(history.CanUndo());
}

TEST(UndoHistory, CopiesAreDeepAndKeepEveryProperty) {
    HfDocument doc = test::EveryKindDocument();
    UndoHistory history;
    history.Restart(doc);
    // Only item 1 is changed in the live document; after the undo every item must equal a freshly
    // built one, which fails if the base snapshot shared items with the document.
    doc.At(1).Left = 99;
    history.TakeSnapshot(doc);
    ASSERT_TRUE(history.Undo(doc));
    const HfDocument original = test::EveryKindDocument();
    ASSERT_EQ(doc.Count(), original.Count());
    for (std::size_t i = 0; i < doc.Count(); ++i) EXPECT_TRUE(doc.At(i) == original.At(i)) << i;
}

}  // namespace
}  // namespace deskmate::hfedit
