// The announcement store and the older announcement table: what a copy keeps through a write
// and a read, the pages and filters, one user's rows against another's, one copy per
// (announcement, organisation, user), and a file of the previous schema brought up to date.
#include <sqlite3.h>

#include <QtCore/QFile>
#include <QtCore/QMetaProperty>

#include "AnnouncementTestSupport.h"
#include "stores/Announcement.h"
#include "stores/DB.h"
#include "foundation/Json.h"
#include "RecordSeeds.h"

using namespace anntest;

namespace {

class AnnouncementStore : public SignedIn {};

// A copy with every stored field set to a value of its own.
AnnouncementModel fullCopy() {
    AnnouncementModel m;
    m.org_notice_board_id = "n'1";  // a quote, as an id from outside may carry
    m.ori_notice_id = "ori";
    m.type = 7;
    m.org_notice_board_title = "t";
    m.title_color = "-1";
    m.org_notice_board_content = "c";
    m.description_content = "d";
    m.description_color = "-2";
    m.org_notice_board_explain = "e";
    m.file_name = "f.doc";
    m.file_size = "123";
    m.file_create_time = 11.5;
    m.file_modify_time = 12.5;
    m.video_url = "v";
    m.original_img_url = "o";
    m.breviary_img_url = "b";
    m.voice_url = "vo";
    m.file_url = "fu";
    m.to_org_id = "org1";
    m.is_cmcc = true;
    m.cmcc_url = "cm";
    m.replay_url = "rp";
    m.announcementType = 1;
    m.isRead = true;
    m.status = 2;
    m.org_id = "po";
    m.org_text = "pt";
    m.org_image = "pi";
    m.user_id = "pu";
    m.user_text = "un";
    m.user_image = "ui";
    m.be_overdue_time = 99.0;
    m.to_org_user_levels = {"400", "100"};
    m.org_notice_board_create_time = 1000.0;
    m.is_contain_this_org = 2;
    m.is_directly_status = true;
    m.org_notice_create_type = 3;
    m.subordinate_immediate_org_ids = "a,b";
    m.order_id = "od";
    m.theme_comment_number = 1;
    m.total_comment_number = 2;
    m.reply_user_count = 3;
    m.sms_comment_number = 4;
    m.eulogize_count = 5;
    m.is_my_eulogized = true;
    m.voteIds = {"v1", "v2"};
    m.otherEnterIds = {"e1"};
    m.advertisementIds = {"a1", "a2"};
    m.signup_id = "s";
    m.score_id = "sc";
    m.is_replay = true;
    m.is_video_close = true;
    m.is_comment_close = true;
    m.is_comment_not_display = true;
    m.top_pic_url = "tp";
    m.audio_length = 3.5;
    m.is_overdue = true;
    m.create_org_id = "co";
    m.shorthand_panel_id = "sp";
    return m;
}

// Every declared field by name, for comparing two records whole.
QVariantMap fieldsOf(const AnnouncementModel& m) {
    QVariantMap out;
    const QMetaObject& mo = AnnouncementModel::staticMetaObject;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
        out.insert(QString::fromLatin1(mo.property(i).name()), mo.property(i).readOnGadget(&m));
    return out;
}

AnnouncementModel copyOf(const QString& id, const QString& org, double time, int type = 0,
                         int contain = 1) {
    AnnouncementModel m;
    m.org_notice_board_id = id;
    m.to_org_id = org;
    m.org_notice_board_create_time = time;
    m.announcementType = type;
    m.is_contain_this_org = contain;
    m.status = 2;
    return m;
}

QStringList ids(const QList<AnnouncementModel>& list) {
    QStringList out;
    for (const auto& m : list) out << m.org_notice_board_id;
    return out;
}

}  // namespace

