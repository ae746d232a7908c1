// The side records of announcements: cards, read statistics down the hierarchy, praise marks
// and comments with their replies, messages and links.
#include <sqlite3.h>

#include "foundation/PNDictionaryExtension.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_Org_Ann_CommentManager.h"
#include "stores/CD_Org_Ann_IsEulogized.h"
#include "stores/CD_Org_Ann_IsEulogizedManager.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "stores/CD_Org_Ann_Statistics.h"
#include "stores/CD_Org_Ann_StatisticsManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "foundation/Json.h"
#include "store/SaveGroup.h"
#include "records_support.h"

namespace store = platform::store;

namespace {

using AnnouncementRecordsTest = RecordsTest;

// The number 12 and the text "12" must lead to the same card, since servers may send an id either
// way.
TEST_F(AnnouncementRecordsTest, CardsAreKeyedByTheTextOfTheirIdAndReadBackInIdOrder) {
    using M = CD_Org_Ann_OtherEnterManager;
    // A record without an id has no key to be stored under and is refused.
    EXPECT_FALSE(M::saveWithDictionary({}));
    M::saveWithDictionary({{"id", 12}, {"title", "相关话题"}, {"pic_url", "http://127.0.0.1/a.png"}});
    // The second save brings a description and a null title. The null must not erase the title
    // stored before, which is checked after reopening.
    M::saveWithDictionary({{"id", "12"}, {"des", "说明"}, {"title", QVariant::fromValue(nullptr)}});
    M::saveWithDictionary({{"id", "ad1"}, {"title", "广告"}, {"target_url", "http://127.0.0.1/ad"}});
    // Three saves make two cards, because the first two meet on the id "12".
    EXPECT_EQ(store::countOf<CD_Org_Ann_OtherEnter>(), 2);
    reopen();
    auto card = M::getModelById("12");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "相关话题");
    EXPECT_EQ(card->des(), "说明");
    // Ids without a card are skipped; the order is the ids'.
    const auto cards = M::getModelsByIds({"missing", "ad1", "12"});
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->id(), "ad1");
    EXPECT_EQ(cards[1]->id(), "12");
    EXPECT_EQ(M::getModelsByIds({"missing", "ad1"}).size(), 1);
    EXPECT_TRUE(M::getModelsByIds({}).isEmpty());
}

// Builds one organisation's figures. The count is derived from `subs`, and the list key is left
// out when there are none, so a lowest level looks like a record that never mentions subordinates.
QVariantMap figures(const QString& orgId, qint64 sent, qint64 read, const QVariantList& subs = {}) {
    QVariantMap m{{"org_id", orgId}, {"send_total_user_count", sent},
                  {"had_read_total_user_count", read}, {"direct_under_level_count", subs.size()}};
    if (!subs.isEmpty()) m["directly_under_level_orgs"] = subs;
    return m;
}

TEST_F(AnnouncementRecordsTest, StatisticsAreStoredDownTheHierarchy) {
    // Three levels: root over east and west, each of those over one more. The totals differ at
    // every node, so a mixed-up record would show in its text.
    QVariantMap top = figures("root", 100, 40,
                              {figures("east", 60, 30, {figures("east-1", 20, 5)}),
                               figures("west", 40, 10, {figures("west-1", 15, 15)})});
    // Only the top gets the announcement id; the levels below must inherit it while they are being
    // saved.
    top["user_org_notice_id"] = "ann1";
    top["hot_comments_count"] = "3";
    auto record = CD_Org_Ann_StatisticsManager::saveWithDictionary(top);
    ASSERT_TRUE(record);
    // The root, two organisations under it, and one under each of those.
    EXPECT_EQ(store::countOf<CD_Org_Ann_Statistics>(), 5);
    // The list names the direct subordinates only. "east-1" is reached through the record of
    // "east", so walking the tree means a look-up at each level.
    EXPECT_EQ(record->directly_under_level_orgs_id(), (QVariantList{"east", "west"}));
    // The count was sent as the text "3" and is read as a number.
    EXPECT_EQ(record->hot_comments_count(), 3);
    EXPECT_EQ(record->totalReadText(), "共发送100人，已读40人。");

    // Subordinates without their own announcement id are stored under the parent's.
    reopen();
    auto east = CD_Org_Ann_StatisticsManager::getModelByAnnounceId("ann1", "east");
    ASSERT_TRUE(east);
    EXPECT_EQ(east->directly_under_level_orgs_id(), (QVariantList{"east-1"}));
    // West-1 lies two levels down, which shows that the inherited id is passed on beyond the first
    // level.
    auto leaf = CD_Org_Ann_StatisticsManager::getModelByAnnounceId("ann1", "west-1");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->totalReadText(), "共发送15人，已读15人。");
    EXPECT_TRUE(leaf->directly_under_level_orgs_id().isEmpty());
    // The announcement and the organisation form the key together; "east" exists, but not under
    // "ann2".
    EXPECT_FALSE(CD_Org_Ann_StatisticsManager::getModelByAnnounceId("ann2", "east"));
}

