// The vote, score and sign-up blocks of the announcement detail: their state and visibility
// rules as tables, and the blocks themselves against the test server: what a reader sees in
// each state, the taps, the one request a submit sends, the answers and failures shown.
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "features/Score/AnnmentDetail_ScoreView.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/SignUp/AnnmentDetail_BaomingView.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/AnnmentDetail_VoteView.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollBlockRules.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_Score_Item.h"
#include "stores/CD_Vote_Item.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_VoteManager.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "support/AlertChecks.h"
#include "support/RenderChecks.h"

using testsupport::waitUntil;
using namespace pollblock;

namespace {

// Every text a person sees under the widget: labels and button titles.
QStringList shownTexts(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString t = PNLabel::text(l).isEmpty() ? l->text() : PNLabel::text(l);
            if (!t.isEmpty()) out << t;
        } else if (auto* b = qobject_cast<platform::Button*>(w)) {
            if (!b->currentTitle().isEmpty()) out << b->currentTitle();
        }
    }
    return out;
}

}  // namespace

// The state code over closing, answering, the visibility rule, the member level and whether
// the copy is the publishing organisation's own.
TEST(PollBlockRules, ViewTypeMatrix) {
    struct Case {
        bool closed, answered;
        qint64 rule, level;
        bool own;
        unsigned expected;
    };
    const QList<Case> cases{
        // Always visible: results in every state.
        {false, false, 2, 100, false, kOpenShown}, {false, true, 2, 0, false, kAnsweredShown}, {true, false, 2, 0, false, kClosedShown},
        // After answering: hidden while open, except to VIPs and above in their own copy.
        {false, false, 1, 100, true, kOpenHidden}, {false, false, 1, 200, true, kOpenShown},
        {false, false, 1, 400, false, kOpenHidden}, {false, true, 1, 100, false, kAnsweredShown},
        {true, false, 1, 0, false, kClosedShown},
        // Never: only VIPs and above in the publishing organisation's own copy, in every state.
        {false, false, 0, 100, true, kOpenHidden}, {false, true, 0, 100, true, kAnsweredHidden},
        {true, false, 0, 300, false, kClosedHidden}, {true, false, 0, 400, true, kClosedShown},
        {false, false, 0, 200, true, kOpenShown}, {false, true, 0, 400, true, kAnsweredShown},
        // An unknown rule: open results to VIPs and above wherever they read it.
        {false, false, 7, 200, false, kOpenShown}, {false, false, 7, 100, true, kOpenHidden},
        {true, false, 7, 0, false, kClosedShown},
    };
    for (const Case& c : cases) {
        const Viewer viewer{c.level, c.own};
        EXPECT_EQ(viewType(c.closed, c.answered, c.rule, viewer), c.expected)
            << c.closed << c.answered << " rule " << c.rule << " level " << c.level << " own " << c.own;
    }
    EXPECT_TRUE(seeResultEnableForViewType(2, 1, Viewer{}));
    EXPECT_FALSE(seeResultEnableForViewType(1, 1, Viewer{300, false}));
    EXPECT_TRUE(takesInput(kOpenShown));
    EXPECT_FALSE(takesInput(kAnsweredHidden));
}

// Taps on a vote's rows: single choice keeps one row and ignores a tap on it; several choices
// stop at the limit with the toast (a limit of 0 refuses the first tap).
TEST(PollBlockRules, SelectionRules) {
    struct Case {
        qint64 max;
        QList<int> taps;
        QList<bool> expected;
        QStringList toasts;
        int changes;
    };
    const QList<Case> cases{
        {1, {0, 0, 2}, {false, false, true}, {}, 2},
        {2, {0, 1, 2, 0, 2}, {false, true, true}, {"最多只能选2项"}, 4},
        {0, {1}, {false, false, false}, {"最多只能选0项"}, 0},
        {3, {1, 1}, {false, false, false}, {}, 2},
    };
    for (const Case& c : cases) {
        QList<bool> selected{false, false, false};
        QStringList toasts;
        int changes = 0;
        for (int row : c.taps) {
            const TapOutcome o = applyVoteTap(selected, row, c.max);
            if (!o.toast.isEmpty()) toasts << o.toast;
            changes += o.changed;
        }
        EXPECT_EQ(selected, c.expected) << "max " << c.max;
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(changes, c.changes);
    }
    EXPECT_TRUE(isMultiSelected(1));  // the old name holds for single choice
}

