// Notices, message records, organisations, quns and activities in the object store.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Org_MapInfo.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_PellionActivity.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/StorageSession.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include "store/ObjectStore.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

namespace {

using platform::store::ObjectStore;

// The user's own uid. The tests' store file name carries the same number, and rows saved under
// this uid decide which organisations, quns and activities count as mine.
const QString kMe = QStringLiteral("100");
// Holds both kinds of quote, a character outside ASCII and the text of a statement. It has to come
// back from the store unchanged wherever it is saved as a name, title or content.
const QString kQuoted = QStringLiteral("O'Neil \"队\"; DROP TABLE x; --");

// Fixture for the manager classes over one store file. Tests save through the managers, call
// reopen() to drop what is in memory, and then fetch their objects again; of objects got before a
// reopen they check no more than that they were not null.
class Entities : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kMe; });
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a store.
        ASSERT_TRUE(ObjectStore::setupAutoMigratingStack("PN_CoreData_100.sqlite"));
    }
    void TearDown() override {
        ObjectStore::cleanUp();
        StorageSession::setMyUidProvider({});
    }
    // Closes and reopens the store so that reads come from the file.
    void reopen() {
        ObjectStore::cleanUp();
        ASSERT_TRUE(ObjectStore::setupAutoMigratingStack("PN_CoreData_100.sqlite"));
    }
};

// A member record in the form the organisation calls take. The nickname is "n" plus the uid, so
// uid "5" is shown as "n5" when the remark is empty.
QVariantMap member(const QString& uid, int level, const QString& remark = {}) {
    return {{"uid", uid}, {"nickname", "n" + uid}, {"org_user_level", level},
            {"org_remark", remark}};
}

// Five saves end as three rows, because the two save calls find their row differently. The friend
// request is found again by its people and type, although its message id goes from m1 to m2; the
// system messages are found by message id, so s-1 is overwritten and s-2 gets a row of its own.
TEST_F(Entities, NoticeKeysReadMarkAndDescribe) {
    testsupport::NoticeSeed{.myUid = "7",
                            .optId = kMe,
                            .title = "A",
                            .content = "first",
                            .icon = "avatar_pic.png",
                            .isVerify = true,
                            .type = 3,
                            .time = 1000,
                            .msgId = "m1"}.saveWithMsgIdToRet();
    // Marks the first request as read, so that the unread state checked later can only come from
    // the second save.
    EXPECT_TRUE(CD_NoticeManager::setAllNoticeRead());
    auto second = testsupport::NoticeSeed{.myUid = "7",
                                          .optId = kMe,
                                          .title = "A",
                                          .content = kQuoted,
                                          .isVerify = true,
                                          .reason = "理由",
                                          .type = 3,
                                          .time = 2000,
                                          .msgId = "m2"}.saveWithMsgIdToRet();
    testsupport::NoticeSeed{.myUid = "0",
                            .optId = kMe,
                            .title = "系统",
                            .content = "s1",
                            .type = 117,
                            .time = 1500,
                            .msgId = "s-1"}.saveWithMsgIdToIndentify();
    testsupport::NoticeSeed{.myUid = "0",
                            .optId = kMe,
                            .title = "系统",
                            .content = "s1b",
                            .type = 117,
                            .time = 1600,
                            .msgId = "s-1"}.saveWithMsgIdToIndentify();
    testsupport::NoticeSeed{.myUid = "0",
                            .optId = kMe,
                            .title = "系统",
                            .content = "s2",
                            .type = 117,
                            .time = 1700,
                            .msgId = "s-2"}.saveWithMsgIdToIndentify();
    reopen();

    const auto all = CD_NoticeManager::getAllNotice();
    ASSERT_EQ(all.size(), 3);  // one friend request, two system messages
    // The newest notice comes first: 2000 for the request, against 1700 and 1600 for the system
    // messages, although the request's row was the first one saved.
    EXPECT_EQ(all.at(0)->time(), 2000);
    EXPECT_EQ(all.at(0)->content(), kQuoted);
    EXPECT_EQ(all.at(0)->msg_id(), "m2");
    // New content for a known request makes it unread again, even though the earlier one had been
    // marked read.
    EXPECT_EQ(all.at(0)->is_read(), 0);
    // The description is the content followed by the labelled reason, which the second save was
    // the first to give.
    EXPECT_EQ(all.at(0)->describe(), kQuoted + "，申请理由：理由");
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId("s-1")->content(), "s1b");
    EXPECT_TRUE(second);

    // Each deletion takes one row by its own key: the request by people and type, then s-2 by
    // message id. That leaves s-1 for deleteAllNotice().
    EXPECT_TRUE(CD_NoticeManager::deleteModelByMyUid("7", kMe, 3));
    EXPECT_FALSE(CD_NoticeManager::getNoticeByOptId(kMe, "", "7", 3));
    EXPECT_TRUE(CD_NoticeManager::deleteModelByMsgId("s-2"));
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 1);
    EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
    EXPECT_TRUE(CD_NoticeManager::getAllNotice().isEmpty());
}