TEST_F(AnnouncementRecordsTest, SavingStatisticsAgainReplacesTheSubordinateList) {
    QVariantMap top = figures("root", 10, 1, {figures("a", 5, 1), figures("b", 5, 0)});
    top["user_org_notice_id"] = "ann1";
    CD_Org_Ann_StatisticsManager::saveWithDictionary(top);
    // The second record leaves out "a" and brings new figures for the root and "b".
    QVariantMap again = figures("root", 12, 6, {figures("b", 7, 4)});
    again["user_org_notice_id"] = "ann1";
    auto record = CD_Org_Ann_StatisticsManager::saveWithDictionary(again);
    // The list is replaced and not merged, so "a" is gone from it.
    EXPECT_EQ(record->directly_under_level_orgs_id(), (QVariantList{"b"}));
    EXPECT_EQ(record->send_total_user_count(), 12);
    // The record of "a" itself stays stored: root, a and b make three. Dropping out of the list
    // doesn't delete a subordinate's figures.
    EXPECT_EQ(store::countOf<CD_Org_Ann_Statistics>(), 3);
    // Without subordinates (missing, null or not a list) the list becomes empty.
    QVariantMap bare = figures("root", 12, 6);
    bare["user_org_notice_id"] = "ann1";
    // A text stands where a list belongs; it must count as no subordinates and clear the "b"
    // stored before.
    bare["directly_under_level_orgs"] = "none";
    EXPECT_TRUE(CD_Org_Ann_StatisticsManager::saveWithDictionary(bare)->directly_under_level_orgs_id().isEmpty());
    // The same organisation under another announcement is a record of its own.
    QVariantMap other = figures("root", 1, 1);
    other["user_org_notice_id"] = "ann2";
    CD_Org_Ann_StatisticsManager::saveWithDictionary(other);
    // The three records of "ann1" plus one root under "ann2".
    EXPECT_EQ(store::countOf<CD_Org_Ann_Statistics>(), 4);
}

// Once set, the mark can't be taken back by a later `false`; the getter answers false for an empty
// or unknown id as well as for an unset mark.
TEST_F(AnnouncementRecordsTest, PraiseIsAOneWayMark) {
    using M = CD_Org_Ann_IsEulogizedManager;
    EXPECT_FALSE(M::setEulogizedByAnnId("", true));
    EXPECT_FALSE(M::getStatusByAnnId(""));
    EXPECT_FALSE(M::getStatusByAnnId("ann1"));
    // Even a `false` makes a record for the announcement, which the later calls then find and
    // change.
    ASSERT_TRUE(M::setEulogizedByAnnId("ann1", false));
    EXPECT_FALSE(M::getStatusByAnnId("ann1"));
    M::setEulogizedByAnnId("ann1", true);
    // This call must have no effect on the mark; the status is read after reopening, so the stored
    // value is what counts.
    M::setEulogizedByAnnId("ann1", false);
    EXPECT_EQ(store::countOf<CD_Org_Ann_IsEulogized>(), 1);
    reopen();
    EXPECT_TRUE(M::getStatusByAnnId("ann1"));
    EXPECT_FALSE(M::getStatusByAnnId("ann2"));
    // With the store closed, both calls answer false and must not fail in another way.
    store::ObjectStore::cleanUp();
    EXPECT_FALSE(M::setEulogizedByAnnId("ann1", true));
    EXPECT_FALSE(M::getStatusByAnnId("ann1"));
}

