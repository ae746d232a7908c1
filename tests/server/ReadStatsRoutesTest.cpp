// The local server's read marks, read figures by level, reader lists, the comment export (read
// back with openpyxl) and the teletext panel.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include "ServerProcess.h"
#include "DemoServerTest.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kRsText = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");
const QString kRsList = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
const QString kRsRead = QStringLiteral("api.orgNoticeHandler.read_org_notice_board");
const QString kRsStats = QStringLiteral("api.orgNoticeHandler.get_org_notice_statistics");
const QString kRsStatsDirect = QStringLiteral("api.orgNoticeHandler.get_org_notice_statistics_contain_direct");
const QString kRsReaders = QStringLiteral("api.orgNoticeHandler.get_org_users_by_notice_read");
const QString kRsExport = QStringLiteral("api.orgNoticeHandler.export_org_notice_comments_to_excel");
const QString kRsShortList = QStringLiteral("api.orgNoticeHandler.get_org_notice_shorthands");
const QString kRsShortText = QStringLiteral("api.orgNoticeHandler.publish_org_notice_text_shorthand");
const QString kRsShortPic = QStringLiteral("api.orgNoticeHandler.publish_org_notice_pic_shorthand");
const QString kRsShortRemove = QStringLiteral("api.orgNoticeHandler.remove_org_notice_shorthands");
const QString kRsEnter = QStringLiteral("api.orgNoticeHandler.enter_org_notice_info");

class ReadStatsRoutes : public DemoServerTest {
protected:
    void SetUp() override { start(); }
    // 1 publishes to every organisation below the head, every level, not the head itself
    // unless `own` is "1".
    static QString publishToAll(User& head, const QString& own = "2") {
        const QVariantMap sent =
            call(head, kRsText, {{"org_id", "1"}, {"org_notice_create_type", "2"}, {"is_contain_this_org", own},
                               {"to_org_user_levels", QVariantList{400, 300, 200, 100}}, {"subordinate_immediate_org_ids", ""},
                               {"be_overdue_time", 0}, {"org_notice_board_title", "季度/安排"},
                               {"org_notice_board_content", "正文"}});
        EXPECT_EQ(sent.value("code"), codeValue(ReplyCode::Ok));
        return sent.value("data").toMap().value("org_notice_board_id").toString();
    }
    static QString copyIn(User& u, const QString& org, const QString& ori) {
        for (const QVariant& a : call(u, kRsList, {{"org_id", org}, {"page_index", "0"}, {"page_size", "50"}})
                                     .value("data").toMap().value("org_notice_board_list").toList())
            if (a.toMap().value("ori_notice_id") == ori) return a.toMap().value("org_notice_board_id").toString();
        return {};
    }
    static QVariantMap figures(User& u, const QString& org, const QString& id, bool direct = true) {
        return call(u, direct ? kRsStatsDirect : kRsStats, {{"org_id", org}, {"user_org_notice_id", id}});
    }
    static QString counts(const QVariantMap& s) {
        return QStringLiteral("%1/%2 own %3/%4 du %5:%6/%7")
            .arg(s.value("send_total_user_count").toInt()).arg(s.value("had_read_total_user_count").toInt())
            .arg(s.value("send_my_org_user_count").toInt()).arg(s.value("had_read_my_org_user_count").toInt())
            .arg(s.value("direct_under_level_count").toInt()).arg(s.value("send_du_org_user_count").toInt())
            .arg(s.value("had_read_du_org_user_count").toInt());
    }
    // Rows written straight into the server's store, as the comment routes keep them.
    void addComments(const QString& ori, const QList<QStringList>& rows) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath("server.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        int n = 0;
        for (const QStringList& r : rows) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO announcement_comments(comment_id, ori_notice_id, org_id, uid, msg_type, "
                                   "text, create_time) VALUES(?,?,?,?,?,?,?)", -1, &st, nullptr);
            const QByteArray id = QString("%1-c%2").arg(ori).arg(n).toUtf8(), o = ori.toUtf8(), org = r[0].toUtf8(),
                             uid = r[1].toUtf8(), text = r[2].toUtf8();
            sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, o.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, org.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, uid.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 5, r.value(3, "2").toInt());
            sqlite3_bind_text(st, 6, text.constData(), -1, SQLITE_TRANSIENT);
            // Stored out of order: the export sorts by time.
            sqlite3_bind_int64(st, 7, 1'700'000'000'000LL + (rows.size() - n) * 1000LL * (n % 2 ? 1 : -1) + n);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            ++n;
        }
        sqlite3_close(db);
    }

    // The first three cells of every row of an exported sheet, joined by "|".
    static QStringList sheetLines(const QVariantMap& data) {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(QByteArray::fromBase64(data.value("org_notice_comments_excel").toByteArray()));
        file.close();
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, openpyxl\n"
                                      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                      "for row in ws.iter_rows(values_only=True): print('|'.join(str(c or '') for c in row[:3]))\n",
                                      path});
        if (!py.waitForFinished(60000) || py.exitCode() != 0) {
            ADD_FAILURE() << py.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
    }
};

}  // namespace

