// The conversation table "Message" of the signed-in user's database.
#include <gtest/gtest.h>

#include <atomic>

#include "NoticesTestSupport.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "TestHelpers.h"
#include "stores/ConversationCategory.h"

namespace {

// The tests count rows and expect the first row id to be 1, so they depend on the fixture starting
// each of them with an empty table.
class ConversationTable : public noticetest::SignedInTest {};

// Leaves mid at its default of 0, to be filled in by insertModel. Tests that need an unread count,
// a type or the call log marker set it on the returned copy.
MessageModel_New conversation(const QString& optId, int categoryId, double time) {
    MessageModel_New m;
    m.opt_id = optId;
    m.categoryId = categoryId;
    m.time = time;
    m.title = "title " + optId;
    m.content = "content";
    m.reserved = "";
    return m;
}

// The row that getNoticeListModel finds. Its title is not ASCII, so comparing it after reading
// also checks that the text encoding survives storage.
MessageModel_New noticeListRow() {
    MessageModel_New m = conversation("000", 1, 1.0e12);
    m.image_url = "notice_pic.png";
    m.title = "通知";
    m.content = "欢迎使用Pellion";
    m.type = 1;
    m.isread = 1;
    return m;
}

// Waits for a queued operation's completion, which runs on the callback queue.
void waitQueued(const std::function<void(MessageManage_New::Completion)>& operation) {
    // -1 means no answer yet, 0 a failure and 1 success, so waiting for a value of at least 0 ends
    // on either outcome. It is atomic because the completion writes it on another thread than the
    // one that waits.
    std::atomic<int> result{-1};
    operation([&result](bool ok) { result = ok ? 1 : 0; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.load() >= 0; }));
    EXPECT_EQ(result.load(), 1);
}

TEST_F(ConversationTable, InsertTakesTheRowIdTheDatabaseChose) {
    EXPECT_FALSE(MessageManage_New::checkHasData());
    MessageModel_New notices = noticeListRow();
    notices.mid = 77;  // a guess the insert must not keep
    EXPECT_TRUE(MessageManage_New::insertModel(notices));
    // insertModel writes the chosen row id back into the caller's record; in an empty table that
    // is 1, not the 77 set before.
    EXPECT_EQ(notices.mid, 1);
    ASSERT_TRUE(MessageManage_New::getNoticeListModel());
    EXPECT_EQ(MessageManage_New::getNoticeListModel()->title, "通知");

    MessageModel_New a = conversation("a", 2, 10);
    MessageModel_New b = conversation("b", 2, 20);
    EXPECT_TRUE(MessageManage_New::insertModel(a));
    EXPECT_TRUE(MessageManage_New::insertModel(b));
    // The removal is queued, so the test waits for it. Otherwise the insert of "c" could run
    // before "b" is gone.
    waitQueued([&](auto done) { MessageManage_New::deleteModelReal(b, done); });
    MessageModel_New c = conversation("c", 2, 30);
    // The rows so far got 1, 2 and 3, so this presets 8. The checks below do not depend on whether
    // the database gives out 3 again; they require that the id in the record is the one the row
    // really has.
    c.mid = b.mid + 5;
    EXPECT_TRUE(MessageManage_New::insertModel(c));
    ASSERT_TRUE(MessageManage_New::getModelByOptId("c", categoryValue(ConversationCategory::User)));
    EXPECT_EQ(MessageManage_New::getModelByOptId("c", categoryValue(ConversationCategory::User))->mid, c.mid);
    // The notice row, "a" and "c" remain; "b" was removed for good.
    EXPECT_EQ(MessageManage_New::getCountScaler(), 3);
}

TEST_F(ConversationTable, QuotesAndPercentSignsAreStoredAsTheyAre) {
    MessageModel_New m = conversation("o'1", 2, 5);
    m.title = "O'Brien \"the\" 100%";
    m.content = "'); DELETE FROM Message; --";
    EXPECT_TRUE(MessageManage_New::insertModel(m));
    const auto back = MessageManage_New::getModelByOptId("o'1", categoryValue(ConversationCategory::User));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, m.title);
    EXPECT_EQ(back->content, m.content);
    // The quoted id is used here in the condition of an update, a different statement from the
    // insert and the look-up above.
    ASSERT_TRUE(MessageManage_New::updateUnreadCount(0, "o'1", categoryValue(ConversationCategory::User)));
    // The row is still there, so the DELETE inside the content was stored as text and not run.
    EXPECT_EQ(MessageManage_New::getCountScaler(), 1);
}