TEST_F(Entities, MessageContentKindsAndPageRecords) {
    // Maps a message type to the kind of content shown. Type 3 is not supported here: it falls
    // back to kind 1, and a fixed sentence replaces the text it came with.
    const struct { int type; int kind; bool unsupported; } cases[] = {
        {24, 1, false}, {27, 6, false}, {50, 4, false}, {114, 2, false}, {25, 3, false},
        {3, 1, true}};
    for (const auto& c : cases) {
        // The type number doubles as the message id, so each case gets a row of its own and "24"
        // can be saved again below.
        auto m = CD_MessageManager::saveWithDictionary(
            {{"_id", QString::number(c.type)}, {"msg_type", c.type}, {"text_content", kQuoted}});
        EXPECT_EQ(m->msg_content_type(), c.kind) << c.type;
        EXPECT_EQ(m->text_content(), c.unsupported ? "当前版本不支持该消息类型" : kQuoted);
    }
    CD_MessageManager::saveWithDictionary({{"_id", "24"}, {"msg_type", 24}, {"text", "again"}});
    reopen();
    EXPECT_EQ(CD_MessageManager::getMessageByMsgId("24")->text(), "again");
    // Six cases, six rows: saving "24" a second time updated its row.
    EXPECT_EQ(platform::store::countOf<CD_Message>(), 6);

    // A page record needs both an id and some content. With an empty id or an empty dictionary
    // nothing is saved and the result is null.
    EXPECT_FALSE(CD_MessagePageInfoManager::saveWithCategory(categoryValue(ConversationCategory::Qun), "", {{"msg_count", 1}}));
    EXPECT_FALSE(CD_MessagePageInfoManager::saveWithCategory(categoryValue(ConversationCategory::Qun), "q1", {}));
    CD_MessagePageInfoManager::saveWithCategory(categoryValue(ConversationCategory::Qun), "q1", {{"msg_count", 3}, {"begin_time", 1.5}});
    // The second record for the same category and id changes msg_count from 3 to 5 and says
    // nothing of begin_time, which therefore keeps its 1.5.
    auto page = CD_MessagePageInfoManager::saveWithCategory(categoryValue(ConversationCategory::Qun), "q1", {{"msg_count", 5}});
    EXPECT_EQ(platform::store::countOf<CD_MessagePageInfo>(), 1);
    EXPECT_EQ(CD_MessagePageInfoManager::getMsgPageInfoByCategory(categoryValue(ConversationCategory::Qun), "q1")->msg_count(), 5);
    EXPECT_EQ(page->begin_time(), 1.5);

    // Unlike messages, short hands are not looked up by message id: the same id saved twice gives
    // two rows. Type 127 maps to content type 10, while the unknown 99 falls back to 1 with a
    // fixed text.
    auto a = CD_ShortHandsManager::saveWithDictionary({{"msg_id", "s"}, {"msg_type", 127}});
    auto b = CD_ShortHandsManager::saveWithDictionary({{"msg_id", "s"}, {"msg_type", 99}});
    EXPECT_EQ(a->content_type(), 10);
    EXPECT_EQ(b->content_type(), 1);
    EXPECT_EQ(b->text(), "当前版本暂不支持该消息类型");
    EXPECT_EQ(platform::store::countOf<CD_ShortHands>(), 2);
}

