// The vote, score and sign-up logic against the test server: the keys each operation sends,
// one answer for every call (failed checks at once and unsent, time-outs after the link's),
// what the replies store, and exports written whole or reported as failed.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/Score/Logic/ScoreUserModel.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/SignUp/Logic/SignUpUserModel.h"
#include "features/Vote/Logic/PollRequest.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "features/Vote/Logic/VotedUserModel.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "client/PNFileCache/PNFileCache.h"
#include "chat/ChatTestSupport.h"

using testsupport::waitUntil;

namespace {

// Gives the tests a scripted server and two organisations, and drives the vote, score, sign-up and
// publish logic through its static calls. A test scripts a reply by route, calls an operation with
// record() as its callback, waits in answered() and then checks both the answer and the stores.
// Tests that call more than once clear answers in between, because answered() counts from the
// start of that list. Time-outs are reached by advancing the test clock once the request has
// arrived at the server, not by real waiting.
class PollLogic : public chattest::ChatTest {
protected:
    // Answers in order of arrival. An unwanted second answer lands here too, which is how the
    // exactly-once checks notice it.
    QList<RtData> answers;

    // The member row is saved for o1 only. o2 exists as an organisation without one, and the cases
    // that expect no org_remark, or a refusal, depend on that gap.
    void SetUp() override {
        ChatTest::SetUp();
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "分部"}});
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}, {"org_remark", "老王"}}, "o1");
    }
    // The callback holds the fixture by pointer and appends without looking at the code, so
    // refusals and time-outs are collected just like successes.
    auto record() {
        return [this](const RtData& r) { answers << r; };
    }
    static std::shared_ptr<CD_Organization> org(const QString& id) { return CD_OrganizationManager::getOrganizationByOrgId(id); }
    // Passes as soon as n answers are there and does not notice extra ones. A test that needs
    // exactly one must let more time pass and then check the size.
    bool answered(int n = 1) { return waitUntil([&] { return answers.size() >= n; }); }
    // Builds a successful reply. Operations that read rows need a list as data; the default empty
    // map serves those where only the code counts.
    static QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }
};

}  // namespace