TEST_F(AnnouncementRecordsTest, CommentWithRepliesStoresEachWithItsMessageAndLinks) {
    // The preparation decides which links can be made: "u1" is a member of "o1", "u2" is only a
    // person, and "o9" and "nobody" are not stored at all.
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "u1"}, {"nickname", "张三"}}, "o1");
    CD_UserManager::saveWithDictionary({{"uid", "u2"}, {"nickname", "李四"}});

    // The record uses "message" for a text, which is also the name of the comment's link. The fill
    // must not put that text into the link. The three replies cover a known author, an unknown
    // one, and a numeric id without any author.
    const auto record = platform::Json::parseObject(R"({
        "_id": "m1", "org_notice_comment_id": "c1", "user_org_notice_id": "ann1",
        "my_uid": "u1", "org_id": "o1", "to_uid": "u2", "to_org_id": "o9",
        "msg_type": 2, "text_content": "写得好", "is_anonymous": "0", "praise_count": "4",
        "reply_number": 3, "is_praise": true, "message": "raw text under a link name",
        "org_notice_comment_replys": [
            {"_id": "m2", "subject_org_notice_comment_id": "c1", "my_uid": "u2", "org_id": "o1",
             "msg_type": 2, "text_content": "同意"},
            {"_id": "m3", "my_uid": "nobody", "msg_type": 2, "text_content": "+1"},
            {"_id": 4, "msg_type": 2, "text_content": "数字编号"}
        ]})");
    ASSERT_TRUE(record);
    auto comment = CD_Org_Ann_CommentManager::saveWithDictionary(*record);
    ASSERT_TRUE(comment);
    // The comment and its three replies are rows of the same kind, and each has one message.
    EXPECT_EQ(store::countOf<CD_Org_Ann_Comment>(), 4);
    EXPECT_EQ(store::countOf<CD_Message>(), 4);
    EXPECT_EQ(comment->msg_id(), "m1");
    // `reserve` holds the id of the first reply, "m2", although three were sent.
    EXPECT_EQ(comment->reserve(), "m2");
    EXPECT_EQ(comment->praise_count(), 4);

    reopen();
    comment = CD_Org_Ann_CommentManager::getModelByMsgId("m1");
    ASSERT_TRUE(comment);
    // The link is tested after reopening, so it has to have been stored and not merely set on the
    // object.
    ASSERT_TRUE(comment->message());
    EXPECT_EQ(comment->message()->msg_id(), "m1");
    EXPECT_EQ(comment->message()->text_content(), "写得好");
    ASSERT_TRUE(comment->myOrg());
    EXPECT_EQ(comment->myOrg()->org_name(), "总部");
    ASSERT_TRUE(comment->myUser());
    // Only the member was saved for "u1", and yet a person is found: saving a member stores the
    // person as well.
    EXPECT_EQ(comment->myUser()->nickname(), "张三");
    ASSERT_TRUE(comment->myOrgUser());
    EXPECT_EQ(comment->myOrgUser()->uid(), "u1");
    // The addressee is a stored person, but his organisation is not stored.
    ASSERT_TRUE(comment->toUser());
    EXPECT_EQ(comment->toUser()->nickname(), "李四");
    // The membership needs the organisation and the person's place in it, so `toOrgUser` stays
    // empty along with `toOrg` even though the person is known.
    EXPECT_FALSE(comment->toOrg());
    EXPECT_FALSE(comment->toOrgUser());

    auto reply = CD_Org_Ann_CommentManager::getModelByMsgId("m2");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->subject_org_notice_comment_id(), "c1");
    EXPECT_EQ(reply->myUser(), CD_UserManager::getUserByUid("u2"));
    // His person and the organisation are both stored; what is missing is the membership joining
    // them.
    EXPECT_FALSE(reply->myOrgUser());  // u2 is no member of o1
    EXPECT_TRUE(reply->reserve().isEmpty());
    // An author nobody stored leaves the links empty; the reply is saved all the same.
    auto stranger = CD_Org_Ann_CommentManager::getModelByMsgId("m3");
    ASSERT_TRUE(stranger);
    EXPECT_FALSE(stranger->myUser());
    EXPECT_FALSE(stranger->myOrg());
    // The numeric "_id" 4 is kept as text, so the look-up has to ask for "4".
    EXPECT_TRUE(CD_Org_Ann_CommentManager::getModelByMsgId("4"));
}