TEST_F(Entities, OrganisationRightsMembersAndLevels) {
    // The rights come as flat keys beside the name, and org_user_status gives my own member row,
    // so the organisation has a member before any is saved on its own.
    auto org = CD_OrganizationManager::saveWithDictionary(
        {{"org_id", "o1"}, {"org_name", kQuoted}, {"add_user", 1}, {"kick_user", 1},
         {"org_sys_org_ids", QVariantList{"s1", "s2"}},
         {"pos", QVariantMap{{"city_name", "北京"}, {"gps", QVariantList{39.9, 116.4}}}},
         {"org_user_status", member(kMe, 400)}});
    ASSERT_TRUE(org);
    EXPECT_TRUE(org->orgAuthority()->kick_user());
    // Flat rights keep what the record leaves out; a rights dictionary replaces them all.
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"add_user", 0}});
    // org is still the object from the first save, so a later save for the same id changes that
    // object. The second record names add_user alone, and kick_user keeps its 1.
    EXPECT_TRUE(org->orgAuthority()->kick_user());
    CD_OrganizationManager::saveWithDictionary(
        {{"org_id", "o1"}, {"org_authority", QVariantMap{{"add_user", 1}}}});
    EXPECT_TRUE(org->orgAuthority()->add_user());
    // The rights dictionary held add_user only, so kick_user falls back to false, where the flat
    // form had kept it.
    EXPECT_FALSE(org->orgAuthority()->kick_user());

    for (const auto& m : {member("2", 300), member("3", 200, "VIP客"), member("4", 100),
                          member("5", 100)}) {
        CD_OrganizationUserManager::saveWithDictionary(m, "o1");
    }
    CD_OrganizationUserManager::saveWithDictionary(member("4", 200), "o1");  // update, no copy
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "B"}});
    // The person may also be named by opt_uid. A record with neither key, as in the next call, is
    // refused.
    CD_OrganizationUserManager::saveWithDictionary({{"opt_uid", "9"}}, "o2");
    EXPECT_FALSE(CD_OrganizationUserManager::saveWithDictionary({{"nickname", "x"}}, "o2"));
    reopen();

    org = CD_OrganizationManager::getOrganizationByOrgId("o1");
    EXPECT_EQ(org->org_name(), kQuoted);
    EXPECT_EQ(org->org_sys_org_ids(), (QVariantList{"s1", "s2"}));
    EXPECT_EQ(org->mapInfo()->city_name(), "北京");
    EXPECT_DOUBLE_EQ(org->mapInfo()->lng(), 0);  // gps is read only when created fresh

    const auto rows = CD_OrganizationUserManager::getOrganizationUsersByOrgId("o1");
    // My own row from org_user_status, plus members 2 to 5. Saving "4" again moved it from level
    // 100 to 200 and added no row.
    ASSERT_EQ(rows.size(), 5);
    QMap<qint64, QStringList> byLevel;
    for (const auto& row : rows) byLevel[row->org_user_level()] << row->uid();
    // The order of members within a level is not part of what is tested, so the uids are sorted
    // before they are compared.
    for (auto& uids : byLevel) uids.sort();
    EXPECT_EQ(byLevel.value(400), QStringList{kMe});
    EXPECT_EQ(byLevel.value(300), QStringList{"2"});
    EXPECT_EQ(byLevel.value(200), (QStringList{"3", "4"}));
    EXPECT_EQ(byLevel.value(100), QStringList{"5"});
    const auto vip = CD_OrganizationUserManager::getOrganizationUserByUid("3", "o1");
    // The organisation's remark wins over the nickname; member "5" has an empty remark and falls
    // back to "n5".
    EXPECT_EQ(vip->displayName(), "VIP客");
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid("5", "o1")->displayName(), "n5");

    const auto mine = CD_OrganizationManager::getAllOrganizations();
    ASSERT_EQ(mine.size(), 1);  // o2 has no row of mine
    EXPECT_EQ(mine.first()->org_id(), "o1");
    EXPECT_TRUE(CD_OrganizationUserManager::checkUserInOrganizationByUid("3"));
    EXPECT_FALSE(CD_OrganizationUserManager::checkUserInOrganizationByUid("9"));
    EXPECT_TRUE(CD_OrganizationUserManager::checkUserInOrganizationByorgId("o1", "2"));
    EXPECT_FALSE(CD_OrganizationUserManager::checkUserInOrganizationByorgId("o2", "9"));
    EXPECT_EQ(CD_OrganizationUserManager::getAllUsersInMyOrgs().size(), 5);
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUsersByUidWithMe(kMe).size(), 1);
}

// The member list reads its people's presence in the same query as the members, by the rule
// of the person's getter and of the flag index: a fraction of a status or connect time is 0.
TEST_F(Entities, MemberListPresenceReadsValuesAsTheGettersDo) {
    // Read as whole numbers these give 1, 0, 0, 7, 0 and no value. A query that tested the raw
    // column for being non-zero would take 0.5 and 1e-9 as online, where the getters do not.
    const QVariantList values{1, 0.5, 1e-9, "7", "0.5", QVariant()};
    for (int i = 0; i < values.size(); ++i) {
        QVariantMap m = member(QString::number(i + 1), 100);
        // For the invalid value both keys are left out, so that person's record says nothing about
        // presence.
        if (values[i].isValid()) m.insert("status", values[i]), m.insert("connect_time", values[i]);
        ASSERT_TRUE(CD_OrganizationUserManager::saveWithDictionary(m, "o1"));
    }
    reopen();
    QList<UserPresence> presence;
    // The second argument receives one entry per returned row, in the same order, so index i
    // speaks of the same person in both lists.
    const auto rows = CD_OrganizationUserManager::getOrganizationUsersByOrgId("o1", &presence);
    ASSERT_EQ(rows.size(), values.size());
    ASSERT_EQ(presence.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]->uid().toStdString());
        const auto person = rows[i]->user();
        ASSERT_TRUE(person);
        // The list's answer is held against two others: the linked person's own getters, and the
        // presence the row works out for itself.
        EXPECT_EQ(presence[i].online, person->online());
        EXPECT_EQ(presence[i].connected, person->connect_time() != 0);
        EXPECT_EQ(presence[i].online, rows[i]->presence().online);
        EXPECT_EQ(presence[i].connected, rows[i]->presence().connected);
    }
    // The two online are the ones given 1 and "7". Without this number the comparisons above would
    // also hold if nobody were ever online.
    EXPECT_EQ(std::count_if(presence.begin(), presence.end(), [](const UserPresence& p) { return p.online; }), 2);
}