// Each operation's route and keys, with the kinds the server expects: flags as "1"/"0" texts
// or numbers as each route takes them, id lists as arrays, no token in the sign-up export.
TEST_F(PollLogic, EachOperationSendsItsKeys) {
    // One operation and the complete body it should send. http selects where the test looks for
    // the request: among the HTTP requests for exports, or among the link's frames otherwise.
    struct Case {
        QString route;
        std::function<void()> call;
        QVariantMap expected;  // every key sent, with its value
        bool http = false;
    };
    // Vote and score are handed to their exports as objects. The sign-up row is looked up by id
    // instead: the reconfirm message call passes no title, yet "春游" is expected in its body, so
    // that title has to come from this row.
    const auto vote = CD_VoteManager::saveWithDictionary({{"vote_id", "v1"}, {"vote_title", "午餐"}});
    const auto score = CD_ScoreManager::saveWithDictionary({{"score_id", "s1"}, {"score_title", "食堂"}});
    CD_SignUpManager::saveWithDictionary({{"signup_id", "u1"}, {"signup_title", "春游"}});
    const QVariantList entries{QVariantMap{{"score_item_id", "i1"}, {"score_number", 4}}};
    // The lambdas capture the locals above by reference, so the table must be run inside this
    // test. Option ids go out in the order given: {"i2", "i1"} is not sorted. The two
    // doScoreByScoreId forms differ in argument order, since the anonymous flag follows the list
    // in one and precedes the single score in the other. The reconfirm answer passes a null
    // callback, which the logic has to accept.
    const QList<Case> cases{
        {VoteLogic::kVotingRoute, [&] { VoteLogic::announceVotingByVoteId("v1", {"i2", "i1"}, true, org("o1"), record()); },
         {{"my_uid", kMe}, {"vote_id", "v1"}, {"vote_item_ids", QVariantList{"i2", "i1"}}, {"is_anonymous", "1"},
          {"org_id", "o1"}, {"org_name", "总部"}, {"org_remark", "老王"}}},
        // No member row in o2: no remark.
        {VoteLogic::kVotingRoute, [&] { VoteLogic::announceVotingByVoteId("v1", {"i1"}, false, org("o2"), record()); },
         {{"my_uid", kMe}, {"vote_id", "v1"}, {"vote_item_ids", QVariantList{"i1"}}, {"is_anonymous", "0"},
          {"org_id", "o2"}, {"org_name", "分部"}}},
        {VoteLogic::kVotesRoute, [&] { VoteLogic::getVotesByAnnounceOriId("a1", "a1", "o1", record()); },
         {{"my_uid", kMe}, {"ori_notice_id", "a1"}}},
        {VoteLogic::kDetailRoute, [&] { VoteLogic::getVoteDetailByVoteId("v1", record()); }, {{"my_uid", kMe}, {"vote_id", "v1"}}},
        {VoteLogic::kVotersRoute, [&] { VoteLogic::getVotedUserListByVoteItemId("i1", record()); },
         {{"my_uid", kMe}, {"vote_item_id", "i1"}}},
        {VoteLogic::kExportRoute, [&] { VoteLogic::exportVoteDetailToExcelByVote(vote, record(), nullptr); },
         {{"my_uid", kMe}, {"vote_id", "v1"}, {"vote_title", "午餐"}, {"token", "tok-1"}}, true},
        {ScoreLogic::kDoScoreManyRoute, [&] { ScoreLogic::doScoreByScoreId("s1", entries, false, "o1", record()); },
         {{"my_uid", kMe}, {"score_id", "s1"}, {"doscore_list", entries}, {"is_anonymous", "0"}, {"org_id", "o1"},
          {"org_name", "总部"}, {"org_remark", "老王"}}},
        {ScoreLogic::kDoScoreRoute, [&] { ScoreLogic::doScoreByScoreId("s1", "i1", true, 6, "o1", record()); },
         {{"my_uid", kMe}, {"score_id", "s1"}, {"score_item_id", "i1"}, {"score_number", 6}, {"is_anonymous", "1"},
          {"org_id", "o1"}, {"org_name", "总部"}, {"org_remark", "老王"}}},
        {ScoreLogic::kScorersRoute, [&] { ScoreLogic::getScoreUserListByScoreItemId("i1", "s1", record()); },
         {{"my_uid", kMe}, {"score_id", "s1"}, {"score_item_id", "i1"}}},
        {ScoreLogic::kExportRoute, [&] { ScoreLogic::exportScoreDetailToExcelByScore(score, record(), nullptr); },
         {{"my_uid", kMe}, {"score_id", "s1"}, {"score_title", "食堂"}, {"token", "tok-1"}}, true},
        {SignUpLogic::kSignUpRoute, [&] { SignUpLogic::signUpBySignUpId("u1", "o2", record()); },
         {{"my_uid", kMe}, {"signup_id", "u1"}, {"org_id", "o2"}, {"org_name", "分部"}}},
        {SignUpLogic::kReadyRoute, [&] { SignUpLogic::getSignUpUserListReadyBySignUpId("u1", record()); },
         {{"my_uid", kMe}, {"signup_id", "u1"}}},
        {SignUpLogic::kExportRoute, [&] { SignUpLogic::exportSignUpUserListBySignUpId("u1", "春游", record(), nullptr); },
         {{"my_uid", kMe}, {"signup_id", "u1"}, {"signup_title", "春游"}}, true},
        {SignUpLogic::kReconfirmMsgRoute,
         [&] { SignUpLogic::sendReconfirmMsgByBySignUpId("u1", {"1002", "1003"}, "o1", "请确认", record()); },
         {{"my_uid", kMe}, {"signup_id", "u1"}, {"org_id", "o1"}, {"uids", QVariantList{"1002", "1003"}},
          {"org_name", "总部"}, {"org_remark", "老王"}, {"text_content", "请确认"}, {"signup_title", "春游"}}},
        {SignUpLogic::kReconfirmRoute, [&] { SignUpLogic::signUpReconfirmByMsgId("m1", true, nullptr); },
         {{"my_uid", kMe}, {"msg_id", "m1"}, {"is_confirm", 1}}},
        {SignUpLogic::kSmsDeductRoute,
         [&] { SignUpLogic::getSendSMSMsgDeductBySignUpId("u1", "o1", {"1002"}, "请确认", false, record()); },
         {{"my_uid", kMe}, {"signup_id", "u1"}, {"org_id", "o1"}, {"uids", QVariantList{"1002"}}, {"org_name", "总部"},
          {"org_remark", "老王"}, {"text_content", "请确认"}, {"is_notify_all_users", 0}}},
        {SignUpLogic::kSmsSendRoute, [&] { SignUpLogic::sendReconfirmSMSByByOrderId("ord-1", record()); },
         {{"my_uid", kMe}, {"order_id", "ord-1"}}},
        {SignUpLogic::kModifyStatusRoute,
         [&] { SignUpLogic::modifySignUpUsersStatusBySignUpId("u1", "o1", {"1002"}, 2, record()); },
         {{"my_uid", kMe}, {"signup_id", "u1"}, {"org_id", "o1"}, {"uids", QVariantList{"1002"}}, {"reconfirm_status", 2}}},
    };
    // The voting route occurs twice with different bodies, so the wait must yield the newer frame
    // for the second case. Answers are not examined here, only what was sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        QVariantMap sent;
        if (c.http) {
            // The reply is scripted before the call, so the request finds it on arrival. Code 500
            // ends the export without a file, which this test does not need.
            server.onHttp(c.route, QVariant(QVariantMap{{"code", 500}}));
            c.call();
            const auto req = server.waitForHttp(c.route);
            // The request is dereferenced next, so a missing one has to end the test here instead
            // of merely being counted as a failure.
            ASSERT_TRUE(req);
            sent = req->params();
            // The token travels as a header on all three exports. The sign-up export relies on
            // that alone, as its expected body has no token key.
            EXPECT_EQ(req->header("x-access-token"), "tok-1");
        } else {
            c.call();
            const auto frame = server.waitForFrame(c.route);
            ASSERT_TRUE(frame);
            sent = frame->body;
        }
        // Whole maps are compared, so a surplus key fails as well as a missing one. An org_remark
        // sent for o2, for example, would be caught here.
        EXPECT_EQ(sent, c.expected);
        // Kinds, not only values: texts stay texts and numbers numbers on the wire.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(sent.value(it.key()).typeId() == QMetaType::QString, it.value().typeId() == QMetaType::QString)
                << it.key().toStdString();
    }
}