TEST_F(AnnouncementStore, EveryColumnComesBackAsWritten) {
    const AnnouncementModel written = fullCopy();
    ASSERT_TRUE(AnnouncementChatManager::insertModel(written));
    const auto read = AnnouncementChatManager::getModelByID("n'1", "org1");
    ASSERT_TRUE(read);
    QVariantMap expected = fieldsOf(written);
    expected["fileIsDownloaded"] = false;  // an insert never sets it
    EXPECT_EQ(fieldsOf(*read), expected);
    EXPECT_EQ(raw("SELECT count(*) AS n FROM pragma_table_info('AnnouncementChat')").value(0).toMap().value("n"), 62);

    // Absent texts: NULL, or the empty text where the column says so; empty lists: [""].
    AnnouncementModel bare = copyOf("n2", "org1", 5);
    ASSERT_TRUE(AnnouncementChatManager::insertModel(bare));
    const QVariantMap row =
        raw("SELECT file_name, org_notice_board_title, signup_id, vote_ids, advertisement_ids "
            "FROM AnnouncementChat WHERE org_notice_board_id = 'n2'").value(0).toMap();
    EXPECT_TRUE(row.value("file_name").isNull());
    EXPECT_EQ(row.value("org_notice_board_title"), "");
    EXPECT_EQ(row.value("signup_id"), "");
    EXPECT_EQ(row.value("vote_ids"), "");
    const auto back = AnnouncementChatManager::getModelByID("n2", "org1");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->file_name.isNull());
    EXPECT_EQ(back->voteIds, QStringList{""});
    EXPECT_EQ(back->to_org_user_levels, QStringList{""});
    EXPECT_TRUE(back->advertisementIds.isEmpty());

    // fileIsDownloaded is its own: an update keeps a stored 1.
    ASSERT_TRUE(AnnouncementChatManager::setFileIsDownloaded("n2", true));
    bare.org_notice_board_title = "new";
    ASSERT_TRUE(AnnouncementChatManager::updateModel(bare));
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("n2", "org1")->fileIsDownloaded);
    EXPECT_EQ(AnnouncementChatManager::getModelByID("n2", "org1")->org_notice_board_title, "new");
}

TEST_F(AnnouncementStore, PagesAndFiltersOfOneUsersOrganisation) {
    // 12 copies in org1, newest last; every third from a superior, every fourth not received
    // by the own organisation, every fifth issued down. Another organisation and another user
    // hold copies too.
    for (int i = 1; i <= 12; ++i) {
        AnnouncementModel m = copyOf(QString("a%1").arg(i), "org1", 1000 + i, i % 3 == 0 ? 1 : 0,
                                     i % 4 == 0 ? 2 : 1);
        m.is_directly_status = i % 5 == 0;
        ASSERT_TRUE(AnnouncementChatManager::insertModel(m));
    }
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copyOf("x", "org2", 5000)));
    signIn("2002");
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copyOf("y", "org1", 6000)));
    signIn(kMe);

    struct Case {
        int page, filter, load;
        QStringList expected;
    };
    const Case cases[] = {
        {0, 2, 0, {"a12", "a11", "a10", "a9", "a8"}},
        {2, 2, 0, {"a2", "a1"}},
        {2, 2, 1, {"a12", "a11", "a10", "a9", "a8", "a7", "a6", "a5", "a4", "a3"}},
        {0, 2, 1, {}},
        {0, 2, 7, {}},  // unknown load type
        {0, 0, 0, {"a11", "a10", "a7", "a5", "a2"}},  // own, received by the own organisation
        {1, 0, 0, {"a1"}},
        {0, 1, 0, {"a12", "a9", "a6", "a3"}},  // from a superior
        {0, 3, 0, {"a10", "a5"}},  // issued down
        {0, 9, 0, {}},  // origin code 9: none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(AnnouncementChatManager::getListByPageIndex(c.page, c.filter, "org1", c.load)),
                  c.expected)
            << "page " << c.page << " filter " << c.filter << " load " << c.load;
    }
    EXPECT_EQ(AnnouncementChatManager::getLastModelByOrgID("org1")->org_notice_board_id, "a12");
    EXPECT_EQ(AnnouncementChatManager::getUnReadCount("org1"), 12);
    ASSERT_TRUE(AnnouncementChatManager::setUnReadForRead("org1"));
    EXPECT_EQ(AnnouncementChatManager::getUnReadCount("org1"), 0);
    EXPECT_EQ(AnnouncementChatManager::getUnReadCount("org2"), 1);

    // The other user's rows stay out of reach: counted, paged, deleted.
    signIn("2002");
    EXPECT_EQ(AnnouncementChatManager::getUnReadCount("org1"), 1);
    EXPECT_EQ(ids(AnnouncementChatManager::getListByPageIndex(0, 2, "org1", 0)), QStringList{"y"});
    ASSERT_TRUE(AnnouncementChatManager::deleteAnnouncementByOrgid("org1"));
    signIn(kMe);
    EXPECT_EQ(AnnouncementChatManager::getListByPageIndex(3, 2, "org1", 1).size(), 12);
}