TEST_F(Entities, OrganisationLevelsStealthAndPlaceholder) {
    auto org = CD_OrganizationManager::createNoProtectWithDictionary(
        {{"org_id", "o"}, {"org_name", "青年会"},
         {"pos", QVariantMap{{"gps", QVariantList{39.9, 116.4}}}}});
    // The gps pair is latitude first, then longitude. It is read here because the create call
    // makes the organisation anew.
    EXPECT_DOUBLE_EQ(org->mapInfo()->lat(), 39.9);
    EXPECT_DOUBLE_EQ(org->mapInfo()->lng(), 116.4);
    // The border lies between the plain member at 100 and the first manager level at 200.
    for (auto [level, manager] : {std::pair{100, false}, {200, true}, {300, true}, {400, true}}) {
        org->setOrg_user_level(level);
        EXPECT_EQ(org->user_level_is_manager(), manager) << level;
    }
    // Without an industry the general picture is used; giving one switches to the industry icon.
    EXPECT_EQ(org->org_avatar_local_url(), "trv_pic.png");
    org->setIndustry_id("i1");
    EXPECT_EQ(org->org_avatar_local_url(), "industry_icon.png");

    auto row = CD_OrganizationUserManager::createNoProtectWithDictionary(
        {{"uid", "8"}, {"nickname", "x"}, {"status", 1}, {"org_user_visible", 1}}, "o", nullptr);
    // The flag works the other way round from its name: with org_user_visible set, the member
    // shows as offline despite status 1, and clearing it lets the status through.
    EXPECT_FALSE(row->online());
    row->setOrg_user_visible(false);
    EXPECT_TRUE(row->online());

    // The style is global and sets the avatar's colour, so it is fixed before the drawing and put
    // back to 0 at the end for the tests that follow.
    PNColor::changeStyle(1);
    const QImage square = CD_Organization::watermarkImageWithText("青");
    const QImage plain = CD_Organization::watermarkImageWithText("");
    EXPECT_EQ(square.size(), QSize(120, 120));
    // With no text the middle has the same colour as a point near the corner, so no mark was
    // drawn.
    EXPECT_EQ(plain.pixel(60, 60), plain.pixel(2, 2));  // the plain coloured square
    EXPECT_NE(square, plain);                             // the character is drawn
    PNColor::changeStyle(0);
}