TEST_F(AnnouncementRecordsTest, SavingACommentAgainUpdatesItAndItsMessage) {
    CD_Org_Ann_CommentManager::saveWithDictionary({{"_id", "m1"}, {"praise_count", 1}, {"msg_type", 2},
                                                   {"text_content", "初稿"}});
    // The same "_id" updates both rows: the comment's own values and the text held by its message.
    auto comment = CD_Org_Ann_CommentManager::saveWithDictionary(
        {{"_id", "m1"}, {"praise_count", 2}, {"is_praise", 1}, {"msg_type", 2}, {"text_content", "改稿"}});
    EXPECT_EQ(store::countOf<CD_Org_Ann_Comment>(), 1);
    EXPECT_EQ(store::countOf<CD_Message>(), 1);
    EXPECT_EQ(comment->praise_count(), 2);
    EXPECT_TRUE(comment->is_praise());
    EXPECT_EQ(comment->message()->text_content(), "改稿");
    EXPECT_FALSE(CD_Org_Ann_CommentManager::saveWithDictionary({}));
}

// A page is saved with its stored comments and messages read at its start: a stored id, an id
// twice in the page and a reply's id are each still one record, updated in the page's order.
TEST_F(AnnouncementRecordsTest, APageOfCommentsUpdatesWhatIsStoredAndKeepsOneRecordPerId) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "u1"}, {"nickname", "张三"}}, "o1");
    // This comment is stored beforehand, so the page below has one id it must find and not create.
    CD_Org_Ann_CommentManager::saveWithDictionary({{"_id", "m1"}, {"praise_count", 1}, {"msg_type", 2},
                                                   {"text_content", "初稿"}});
    // The reply already uses "msg_id", not the server's "_id"; both spellings have to work.
    const QVariantMap reply{{"msg_id", "m6"}, {"my_uid", "u1"}, {"org_id", "o1"}, {"msg_type", 2},
                            {"text_content", "回复"}};
    // The page holds a stored id, a new id with a reply, an empty record, and the new id once
    // more. The last one must find the object made two places earlier in the same call.
    const auto saved = CD_Org_Ann_CommentManager::saveWithDictionaries(
        {{{"_id", "m1"}, {"praise_count", 2}, {"msg_type", 2}, {"text_content", "改稿"}},
         {{"_id", "m5"}, {"my_uid", "u1"}, {"org_id", "o1"}, {"msg_type", 2}, {"text_content", "第一遍"},
          {"org_notice_comment_replys", QVariantList{reply}}},
         {},
         {{"_id", "m5"}, {"my_uid", "u1"}, {"org_id", "o1"}, {"msg_type", 2}, {"text_content", "第二遍"}}});
    // The empty record gives no entry, so three results answer four inputs and positions don't
    // line up. The reply is not in the result either.
    ASSERT_EQ(saved.size(), 3);
    // A repeated id returns the same object twice.
    EXPECT_EQ(saved[1], saved[2]);
    // The rows are m1, m5 and the reply m6; the repetition adds none, and the same holds for the
    // messages.
    EXPECT_EQ(store::countOf<CD_Org_Ann_Comment>(), 3);
    EXPECT_EQ(store::countOf<CD_Message>(), 3);

    reopen();
    const auto first = CD_Org_Ann_CommentManager::getModelByMsgId("m1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->praise_count(), 2);
    ASSERT_TRUE(first->message());
    EXPECT_EQ(first->message()->text_content(), "改稿");
    const auto twice = CD_Org_Ann_CommentManager::getModelByMsgId("m5");
    ASSERT_TRUE(twice && twice->message());
    // The later record of the page wins, so records must be applied in the order given.
    EXPECT_EQ(twice->message()->text_content(), "第二遍");
    // The second m5 brings no replies, and that leaves the id of the first reply as it was.
    EXPECT_EQ(twice->reserve(), "m6");
    const auto answer = CD_Org_Ann_CommentManager::getModelByMsgId("m6");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->myOrgUser());
    EXPECT_EQ(answer->myOrgUser()->uid(), "u1");
    ASSERT_TRUE(answer->myOrg());
    EXPECT_EQ(answer->myOrg()->org_name(), "总部");
    EXPECT_EQ(answer->myUser(), CD_UserManager::getUserByUid("u1"));
}