TEST_F(AnnouncementStore, OneCopysWritesSpareTheOtherOrganisationsCopy) {
    AnnouncementModel a = copyOf("n1", "org1", 100);
    AnnouncementModel b = copyOf("n1", "org2", 100);
    b.announcementType = 1;
    ASSERT_TRUE(AnnouncementChatManager::insertModel(a));
    ASSERT_TRUE(AnnouncementChatManager::insertModel(b));
    EXPECT_FALSE(AnnouncementChatManager::insertModel(a)) << "a second row of one copy is refused";

    a.isRead = true;
    a.org_notice_board_title = "改";
    ASSERT_TRUE(AnnouncementChatManager::updateModel(a));
    const auto other = AnnouncementChatManager::getModelByID("n1", "org2");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isRead);
    EXPECT_EQ(other->announcementType, 1);
    EXPECT_EQ(other->org_notice_board_title, "");
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("n1", "org1")->isRead);
    EXPECT_TRUE(AnnouncementChatManager::exists("n1", ""));
    EXPECT_FALSE(AnnouncementChatManager::exists("n1", "org3"));

    ASSERT_TRUE(AnnouncementChatManager::deleteModel(a));
    EXPECT_EQ(copies("n1"), 1);
    ASSERT_TRUE(AnnouncementChatManager::replaceCopy(b));
    EXPECT_EQ(copies("n1"), 1);
}

// The own push of a publication can be stored before the publish reply renames the pending
// copy: the copy then exists once, keeping the own row (its status and scope).
TEST_F(AnnouncementStore, ServerIdReplacesTheProvisionalOneWithoutDoubling) {
    AnnouncementModel pending = copyOf("local-1", "org1", 50);
    pending.status = 0;
    pending.subordinate_immediate_org_ids = "s1";
    ASSERT_TRUE(AnnouncementChatManager::insertModel(pending));
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copyOf("srv-9", "org1", 60)));  // the push
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copyOf("srv-9", "org2", 60)));  // elsewhere

    AnnouncementChatManager::PublishedFields f;
    f.oriNoticeId = "srv-9";
    f.createTime = 70;
    f.voteIds = "v1,v2";
    ASSERT_TRUE(AnnouncementChatManager::updateOrgNoticeBoardID("srv-9", "local-1", f));
    EXPECT_EQ(copies("local-1"), 0);
    EXPECT_EQ(copies("srv-9"), 2);
    const auto own = AnnouncementChatManager::getModelByID("srv-9", "org1");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 2);
    EXPECT_EQ(own->subordinate_immediate_org_ids, "s1");
    EXPECT_EQ(own->voteIds, (QStringList{"v1", "v2"}));
    EXPECT_DOUBLE_EQ(own->org_notice_board_create_time, 70);
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("srv-9", "org2")) << "another organisation's copy stays";

    // Sending copies become failed; the others keep their status.
    AnnouncementModel sending = copyOf("local-2", "org1", 80);
    sending.status = 0;
    ASSERT_TRUE(AnnouncementChatManager::insertModel(sending));
    ASSERT_TRUE(AnnouncementChatManager::setAllAnnouncementSendingStatusByOrgID("org1"));
    EXPECT_EQ(AnnouncementChatManager::getModelByID("local-2", "org1")->status, 1);
    EXPECT_EQ(AnnouncementChatManager::getModelByID("srv-9", "org1")->status, 2);
}