// Stars: the stars up to the tapped one; the highest chosen star again changes nothing, so a
// rated row never returns to 0; deadlines and the sign-up count's rule.
TEST(PollBlockRules, StarsDeadlineAndSignUpCount) {
    const QList<std::tuple<int, int, int>> stars{{0, 2, 3}, {3, 2, 3}, {3, 0, 1}, {5, 4, 5}, {2, 4, 5}, {1, 0, 1}};
    for (const auto& [chosen, tap, after] : stars) EXPECT_EQ(starsAfterTap(chosen, tap), after) << chosen << "," << tap;
    EXPECT_EQ(pointsForStars(3), 6);

    EXPECT_EQ(deadlineText(0), "截止日期：永久有效");
    EXPECT_EQ(deadlineText(-5), "截止日期：永久有效");
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5));
    EXPECT_EQ(deadlineText(at.toMSecsSinceEpoch()), "截止日期：03-07 09:05");

    for (const auto& [rule, signedUp, visible] : QList<std::tuple<int, bool, bool>>{
             {2, false, true}, {1, false, false}, {1, true, true}, {0, true, false}, {9, true, false}})
        EXPECT_EQ(signUpCountVisible(rule, signedUp), visible) << rule << signedUp;
}

namespace {

class PollBlocks : public chattest::ChatTest {
protected:
    QStringList toasts;
    int changes = 0;

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}}, "o1");
    }
    void TearDown() override {
        UINotify::setRecorder(nullptr);
        ChatTest::TearDown();
    }
    static QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }
    static AnnouncementModel announcement() {
        AnnouncementModel a;
        a.org_notice_board_id = "a1";
        a.ori_notice_id = "a1";
        a.org_id = "o1";
        a.to_org_id = "o1";
        a.voteIds = {"v1"};
        a.score_id = "s1";
        a.signup_id = "u1";
        return a;
    }
    static QVariantMap voteItem(int seq, int named, int mine = 0) {
        return {{"id", QString("i%1").arg(seq)}, {"seq", seq}, {"t_text", QString("方案%1").arg(seq)},
                {"nanovotcount", named}, {"nanovotusercount", named}, {"my_nanovotcount", mine}};
    }
    static QVariantMap vote(const QVariantList& items, int rule = 2, int users = 0) {
        return {{"vote_id", "v1"}, {"vote_type", 1}, {"max_multiselect", 1}, {"min_multiselect", 1},
                {"max_vote_count", 1}, {"vote_result_visible_type", rule}, {"anonymous_type", 1},
                {"nanovotusercount", users}, {"vote_item_list", items}};
    }
};

}  // namespace