// A page's authors, addressees, organisations and memberships are read at its start: each
// link is the one a look-up of its own would find (the first of a key; none for a key nobody
// stored, or a person who is no member there; a number as its text), a record that leaves its
// author out keeps the stored one, and each new record's row is written once, with its links.
TEST_F(AnnouncementRecordsTest, APageLinksEachRecordAsItsOwnLookUpWouldAndWritesItOnce) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "u1"}, {"nickname", "张三"}}, "o1");
    CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "七"}});
    // A second record of u1, stored after the first: look-ups answer the first.
    const auto firstU1 = CD_UserManager::getUserByUid("u1");
    ASSERT_TRUE(firstU1);
    // The row is created directly, since saving through the manager would find the existing person
    // and not make a second one.
    auto secondU1 = store::create<CD_User>();
    secondU1->setUid("u1");
    ASSERT_TRUE(store::saveAndWait());
    // This comment has its author stored already; the page later sends it without one.
    CD_Org_Ann_CommentManager::saveWithDictionary({{"_id", "m0"}, {"my_uid", "7"}, {"msg_type", 2}});

    sqlite3* db = store::ObjectStore::defaultContext()->database();
    // SQLite counts every row inserted, updated or deleted on the connection since it was opened,
    // so only the difference from this start value says what the page wrote.
    const int changesBefore = sqlite3_total_changes(db);
    // The whole page runs in one save, so a new row can be written once with its links already
    // set.
    const auto saved = store::inOneSave([&] {
        // One page covers the kinds of link: an author with a membership, an addressee given as
        // the number 7, an organisation nobody stored, a person outside the organisation, and a
        // stored comment without an author.
        return CD_Org_Ann_CommentManager::saveWithDictionaries(
            {{{"_id", "m1"}, {"my_uid", "u1"}, {"org_id", "o1"}, {"to_uid", 7}, {"to_org_id", "o9"}, {"msg_type", 2},
              {"org_notice_comment_replys",
               QVariantList{QVariantMap{{"_id", "m2"}, {"my_uid", "7"}, {"org_id", "o1"}, {"msg_type", 2}},
                            QVariantMap{{"_id", "m3"}, {"my_uid", "nobody"}, {"org_id", "o2"}, {"msg_type", 2}}}}},
             {{"_id", "m0"}, {"praise_count", 3}, {"msg_type", 2}}});
    });
    ASSERT_EQ(saved.size(), 2);
    // Three comments and three messages inserted, the stored comment updated (its message
    // already holds what the record brings), the two key sequences: no row written twice.
    EXPECT_EQ(sqlite3_total_changes(db) - changesBefore, 3 * 2 + 1 + 2);

    reopen();
    const auto comment = CD_Org_Ann_CommentManager::getModelByMsgId("m1");
    ASSERT_TRUE(comment && comment->message());
    EXPECT_EQ(comment->message()->msg_id(), "m1");
    ASSERT_TRUE(comment->myUser() && comment->myOrg() && comment->myOrgUser());
    // The two persons share the uid "u1", so only the object id can show which was linked. It must
    // be the one stored first.
    EXPECT_EQ(comment->myUser()->objectId(), firstU1->objectId());
    EXPECT_EQ(comment->myOrg()->org_name(), "总部");
    EXPECT_EQ(comment->myOrgUser()->uid(), "u1");
    ASSERT_TRUE(comment->toUser());
    // The number 7 was matched with the stored text "7".
    EXPECT_EQ(comment->toUser()->nickname(), "七");
    EXPECT_FALSE(comment->toOrg());
    EXPECT_FALSE(comment->toOrgUser());
    const auto member = CD_Org_Ann_CommentManager::getModelByMsgId("m2");
    ASSERT_TRUE(member && member->myUser() && member->myOrg());
    EXPECT_EQ(member->myUser()->nickname(), "七");
    EXPECT_FALSE(member->myOrgUser());  // 7 is no member of o1
    const auto stranger = CD_Org_Ann_CommentManager::getModelByMsgId("m3");
    // Neither "nobody" nor "o2" is stored; the comment keeps its message and merely lacks the
    // links.
    ASSERT_TRUE(stranger && stranger->message());
    EXPECT_FALSE(stranger->myUser());
    EXPECT_FALSE(stranger->myOrg());
    const auto stored = CD_Org_Ann_CommentManager::getModelByMsgId("m0");
    ASSERT_TRUE(stored && stored->myUser());
    // The page said nothing about the author of m0, so the link made before must survive while the
    // praise count changes to 3.
    EXPECT_EQ(stored->myUser()->nickname(), "七");
    EXPECT_EQ(stored->praise_count(), 3);
}