// A list refill reads the position rows only of the organisations its records give a position
// for: every organisation must end as a refill of each record alone leaves it. The same story
// is told to two sets of organisations, one refilled as a list, one record by record: a
// position kept, one given anew, a position row gone (with and without a position given), an
// organisation named twice (the second time with a position), one with no position link, a new
// one with a position.
TEST_F(Entities, OrganisationPositionsRefilledAsAListEndAsAlone) {
    namespace store = platform::store;
    // The two positions differ in more than their values: there has no city_name and no lng, so a
    // refill also shows what becomes of the fields a new position leaves out.
    const QVariantMap here{{"city_id", "c1"}, {"city_name", "城"}, {"address", "一号"}, {"lat", 1.5}, {"lng", 2.5}};
    const QVariantMap there{{"city_id", "c2"}, {"address", "二号"}, {"lat", 3.5}};
    auto record = [](const QString& id, const QVariantMap& pos = {}) {
        QVariantMap r{{"org_id", id}, {"org_name", "名" + id}};
        // A record without a position has no pos key at all, which is not the same as one with an
        // empty position.
        if (!pos.isEmpty()) r.insert("pos", pos);
        return r;
    };
    QVariantList refill[2];
    // Side 0 is prefixed "L" and will be refilled as a list, side 1 is prefixed "S" and goes
    // record by record. Apart from the prefix both get the same history.
    for (int side = 0; side < 2; ++side) {
        const QString p = side ? "S" : "L";
        for (const char* id : {"keep", "move", "goneBare", "gonePos", "twice"})
            CD_OrganizationManager::saveWithDictionary(record(p + id, here));
        auto unlinked = CD_OrganizationManager::saveWithDictionary(record(p + "unlinked", here));
        // Here the link is cut while the position row itself is left alone. The two goneBare and
        // gonePos organisations below lose the row instead.
        unlinked->setMapInfo(std::shared_ptr<CD_Org_MapInfo>());
        unlinked->save();
        for (const char* id : {"goneBare", "gonePos"})
            CD_OrganizationManager::getOrganizationByOrgId(p + id)->mapInfo()->deleteObject();
        // The cut link and the deletions have to reach the file before the store is closed.
        store::saveAndWait();
        refill[side] = {record(p + "keep"),    record(p + "move", there),      record(p + "goneBare"),
                        record(p + "gonePos", there), record(p + "twice"),    record(p + "twice", there),
                        record(p + "unlinked"), record(p + "new", there)};
    }
    // Starts the refill with nothing loaded, so that positions have to be read from the file.
    // Objects still in memory could hide a row that the list refill failed to read.
    reopen();
    // One result per record, so the organisation named twice counts twice: eight records, eight
    // results.
    ASSERT_EQ(CD_OrganizationManager::saveWithDictionaries(refill[0]).size(), refill[0].size());
    for (const QVariant& r : std::as_const(refill[1])) ASSERT_TRUE(CD_OrganizationManager::saveWithDictionary(r.toMap()));
    reopen();
    // Tells apart an organisation that is not there, one without a position, and one with its five
    // fields, so a failed comparison prints which of these each side had.
    auto placeOf = [](const QString& id) -> QVariantMap {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(id);
        if (!org) return {{"missing", true}};
        const auto place = org->mapInfo();
        if (!place) return {{"no place", true}};
        return {{"city_id", place->city_id()}, {"city_name", place->city_name()}, {"address", place->address()},
                {"lat", place->lat()}, {"lng", place->lng()}};
    };
    for (const char* id : {"keep", "move", "goneBare", "gonePos", "twice", "unlinked", "new"})
        EXPECT_EQ(placeOf(QStringLiteral("L") + id), placeOf(QStringLiteral("S") + id)) << id;
    // The loop shows only that the two sides agree, and they could agree on a wrong result. These
    // lines pin the outcome itself: kept without a position in the record, replaced with one, and
    // made anew where the row was gone.
    EXPECT_EQ(placeOf("Lkeep").value("address"), "一号");
    EXPECT_EQ(placeOf("Lmove").value("address"), "二号");
    EXPECT_EQ(placeOf("LgonePos").value("address"), "二号");
}