// A reader votes in an open single-choice vote: radio rows without results, "投票" waiting for
// a choice, one frame with the chosen id, and after the fresh vote the results with the
// reader's check mark, "已投票" and his height told to the host each time.
TEST_F(PollBlocks, VoteFromChoiceToResults) {
    server.replyTo(VoteLogic::kVotesRoute, ok(QVariantList{vote({voteItem(1, 0), voteItem(2, 0), voteItem(3, 0)}, 1)}));
    AnnmentDetail_VoteView block(375);
    block.viewDidLoadAction = [this](AnnmentDetail_VoteView*) { ++changes; };
    block.setAnnModel(announcement());
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    block.show();
    EXPECT_EQ(block.viewType(), kOpenHidden);
    const QStringList before = shownTexts(&block);
    for (const char* t : {"投票最多选1项", "截止日期：永久有效", "选项1，方案1", "选项3，方案3", "匿名投票", "投票"})
        EXPECT_TRUE(before.contains(t)) << t;
    EXPECT_FALSE(before.join(' ').contains("票 ("));
    EXPECT_FALSE(block.submitButton()->isEnabled());
    EXPECT_EQ(block.height(), block.submitButton()->geometry().bottom() + 1 + 20);
    EXPECT_TRUE(rendercheck::clippedTexts(&block).isEmpty()) << rendercheck::clippedTexts(&block).join('\n').toStdString();

    testsupport::tap(block.rows()[1]);
    testsupport::tap(block.rows()[1]);  // the chosen row stays chosen
    ASSERT_EQ(block.selectedItems().size(), 1);
    EXPECT_EQ(block.selectedItems().first()->id(), "i2");
    EXPECT_TRUE(block.submitButton()->isEnabled());

    server.replyTo(VoteLogic::kVotingRoute, ok());
    server.replyTo(VoteLogic::kDetailRoute, ok(vote({voteItem(1, 1), voteItem(2, 1, 1), voteItem(3, 0)}, 1, 2)));
    testsupport::tap(block.submitButton());
    const auto sent = server.waitForFrame(VoteLogic::kVotingRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("vote_item_ids").toList(), QVariantList{"i2"});
    EXPECT_EQ(sent->body.value("is_anonymous"), "0");
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(block.viewType(), kAnsweredShown);
    const QStringList after = shownTexts(&block);
    for (const char* t : {"1票 (50.0%)", "0票 (0.0%)", "已投票"}) EXPECT_TRUE(after.contains(t)) << t;
    EXPECT_FALSE(after.contains("匿名投票"));  // voted by name
    EXPECT_TRUE(block.rows()[1]->markView()->isVisibleTo(&block));
    EXPECT_FALSE(block.rows()[0]->markView()->isVisibleTo(&block));
    EXPECT_TRUE(rendercheck::clippedTexts(&block).isEmpty()) << rendercheck::clippedTexts(&block).join('\n').toStdString();
}

// Bars take the colour of their option's rank by share (equal shares in seq order); the
// fifth rank and later share one colour. A failed vote shows the server's text and keeps the
// choice, the button back on.
TEST_F(PollBlocks, VoteColoursAndFailedSubmit) {
    const QVariantList items{voteItem(1, 1), voteItem(2, 3), voteItem(3, 1), voteItem(4, 0), voteItem(5, 0), voteItem(6, 0)};
    auto v = vote(items, 2, 5);
    v["max_multiselect"] = 2;
    server.replyTo(VoteLogic::kVotesRoute, ok(QVariantList{v}));
    AnnmentDetail_VoteView block(375);
    block.viewDidLoadAction = [this](AnnmentDetail_VoteView*) { ++changes; };
    block.setAnnModel(announcement());
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    const PNColor* c = PNColor::c().get();
    const QStringList expected{c->pn_vote_item_1(), c->pn_vote_item_0(), c->pn_vote_item_2(),
                               c->pn_vote_item_3(), c->pn_vote_item_4(), c->pn_vote_item_4()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(block.rows()[i]->content().barColour, expected[i]) << i;
    EXPECT_EQ(block.rows()[0]->barView()->palette().color(QPalette::Window).name(), PNString::color(expected[0]).name())
        << expected[0].toStdString();

    testsupport::tap(block.rows()[0]);
    EXPECT_EQ(block.rows()[0]->barView()->palette().color(QPalette::Window),
              PNString::color(c->pn_vote_voted_by_self()));
    server.replyTo(VoteLogic::kVotingRoute, {{"code", 500}, {"error_string", "投票已截止"}});
    testsupport::tap(block.submitButton());
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("投票已截止"); }));
    EXPECT_TRUE(block.submitButton()->isEnabled());
    EXPECT_EQ(block.selectedItems().size(), 1);
    EXPECT_EQ(changes, 1);
}