// A failed check answers the argument error at once and sends nothing; a request without a
// reply answers the time-out once the link's time-out has passed, and only once.
TEST_F(PollLogic, EveryCallIsAnsweredExactlyOnce) {
    // Several rows sit next to accepted values of the previous test: a score of 0 is refused where
    // 6 is sent, and status 7 where 2 is. Voting for o2 goes out without a remark, but scoring for
    // o2 is refused for want of a member row; its list has one entry, so it is not the empty-list
    // case again.
    const QList<std::pair<const char*, std::function<void()>>> refused{
        {"empty vote id", [&] { VoteLogic::announceVotingByVoteId("", {"i1"}, false, org("o1"), record()); }},
        {"no option", [&] { VoteLogic::announceVotingByVoteId("v1", {}, false, org("o1"), record()); }},
        {"no organisation", [&] { VoteLogic::announceVotingByVoteId("v1", {"i1"}, false, nullptr, record()); }},
        {"empty origin", [&] { VoteLogic::getVotesByAnnounceOriId("", "a1", "o1", record()); }},
        {"no vote", [&] { VoteLogic::exportVoteDetailToExcelByVote(nullptr, record(), nullptr); }},
        {"no score entries", [&] { ScoreLogic::doScoreByScoreId("s1", QVariantList{}, false, "o1", record()); }},
        {"score of 0", [&] { ScoreLogic::doScoreByScoreId("s1", "i1", false, 0, "o1", record()); }},
        {"no member row", [&] { ScoreLogic::doScoreByScoreId("s1", QVariantList{QVariantMap{}}, false, "o2", record()); }},
        {"empty sign-up id", [&] { SignUpLogic::signUpBySignUpId("", "o1", record()); }},
        {"bad status", [&] { SignUpLogic::modifySignUpUsersStatusBySignUpId("u1", "o1", {"1"}, 7, record()); }},
    };
    for (const auto& [what, call] : refused) {
        SCOPED_TRACE(what);
        // Cleared for each row so that the size check counts this call alone. There is no wait
        // between the call and the check: a refusal has to be delivered before the call returns.
        answers.clear();
        call();
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().code(), pollrequest::kArgumentErrorCode);
        EXPECT_FALSE(answers.first().status());
    }
    // Queued sends get a chance to reach the server first; without this turn of the event loop an
    // empty frame list would prove nothing. One check covers the whole table, since nothing else
    // has been sent in this test.
    testsupport::spin(20);
    EXPECT_TRUE(server.frames().isEmpty());

    // No reply is scripted for this route, so the request stays pending. The clock is moved only
    // after the frame has arrived, otherwise the time-out might not have started to run.
    answers.clear();
    VoteLogic::getVoteDetailByVoteId("v1", record());
    ASSERT_TRUE(server.waitForFrame(VoteLogic::kDetailRoute));
    // Stops one second short of the time-out, where no answer may exist yet. The next step of 5000
    // ms ends four seconds past it.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 - 1000);
    testsupport::spin(10);
    EXPECT_TRUE(answers.isEmpty());
    clock.advance(5000);
    ASSERT_TRUE(answered());
    EXPECT_EQ(answers.first().code(), pollrequest::kTimeoutCode);
    // A further minute would bring out a second time-out or a retry's answer, so the count must
    // still be one afterwards.
    clock.advance(60000);
    testsupport::spin(10);
    EXPECT_EQ(answers.size(), 1);
}