TEST_F(ReadStatsRoutes, FiguresByLevelReadersAndMarks) {
    User head = user(1), east = user(2), member = user(14);
    const QString ori = publishToAll(head);
    const QString eastCopy = copyIn(east, "2", ori), shCopy = copyIn(member, "4", ori);
    ASSERT_FALSE(eastCopy.isEmpty());
    ASSERT_FALSE(shCopy.isEmpty());
    // Marks by the first-published id, twice: counted once.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(call(east, kRsRead, {{"org_id", "2"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::Ok));
        EXPECT_EQ(call(member, kRsRead, {{"org_id", "4"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::Ok));
    }
    // A copy the member does not hold there, and an unknown announcement.
    EXPECT_EQ(call(member, kRsRead, {{"org_id", "3"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::NotFound));
    EXPECT_EQ(call(member, kRsRead, {{"org_id", "4"}, {"user_org_notice_id", "nope"}}).value("code"), codeValue(ReplyCode::NotFound));

    const QVariantMap top = figures(head, "1", ori);
    ASSERT_EQ(top.value("code"), codeValue(ReplyCode::Ok)) << top.value("error_string").toString().toStdString();
    const QVariantMap data = top.value("data").toMap();
    const QVariantMap s = data.value("org_notice_statistics").toMap();
    EXPECT_EQ(counts(s), "29/2 own 0/0 du 2:29/2");
    // The head opening his organisation's copy of it (sent to nobody there) is not counted.
    EXPECT_EQ(copyIn(head, "1", ori), ori);
    EXPECT_EQ(call(head, kRsRead, {{"org_id", "1"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(counts(figures(head, "1", ori).value("data").toMap().value("org_notice_statistics").toMap()),
              "29/2 own 0/0 du 2:29/2");
    const QVariantList subs = s.value("directly_under_level_orgs").toList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0].toMap().value("org_id"), "2");
    EXPECT_EQ(counts(subs[0].toMap()), "15/2 own 10/1 du 1:5/1");
    EXPECT_EQ(counts(subs[1].toMap()), "14/0 own 9/0 du 1:5/0");
    EXPECT_EQ(data.value("org_map").toMap().value("2").toMap().value("org_name"), "华东分部");
    // The plain form: the same figures, no list.
    const QVariantMap plain = figures(east, "2", eastCopy, false).value("data").toMap().value("org_notice_statistics").toMap();
    EXPECT_EQ(counts(plain), "15/2 own 10/1 du 1:5/1");
    EXPECT_FALSE(plain.contains("directly_under_level_orgs"));
    // Asked by a received copy's id, as its organisation's manager does: the figures of every
    // level come keyed by that id, so the client finds the subordinates' under it.
    const QVariantMap fromCopy = figures(east, "2", eastCopy).value("data").toMap().value("org_notice_statistics").toMap();
    EXPECT_EQ(fromCopy.value("user_org_notice_id"), eastCopy);
    ASSERT_EQ(fromCopy.value("directly_under_level_orgs").toList().size(), 1);
    EXPECT_EQ(fromCopy.value("directly_under_level_orgs").toList()[0].toMap().value("user_org_notice_id"), eastCopy);
    EXPECT_EQ(counts(fromCopy.value("directly_under_level_orgs").toList()[0].toMap()), "5/1 own 5/1 du 0:0/0");
    // A plain member may not look.
    EXPECT_EQ(figures(member, "4", ori).value("code"), codeValue(ReplyCode::NoRight));

    const QVariantList readers = call(east, kRsReaders, {{"org_id", "4"}, {"user_org_notice_id", ori}}).value("data").toList();
    ASSERT_EQ(readers.size(), 5);
    QStringList read;
    for (const QVariant& r : readers)
        if (r.toMap().value("had_read_the_notice").toBool()) read << r.toMap().value("uid").toString();
    EXPECT_EQ(read, QStringList{member.uid});
    EXPECT_EQ(call(member, kRsReaders, {{"org_id", "4"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::NoRight));

    // Rights on entering: a manager gets the statistics right, a plain member not.
    const QVariantList auths = call(east, kRsEnter, {{"org_id", "2"}, {"org_notice_id", eastCopy}}).value("data").toMap().value("org_user_auths").toList();
    EXPECT_TRUE(auths.contains("see_lower_org_notice_statistics"));
    const QVariantMap plainRights = call(member, kRsEnter, {{"org_id", "4"}, {"org_notice_id", shCopy}}).value("data").toMap();
    EXPECT_FALSE(plainRights.value("org_user_auths").toList().contains("see_lower_org_notice_statistics"));
    EXPECT_EQ(plainRights.value("is_overdue"), false);
}

TEST_F(ReadStatsRoutes, FiguresFollowMembersWhoChangeLevelOrLeave) {
    User head = user(1), east = user(2), member = user(14);
    const QString ori = publishToAll(head);
    ASSERT_FALSE(copyIn(member, "2", ori).isEmpty());
    ASSERT_EQ(call(member, kRsRead, {{"org_id", "2"}, {"user_org_notice_id", ori}}).value("code"), codeValue(ReplyCode::Ok));
    const auto own = [&] { return counts(figures(east, "2", ori).value("data").toMap().value("org_notice_statistics").toMap()); };
    EXPECT_EQ(own(), "15/1 own 10/1 du 1:5/0");
    // Another addressed level: still sent to, still read.
    ASSERT_EQ(call(east, "api.orgHandler.change_org_user_level", {{"org_id", "2"}, {"opt_uid", member.uid}, {"org_user_level", "200"}})
                  .value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(own(), "15/1 own 10/1 du 1:5/0");
    // Gone from 华东: neither sent to nor read there; 上海 keeps him.
    ASSERT_EQ(call(east, "api.orgHandler.kick_user_from_org", {{"org_id", "2"}, {"opt_uid", member.uid}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(own(), "14/0 own 9/0 du 1:5/0");
}

TEST_F(ReadStatsRoutes, CommentExportIsARealSpreadsheetInOrder) {
    User head = user(1), member = user(14);
    const QString ori = publishToAll(head);
    addComments(ori, {{"2", "1002", "第一条"}, {"4", "1014", "第二条"}, {"3", "1003", "图", "10"}, {"4", "1014", "第四条"}});
    HttpClient http(server.httpPort());
    const auto exportAs = [&](User& u, const QString& id) {
        return http.post(kRsExport, QVariantMap{{"my_uid", u.uid}, {"org_notice_id", id}, {"token", u.token}}).json();
    };
    EXPECT_EQ(exportAs(member, ori).value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(exportAs(head, "nope").value("code"), codeValue(ReplyCode::NotFound));
    const QVariantMap reply = exportAs(head, ori);
    ASSERT_EQ(reply.value("code"), codeValue(ReplyCode::Ok)) << reply.value("error_string").toString().toStdString();
    const QVariantMap data = reply.value("data").toMap();
    // The title's "/" never reaches the name.
    EXPECT_EQ(data.value("file_name"), "季度安排_评论.xlsx");
    const QStringList lines = sheetLines(data);
    // Times were stored as 第一条 < 图 < 第四条 < 第二条 (alternating around the base).
    ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "评论人|所属组织|评论内容");
    EXPECT_TRUE(lines[1].endsWith("|华东分部|第一条")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("|华南分部|[图片]图")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("|上海办事处|第四条")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith("|第二条")) << lines[4].toStdString();
}

// The rows are read on one thread and written on another in batches: none is lost or reordered
// at a batch's edge, whether the last batch is full or holds a single row.
TEST_F(ReadStatsRoutes, CommentExportKeepsEveryRowInOrderAcrossBatches) {
    User head = user(1);
    HttpClient http(server.httpPort());
    for (const int count : {512, 1025}) {
        const QString ori = publishToAll(head);
        QList<QStringList> rows;
        for (int n = 0; n < count; ++n) rows << QStringList{"2", "1002", QString("评论%1").arg(n)};
        addComments(ori, rows);
        // The times addComments stores, and so the order the sheet must keep.
        QList<std::pair<qint64, int>> byTime;
        for (int n = 0; n < count; ++n)
            byTime << std::pair{1'700'000'000'000LL + (count - n) * 1000LL * (n % 2 ? 1 : -1) + n, n};
        std::sort(byTime.begin(), byTime.end());
        const QVariantMap reply =
            http.post(kRsExport, QVariantMap{{"my_uid", head.uid}, {"org_notice_id", ori}, {"token", head.token}}).json();
        ASSERT_EQ(reply.value("code"), codeValue(ReplyCode::Ok)) << count;
        const QStringList lines = sheetLines(reply.value("data").toMap());
        ASSERT_EQ(lines.size(), count + 1) << count;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(lines[i + 1].endsWith(QString("|评论%1").arg(byTime[i].second))) << count << " row " << i;
    }
}

TEST_F(ReadStatsRoutes, TeletextPanelPagesSlicesAndRights) {
    User head = user(1), east = user(2), member = user(14);
    const QString ori = publishToAll(head, "1");
    const QString ownCopy = copyIn(head, "1", ori);
    const auto post = [&](User& u, const QString& org, const QString& text) {
        return call(u, kRsShortText, {{"org_id", org}, {"org_notice_id", ownCopy}, {"text", text}, {"text_color", ""}});
    };
    EXPECT_EQ(post(member, "4", "不行").value("code"), codeValue(ReplyCode::NoRight));
    // Only the publishing organisation's managers write the teletext, as the screens offer it:
    // not a manager of a receiving organisation.
    EXPECT_EQ(post(east, "2", "不行").value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(post(head, "1", "  ").value("code"), codeValue(ReplyCode::BadRequest));
    for (int i = 0; i < 25; ++i) ASSERT_EQ(post(head, "1", QString("第%1条").arg(i)).value("code"), codeValue(ReplyCode::Ok));
    // A picture over HTTP, without its bytes: refused.
    HttpClient http(server.httpPort());
    EXPECT_NE(http.post(kRsShortPic, QVariantMap{{"my_uid", head.uid}, {"token", head.token}, {"org_id", "1"},
                                               {"org_notice_id", ownCopy}, {"file_name", "a.jpg"}, {"text", ""}})
                  .json().value("code"), codeValue(ReplyCode::Ok));

    // Newest first, 20 a page, "has_old" while more remain; a reader of another copy sees the same panel.
    const auto page = [&](User& u, const QString& org, const QVariantMap& more) {
        QVariantMap body{{"org_id", org}, {"org_notice_id", ori}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) body.insert(it.key(), it.value());
        return call(u, kRsShortList, body).value("data").toMap();
    };
    const QVariantMap first = page(member, "4", {{"type", "new"}});
    const QVariantList items = first.value("shorthands").toList();
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0].toMap().value("text"), "第24条");
    EXPECT_TRUE(first.value("has_old").toBool());
    const QVariantMap last = items.last().toMap();
    const QVariantMap older = page(member, "4", {{"type", "history"}, {"ct", last.value("ct")}, {"slice_info", last.value("slice_info")}});
    const QVariantList rest = older.value("shorthands").toList();
    // Five posts and the slice's time mark, which ends the panel.
    ASSERT_EQ(rest.size(), 6);
    EXPECT_EQ(rest.last().toMap().value("msg_type"), 127);
    EXPECT_FALSE(older.value("has_old").toBool());
    EXPECT_TRUE(page(member, "4", {{"type", "new"}, {"ct", items[0].toMap().value("ct")}}).value("shorthands").toList().isEmpty());

    // Removing every post of the slice takes its mark too.
    QVariantList ids;
    for (const QVariant& i : items + rest)
        if (i.toMap().value("msg_type") != 127) ids << i.toMap().value("msg_id");
    EXPECT_EQ(call(member, kRsShortRemove, {{"org_id", "4"}, {"org_notice_id", ori}, {"msg_ids", ids}}).value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(call(east, kRsShortRemove, {{"org_id", "2"}, {"org_notice_id", ori}, {"msg_ids", ids}}).value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(call(head, kRsShortRemove, {{"org_id", "1"}, {"org_notice_id", ori}, {"msg_ids", ids}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_TRUE(page(member, "4", {}).value("shorthands").toList().isEmpty());
}

// A member below manager level who may publish (level 200) sends only below: his organisation
// keeps a copy addressed to none of its members. He and its managers open it without being
// counted; any other member there, even one who may publish too, is refused and not counted.
TEST_F(ReadStatsRoutes, KeptCopyOfAPublisherBelowManagerLevel) {
    User east = user(2), publisher = user(14), otherPublisher = user(8), plain = user(16);
    // 14 is a plain member of 华东 (2) and of 上海 (4) below it; 华东's manager makes him a publisher.
    ASSERT_EQ(code(call(east, "api.orgHandler.change_org_user_level",
                        {{"org_id", "2"}, {"opt_uid", publisher.uid}, {"org_user_level", "200"}})),
              codeValue(ReplyCode::Ok));
    const QVariantMap sent =
        call(publisher, kRsText, {{"org_id", "2"}, {"org_notice_create_type", "2"}, {"is_contain_this_org", "2"},
                                  {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                  {"subordinate_immediate_org_ids", ""}, {"be_overdue_time", 0},
                                  {"org_notice_board_title", "下发"}, {"org_notice_board_content", "正文"}});
    ASSERT_EQ(code(sent), codeValue(ReplyCode::Ok)) << sent.value("error_string").toString().toStdString();
    const QString ori = sent.value("data").toMap().value("org_notice_board_id").toString();
    ASSERT_FALSE(ori.isEmpty());
    // The lists show the kept copy to those who may mark it, and to nobody else there.
    EXPECT_EQ(copyIn(publisher, "2", ori), ori);
    EXPECT_EQ(copyIn(otherPublisher, "2", ori), QString());

    const struct {
        const char* who;
        User* user;
        const char* org;
        int code;
    } marks[] = {
        {"the publisher, on the kept copy", &publisher, "2", codeValue(ReplyCode::Ok)},
        {"a manager, on the kept copy", &east, "2", codeValue(ReplyCode::Ok)},
        {"another member who may publish", &otherPublisher, "2", codeValue(ReplyCode::NotFound)},
        {"a plain member", &plain, "2", codeValue(ReplyCode::NotFound)},
        {"the publisher, where he was sent it", &publisher, "4", codeValue(ReplyCode::Ok)},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.who);
        EXPECT_EQ(code(call(*m.user, kRsRead, {{"org_id", m.org}, {"user_org_notice_id", ori}})), m.code);
    }
    // Only the mark in 上海 counts: 华东's own copy was sent to nobody and read by nobody.
    const QVariantMap s = figures(east, "2", ori).value("data").toMap().value("org_notice_statistics").toMap();
    EXPECT_EQ(counts(s), "5/1 own 0/0 du 1:5/1");
    const QVariantList readers = call(east, kRsReaders, {{"org_id", "2"}, {"user_org_notice_id", ori}}).value("data").toList();
    EXPECT_TRUE(readers.isEmpty());
}
