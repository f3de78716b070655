/*
 * Checks ScriptedDialogs through the Dialogs interface. Queued answers are used first, and the
 * default answer after them. A queued file name is returned by the next file dialog, and an empty
 * name when none is queued. Every call is recorded in order with its text and caption.
 */
#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"

using namespace deskmate::platform;

TEST(ScriptedDialogs, RecordsTextsAndCaptionsAndAnswersInOrder) {
    ScriptedDialogs scripted;
    Dialogs& dialogs = scripted;  // callers only ever see the interface
    scripted.QueueAnswer(Answer::No);
    scripted.SetDefaultAnswer(Answer::Cancel);
    dialogs.Message(QStringLiteral("USBをオープンできません！"), QStringLiteral("確認"));
    EXPECT_EQ(dialogs.Question(QStringLiteral("q1"), QStringLiteral("c"), Buttons::YesNo),
              Answer::No);
    EXPECT_EQ(dialogs.Question(QStringLiteral("q2"), QStringLiteral("c"), Buttons::YesNo),
              Answer::Cancel);
    scripted.QueueFileName(QStringLiteral("/x/a.hfd"));
    EXPECT_EQ(dialogs.OpenFileName(QStringLiteral("Open"), {}, {}), QStringLiteral("/x/a.hfd"));
    EXPECT_TRUE(
        dialogs.SaveFileName(QStringLiteral("Save"), QStringLiteral("b.png"), {}).isEmpty());

    // Five calls give five records; for SaveFileName the record's text is the suggested name
    // "b.png".
    ASSERT_EQ(scripted.Record().size(), 5u);
    EXPECT_EQ(scripted.Record()[0].caption, QStringLiteral("確認"));
    // Texts holds the message and the two questions, not the file dialog calls.
    EXPECT_EQ(scripted.Texts(), (std::vector<QString>{QStringLiteral("USBをオープンできません！"),
                                                      QStringLiteral("q1"), QStringLiteral("q2")}));
    EXPECT_EQ(scripted.Record()[4].text, QStringLiteral("b.png"));
}