// The announcement's copy takes the listed votes' ids in reply order; an id that cannot be
// kept in the list, a failed reply and other organisations' copies change nothing else.
TEST_F(PollLogic, VoteListReplacesTheCopysVoteIds) {
    // The same announcement is stored for two organisations, both starting with the vote id "old".
    // Only o1 is loaded below, so o2 shows whether the update is limited to the organisation asked
    // for.
    AnnouncementModel copy;
    copy.org_notice_board_id = "a1";
    copy.ori_notice_id = "a1";
    copy.to_org_id = "o1";
    copy.voteIds = {"old"};
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copy));
    copy.to_org_id = "o2";
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copy));
    // Reads the stored copy anew on each call, so a check never sees a stale object. The result is
    // dereferenced unchecked, which holds only for the two copies inserted above.
    const auto voteIdsOf = [](const QString& orgId) { return AnnouncementChatManager::getModelByID("a1", orgId)->voteIds; };
    // Scripts the reply, forgets earlier answers and asks for o1. It returns whether an answer
    // came, so callers can assert on it before reading answers.first().
    const auto load = [&](const QVariantMap& reply) {
        server.replyTo(VoteLogic::kVotesRoute, reply);
        answers.clear();
        VoteLogic::getVotesByAnnounceOriId("a1", "a1", "o1", record());
        return answered();
    };
    // Four rows, two of them usable: "x,y" and the row without an id are left out, and v2 stays
    // before v1 because the reply's order counts, not the ids'.
    ASSERT_TRUE(load(ok(QVariantList{QVariantMap{{"vote_id", "v2"}, {"vote_title", "乙"}},
                                     QVariantMap{{"vote_id", "x,y"}},
                                     QVariantMap{},
                                     QVariantMap{{"vote_id", "v1"}, {"vote_item_list", QVariantList{QVariantMap{{"id", "i1"}}}}}})));
    // The old list is replaced rather than extended, so "old" is gone from o1 but still there in
    // o2.
    EXPECT_EQ(voteIdsOf("o1"), (QStringList{"v2", "v1"}));
    EXPECT_EQ(voteIdsOf("o2"), QStringList{"old"});
    // The type asked for must be exactly the one the logic stored in the answer; with another,
    // QVariant::value gives an empty list and the size check fails.
    const auto votes = answers.first().data().value<QList<std::shared_ptr<CD_Vote>>>();
    ASSERT_EQ(votes.size(), 2);
    EXPECT_EQ(votes.first()->vote_title(), "乙");
    // A row left out of the id list must not reach the vote store either.
    EXPECT_FALSE(CD_VoteManager::getVoteByVoteId("x,y"));

    // A failed reply keeps the ids of the last good one, and its error_string becomes the answer's
    // message.
    ASSERT_TRUE(load({{"code", 500}, {"error_string", "失败"}}));
    EXPECT_EQ(voteIdsOf("o1"), (QStringList{"v2", "v1"}));
    EXPECT_EQ(answers.first().msg(), "失败");
    // An empty list in a successful reply does clear the copy, unlike the failure before it.
    // Joining the ids makes an empty list and a list with one empty id compare alike.
    ASSERT_TRUE(load(ok(QVariantList{})));
    // The store keeps an emptied list as empty text, which reads back as one empty id.
    EXPECT_EQ(voteIdsOf("o1").join(QString()), QString());
}