TEST_F(ConversationTable, SoftDeletionHidesFromTheListButNotFromTheLookUp) {
    // Two of the three rows share the id "42" and differ only in category. They are stored in the
    // order 100, 200, 150, so a list in stored order would not pass for one sorted by time.
    MessageModel_New older = conversation("42", 2, 100);
    MessageModel_New newer = conversation("7", 8, 200);
    MessageModel_New org = conversation("42", 4, 150);
    for (MessageModel_New* m : {&older, &newer, &org}) EXPECT_TRUE(MessageManage_New::insertModel(*m));

    // Joins id and category, as in "42/4", because the id alone would not tell the two rows "42"
    // apart.
    auto listed = [] {
        QStringList out;
        for (const MessageModel_New& m : MessageManage_New::getAllUndeletedModels())
            out << m.opt_id + "/" + QString::number(m.categoryId);
        return out;
    };
    EXPECT_EQ(listed(), (QStringList{"7/8", "42/4", "42/2"}));

    // Sets the row's deleted mark and keeps the row, so the listing loses it while the look-up by
    // id still finds it.
    EXPECT_TRUE(MessageManage_New::deleteModel(older));
    EXPECT_EQ(listed(), (QStringList{"7/8", "42/4"}));
    ASSERT_TRUE(MessageManage_New::getModelByOptId("42", categoryValue(ConversationCategory::User)));
    EXPECT_EQ(MessageManage_New::getModelByOptId("42", categoryValue(ConversationCategory::User))->deleted, 1);

    EXPECT_TRUE(MessageManage_New::deleteModelByMessOptId("42", categoryValue(ConversationCategory::Organization)));
    EXPECT_EQ(listed(), (QStringList{"7/8"}));
    // The hidden organisation row is still returned here: reading by category does not leave out
    // deleted rows, unlike the listing.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::Organization)).size(), 1);

    // Removes the row itself, so from here on the look-up finds nothing either.
    EXPECT_TRUE(MessageManage_New::deleteModelRealByOptId("42", categoryValue(ConversationCategory::Organization)));
    EXPECT_FALSE(MessageManage_New::getModelByOptId("42", categoryValue(ConversationCategory::Organization)));
    waitQueued([](auto done) { MessageManage_New::deleteAllModel(done); });
    EXPECT_TRUE(listed().isEmpty());
    // deleteAllModel only hides as well. The user row, hidden earlier, and the qun row are still
    // stored, which makes two.
    EXPECT_EQ(MessageManage_New::getCountScaler(), 2);
}

// Person, organisation, qun and activity ids overlap (the demo seed has an organisation "1" and
// a qun "1"): every operation on one conversation row leaves the other kinds' rows of that id.
TEST_F(ConversationTable, EveryOperationKeysTheConversationByIdAndCategory) {
    const QList<int> categories = {categoryValue(ConversationCategory::User), categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Qun), categoryValue(ConversationCategory::Activity)};
    for (const int target : categories) {
        // Adds the category under test to failure messages, since the same lines run once for each
        // of the four.
        SCOPED_TRACE(target);
        // Clears what the previous round hid or left behind; otherwise several rows with the same
        // id and category would exist and the checks could meet the wrong one.
        ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray("DELETE FROM Message", {}));
        QHash<int, int> mids;
        for (const int category : categories) {
            MessageModel_New m = conversation("1", category, 10 + category);
            m.unreadCount = 5;
            EXPECT_TRUE(MessageManage_New::insertModel(m));
            // Remembers the row ids, so the checks below can read each row directly without the id
            // and category look-up that is being tested.
            mids.insert(category, m.mid);
        }
        // The call log whose last caller is user "1" is not that user's conversation.
        MessageModel_New callLog = conversation("1", 2, 5);
        // The marker is all that separates this row from the user's conversation: both have id "1"
        // and category 2.
        callLog.reserved = MessageModel_New::kReservedCallLog;
        EXPECT_TRUE(MessageManage_New::insertModel(callLog));

        ASSERT_TRUE(MessageManage_New::updateUnreadCount(0, "1", target));
        EXPECT_TRUE(MessageManage_New::deleteModelByMessOptId("1", target));
        for (const int category : categories) {
            const auto row = MessageManage_New::getModelByMid(mids.value(category));
            ASSERT_TRUE(row);
            // With the organisation as target, for example, its row ends with deleted 1 and unread
            // 0, while the other three keep 0 and 5.
            EXPECT_EQ(row->deleted, category == target ? 1 : 0) << category;
            EXPECT_EQ(row->unreadCount, category == target ? 0 : 5) << category;
        }
        // Matters most in the round for the user category, where id and category also match the
        // call log.
        EXPECT_EQ(MessageManage_New::getModelByMid(callLog.mid)->deleted, 0);

        EXPECT_TRUE(MessageManage_New::deleteModelRealByOptId("1", target));
        // The look-up has to leave out the call log. In the user round that row still has id "1"
        // and category 2 and could be taken for the conversation just removed.
        for (const int category : categories)
            EXPECT_EQ(bool(MessageManage_New::getModelByOptIdExceptCallLog("1", category)), category != target);
    }
}