// A list taken in as rows ends every organisation as a refill of the list does, and leaves
// unbuilt exactly those whose row, rights and position already hold all their record gives.
// The same story is told to two sets of organisations, one taken in as rows, one refilled as a
// list; each case names what its second record changes and whether its row comes unbuilt.
TEST_F(Entities, OrganisationListTakenAsRowsEndsAsARefill) {
    namespace store = platform::store;
    const QVariantMap see{{"see_org_info", 1}}, kick{{"kick_user", 1}};
    const QVariantMap here{{"city_id", "c1"}, {"address", "一号"}};
    // held says that the second reply brings nothing new, so the row must come without an object.
    // dropRights deletes the stored rights in between, so that the same record does have something
    // to restore.
    struct Case {
        const char* id;
        QVariantMap change;  // merged into the stored record for the second reply
        bool held;
        bool dropRights = false;
    };
    // The stored count is 21 and the stored name "ABC". 21.0 is the same number and a null name
    // changes nothing, so both are held. The text "21" and a number as a name are not held, though
    // the text reads as the same count: a value of another kind sends the record through the full
    // save. The same rights under the other key are held.
    const Case cases[] = {
        {"same", {}, true},
        {"countAsDouble", {{"org_user_count_all", 21.0}}, true},
        {"nameNull", {{"org_name", QVariant::fromValue(nullptr)}}, true},
        {"renamed", {{"org_name", "乙组"}}, false},
        {"caseOnly", {{"org_name", "abc"}}, false},
        {"countChanged", {{"org_user_count_all", 22.0}}, false},
        {"countFraction", {{"org_user_count_all", 21.5}}, false},
        {"countAsText", {{"org_user_count_all", "21"}}, false},
        {"nameAsNumber", {{"org_name", 5}}, false},
        {"rights", {{"org_authority", kick}}, false},
        {"rightsOtherKey", {{"org_user_authority", see}}, true},
        {"rightsGone", {}, false, true},
        {"place", {{"pos", here}}, false},
        {"introduced", {{"org_introduction", "新"}}, false},
        {"list", {{"org_sys_org_ids", QVariantList{"x"}}}, false},
    };
    auto stored = [&](const QString& id) {
        return QVariantMap{{"org_id", id}, {"org_name", "ABC"}, {"org_user_count_all", 21}, {"org_authority", see}};
    };
    QVariantList second[2];
    for (int side = 0; side < 2; ++side) {
        const QString p = side ? "S" : "L";
        QVariantList first;
        for (const Case& c : cases) first << stored(p + c.id);
        first << stored(p + "twice");
        ASSERT_EQ(CD_OrganizationManager::saveWithDictionaries(first).size(), first.size());
        for (const Case& c : cases) {
            // The record still gives these rights, but the row that held them is gone, so the
            // organisation may not pass as unchanged.
            if (c.dropRights) CD_OrganizationManager::getOrganizationByOrgId(p + c.id)->orgAuthority()->deleteObject();
            QVariantMap record = stored(p + c.id);
            for (auto it = c.change.cbegin(); it != c.change.cend(); ++it) record.insert(it.key(), it.value());
            // Leaves org_user_authority as the one source of rights, so the case really tests that
            // key.
            if (record.contains("org_user_authority")) record.remove("org_authority");
            second[side] << record;
        }
        // These three come after the cases: an unchanged organisation named twice in one reply,
        // and one the store does not know yet.
        second[side] << stored(p + "twice") << stored(p + "twice") << stored(p + "new");
    }
    store::saveAndWait();
    // From here on nothing is loaded, so whether a record is already held has to be decided from
    // the stored rows.
    reopen();
    const auto rows = CD_OrganizationManager::saveListWithDictionaries(second[0]);
    ASSERT_EQ(CD_OrganizationManager::saveWithDictionaries(second[1]).size(), second[1].size());
    ASSERT_EQ(rows.size(), second[0].size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString id = second[0][i].toMap().value("org_id").toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(rows[i].orgId, id);
        // Rows past the end of cases are "twice", "twice" and "new", and all three are expected
        // with an object. The two "twice" records bring nothing new, yet a repeated organisation
        // is not left unbuilt. The index is checked first, so cases is not read beyond its end.
        const bool held = i < qsizetype(std::size(cases)) && cases[i].held;
        // A null org is how a row says that its organisation was left unbuilt.
        EXPECT_EQ(!rows[i].org, held);
        if (rows[i].org) {
            EXPECT_EQ(rows[i].org->org_id(), id);
        }
    }
    reopen();
    // Absent rights come out as "none" and not as false, so a lost rights row cannot pass for
    // rights that are switched off.
    auto shown = [](const QString& id) -> QVariantMap {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(id);
        if (!org) return {{"missing", true}};
        const auto rights = org->orgAuthority();
        return {{"name", org->org_name()},
                {"pinyin", org->pinyin()},
                {"count", org->org_user_count_all()},
                {"introduction", org->org_introduction()},
                {"ids", org->org_sys_org_ids()},
                {"see", rights ? QVariant(rights->see_org_info()) : QVariant("none")},
                {"kick", rights ? QVariant(rights->kick_user()) : QVariant("none")},
                {"place", org->mapInfo() ? org->mapInfo()->address() : QStringLiteral("none")}};
    };
    for (const Case& c : cases) EXPECT_EQ(shown(QStringLiteral("L") + c.id), shown(QStringLiteral("S") + c.id)) << c.id;
    for (const char* id : {"twice", "new"}) EXPECT_EQ(shown(QStringLiteral("L") + id), shown(QStringLiteral("S") + id)) << id;
    // The pinyin has to be right on each row, including those without an object, where there is
    // nothing else to take it from.
    for (const auto& row : rows)
        EXPECT_EQ(row.pinyin, CD_OrganizationManager::getOrganizationByOrgId(row.orgId)->pinyin()) << row.orgId.toStdString();
    EXPECT_EQ(shown("Lrenamed").value("name"), "乙组");
    EXPECT_EQ(shown("LcountChanged").value("count"), 22);
    EXPECT_EQ(shown("Lrights").value("kick"), true);
    // The new dictionary names kick_user alone, so the old see_org_info is gone: rights given as a
    // dictionary replace the earlier ones.
    EXPECT_EQ(shown("Lrights").value("see"), false);
    EXPECT_EQ(shown("LrightsGone").value("see"), true);
    EXPECT_EQ(shown("Lplace").value("place"), "一号");
}