// A score rated in two steps: a row opens its stars (the block grows and tells its host),
// stars enable the button, the submit sends only the rating chosen, and the fresh record shows
// the reader's own score on the rated row while the other stays open.
TEST_F(PollBlocks, ScoreRatingsAndRows) {
    const auto scoreDict = [](bool rated) {
        return QVariantMap{{"score_id", "s1"}, {"score_type", 1}, {"score_result_visible_type", 1}, {"anonymous_type", 0},
                           {"score_item_list", QVariantList{
                                QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "菜品"}, {"is_doscore", rated},
                                            {"my_score_number", rated ? 6 : 0}, {"totalaveragescore", rated ? "6.0" : "0"},
                                            {"totalscoreusercount", rated ? 1 : 0}},
                                QVariantMap{{"id", "i2"}, {"seq", 2}, {"t_text", "服务"}}}}};
    };
    server.replyTo(ScoreLogic::kDetailRoute, ok(scoreDict(false)));
    AnnmentDetail_ScoreView block(375);
    block.viewDidLoadAction = [this](AnnmentDetail_ScoreView*) { ++changes; };
    block.setAnnModel(announcement());
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    block.show();
    EXPECT_EQ(block.viewType(), kOpenHidden);
    EXPECT_TRUE(shownTexts(&block).contains("确认评分"));
    EXPECT_FALSE(shownTexts(&block).contains("匿名评分"));
    EXPECT_FALSE(block.submitButton()->isEnabled());
    const int closedHeight = block.height();

    testsupport::tap(block.rows()[0]);
    ASSERT_TRUE(block.editScore(0));
    EXPECT_EQ(changes, 2);
    EXPECT_GT(block.height(), closedHeight);
    EXPECT_GE(block.rows()[1]->y(), block.rows()[0]->geometry().bottom() + 10);
    testsupport::tap(block.editScore(0)->buttons()[2]);
    EXPECT_EQ(block.editScore(0)->scoreLabel()->text(), "6分");
    EXPECT_TRUE(block.submitButton()->isEnabled());
    testsupport::tap(block.rows()[0]);  // closing keeps the stars
    EXPECT_FALSE(block.editScore(0)->isVisible());
    EXPECT_EQ(block.scoredItems(), (QVariantList{QVariantMap{{"score_item_id", "i1"}, {"score_number", 6}}}));

    server.replyTo(ScoreLogic::kDoScoreManyRoute, ok());
    server.replyTo(ScoreLogic::kDetailRoute, ok(scoreDict(true)));
    testsupport::tap(block.submitButton());
    const auto sent = server.waitForFrame(ScoreLogic::kDoScoreManyRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("doscore_list").toList().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return shownTexts(&block).contains("您已评6分"); }));
    EXPECT_EQ(block.viewType(), kOpenHidden);  // one option is left
    EXPECT_EQ(block.viewTypeWithItem(block.score()->sortedScoreItemsBySeq().first()), kAnsweredShown);
    EXPECT_TRUE(shownTexts(&block).contains("6.0分(1人评分)"));
    EXPECT_TRUE(rendercheck::clippedTexts(&block).isEmpty()) << rendercheck::clippedTexts(&block).join('\n').toStdString();
}