TEST_F(ConversationTable, DedicatedLookUpsReplaceCallerStatements) {
    MessageModel_New notices = noticeListRow();
    EXPECT_TRUE(MessageManage_New::insertModel(notices));
    MessageModel_New chat = conversation("42", 2, 10);
    chat.unreadCount = 4;
    // Shares id and category with the chat row but is newer, 20 against 10. The look-up that
    // excludes the call log must therefore go by the marker, not by age.
    MessageModel_New call = conversation("42", 2, 20);
    call.reserved = "call";
    call.type = 34;
    MessageModel_New qun = conversation("42", 8, 30);
    for (MessageModel_New* m : {&chat, &call, &qun}) EXPECT_TRUE(MessageManage_New::insertModel(*m));

    EXPECT_EQ(MessageManage_New::getCallLogModel()->mid, call.mid);
    EXPECT_EQ(MessageManage_New::getModelByOptIdExceptCallLog("42", categoryValue(ConversationCategory::User))->mid, chat.mid);
    EXPECT_EQ(MessageManage_New::getModelByType(34)->mid, call.mid);
    // Takes a row from either of two categories. No announcement "42" exists, so the qun row
    // answers; with organisation in its place neither category matches and the result is empty.
    EXPECT_EQ(MessageManage_New::getModelByOptIdInCategories("42", categoryValue(ConversationCategory::Qun), categoryValue(ConversationCategory::Announcement))->mid, qun.mid);
    EXPECT_FALSE(MessageManage_New::getModelByOptIdInCategories("42", categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Announcement)));
    EXPECT_EQ(MessageManage_New::getUndeletedModelByCategoryId(categoryValue(ConversationCategory::Qun))->mid, qun.mid);

    // Addresses the row by its row id, which is unambiguous even though three rows here have the
    // id "42".
    ASSERT_TRUE(MessageManage_New::updateUnreadCountByMid(0, chat.mid));
    EXPECT_EQ(MessageManage_New::getModelByMid(chat.mid)->unreadCount, 0);
}

// Every field a row carries, in one line, to compare a record with what the table gives back.
QString fields(const MessageModel_New& m) {
    // The time is printed in fixed notation with one decimal, so 1.5e12 becomes 1500000000000.0.
    // The default format keeps six significant digits and would hide small differences.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
        .arg(m.mid).arg(m.opt_id, m.image_url, m.title, m.content).arg(m.time, 0, 'f', 1)
        .arg(m.type).arg(m.categoryId).arg(m.isread).arg(m.deleted).arg(m.unreadCount).arg(m.reserved);
}

TEST_F(ConversationTable, InsertAndUpdateKeepEveryFieldInItsOwnColumn) {
    // Every field distinct, so that two columns written in each other's place show.
    MessageModel_New m;
    m.opt_id = "opt";
    m.image_url = "img.png";
    m.title = "title";
    m.content = "content";
    m.time = 1.5e12;
    m.type = 3;
    m.categoryId = categoryValue(ConversationCategory::Qun);
    m.isread = 1;
    m.deleted = 0;
    m.unreadCount = 7;
    m.reserved = "kept";
    ASSERT_TRUE(MessageManage_New::insertModel(m));
    // m.mid was filled in by the insert, so the row id is part of the comparison too.
    EXPECT_EQ(fields(*MessageManage_New::getModelByMid(m.mid)), fields(m));

    // From here each field but mid gets a new value, because mid is how the update finds the row.
    // A column the update left out would still show its old value; isread and deleted swap 1 and
    // 0, so mixing them up shows as well.
    m.opt_id = "opt2";
    m.image_url = "img2.png";
    m.title = "title2";
    m.content = "content2";
    m.time = 1.6e12;
    m.type = 4;
    m.categoryId = categoryValue(ConversationCategory::Activity);
    m.isread = 0;
    m.deleted = 1;
    m.unreadCount = 9;
    m.reserved = "kept2";
    ASSERT_TRUE(MessageManage_New::updateModel(m));
    EXPECT_EQ(fields(*MessageManage_New::getModelByMid(m.mid)), fields(m));
}