// The watermark avatars, drawn once per mark and colour and then shared, against a drawing
// made afresh for each name (as the avatar was drawn before it was remembered): names that
// begin alike, a mark outside the basic plane, an empty name, a lone high surrogate, the
// styles' colours in turn, and an image changed by its receiver.
TEST_F(Entities, WatermarkAvatarsAreTheDrawingOfTheirName) {
    // The reference drawing, made from scratch at each call. Size, image format, font and
    // rectangle have to match the product's drawing exactly, because the images are compared pixel
    // by pixel.
    auto drawnAfresh = [](const QString& text) {
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        // The colour is taken from the style in force at the time of the call, so the reference
        // follows each changeStyle().
        image.fill(PNHexColor::colorWithHexString(PNColor::c()->pn_organization_avatar()));
        if (text.isEmpty()) return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font;
        font.setBold(true);
        font.setPixelSize(84);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The mark is the first character, which takes two UTF-16 units when it begins with a high
        // surrogate and something follows. A lone surrogate has no second unit, so the length
        // stays 1.
        const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        painter.drawText(QRectF(13.32, 10.8, 92.4, 92.4), Qt::AlignCenter, text.left(length));
        return image;
    };
    // Some names share their mark, such as "a" and "ab" or the two beginning with 第, and must
    // share the picture. "a" and "A" must not.
    const QStringList names{"青",    "青山",   "第1办事处", "第2办事处", "",  QString::fromUtf8("\xF0\xA0\x80\x80" "abc"),
                            QString::fromUtf8("\xF0\xA0\x80\x81"), QString(QChar(0xD840)), "a", "A", "ab"};
    // Style 1 comes round again after the others, so its pictures have to be right both when first
    // drawn and when other colours have been asked for in between.
    for (const quint64 style : {1, 2, 3, 4, 1}) {
        PNColor::changeStyle(style);
        for (const QString& name : names) {
            // QImage shares its pixels until one copy is written to. The copy is not const so that
            // it can be painted red below, and the next request shows whether the remembered
            // picture stayed as it was.
            QImage shown = CD_Organization::watermarkImageWithText(name);
            EXPECT_EQ(shown, drawnAfresh(name)) << "style " << style << " name " << name.toStdString();
            // A receiver that paints on its copy changes its copy only.
            shown.fill(Qt::red);
            EXPECT_EQ(CD_Organization::watermarkImageWithText(name), drawnAfresh(name)) << name.toStdString();
        }
    }
    // Both sides of the comparisons above draw with the same font and would also agree if no mark
    // appeared. Two different marks giving different pictures shows that the text is really drawn.
    EXPECT_NE(CD_Organization::watermarkImageWithText("青"), CD_Organization::watermarkImageWithText("山"));
    PNColor::changeStyle(0);
}

TEST_F(Entities, QunMembershipAndRemarks) {
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", kQuoted}});
    CD_QunManager::saveWithDictionary({{"qid", "q2"}, {"qun_name", "other"}});
    CD_QunUserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "me"}}, "q1");
    CD_QunUserManager::saveWithDictionary({{"uid", "2"}, {"nickname", "张三"}}, "q1");
    // An update with an empty remark and no nickname: the stored nickname stays, and the shown
    // name goes on using it.
    CD_QunUserManager::saveWithDictionary({{"uid", "2"}, {"qun_remark", ""}}, "q1");
    CD_QunUserManager::saveWithDictionary({{"uid", "3"}, {"nickname", "c"}}, "q2");
    reopen();

    const auto quns = CD_QunManager::getAllQuns();
    ASSERT_EQ(quns.size(), 1);
    EXPECT_EQ(quns.first()->qun_name(), kQuoted);
    EXPECT_EQ(CD_QunUserManager::getQunUsersByQid("q1").size(), 2);
    const auto zhang = CD_QunUserManager::getQunUserByUid("2", "q1");
    EXPECT_EQ(zhang->displayName(), "张三");
    // The member's pinyin is made from the nickname, the name in use here since the remark is
    // empty.
    EXPECT_EQ(zhang->pinyin(), CoreDataModelManagerBase::pinyinOf("张三"));
    EXPECT_TRUE(CD_QunUserManager::checkUserInQunByQid("q1", "2"));
    EXPECT_FALSE(CD_QunUserManager::checkUserInQunByQid("q2", "3"));
    EXPECT_FALSE(CD_QunUserManager::checkUserInQunByUid("3"));
    EXPECT_EQ(CD_QunUserManager::getQunUsersByUidWithMe(kMe).size(), 1);
    EXPECT_FALSE(quns.first()->wallet());
    EXPECT_EQ(quns.first()->avatar_local_url(), "qun_pic.png");
}