namespace {

// The main database written by `script` (an older version's file), closed, for the next use to
// open and bring up to date.
::testing::AssertionResult olderMainDatabase(const char* script) {
    DBDataAccess::releaseInstance();
    DB::close();
    DBConnection db(DB::filePath());
    if (!db.open() || !db.executeScript(script)) return ::testing::AssertionFailure() << "older file not written";
    db.close();
    return ::testing::AssertionSuccess();
}

}  // namespace

// A main database of the previous version may hold one copy several times.
TEST_F(AnnouncementStore, PreviousSchemaLosesDuplicatesAndGetsTheKey) {
    ASSERT_TRUE(olderMainDatabase(
        "CREATE TABLE AnnouncementChat ('org_notice_board_id' varchar, 'to_org_id' varchar, "
        "'myuid' varchar, 'org_notice_board_title' varchar, 'org_notice_board_create_time' double, "
        "'status' integer);"
        "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', '1001', 'old', 1, 2);"
        "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', '1001', 'newer', 1, 2);"
        "INSERT INTO AnnouncementChat VALUES ('n1', 'o2', '1001', 'other org', 1, 2);"
        "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', '2002', 'other user', 1, 2);"
        "PRAGMA user_version = 2;"));
    // Every later step runs: the file reaches the current version with the columns added since.
    auto db = DB::getInstance();
    EXPECT_EQ(db->executeScalar("PRAGMA user_version").toInt(), DB::schemaVersion());
    EXPECT_EQ(db->executeScalar("SELECT count(*) FROM pragma_table_info('AnnouncementChat') WHERE "
                                "name = 'poll_definition'").toInt(), 1);
    EXPECT_EQ(db->executeScalar("SELECT count(*) FROM AnnouncementChat").toInt(), 3);
    EXPECT_EQ(db->executeScalar("SELECT org_notice_board_title FROM AnnouncementChat WHERE "
                                "to_org_id = 'o1' AND myuid = '1001'"),
              "newer");
    EXPECT_FALSE(db->executeUpdate("INSERT INTO AnnouncementChat (org_notice_board_id, to_org_id, "
                                   "myuid) VALUES ('n1', 'o2', '1001')"));
}