TEST_F(ConversationTable, FailedWritesAnswerNoAndABatchStopsWhole) {
    MessageModel_New good = conversation("good", 2, 10);
    good.unreadCount = 1;
    MessageModel_New bad = conversation("bad", 2, 20);
    bad.unreadCount = 1;
    // Both rows must be stored before the triggers exist, since refuse_insert turns away any new
    // row.
    ASSERT_TRUE(MessageManage_New::insertModel(good));
    ASSERT_TRUE(MessageManage_New::insertModel(bad));
    // From here on the database refuses every write that touches the row "bad" or adds one.
    const auto db = DBDataAccess_New::shareInstance()->database();
    ASSERT_TRUE(db);
    // The update and delete triggers fire just for "bad", so "good" stays writable. RAISE(ABORT)
    // undoes the failing statement but not earlier ones in the same transaction, so a batch has to
    // roll back by itself.
    ASSERT_TRUE(db->executeScript(
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON Message WHEN OLD.opt_id='bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON Message "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON Message WHEN OLD.opt_id='bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    MessageModel_New fresh = conversation("fresh", 2, 30);
    EXPECT_FALSE(MessageManage_New::insertModel(fresh));
    // A failed insert leaves the row id at 0, so the record cannot be mistaken for a stored one.
    EXPECT_EQ(fresh.mid, 0);
    MessageModel_New renamed = bad;
    renamed.title = "renamed";
    EXPECT_FALSE(MessageManage_New::updateModel(renamed));
    // Hiding a row is an update, so refuse_update stops it; the real removal further down runs
    // into refuse_delete.
    EXPECT_FALSE(MessageManage_New::deleteModel(bad));
    EXPECT_FALSE(MessageManage_New::updateUnreadCountByMid(0, bad.mid));
    // Hiding or removing a conversation says so too, and the row stays as it was.
    EXPECT_FALSE(MessageManage_New::deleteModelByMessOptId("bad", 2));
    EXPECT_FALSE(MessageManage_New::deleteModelRealByOptId("bad", 2));
    ASSERT_TRUE(MessageManage_New::getModelByMid(bad.mid));
    EXPECT_EQ(MessageManage_New::getModelByMid(bad.mid)->deleted, 0);

    // The good row's growth comes first; the failed second one takes it back.
    EXPECT_FALSE(MessageManage_New::addUnreadCounts({{good.mid, {}, 0, 5}, {0, "bad", 2, 5}}));
    // Each entry names its row either by row id or, with 0 there, by id and category, and ends
    // with the amount to add. "good" would go from 1 to 6, but the refusal of "bad" cancels the
    // whole batch and it stays at 1.
    EXPECT_EQ(MessageManage_New::getModelByMid(good.mid)->unreadCount, 1);
    EXPECT_EQ(MessageManage_New::getModelByMid(bad.mid)->unreadCount, 1);
    // The same first entry on its own succeeds, 1 + 5 = 6, which shows that the second entry
    // caused the failure before.
    EXPECT_TRUE(MessageManage_New::addUnreadCounts({{good.mid, {}, 0, 5}}));
    EXPECT_EQ(MessageManage_New::getModelByMid(good.mid)->unreadCount, 6);
}

// The listed rows come newest first: equal times in the order the rows were stored, a row
// whose time is missing after every other, deleted rows left out; the queued read agrees.
TEST_F(ConversationTable, TheListedRowsComeNewestFirstWithTiesInStoredOrder) {
    const struct {
        const char* optId;
        double time;
        bool deleted;
    } stored[] = {{"tie-a", 20, false}, {"old", 5, false}, {"none", 0, false}, {"new", 40, false},
                  {"tie-b", 20, false}, {"gone", 30, true}, {"negative", -3, false}, {"tie-c", 20, false}};
    for (const auto& s : stored) {
        MessageModel_New m = conversation(s.optId, 2, s.time);
        m.deleted = s.deleted ? 1 : 0;
        ASSERT_TRUE(MessageManage_New::insertModel(m));
    }
    // The time in the record is a number and cannot be missing, so the row is stored with 0 and
    // set to NULL by a direct statement.
    ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        "UPDATE Message SET time=NULL WHERE opt_id=?", {"none"}));
    const auto ids = [](const QList<MessageModel_New>& rows) {
        QStringList out;
        for (const MessageModel_New& m : rows) out << m.opt_id;
        return out;
    };
    // "none" comes after "negative", whose time is -3. If a missing time were treated as 0, the
    // two would change places. The three ties at 20 were stored with other rows between them and
    // keep their order.
    const QStringList expected = {"new", "tie-a", "tie-b", "tie-c", "old", "negative", "none"};
    EXPECT_EQ(ids(MessageManage_New::getAllUndeletedModels()), expected);

    std::atomic<bool> answered{false};
    QList<MessageModel_New> queued;
    MessageManage_New::getAllUndeletedModels([&](QList<MessageModel_New> rows) {
        // The list is moved in before the flag is set. The waiting thread reads the list once it
        // sees the flag, so in the reverse order it could read while the list is still being
        // written.
        queued = std::move(rows);
        answered = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered.load(); }));
    EXPECT_EQ(ids(queued), expected);
}

}  // namespace