// A record filled from a server dictionary whose "_id" stands for "msg_id" holds what a fill
// from the renamed copy gives, whatever the dictionary mixes.
TEST_F(AnnouncementRecordsTest, FillingWithTheIdRenamedGivesWhatTheRenamedCopyGives) {
    const QVariant null = QVariant::fromValue(nullptr);
    // The hard cases are both ids at once, a null on either side, ids that are numbers, an empty
    // id, and dictionaries nested in values. The nested "_id" keys check that both ways treat
    // inner dictionaries alike.
    const QVariantList cases{
        QVariantMap{{"_id", "a"}, {"text_content", "字"}, {"msg_type", 2}, {"praise_count", "4"}},
        QVariantMap{{"_id", "a"}, {"msg_id", "b"}},
        QVariantMap{{"_id", "a"}, {"msg_id", null}},
        QVariantMap{{"_id", 42}},
        QVariantMap{{"_id", 1.5}, {"my_uid", 7}},
        QVariantMap{{"_id", null}, {"my_uid", "u"}},
        QVariantMap{{"_id", ""}},
        QVariantMap{{"_id", QVariantMap{{"_id", "x"}}}, {"msg_type", 2}},
        QVariantMap{{"_id", "a"}, {"to_uid", QVariantMap{{"_id", "n"}}}},
        QVariantMap{{"_id", "a"}, {"org_notice_comment_replys", QVariantList{QVariantMap{{"_id", "r"}}}}},
        QVariantMap{},
    };
    // Compares two records of the same entity field by field and stops at the first difference,
    // naming the field with both values.
    const auto sameRecords = [](const platform::store::ManagedObject& a, const platform::store::ManagedObject& b) {
        for (int f = 0; f < int(a.entity().fields.size()); ++f) {
            // Links are left out: the records are filled without being saved, and only plain
            // values are in question here.
            if (!a.entity().isAttribute(f)) continue;
            const QVariant x = a.value(f), y = b.value(f);
            // The type is compared as well, because Qt treats numbers of different types as equal;
            // a whole number in one record and a double in the other would otherwise pass.
            if (x.metaType() != y.metaType() || x != y) {
                ADD_FAILURE() << a.entity().fieldNames[f].toStdString() << ": " << x.toString().toStdString()
                              << " against " << y.toString().toStdString();
                return false;
            }
        }
        return true;
    };
    for (const QVariant& c : cases) {
        const QVariantMap dic = c.toMap();
        SCOPED_TRACE(platform::Json::toText(c).toStdString());
        const QVariantMap renamed = PNDictionary::replaceKeyFrom(dic, "_id", "msg_id");
        // The records are plain local objects, not created in the store, so this test adds no
        // rows.
        CD_Message message, messageFromCopy;
        CD_MessageManager::fillRenamingId(message, dic);
        messageFromCopy.setCoreDataValueWithDictionary(renamed);
        EXPECT_TRUE(sameRecords(message, messageFromCopy));
        // The same dictionary goes into the second entity too, since its fields differ and a key
        // that one ignores may be a field of the other.
        CD_Org_Ann_Comment comment, commentFromCopy;
        CD_MessageManager::fillRenamingId(comment, dic);
        commentFromCopy.setCoreDataValueWithDictionary(renamed);
        EXPECT_TRUE(sameRecords(comment, commentFromCopy));
    }
}

}  // namespace