// The pages order by time, then id: a file whose page index ends at the time is given the id
// too, so that a page is read in order from the index rather than sorted on every load; the
// copies still sending keep being found through their own index.
TEST_F(AnnouncementStore, PageIndexOfAnOlderFileGetsTheTieBreaker) {
    ASSERT_TRUE(olderMainDatabase(
        "CREATE TABLE AnnouncementChat ('org_notice_board_id' varchar, 'to_org_id' varchar, "
        "'myuid' varchar, 'org_notice_board_create_time' double, 'status' integer);"
        "CREATE INDEX AnnouncementChat_page ON AnnouncementChat (myuid, to_org_id, "
        "org_notice_board_create_time);"
        "CREATE INDEX AnnouncementChat_sending ON AnnouncementChat (myuid, to_org_id) WHERE status = 0;"
        "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', '1001', 1, 2);"
        "PRAGMA user_version = 9;"));
    auto db = DB::getInstance();
    EXPECT_EQ(db->executeScalar("PRAGMA user_version").toInt(), DB::schemaVersion());
    EXPECT_EQ(db->executeScalar("SELECT group_concat(name, ',') FROM pragma_index_info('AnnouncementChat_page')"),
              "myuid,to_org_id,org_notice_board_create_time,org_notice_board_id");
    EXPECT_EQ(db->executeScalar("SELECT count(*) FROM AnnouncementChat").toInt(), 1);
    const auto planOf = [&db](const QString& sql, const QVariantList& params) {
        QString plan;
        db->executeQueryEach(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params,
                             [&plan](const DBRow& row) { plan += row.text(3) + u'\n'; });
        return plan;
    };
    const QString page = planOf("SELECT * FROM AnnouncementChat WHERE myuid = ? AND to_org_id = ? ORDER BY "
                                "org_notice_board_create_time DESC, org_notice_board_id DESC LIMIT ?, ?",
                                {"1001", "o1", 0, 20});
    EXPECT_TRUE(page.contains("AnnouncementChat_page")) << qPrintable(page);
    EXPECT_FALSE(page.contains("TEMP B-TREE")) << qPrintable(page);
    // Turning the copies still sending failed reads those copies alone, not the organisation's.
    const QString sending =
        planOf("UPDATE AnnouncementChat SET status = 1 WHERE status = 0 AND to_org_id = ? AND myuid = ?", {"o1", "1001"});
    EXPECT_TRUE(sending.contains("AnnouncementChat_sending")) << qPrintable(sending);
}

TEST_F(AnnouncementStore, OlderTableExpandsItsJsonByCommunicateType) {
    const QString info = platform::Json::toText(QVariantMap{
        {"org_notice_board_id", "from-json"}, {"org_notice_board_content", "正文"},
        {"description_content", "说明"}, {"voice_url", "v.amr"}});
    struct Case {
        QString id;
        int communicateType;
        QString json;
        QString expectedId, expectedContent, expectedDescription;
    };
    const Case cases[] = {
        {"o'1", 2, info, "from-json", "正文", "说明"},  // an organisation row takes the JSON id
        {"u1", 1, info, "u1", QString(), "说明"},       // other rows keep their column id
        {"e1", 2, QString(""), "e1", QString(), QString()},  // no JSON: columns only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        ASSERT_TRUE(Announcement::insertAnnouncementIntoDB((testsupport::AnnouncementSeed{.noticeBoardId = c.id,
                                                                                          .putUid = "p",
                                                                                          .belongId = "b1",
                                                                                          .contentType = 1,
                                                                                          .announcementInfo = c.json,
                                                                                          .announcementTimestamp = 10,
                                                                                          .communicateType = c.communicateType,
                                                                                          .isFailed = c.id == "e1"}.make())));
        const auto o = Announcement::getAnnouncementObjectBy(c.id);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->notice_board_id, c.expectedId);
        EXPECT_EQ(o->notice_board_content, c.expectedContent);
        EXPECT_EQ(o->description_content, c.expectedDescription);
    }
    EXPECT_FALSE(Announcement::insertAnnouncementIntoDB(
        (testsupport::AnnouncementSeed{.noticeBoardId = "u1",
                                       .putUid = "p",
                                       .belongId = "b1",
                                       .contentType = 1,
                                       .announcementTimestamp = 10,
                                       .communicateType = 1}.make())))
        << "one row per id and user";
    EXPECT_EQ(Announcement::getFailedTheAnnouncementsByBelongId("b1", 2).size(), 1);
    EXPECT_EQ(Announcement::getTheAnnouncementUnreadNewsCountByBelongId("b1", 2), 2);
    EXPECT_EQ(Announcement::getTheAnnouncementUnreadNewsCountByBelongId("nobody", 2), 0);
    signIn("2002");
    EXPECT_FALSE(Announcement::getAnnouncementObjectBy("u1"));
    EXPECT_TRUE(Announcement::getAllTheAnnouncementsByBelongId("b1", 2).isEmpty());
}
