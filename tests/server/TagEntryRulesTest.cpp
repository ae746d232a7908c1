// Likes and reviews of tag entries: nobody likes his own Q&A entry (other kinds' owners may),
// and a user banned from the Q&A service neither reviews nor judges Q&A entries.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDir>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// These strings go to the server as route names exactly as written, so the spelling "juadge" has
// to stay; a corrected spelling would name another route.
const QString kProblemJudge = "api.tagZvocProblemHandler.juadge_user_tag_zvoc_problem_self_assessment";
const QString kProblemReview = "api.tagZvocProblemHandler.launch_tag_zvoc_problem_text_comment_by_user_tag_zvoc_problem_id";
const QString kAnswerJudge = "api.tagZvocAnswerHandler.juadge_user_tag_zvoc_answer_self_assessment";
const QString kAnswerReview = "api.tagZvocAnswerHandler.launch_tag_zvoc_answer_text_comment_by_user_tag_zvoc_answer_id";
const QString kHobbyJudge = "api.hobbyHandler.juadge_user_hobby_self_assessment";
const QString kHobbyReview = "api.hobbyHandler.launch_hobby_text_comment_by_user_hobby_id";

// There is no SetUp() here: a test calls start() itself, so that one of them can pass a
// command-line switch to the server before it runs. After that, ask() acts as a signed-in user
// over his link, while likes() and sql() go past the server straight to its database file.
class TagEntryRules : public testing::Test {
protected:
    // Must return void, because the ASSERT_ macros return from the function they stand in. The
    // arguments are handed to the server process, so a ban has to be given here and not later in
    // the test.
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        // The map key is the demo user's number: users[2] is signed in as 1002, which is why
        // ask(2, ...) speaks for the owner of "e-1002-6".
        for (int n : {1, 2, 3}) {
            users[n] = signInDemoUser(server.httpPort(), server.wsPort(), n);
            ASSERT_FALSE(users[n].uid.isEmpty()) << n;
        }
        // 1002 asks a Q&A question (法律咨询).
        ASSERT_TRUE(sql("INSERT INTO tag_entries VALUES('e-1002-6', '1002', 6, 't6-1', '', '', 0, 0, 0, 0, "
                        "1700000008000, 1700000008000)"));
    }
    // The body is taken by value, so "my_uid" goes into a copy and a test can send the same map
    // for two users. A missing reply comes out as 0, which is not the 200 of a success.
    int ask(int who, const QString& route, QVariantMap body) {
        body.insert("my_uid", users[who].uid);
        return users[who].link->request(route, body).value_or(QVariantMap()).value("code").toInt();
    }
    // Reads the stored count and not a reply, so a test sees what a refused request really left
    // behind. -1 means that the file, the query or the entry was not there, which keeps a missing
    // entry apart from one with 0 likes.
    int likes(const QString& entry) {
        sqlite3* db = nullptr;
        const QString path = QDir(server.dataDir()).filePath(QStringLiteral("server.sqlite"));
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return -1;
        // The running server works on the same file, so a lock is waited out for up to two seconds
        // where the read would otherwise fail at once.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT eulogize_count FROM tag_entries WHERE entry_id = ?", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray id = entry.toUtf8();
            sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        // The statement has to be finalized before the close, since sqlite3_close() refuses a
        // connection that still has one. After a failed prepare st is null, and finalizing null
        // does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    // Writes into the database of the running server, with the same wait for locks as likes().
    // False stands for a file that did not open as well as for a refused statement.
    bool sql(const char* statement) {
        sqlite3* db = nullptr;
        const QString path = QDir(server.dataDir()).filePath(QStringLiteral("server.sqlite"));
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 2000);
        const bool good = sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return good;
    }

    // Declared before the users, so it is destroyed after them and their links go while the server
    // process still exists.
    testsupport::ServerProcess server;
    std::map<int, SignedInUser> users;
};

// The count is read after the refusal and again after another user's like, 0 and then 1, so a
// refusal that still counted would show.
TEST_F(TagEntryRules, NobodyLikesHisOwnQandAEntry) {
    start();
    // "opt_uid" names the entry's owner. User 2 and later user 1 send this same map, so the caller
    // is the one thing that differs between the refused and the accepted like.
    const QVariantMap ownProblem{{"opt_uid", "1002"}, {"user_tag_zvoc_problem_id", "e-1002-6"}, {"status", 1}};
    EXPECT_EQ(ask(2, kProblemJudge, ownProblem), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(likes("e-1002-6"), 0);
    // start() does not insert "e-1003-7"; the entry has to come with the demo data of the server.
    const QVariantMap ownAnswer{{"opt_uid", "1003"}, {"user_tag_zvoc_answer_id", "e-1003-7"}, {"status", 1}, {"last_msg_time", 0}};
    EXPECT_EQ(ask(3, kAnswerJudge, ownAnswer), codeValue(ReplyCode::NoRight));
    // Another user's like counts; the owner of a hobby may like his own.
    EXPECT_EQ(ask(1, kProblemJudge, ownProblem), 200);
    EXPECT_EQ(likes("e-1002-6"), 1);
    EXPECT_EQ(ask(2, kHobbyJudge, {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"status", 1}}), 200);
    EXPECT_EQ(likes("e-1002-1"), 1);
}

TEST_F(TagEntryRules, ABannedUserNeitherReviewsNorJudgesQandAEntries) {
    // The switch holds for this server process, so user 1 is banned from his first request on.
    start({"--zvoc-banned", "1001"});
    EXPECT_EQ(ask(1, kProblemReview, {{"opt_uid", "1002"}, {"user_tag_zvoc_problem_id", "e-1002-6"}, {"msg_content", "好问题"}}), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(ask(1, kProblemJudge, {{"opt_uid", "1002"}, {"user_tag_zvoc_problem_id", "e-1002-6"}, {"status", 2}}), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(ask(1, kAnswerReview, {{"opt_uid", "1003"}, {"user_tag_zvoc_answer_id", "e-1003-7"}, {"msg_content", "谢谢"}}), codeValue(ReplyCode::NoRight));
    // The refused judgement above must also have left the stored count alone.
    EXPECT_EQ(likes("e-1002-6"), 0);
    // Outside the Q&A service the ban does not hold; another user is not banned.
    EXPECT_EQ(ask(1, kHobbyReview, {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"msg_content", "不错"}}), 200);
    EXPECT_EQ(ask(3, kProblemReview, {{"opt_uid", "1002"}, {"user_tag_zvoc_problem_id", "e-1002-6"}, {"msg_content", "好问题"}}), 200);
}

}  // namespace