TEST_F(Entities, ActivitiesMembersAndPromotionalList) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "A"}});
    auto me = CD_OrganizationUserManager::saveWithDictionary(member(kMe, 400, "会长"), "o1");
    CD_OrganizationUserManager::saveWithDictionary(member("2", 100), "o1");
    CD_ActivityManager::saveWithDictionary(
        {{"activity_id", "a1"}, {"title", kQuoted}, {"create_org_id", "o1"}, {"lifecycle", 3}});
    CD_ActivityManager::saveWithDictionary({{"activity_id", "a2"}, {"create_org_id", "o1"}});
    // Here the member is found by uid within o1, and its organisation remark 会长 becomes both the
    // activity remark and the shown name. The next call passes the organisation member itself.
    CD_ActivityUserManager::saveWithUid(kMe, "o1", "a1");
    auto other = CD_ActivityUserManager::saveWithOrgUser(
        CD_OrganizationUserManager::getOrganizationUserByUid("2", "o1"), "a1");
    // "77" is not a member of o1. The row is saved all the same, and its shown name is empty.
    auto stranger = CD_ActivityUserManager::saveWithUid("77", "o1", "a2");
    reopen();

    EXPECT_EQ(CD_ActivityManager::getAllActivities().size(), 1);
    EXPECT_EQ(CD_ActivityManager::getActivityByOrgId("o1").size(), 1);
    const auto row = CD_ActivityUserManager::getActivityUserByUid(kMe, "a1");
    EXPECT_EQ(row->displayName(), "会长");
    EXPECT_EQ(row->activity_remark(), "会长");
    EXPECT_EQ(CD_ActivityUserManager::getActivityUserByUid("2", "a1")->displayName(), "n2");
    EXPECT_EQ(CD_ActivityUserManager::getActivityUserByUid("77", "a2")->displayName(), "");
    // Saved again with nothing new, a member writes no row: not for the links to its person and
    // organisation member set again, nor, with no member of the organisation, for its remark
    // (null text, read back as empty).
    sqlite3* db = ObjectStore::defaultContext()->database();
    // SQLite counts the rows written on this connection, even when the values written are the same
    // as before. An unchanged total therefore proves that the repeated saves issued no row writes.
    const int changesBefore = sqlite3_total_changes(db);
    CD_ActivityUserManager::saveWithUid(kMe, "o1", "a1");
    EXPECT_EQ(sqlite3_total_changes(db), changesBefore);
    CD_ActivityUserManager::saveWithUid("77", "o1", "a2");
    EXPECT_EQ(sqlite3_total_changes(db), changesBefore);

    auto activity = CD_ActivityManager::getActivityByActivityId("a1");
    const qint64 created = 1'700'000'000'000;
    activity->setCreate_time(created);
    // A lifecycle of 3 means three days of 86,400,000 ms from creation, and the end has a
    // tolerance of under a minute: 30 seconds past the third day the activity still runs, 60
    // seconds past it does not.
    EXPECT_TRUE(activity->isRunningAt(created + 3 * 86400'000LL + 30'000));
    EXPECT_FALSE(activity->isRunningAt(created + 3 * 86400'000LL + 60'000));

    // The activities go by the organisation that created them, and a1 can no longer be found by
    // its own id.
    EXPECT_TRUE(CD_ActivityManager::deleteActivityByOrgId("o1"));
    EXPECT_FALSE(CD_ActivityManager::getActivityByActivityId("a1"));

    CD_PellionActivityManager::saveWithDictionary({{"id", "p1"}, {"title", "t1"}});
    // The same id again updates the row, so one activity with the later title remains. The empty
    // record after it has no id and is refused.
    CD_PellionActivityManager::saveWithDictionary({{"id", "p1"}, {"title", kQuoted}});
    EXPECT_FALSE(CD_PellionActivityManager::saveWithDictionary({}));
    ASSERT_EQ(CD_PellionActivityManager::getAllActivities().size(), 1);
    EXPECT_EQ(CD_PellionActivityManager::getAllActivities().first()->title(), kQuoted);
    EXPECT_TRUE(CD_PellionActivityManager::deleteAllModel());
    EXPECT_TRUE(CD_PellionActivityManager::getAllActivities().isEmpty());
    // These were got before the reopen, so no more is asked than that the saves returned
    // something.
    EXPECT_TRUE(me && other && stranger);
}

// With the store closed, saves return null and lists come back empty. TearDown then calls
// cleanUp() once more, so a second call in a row has to be harmless.
TEST_F(Entities, ClosedStoreSavesNothing) {
    ObjectStore::cleanUp();
    EXPECT_FALSE(CD_OrganizationManager::saveWithDictionary({{"org_id", "o"}}));
    EXPECT_FALSE(CD_PellionActivityManager::saveWithDictionary({{"id", "p"}}));
    // The extra parentheses keep the commas of the braced initialiser from being read as
    // separators between macro arguments.
    EXPECT_FALSE((testsupport::NoticeSeed{.myUid = "1", .optId = "2", .type = 3}.save()));
    EXPECT_TRUE(CD_QunManager::getAllQuns().isEmpty());
}

}  // namespace
