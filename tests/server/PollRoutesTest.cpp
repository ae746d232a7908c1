// The local server's votes, scores and sign-ups: polls stored on publish under server ids,
// answers held to their limits with the asker's own counts, anonymous answers kept apart,
// refusals that change no count, the sign-up's notices and states, and the .xlsx exports read
// back with openpyxl.
#include <gtest/gtest.h>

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

// Publishes votes, scores and sign-ups to a live server and checks what different users may do
// with them and see of them. Each test starts the server, takes a few demo users and calls
// publish(), which returns the poll as the server stored it. The ids in that stored poll are the
// server's own, so later calls must take them from there and not from the definition sent. Answers
// are then given by several users, and the details, lists and exported sheets are compared with
// them. State builds up within a test, so moving a step changes the counts expected after it.
const QString kVotePublish = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_vote");
const QString kScorePublish = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_score");
const QString kSignUpPublish = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_signup");

// Holds the poll helpers the tests share: publishing, a ready-made vote, and fetching and reading
// exports.
class PollRoutes : public DemoServerTest {
protected:
    // Published by `u` to organisation 1 itself, every level: the stored definition.
    static QVariantMap publish(User& u, const QString& route, const QString& key, const QVariant& definition) {
        // The poll's definition goes in under `key`, which differs by kind: vote_list takes a
        // list, while score_detail and signup_detail take a single map.
        const QVariantMap r = call(u, route, {{"org_id", "1"}, {"org_notice_create_type", "3"},
                                              {"is_contain_this_org", "1"}, {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                              {"be_overdue_time", 0}, {"org_notice_board_title", "投票"},
                                              {"msg_client_tag", ""}, {key, definition}});
        // A refused publish marks the test failed but does not stop it; the caller then goes on
        // with whatever data the reply held.
        EXPECT_EQ(code(r), codeValue(ReplyCode::Ok)) << r.value("error_string").toString().toStdString();
        return r.value("data").toMap();
    }
    // A text vote with three options, by default single choice, one vote per person and results
    // open to everybody. is_multiselect follows from maxPick: 1 gives 0, and 2 or more gives 1.
    // The vote_id is only what a composer would send; the server replaces it.
    static QVariantMap textVote(int maxPick = 1, double closeTime = 0) {
        return {{"vote_id", "1700000000.000000"}, {"vote_type", 1}, {"vote_title", "午餐"}, {"vote_content", "选一个"},
                {"min_multiselect", 1}, {"is_multiselect", maxPick > 1 ? 1 : 0}, {"max_multiselect", maxPick},
                {"vote_close_time", closeTime}, {"anonymous_type", 1}, {"vote_result_visible_type", 2},
                {"max_vote_count", 1},
                {"vote_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "面"}},
                                                QVariantMap{{"seq", 2}, {"t_text", "饭"}},
                                                QVariantMap{{"seq", 3}, {"t_text", "粥"}}}}};
    }
    // Exports are posted over HTTP and not through the user's link, so the token and uid travel as
    // headers. The whole result is returned, so a caller can read either the file or a refusal's
    // code.
    HttpResult exportOf(User& u, const QString& route, const QVariantMap& params) {
        QVariantMap p = params;
        p.insert("my_uid", u.uid);
        return HttpClient(server.httpPort()).post(route, toJson(p), "application/pn-json",
                                                  {{"x-access-token", u.token.toUtf8()}, {"my_uid", u.uid.toUtf8()}});
    }
    // The cells of the first sheet, row by row, read by openpyxl; a number cell reads "#"
    // before its value, a text cell as it is.
    static QList<QStringList> sheetRows(const QByteArray& xlsx) {
        // The directory and the sheet in it are removed when the function returns, so Python has
        // to finish before that.
        QTemporaryDir dir;
        const QString path = dir.filePath("x.xlsx");
        QFile f(path);
        // Each failure in this helper returns no rows, which the callers' checks on the number of
        // rows then report.
        if (!f.open(QIODevice::WriteOnly) || f.write(xlsx) != xlsx.size()) return {};
        // Closing writes out what is still buffered; without it Python could open an incomplete
        // file.
        f.close();
        QProcess py;
        // The script prints one line per row with tabs between cells. The "#" lets a test tell a
        // number from a text that looks the same: the number 4 prints as "#4", the text "4" as
        // "4".
        py.start("/usr/bin/python3",
                 {"-c", "import sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                        "for r in ws.iter_rows(values_only=True): print('\\t'.join('' if c is None else "
                        "('#' if isinstance(c, (int, float)) else '') + str(c) for c in r))",
                  path});
        if (!py.waitForFinished(30000) || py.exitCode() != 0) return {};
        QList<QStringList> rows;
        // Skipping empty parts drops the piece after the last newline, which would otherwise count
        // as one more row.
        for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            rows << line.split('\t');
        return rows;
    }
};

// Finds an option by its seq, the number the test itself gave it, since its id is known only after
// publishing. With no match the map is empty, and its fields read as 0 or as empty text.
QVariantMap itemOf(const QVariantMap& poll, const QString& listKey, int seq) {
    for (const QVariant& i : poll.value(listKey).toList())
        if (i.toMap().value("seq").toInt() == seq) return i.toMap();
    return {};
}

}  // namespace

// User 1 publishes and manages; 2 votes by name and 14 anonymously, so each kind of count should
// end at exactly one.
TEST_F(PollRoutes, VotesCountNamedAndAnonymousApartAndRefuseBadInput) {
    start();
    User head = user(1), east = user(2), member = user(14);
    const QVariantMap ann = publish(head, kVotePublish, "vote_list", QVariantList{textVote()});
    const QVariantMap stored = ann.value("vote_list").toList().value(0).toMap();
    const QString voteId = stored.value("vote_id").toString();
    // Without an id none of the following calls would mean anything, so the test stops here.
    ASSERT_FALSE(voteId.isEmpty());
    EXPECT_NE(voteId, "1700000000.000000");  // the server's own id, not the composer's
    const QString one = itemOf(stored, "vote_item_list", 1).value("id").toString();
    const QString two = itemOf(stored, "vote_item_list", 2).value("id").toString();

    // The announcement's vote list names the same vote.
    const QVariantMap votes = call(member, "api.voteHandler.get_votes_by_ori_notice_id",
                                   {{"ori_notice_id", ann.value("ori_notice_id")}});
    // Stops on a wrong size, because first() on an empty list is invalid.
    ASSERT_EQ(votes.value("data").toList().size(), 1);
    EXPECT_EQ(votes.value("data").toList().first().toMap().value("vote_id"), voteId);

    // Each vote also sends a made-up organisation and personal name. The voter list further down
    // shows that the server does not use them.
    const auto vote = [&](User& u, const QVariant& ids, const QString& anonymous) {
        return code(call(u, "api.voteHandler.org_notice_voting",
                         {{"vote_id", voteId}, {"vote_item_ids", ids}, {"is_anonymous", anonymous}, {"org_id", "1"},
                          {"org_name", "伪造组织"}, {"org_remark", "伪造姓名"}}));
    };
    // Bad input first: refused, nothing counted.
    const QVariantMap other = publish(head, kVotePublish, "vote_list", QVariantList{textVote()})
                                  .value("vote_list").toList().value(0).toMap();
    // The option is real but belongs to a second vote, so the server has to check that options and
    // vote go together.
    EXPECT_EQ(vote(east, QVariantList{itemOf(other, "vote_item_list", 1).value("id")}, "0"), codeValue(ReplyCode::BadRequest));  // another vote's option
    EXPECT_EQ(vote(east, QVariantList{one, two}, "0"), codeValue(ReplyCode::BadRequest));  // single choice
    // Choosing nothing is refused as well; the vote asks for at least one option.
    EXPECT_EQ(vote(east, QVariantList{}, "0"), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(vote(east, QString(one), "0"), codeValue(ReplyCode::BadRequest));  // not an array
    // The flag is accepted as "0" or "1"; the word "true" is refused, not read as yes.
    EXPECT_EQ(vote(east, QVariantList{one}, "true"), codeValue(ReplyCode::BadRequest));

    // The same user was refused five times just before, so this success shows that a refusal does
    // not use up her one vote.
    EXPECT_EQ(vote(east, QVariantList{one}, "0"), 200);
    EXPECT_EQ(vote(member, QVariantList{two}, "1"), 200);
    // The limit covers both kinds together: 14 has voted anonymously and may not add a vote by
    // name.
    EXPECT_EQ(vote(member, QVariantList{one}, "0"), codeValue(ReplyCode::NoRight));  // once only

    // All three see the same totals, because the vote's results are open to everybody. Only the
    // my_ fields depend on who asks. The nano fields count votes by name, the ano fields anonymous
    // ones.
    for (User* u : {&head, &east, &member}) {
        const QVariantMap detail = call(*u, "api.voteHandler.get_vote_detail", {{"vote_id", voteId}}).value("data").toMap();
        EXPECT_EQ(detail.value("nanovotusercount").toInt(), 1);
        EXPECT_EQ(detail.value("anovotusercount").toInt(), 1);
        EXPECT_EQ(itemOf(detail, "vote_item_list", 1).value("nanovotcount").toInt(), 1);
        EXPECT_EQ(itemOf(detail, "vote_item_list", 2).value("anovotcount").toInt(), 1);
        // An anonymous voter still gets his own choice back, and nobody else's detail shows it as
        // theirs.
        EXPECT_EQ(itemOf(detail, "vote_item_list", 2).value("my_anovotcount").toInt(), u == &member ? 1 : 0);
        EXPECT_EQ(itemOf(detail, "vote_item_list", 1).value("my_nanovotcount").toInt(), u == &east ? 1 : 0);
    }

    // Voters: the named one under this server's names, the anonymous one as "匿名"; managers only.
    const QVariantList named = call(head, "api.voteHandler.get_org_notice_voted_users", {{"vote_item_id", one}})
                                   .value("data").toList();
    ASSERT_EQ(named.size(), 1);
    // The name is the one the server holds, not the one sent along with the vote.
    EXPECT_EQ(named.first().toMap().value("org_name"), "佩利恩总部");
    EXPECT_NE(named.first().toMap().value("org_remark"), "伪造姓名");
    const QVariantList anonymous = call(head, "api.voteHandler.get_org_notice_voted_users", {{"vote_item_id", two}})
                                       .value("data").toList();
    ASSERT_EQ(anonymous.size(), 1);
    EXPECT_EQ(anonymous.first().toMap().value("org_name"), "匿名");
    // User 14 has voted but manages nothing, so even the voters by name are closed to him.
    EXPECT_EQ(code(call(member, "api.voteHandler.get_org_notice_voted_users", {{"vote_item_id", one}})), codeValue(ReplyCode::NoRight));

    // The export: a header row and one row per answer, the anonymous one without its person.
    const HttpResult sheet = exportOf(head, "api.voteHandler.export_org_notice_voted_users_to_excel",
                                      {{"vote_id", voteId}, {"vote_title", "午餐/../x"}, {"token", head.token}});
    const QVariantMap data = sheet.json().value("data").toMap();
    // The title sent for the export contains slashes; none may reach the file name.
    EXPECT_FALSE(data.value("file_name").toString().contains('/'));
    // The workbook travels inside the JSON reply as base64 text and has to be decoded before it
    // can be read.
    const QList<QStringList> rows = sheetRows(QByteArray::fromBase64(data.value("voted_users_excel").toByteArray()));
    // One header row and two answers; this also guards the indexing below.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(0), "选项");
    EXPECT_EQ(rows[1].value(1), "佩利恩总部");
    EXPECT_EQ(rows[2].value(1), "匿名");
    // Both the organisation and the person are masked, since either one could give the voter away.
    EXPECT_EQ(rows[2].value(2), "匿名");
    EXPECT_EQ(exportOf(member, "api.voteHandler.export_org_notice_voted_users_to_excel", {{"vote_id", voteId}})
                  .json().value("code").toInt(), codeValue(ReplyCode::NoRight));
}

TEST_F(PollRoutes, ClosedVotesTakeNoAnswer) {
    start();
    User head = user(1), east = user(2);
    // A closing time of 1000 is long past, while the default 0 leaves a vote open. Publishing such
    // a vote is accepted all the same.
    const QVariantMap closed = publish(head, kVotePublish, "vote_list", QVariantList{textVote(1, 1000.0)})
                                   .value("vote_list").toList().value(0).toMap();
    const QVariantMap detail =
        call(east, "api.voteHandler.get_vote_detail", {{"vote_id", closed.value("vote_id")}}).value("data").toMap();
    // The server works this flag out itself; the definition sent has no such field.
    EXPECT_TRUE(detail.value("is_close").toBool());
    // The option is a valid one of this very vote, so the refusal comes from the closing and not
    // from bad input, which would give BadRequest.
    EXPECT_EQ(code(call(east, "api.voteHandler.org_notice_voting",
                        {{"vote_id", closed.value("vote_id")}, {"vote_item_ids", QVariantList{itemOf(closed, "vote_item_list", 1).value("id")}},
                         {"is_anonymous", "0"}, {"org_id", "1"}})),
              codeValue(ReplyCode::NoRight));
}

// Two options are rated by two users, one by name and one anonymously, which leaves price with a
// single rating.
TEST_F(PollRoutes, ScoresTakeEvenPointsOncePerOptionWithAveragesAsText) {
    start();
    User head = user(1), east = user(2), member = user(14);
    const QVariantMap score = publish(head, kScorePublish, "score_detail",
                                      QVariantMap{{"score_id", "1.0"}, {"score_type", 1}, {"score_title", "食堂"},
                                                  {"anonymous_type", 1}, {"score_result_visible_type", 2},
                                                  {"score_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "口味"}},
                                                                                   QVariantMap{{"seq", 2}, {"t_text", "价格"}}}}})
                                  .value("score_detail").toMap();
    const QString id = score.value("score_id").toString();
    const QString taste = itemOf(score, "score_item_list", 1).value("id").toString();
    const QString price = itemOf(score, "score_item_list", 2).value("id").toString();
    // Rates several options in one request, which the server takes or refuses as a whole.
    const auto rate = [&](User& u, const QVariantList& list, const QString& anonymous = "0") {
        return code(call(u, "api.scoreHandler.org_notice_doscore_many",
                         {{"score_id", id}, {"doscore_list", list}, {"is_anonymous", anonymous}, {"org_id", "1"}}));
    };
    const auto entry = [](const QString& item, int n) { return QVariantMap{{"score_item_id", item}, {"score_number", n}}; };
    // A score of 3 or 12, an unknown option or the same option twice: refused whole.
    EXPECT_EQ(rate(east, {entry(taste, 3)}), codeValue(ReplyCode::BadRequest));
    // The rating for taste is fine by itself; 12 for price brings the whole list down. The count
    // of 0 checked below proves that the good half was not stored.
    EXPECT_EQ(rate(east, {entry(taste, 4), entry(price, 12)}), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(rate(east, {entry("si-unknown", 4)}), codeValue(ReplyCode::BadRequest));
    // Both numbers are allowed, so it is the repeated option that is refused.
    EXPECT_EQ(rate(east, {entry(taste, 4), entry(taste, 6)}), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(call(east, "api.scoreHandler.get_score_detail", {{"score_id", id}}).value("data").toMap()
                  .value("totalscoreusercount").toInt(), 0);

    EXPECT_EQ(rate(east, {entry(taste, 4), entry(price, 10)}), 200);
    // 6 is a valid score, but 2 has already rated taste. The rating is kept at 4 and not replaced.
    EXPECT_EQ(rate(east, {entry(taste, 6)}), codeValue(ReplyCode::NoRight));  // once per option
    // The route for a single option takes the number as 8.0 too, so a client may send a decimal as
    // long as its value fits.
    EXPECT_EQ(code(call(member, "api.scoreHandler.org_notice_doscore",
                        {{"score_id", id}, {"score_item_id", taste}, {"score_number", 8.0}, {"is_anonymous", "1"}, {"org_id", "1"}})),
              200);
    const QVariantMap detail = call(member, "api.scoreHandler.get_score_detail", {{"score_id", id}}).value("data").toMap();
    // Counts ratings, not people: two from user 2 and one from 14 make 3. The norepeat figure
    // counts the two persons.
    EXPECT_EQ(detail.value("totalscoreusercount").toInt(), 3);
    EXPECT_EQ(detail.value("totalscoreusercountnorepeat").toInt(), 2);
    const QVariantMap t = itemOf(detail, "score_item_list", 1);
    // The average over both kinds is (4 + 8) / 2 = 6.0, and over the ratings by name alone 4.0.
    // Both are text with one decimal, so they are compared as strings.
    EXPECT_EQ(t.value("totalaveragescore"), "6.0");
    EXPECT_EQ(t.value("nanoaveragescore"), "4.0");
    // The detail was asked for by 14, so it gives back his own 8 although he rated anonymously.
    EXPECT_EQ(t.value("my_score_number").toInt(), 8);
    EXPECT_TRUE(t.value("is_anonymous").toBool());
    // User 14 has not rated price, and a rating of taste must not mark the other option as done.
    EXPECT_FALSE(itemOf(detail, "score_item_list", 2).value("is_doscore").toBool());

    const QVariantList scorers = call(head, "api.scoreHandler.get_org_notice_score_users",
                                      {{"score_id", id}, {"score_item_id", taste}}).value("data").toList();
    ASSERT_EQ(scorers.size(), 2);
    // The list follows the order of rating, so the anonymous one is second, and its person is
    // masked even for a manager.
    EXPECT_EQ(scorers[1].toMap().value("org_remark"), "匿名");
    const QList<QStringList> rows = sheetRows(QByteArray::fromBase64(
        exportOf(head, "api.scoreHandler.export_org_notice_score_users_to_excel", {{"score_id", id}, {"score_title", "食堂"}})
            .json().value("data").toMap().value("score_users_excel").toByteArray()));
    // A header and three ratings, one row for each rating and not for each person.
    ASSERT_EQ(rows.size(), 4);
    // Options in order, each option's answers in the order they came: east's price comes after
    // the member's later taste.
    QStringList numbers;
    // Starts at 1 to leave out the header; the points stand in the fourth column.
    for (qsizetype r = 1; r < rows.size(); ++r) numbers << rows[r].value(3);
    // Figures the sheet sums and sorts, not texts.
    EXPECT_EQ(numbers, (QStringList{"#4", "#8", "#10"}));
    // Row 2 is 14's rating of taste, so the sheet hides his name just as the list does.
    EXPECT_EQ(rows[2].value(2), "匿名");
}

TEST_F(PollRoutes, SignUpsHoldTheirLimitAndRunTheReconfirmation) {
    // The server is started with a short wallet for the sake of the SMS request near the end,
    // which has to fail for lack of money.
    start({"--wallet", "short"});
    User head = user(1), east = user(2), member = user(14), third = user(3);
    // Two places only, so that the third user meets a full sign-up; a closing time of 0 leaves it
    // open.
    const QVariantMap signUp = publish(head, kSignUpPublish, "signup_detail",
                                       QVariantMap{{"signup_id", "1.0"}, {"signup_title", "春游"}, {"signup_usercount_limit", 2},
                                                   {"signup_result_visible_type", 2}, {"signup_close_time", 0}})
                                   .value("signup_detail").toMap();
    const QString id = signUp.value("signup_id").toString();
    // The sign-up's id is a parameter so that an unknown one can be tried with the same call.
    const auto join = [&](User& u, const QString& which) {
        return code(call(u, "api.signupHandler.org_notice_signuping", {{"signup_id", which}, {"org_id", "1"}}));
    };
    EXPECT_EQ(join(east, "su-unknown"), codeValue(ReplyCode::NotFound));
    EXPECT_EQ(join(east, id), 200);
    EXPECT_EQ(join(east, id), codeValue(ReplyCode::NoRight));  // signed already
    EXPECT_EQ(join(member, id), 200);
    // Users 2 and 14 hold both places; the earlier refusals took none.
    EXPECT_EQ(join(third, id), codeValue(ReplyCode::NoRight));  // full
    const QVariantMap detail = call(east, "api.signupHandler.get_signup_detail", {{"signup_id", id}}).value("data").toMap();
    EXPECT_EQ(detail.value("signupusercount").toInt(), 2);
    EXPECT_TRUE(detail.value("is_signup").toBool());

    // Asks as the manager and returns the uids in the server's order. The routes for the separate
    // states differ only in name, so one helper reads them all.
    const auto listed = [&](const QString& route) {
        QStringList uids;
        for (const QVariant& r : call(head, route, {{"signup_id", id}}).value("data").toList())
            uids << r.toMap().value("my_uid").toString();
        return uids;
    };
    // In the order of signing up, which the rows of the export below follow as well.
    EXPECT_EQ(listed("api.signupHandler.get_org_notice_signup_users"), (QStringList{east.uid, member.uid}));
    EXPECT_EQ(code(call(member, "api.signupHandler.get_org_notice_signup_users", {{"signup_id", id}})), codeValue(ReplyCode::NoRight));

    // The reconfirmation: a kept notice to 2, whose answer moves him and tells the sender.
    const int before = int(east.link->pushes().size());
    ASSERT_EQ(code(call(head, "api.signupHandler.send_signup_reconfirm_msg",
                        {{"signup_id", id}, {"org_id", "1"}, {"uids", QVariantList{east.uid}}, {"text_content", "请确认"}})),
              200);
    ASSERT_TRUE(east.link->waitForPushes(before + 1));
    const QVariantMap notice = east.link->pushes().last();
    EXPECT_EQ(notice.value("type"), "notify_signup_reconfirm");
    // The answer refers to the message and not to the sign-up, so its id has to be read from the
    // push.
    const QString msgId = notice.value("content").toMap().value("msg_id").toString();
    // Sending the message moves nobody: both are still waiting, 14 too, who was not sent one.
    EXPECT_EQ(listed("api.signupHandler.get_ready_confirm_users"), (QStringList{east.uid, member.uid}));
    // The message went to 2, so for 14 it does not exist, although he is signed up to the same
    // event.
    EXPECT_EQ(code(call(member, "api.signupHandler.signup_reconfirm", {{"msg_id", msgId}, {"is_confirm", 1}})), codeValue(ReplyCode::NotFound));
    EXPECT_EQ(code(call(east, "api.signupHandler.signup_reconfirm", {{"msg_id", msgId}, {"is_confirm", 1}})), codeValue(ReplyCode::Ok));
    // Only the one who answered has moved; 14 is not in this list.
    EXPECT_EQ(listed("api.signupHandler.get_confirm_yes_users"), QStringList{east.uid});
    // A manager can also set the state himself, without a message or an answer; 3 puts 14 on the
    // list of those not coming.
    EXPECT_EQ(code(call(head, "api.signupHandler.modify_signup_reconfirm_status_many",
                        {{"signup_id", id}, {"org_id", "1"}, {"uids", QVariantList{member.uid}}, {"reconfirm_status", 3}})),
              200);
    EXPECT_EQ(listed("api.signupHandler.get_confirm_no_users"), QStringList{member.uid});
    // User 3 was turned away when the places were full, so he has no sign-up whose state could be
    // set.
    EXPECT_EQ(code(call(head, "api.signupHandler.modify_signup_reconfirm_status_many",
                        {{"signup_id", id}, {"org_id", "1"}, {"uids", QVariantList{third.uid}}, {"reconfirm_status", 2}})),
              codeValue(ReplyCode::BadRequest));

    // A short wallet refuses the SMS with the code the app knows.
    EXPECT_EQ(code(call(head, "api.signupHandler.send_signup_reconfirm_sms_deduct_info",
                        {{"signup_id", id}, {"org_id", "1"}, {"uids", QVariantList{east.uid}}, {"text_content", "请确认"},
                         {"is_notify_all_users", 1}})),
              codeValue(ReplyCode::BalanceShort));

    // Read last, so that the sheet shows the states reached above: one confirmed by his own
    // answer, one set to no by the manager.
    const QList<QStringList> rows = sheetRows(QByteArray::fromBase64(
        exportOf(head, "api.signupHandler.export_org_notice_signup_users_to_excel", {{"signup_id", id}, {"signup_title", "春游"}})
            .json().value("data").toMap().value("signup_users_excel").toByteArray()));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].value(2), "已确认");
    EXPECT_EQ(rows[2].value(2), "确认为否");
}

// Others' counts go only to those the detail blocks show them to: under "after answering" a
// member gets them once he has voted, under "never" only the managers do; his own answers
// always come back. The announcement list tells each the same as the detail, of a vote and
// of a score.
TEST_F(PollRoutes, OthersCountsFollowTheVisibilityRule) {
    // The rule values used below are 0 for never and 1 for after answering; 2, open to everybody,
    // is what textVote() sets by default.
    start();
    User head = user(1), east = user(2), member = user(14);
    // Changes only the visibility of the standard vote, so differences in what users see come from
    // the rule.
    const auto publishVote = [&](int rule) {
        QVariantMap definition = textVote();
        definition["vote_result_visible_type"] = rule;
        return publish(head, kVotePublish, "vote_list", QVariantList{definition}).value("vote_list").toList().value(0).toMap();
    };
    const auto voteFor = [&](User& u, const QVariantMap& v, int seq) {
        return code(call(u, "api.voteHandler.org_notice_voting",
                         {{"vote_id", v.value("vote_id")}, {"vote_item_ids", QVariantList{itemOf(v, "vote_item_list", seq).value("id")}},
                          {"is_anonymous", "0"}, {"org_id", "1"}}));
    };
    // Reads the fields of votes by name alone, which is enough because every vote in this test is
    // cast with "0" for anonymous.
    const auto countsOf = [](const QVariantMap& d) {  // all votes, the asker's own votes, voters
        int votes = 0, mine = 0;
        for (const QVariant& i : d.value("vote_item_list").toList()) {
            votes += i.toMap().value("nanovotcount").toInt();
            mine += i.toMap().value("my_nanovotcount").toInt();
        }
        return std::tuple{votes, mine, d.value("nanovotusercount").toInt()};
    };
    // The poll as the organisation's announcement list carries it, for the cards' figures.
    const auto listed = [&](User& u, const QString& key, const QString& idKey, const QVariant& id) {
        for (const QVariant& a : call(u, "api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40",
                                      {{"org_id", "1"}, {"page_index", "0"}, {"page_size", "50"}})
                                     .value("data").toMap().value("org_notice_board_list").toList()) {
            const QVariant polls = a.toMap().value(key);
            // An announcement carries its votes as a list but its score as a single map; wrapping
            // the single one lets the same loop search both.
            for (const QVariant& entry : polls.typeId() == QMetaType::QVariantList ? polls.toList() : QVariantList{polls})
                if (entry.toMap().value(idKey) == id) return entry.toMap();
        }
        // A poll not found on the page gives an empty map, whose counts read as zero.
        return QVariantMap();
    };
    // Fetches the vote twice, from the detail and from the announcement list, and requires the
    // same counts in both. One call therefore checks both places for that user.
    const auto seen = [&](User& u, const QVariantMap& v) {
        const QVariantMap d = call(u, "api.voteHandler.get_vote_detail", {{"vote_id", v.value("vote_id")}}).value("data").toMap();
        EXPECT_EQ(countsOf(listed(u, "vote_list", "vote_id", v.value("vote_id"))), countsOf(d)) << u.uid.toStdString();
        return countsOf(d);
    };

    const QVariantMap afterVoting = publishVote(1);
    ASSERT_EQ(voteFor(east, afterVoting, 1), 200);
    // One vote is already in, but 14 has not voted, so even the number of voters reads 0.
    EXPECT_EQ(seen(member, afterVoting), std::tuple(0, 0, 0));
    EXPECT_EQ(seen(head, afterVoting), std::tuple(1, 0, 1));  // a manager before voting
    ASSERT_EQ(voteFor(member, afterVoting, 2), 200);
    // His own vote opens the figures: two votes, one of them his, from two voters.
    EXPECT_EQ(seen(member, afterVoting), std::tuple(2, 1, 2));

    const QVariantMap never = publishVote(0);
    ASSERT_EQ(voteFor(east, never, 1), 200);
    ASSERT_EQ(voteFor(member, never, 2), 200);
    // Having voted changes nothing under "never": his own vote comes back as 1 while the total and
    // the voters stay at 0. The total can therefore be lower than the user's own count.
    EXPECT_EQ(seen(member, never), std::tuple(0, 1, 0));
    // User 2 sees everything under the same rule, so she counts as a manager here, as user 1 does.
    EXPECT_EQ(seen(east, never), std::tuple(2, 1, 2));

    const QVariantMap score = publish(head, kScorePublish, "score_detail",
                                      QVariantMap{{"score_id", "1.0"}, {"score_type", 1}, {"score_title", "食堂"},
                                                  {"anonymous_type", 1}, {"score_result_visible_type", 0},
                                                  {"score_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "口味"}}}}})
                                  .value("score_detail").toMap();
    const QString taste = itemOf(score, "score_item_list", 1).value("id").toString();
    // Both give 8, so the average the manager sees must be 8.0 from two ratings.
    for (User* u : {&east, &member})
        ASSERT_EQ(code(call(*u, "api.scoreHandler.org_notice_doscore_many",
                            {{"score_id", score.value("score_id")}, {"is_anonymous", "0"}, {"org_id", "1"},
                             {"doscore_list", QVariantList{QVariantMap{{"score_item_id", taste}, {"score_number", 8}}}}})),
                  200);
    // Takes the count, the average as text, and the asker's own points, for comparing the two
    // sources.
    const auto scoreCountsOf = [](const QVariantMap& d) {
        const QVariantMap item = itemOf(d, "score_item_list", 1);
        return std::tuple{d.value("totalscoreusercount").toInt(), item.value("totalaveragescore").toString(),
                          item.value("my_score_number").toInt()};
    };
    // Does for the score what seen() does for votes: the list and the detail have to agree.
    const auto scoreSeen = [&](User& u) {
        const QVariantMap d = call(u, "api.scoreHandler.get_score_detail", {{"score_id", score.value("score_id")}}).value("data").toMap();
        EXPECT_EQ(scoreCountsOf(listed(u, "score_detail", "score_id", score.value("score_id"))), scoreCountsOf(d))
            << u.uid.toStdString();
        return scoreCountsOf(d);
    };
    // A hidden average reads "0" without a decimal, unlike a real one such as "8.0"; his own 8
    // still comes back.
    EXPECT_EQ(scoreSeen(member), std::tuple(0, QString("0"), 8));
    // The last 0 is the manager's own score: she sees all figures without having rated.
    EXPECT_EQ(scoreSeen(head), std::tuple(2, QString("8.0"), 0));

    // "After rating" holds per option: the figures of what the member rated, not yet the rest.
    const QVariantMap perOption =
        publish(head, kScorePublish, "score_detail",
                QVariantMap{{"score_id", "2.0"}, {"score_type", 1}, {"score_title", "食堂"}, {"anonymous_type", 1},
                            {"score_result_visible_type", 1},
                            {"score_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "口味"}},
                                                             QVariantMap{{"seq", 2}, {"t_text", "价格"}}}}})
            .value("score_detail").toMap();
    // Rates one option per request, so that the test can stop between the two and look at the
    // half-rated state.
    const auto rate = [&](User& u, int seq, int points) {
        return code(call(u, "api.scoreHandler.org_notice_doscore_many",
                         {{"score_id", perOption.value("score_id")}, {"is_anonymous", "0"}, {"org_id", "1"},
                          {"doscore_list", QVariantList{QVariantMap{{"score_item_id", itemOf(perOption, "score_item_list", seq).value("id")},
                                                                     {"score_number", points}}}}}));
    };
    // User 2 rates both options first, so each has a figure to hide before 14 rates anything.
    ASSERT_EQ(rate(east, 1, 6), 200);
    ASSERT_EQ(rate(east, 2, 4), 200);
    // Puts the option's average, the option's ratings and the whole poll's persons into one
    // string: "8.0 2/2" means an average of 8.0 from two ratings, with two persons in the poll.
    const auto optionSeen = [&](User& u, int seq) {
        const QVariantMap d = call(u, "api.scoreHandler.get_score_detail", {{"score_id", perOption.value("score_id")}}).value("data").toMap();
        const QVariantMap item = itemOf(d, "score_item_list", seq);
        return QStringLiteral("%1 %2/%3").arg(item.value("totalaveragescore").toString())
            .arg(item.value("totalscoreusercount").toInt()).arg(d.value("totalscoreusercountnorepeat").toInt());
    };
    // Before his first rating nothing is told, not even how many persons took part.
    EXPECT_EQ(optionSeen(member, 1), "0 0/0");
    ASSERT_EQ(rate(member, 1, 10), 200);
    // (6 + 10) / 2 = 8.0, shown as soon as he has rated this option.
    EXPECT_EQ(optionSeen(member, 1), "8.0 2/2");
    // The option he has not rated keeps its figures back, but the number of persons belongs to the
    // whole poll and is already told.
    EXPECT_EQ(optionSeen(member, 2), "0 0/2");
    ASSERT_EQ(rate(member, 2, 2), 200);
    // (4 + 2) / 2 = 3.0; with both options rated nothing is held back.
    EXPECT_EQ(optionSeen(member, 2), "3.0 2/2");

    // The sign-up count under "after signing up": hidden before, told after; full is told to all.
    const QVariantMap signUp = publish(head, kSignUpPublish, "signup_detail",
                                       QVariantMap{{"signup_id", "3.0"}, {"signup_title", "春游"}, {"signup_usercount_limit", 1},
                                                   {"signup_result_visible_type", 1}, {"signup_close_time", 0}})
                                   .value("signup_detail").toMap();
    // The only place is taken, which makes the sign-up full for everyone after.
    ASSERT_EQ(code(call(east, "api.signupHandler.org_notice_signuping", {{"signup_id", signUp.value("signup_id")}, {"org_id", "1"}})), codeValue(ReplyCode::Ok));
    const auto signUpSeen = [&](User& u) {
        const QVariantMap d = call(u, "api.signupHandler.get_signup_detail", {{"signup_id", signUp.value("signup_id")}}).value("data").toMap();
        return std::pair{d.value("signupusercount").toInt(), d.value("is_full").toBool()};
    };
    // The two fields follow different rules: the count reads 0 for 14, who is not signed up, while
    // is_full is true, so he can tell that no place is left.
    EXPECT_EQ(signUpSeen(member), std::pair(0, true));
    EXPECT_EQ(signUpSeen(east), std::pair(1, true));
    // The manager sees the count without having signed up herself.
    EXPECT_EQ(signUpSeen(head), std::pair(1, true));
}