// A successful sign-up counts the user in; a list longer than the stored count raises it, a
// shorter one leaves it.
TEST_F(PollLogic, SignUpsRaiseTheStoredCount) {
    // Starts at 10 and not signed up, so the user's own sign-up must give 11 and set the flag. The
    // sign-up reply carries no count; the logic adds the one itself.
    CD_SignUpManager::saveWithDictionary({{"signup_id", "u1"}, {"signupusercount", 10}, {"is_signup", 0}});
    server.replyTo(SignUpLogic::kSignUpRoute, ok());
    SignUpLogic::signUpBySignUpId("u1", "o1", record());
    ASSERT_TRUE(answered());
    // Fetched only after the answer, because the row is changed when the reply is handled.
    auto stored = CD_SignUpManager::getSignUpBySignUpId("u1");
    EXPECT_TRUE(stored->is_signup());
    EXPECT_EQ(stored->signupusercount(), 11);

    // Builds n distinct users whose status runs through 0 to 3, so twelve rows hold each status
    // three times.
    const auto rows = [](int n) {
        QVariantList out;
        for (int i = 0; i < n; ++i) out << QVariantMap{{"my_uid", QString::number(2000 + i)}, {"reconfirm_status", i % 4}};
        return out;
    };
    // The count of 11 carries over from the sign-up above. Three rows are fewer and leave it at
    // 11; twelve rows are more and raise it to 12. Both lists go through the same base call with
    // only the route differing.
    for (const auto& [route, n, count] : {std::tuple{SignUpLogic::kUsersRoute, 3, 11}, std::tuple{SignUpLogic::kRefusedRoute, 12, 12}}) {
        server.replyTo(route, ok(rows(n)));
        answers.clear();
        SignUpLogic::getSignUpUserListBaseBySignUpId("u1", route, record());
        ASSERT_TRUE(answered());
        // The answer holds the complete list in either case; comparing with the stored count
        // affects only the sign-up row.
        EXPECT_EQ(answers.first().data().value<QList<SignUpUserModel>>().size(), n);
        EXPECT_EQ(CD_SignUpManager::getSignUpBySignUpId("u1")->signupusercount(), count);
    }
}