// The sign-up block: the button table, the count by the block's own rule (0 included), and a
// sign-up that succeeds (toast, "我已报名", the new count) or fails (the alert, button back).
TEST_F(PollBlocks, SignUpBlock) {
    struct Case {
        QVariantMap record;
        QString button;
        bool active;
        QString count;  // empty: no count shown
    };
    const QList<Case> cases{
        {{{"signupusercount", 5}, {"signup_usercount_limit", 5}, {"signup_result_visible_type", 2}}, "报名已满员", false, "已报名5人"},
        {{{"signupusercount", 4}, {"signup_usercount_limit", 5}, {"signup_result_visible_type", 1}}, "我要报名", true, ""},
        {{{"signupusercount", 0}, {"signup_usercount_limit", 0}, {"signup_result_visible_type", 2}}, "我要报名", true, "已报名0人"},
        {{{"is_signup", 1}, {"is_close", 1}, {"signupusercount", 5}, {"signup_usercount_limit", 5}}, "我已报名", false, ""},
        {{{"is_close", 1}, {"signupusercount", 5}, {"signup_usercount_limit", 5}}, "报名已结束", false, ""},
    };
    for (const Case& c : cases) {
        QVariantMap record{{"signup_id", "u1"}, {"is_signup", 0}, {"is_close", 0}, {"signup_result_visible_type", 0}};
        record.insert(c.record);
        CD_SignUpManager::saveWithDictionary(record);
        AnnmentDetail_BaomingView block(375);
        block.setAnnModel(announcement());
        const QStringList texts = shownTexts(&block);
        EXPECT_TRUE(texts.contains(c.button)) << c.button.toStdString();
        EXPECT_EQ(block.submitButton()->testAttribute(Qt::WA_TransparentForMouseEvents), !c.active);
        EXPECT_EQ(texts.filter(QRegularExpression("^已报名")).join(""), c.count) << c.button.toStdString();
        EXPECT_EQ(block.height(), 116);
    }

    CD_SignUpManager::saveWithDictionary({{"signup_id", "u1"}, {"is_signup", 0}, {"is_close", 0}, {"signupusercount", 2},
                                          {"signup_usercount_limit", 0}, {"signup_result_visible_type", 1}});
    AnnmentDetail_BaomingView block(375);
    block.needReloadAction = [this](AnnmentDetail_BaomingView*) { ++changes; };
    block.setAnnModel(announcement());
    server.replyTo(SignUpLogic::kSignUpRoute, {{"code", 500}, {"error_string", "报名人数已满"}});
    testsupport::tap(block.submitButton());
    ASSERT_TRUE(waitUntil([&] { return testsupport::shownAlertMessages().contains("报名人数已满"); }));
    EXPECT_TRUE(block.submitButton()->isEnabled());
    EXPECT_EQ(changes, 0);

    server.replyTo(SignUpLogic::kSignUpRoute, ok());
    testsupport::tap(block.submitButton());
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(toasts.contains("报名成功"));
    const QStringList texts = shownTexts(&block);
    EXPECT_TRUE(texts.contains("我已报名"));
    EXPECT_TRUE(texts.contains("已报名3人"));
}

// Odd votes still draw header and button: no options, sixty options, an unknown kind, and
// option texts of 500 characters wrapped inside their rows.
TEST_F(PollBlocks, OddVotesDrawWithoutOptionsOrWrapped) {
    struct Case {
        int options, type, textLength;
        int rows;
    };
    for (const Case& c : QList<Case>{{0, 1, 4, 0}, {60, 1, 4, 60}, {3, 3, 4, 0}, {2, 1, 500, 2}}) {
        QVariantList items;
        for (int i = 1; i <= c.options; ++i) {
            QVariantMap item = voteItem(i, i % 3);
            item["t_text"] = QString(c.textLength, QChar(u'长'));
            items << item;
        }
        QVariantMap v = vote(items);
        v["vote_type"] = c.type;
        v["vote_id"] = QString("odd%1-%2").arg(c.options).arg(c.type);
        for (QVariant& item : items) {
            QVariantMap m = item.toMap();
            m["id"] = v["vote_id"].toString() + m["id"].toString();
            item = m;
        }
        v["vote_item_list"] = items;
        AnnmentDetail_VoteView block(375);
        block.setAnnModel(announcement());
        block.setVote(CD_VoteManager::saveWithDictionary(v));
        block.show();
        EXPECT_EQ(block.rows().size(), c.rows) << c.options << " type " << c.type;
        EXPECT_TRUE(shownTexts(&block).contains("投票最多选1项"));
        ASSERT_TRUE(block.submitButton());
        EXPECT_EQ(block.height(), block.submitButton()->geometry().bottom() + 1 + 20);
        for (const auto* row : block.rows()) EXPECT_LE(row->geometry().right(), block.width());
        EXPECT_TRUE(rendercheck::clippedTexts(&block).isEmpty()) << rendercheck::clippedTexts(&block).join('\n').toStdString();
    }
}
