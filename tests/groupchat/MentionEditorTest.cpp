// Mentions in the input text: inserting chosen names and removing a whole mention with one
// backspace, also for names that hold "@" or blanks.
#include <gtest/gtest.h>

#include "features/Chat/Group/MentionEditor.h"

namespace {

// What the bar does on a backspace at the end: it removes the last character and reports
// it; the editor may then replace the text.
QString backspace(MentionEditor& editor, const QString& text) {
    const QString removed = text.right(1);
    const QString after = text.left(text.size() - 1);
    const auto replaced = editor.textAfterDeletion(after, removed, int(after.size()), 1);
    return replaced ? *replaced : after;
}

}  // namespace

TEST(GroupChatMentions, InsertReplacesTheTypedAt) {
    MentionEditor e;
    EXPECT_EQ(e.insertNames("hello @", 6, 1, {"A", "B"}), "hello @A @B ");
    EXPECT_TRUE(e.nameKeys().contains("@A"));
    EXPECT_TRUE(e.nameKeys().contains("@B"));
    // The avatar's long press mentions at the end.
    EXPECT_EQ(e.insertNames("hi", 2, 0, {"C"}), "hi@C ");
    // Empty names (own bubbles have no name label) insert nothing.
    EXPECT_EQ(e.insertNames("hi", 2, 0, {""}), "hi");
    // A range past the end is clamped.
    EXPECT_EQ(e.insertNames("x", 5, 3, {"D"}), "x@D ");
}

TEST(GroupChatMentions, BackspaceRemovesBlankThenWholeMention) {
    struct Row {
        QStringList names;
        QString start;  // before the insert; the mention replaces its final "@"
        QStringList steps;  // the text after each backspace
    };
    const Row rows[] = {
        {{"A", "B"}, "hello @", {"hello @A @B", "hello @A ", "hello @A", "hello "}},
        {{"张 三"}, "@", {"@张 三", ""}},
        {{"a@b"}, "x @", {"x @a@b", "x "}},
        {{"@@"}, "@", {"@@@", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.names.join('|').toStdString());
        MentionEditor e;
        QString text = e.insertNames(r.start, int(r.start.size()) - 1, 1, r.names);
        for (const QString& expected : r.steps) {
            text = backspace(e, text);
            EXPECT_EQ(text, expected);
        }
    }
}

TEST(GroupChatMentions, UnknownOrMiddleDeletionsStand) {
    MentionEditor e;
    e.insertNames("", 0, 0, {"A"});
    // "@Z" was typed, never inserted: the bar's own deletion stands.
    EXPECT_FALSE(e.textAfterDeletion("@", "Z", 1, 1).has_value());
    // A deletion in the middle of the text is left alone.
    EXPECT_FALSE(e.textAfterDeletion("@ tail", "A", 1, 1).has_value());
    // Positions outside the text answer nothing rather than reading past it.
    EXPECT_FALSE(e.textAfterDeletion("@", "A", 9, 1).has_value());
    EXPECT_FALSE(e.textAfterDeletion("@", "A", -1, 1).has_value());
}