// An export is written whole under the reply's name or reported as failed: no file from bad
// or missing Base64, nor when the write cannot be made; a second export replaces the first.
TEST_F(PollLogic, ExportsAreWrittenWholeOrFail) {
    const auto vote = CD_VoteManager::saveWithDictionary({{"vote_id", "v1"}, {"vote_title", "午餐"}});
    // Runs one export against the given reply data and returns its answer. value(0) yields a
    // default RtData when none came, so a failed wait is reported without reading past the end of
    // the list. The progress list is local, so the callback must not be called after this returns.
    const auto exportWith = [&](const QVariantMap& data) {
        server.onHttp(VoteLogic::kExportRoute, QVariant(ok(data)));
        answers.clear();
        QList<double> progress;
        VoteLogic::exportVoteDetailToExcelByVote(vote, record(), [&](double p) { progress << p; });
        EXPECT_TRUE(answered());
        return answers.value(0);
    };
    // The slash in the server's name becomes an underscore, so the name cannot lead into a
    // subfolder. The logic has to answer with this same path.
    const QString path = PNFileCache::getFilePath("投票/结果.xlsx");
    ASSERT_TRUE(path.endsWith("投票_结果.xlsx"));
    RtData r = exportWith({{"file_name", "投票/结果.xlsx"}, {"voted_users_excel", QString::fromLatin1(QByteArray("first").toBase64())}});
    ASSERT_TRUE(r.status());
    EXPECT_EQ(r.data().toString(), path);
    // Same name, new content: reading exactly "second" shows that the file was replaced, as an
    // appended write would read "firstsecond".
    r = exportWith({{"file_name", "投票/结果.xlsx"}, {"voted_users_excel", QString::fromLatin1(QByteArray("second").toBase64())}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    f.close();

    const QString other = PNFileCache::getFilePath("其他.xlsx");
    // A directory already holds this name, so opening a file there fails whatever the user's
    // rights are.
    ASSERT_TRUE(QDir().mkpath(PNFileCache::getFilePath("目录.xlsx")));  // a name the file cannot take
    // The first two rows name the file that other points to, which must never appear. The third
    // has good Base64 but no file name, and that alone must fail the export.
    const QList<std::pair<const char*, QVariantMap>> failures{
        {"no Base64", {{"file_name", "其他.xlsx"}}},
        {"bad Base64", {{"file_name", "其他.xlsx"}, {"voted_users_excel", "@@not base64@@"}}},
        {"no name", {{"voted_users_excel", QString::fromLatin1(QByteArray("x").toBase64())}}},
        {"write fails", {{"file_name", "目录.xlsx"}, {"voted_users_excel", QString::fromLatin1(QByteArray("x").toBase64())}}},
    };
    // No answer from the HTTP host within its time-out: one failure, no file.
    server.onHttp(VoteLogic::kExportRoute, [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::none(); });
    answers.clear();
    VoteLogic::exportVoteDetailToExcelByVote(vote, record(), nullptr);
    ASSERT_TRUE(server.waitForHttp(VoteLogic::kExportRoute));
    // Eleven seconds are enough for the HTTP host's time-out, which is separate from the link's.
    // The request must have arrived first, hence the wait before this step.
    clock.advance(11000);
    ASSERT_TRUE(answered());
    EXPECT_EQ(answers.first().code(), pollrequest::kTimeoutCode);
    // Gives a late second answer a minute to show up before the count is checked.
    clock.advance(60000);
    testsupport::spin(10);
    EXPECT_EQ(answers.size(), 1);

    // exportWith scripts a new reply for every row, which takes the place of the silent handler
    // used for the time-out.
    for (const auto& [what, data] : failures) {
        SCOPED_TRACE(what);
        r = exportWith(data);
        EXPECT_FALSE(r.status());
        EXPECT_EQ(r.msg(), pollrequest::kExportFailedText);
        // The path stays empty on failure, so a caller cannot try to open a file that was not
        // written.
        EXPECT_TRUE(r.data().toString().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}

// Rows read numbers as their text and missing keys as no value.
TEST_F(PollLogic, UserRowsReadTextsAndNumbers) {
    // The number 4 is read as the text "4". The missing remark is null, not merely empty, and the
    // missing ct reads as 0.
    const ScoreUserModel s({{"org_name", "总部"}, {"score_number", 4}});
    EXPECT_EQ(s.score_number, "4");
    EXPECT_TRUE(s.org_remark.isNull());
    EXPECT_EQ(s.ct, 0);
    const VotedUserModel v({{"org_name", 12}, {"org_remark", "甲"}});
    EXPECT_EQ(v.org_name, "12");
    // The numeric my_uid turns into text while reconfirm_status stays a number. newWithModel takes
    // over the row's values but not the chosen mark, which starts unset in the copy.
    SignUpUserModel u({{"my_uid", 1002}, {"reconfirm_status", 2}, {"org_remark", "乙"}});
    u.chosen = true;
    const SignUpUserModel copy = SignUpUserModel::newWithModel(u);
    EXPECT_EQ(copy.my_uid, "1002");
    EXPECT_EQ(copy.reconfirm_status, 2);
    EXPECT_FALSE(copy.chosen);
}

// A composed poll is a plain value: it is sent as composed, and after the publish the store
// holds the server's record alone, which the own copy names.
TEST_F(PollLogic, ComposedPollsAreSentAsValuesAndOnlyTheServersRecordIsStored) {
    AnnouncementManager::installHooks();
    // The vote_id is the one given while composing, and the options have no ids yet. The map is
    // never saved to the store, so finding this id there later would mean the logic had stored the
    // draft.
    const QVariantMap definition{{"vote_id", "1700000000.000000"}, {"vote_type", 1}, {"vote_title", "午餐"},
                                 {"vote_content", "选一个"},
                                 {"vote_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "面"}},
                                                                 QVariantMap{{"seq", 2}, {"t_text", "饭"}}}}};
    AnnmentSubmitData d;
    d.oid = "o1";
    d.msgType = AnnouncementModel::kVote;
    d.is_contain_this_org = 1;
    d.org_notice_create_type = 3;
    d.toLevels = {400, 300, 200, 100};
    d.annTitle = "午餐";
    d.pollDefinition = definition;
    // What the server makes of the poll: its own vote id, and an id for each option. Changing this
    // copy leaves definition as it was, so the sent body can still be compared with it.
    QVariantMap stored = definition;
    stored["vote_id"] = "vo-server";
    stored["vote_item_list"] = QVariantList{QVariantMap{{"id", "vi-1"}, {"seq", 1}, {"t_text", "面"}},
                                            QVariantMap{{"id", "vi-2"}, {"seq", 2}, {"t_text", "饭"}}};
    server.replyTo(AnnouncementManager::publishRouteOfKind(AnnouncementModel::kVote),
                   ok(QVariantMap{{"org_notice_board_id", "ann-1"}, {"ori_notice_id", "ann-1"},
                                  {"org_notice_board_create_time", 5000.0}, {"vote_list", QVariantList{stored}}}));
    AnnouncementManager::shareInstance().submitAnnmentWithData(d, record());
    const auto sent = server.waitForFrame(AnnouncementManager::publishRouteOfKind(AnnouncementModel::kVote));
    ASSERT_TRUE(sent);
    // The list must hold the definition unchanged, including its local vote_id.
    EXPECT_EQ(sent->body.value("vote_list"), QVariantList{definition});
    ASSERT_TRUE(answered());
    EXPECT_TRUE(answers.first().status());
    // Only the server's record may remain: nothing under the composed id, and the two options
    // under "vo-server".
    EXPECT_FALSE(CD_VoteManager::getVoteByVoteId("1700000000.000000"));
    const auto vote = CD_VoteManager::getVoteByVoteId("vo-server");
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->sortedVoteItemsBySeq().size(), 2);
    // The organisation's own copy must refer to the server's id, or its vote could not be found in
    // the store.
    EXPECT_EQ(AnnouncementChatManager::getModelByID("ann-1", "o1")->voteIds, QStringList{"vo-server"});
}
