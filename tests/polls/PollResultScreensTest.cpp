// The result screens of votes and scores and the three exports: the pie's slices and the
// grouping of answers as tables, and the screens on a real navigation stack against the test
// server: the counts and rows a publisher reads, groups that open (but "匿名" of a vote), the
// confirmed export with its own title and failure toast.
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "basescreens/BaseViewController.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "features/Vote/PollExports.h"
#include "features/Vote/PollResultScreens.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "chat/ChatScreenTest.h"
#include "support/AlertChecks.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

using testsupport::waitUntil;
using namespace pollresult;

// Checks the pie and grouping rules as plain functions, then the screens built on them. A screen
// test saves a vote or score, pushes its summary and compares the configuration and visible labels
// with counts worked out from the saved numbers. It then scripts a reply, opens the first row and
// waits until the answers are grouped. The exports follow: a vote export confirmed through its
// alert, and score and sign-up exports that fail. Replies are scripted before the step that asks
// for them.
TEST(PollResultRules, PieSlicesAndGroups) {
    // Numbers the options from 1 and colours them c0, c1 and so on in the order given, so the
    // shares have to be passed from largest to smallest.
    const auto ranked = [](QList<double> shares) {
        QList<RankedOption> out;
        for (int i = 0; i < shares.size(); ++i) out << RankedOption{i + 1, shares[i], QString("c%1").arg(i)};
        return out;
    };
    // Six voted options: four slices and "其它" with the rest in the fifth colour.
    QList<PieSlice> six = pieSlices(ranked({0.3, 0.2, 0.2, 0.1, 0.1, 0.1}));
    ASSERT_EQ(six.size(), 5);
    EXPECT_EQ(six[0].title, "选项1");
    EXPECT_EQ(six[4].title, "其它");
    // The fifth and sixth options make up the rest: 0.1 + 0.1 = 0.2. The tolerance absorbs the
    // rounding of sums of doubles.
    EXPECT_NEAR(six[4].value, 0.2, 1e-9);
    EXPECT_EQ(six[4].colour, "c4");
    // Four voted, the rest at 0: no "其它"; nothing voted: no slices.
    EXPECT_EQ(pieSlices(ranked({0.4, 0.3, 0.2, 0.1, 0, 0})).size(), 4);
    EXPECT_TRUE(pieSlices(ranked({0, 0})).isEmpty());

    // Groups come in order of first appearance and hold indexes into the input: "总部" occurs at 0
    // and 2. "匿名" is a name like the others here; keeping it closed is up to the screen.
    const QList<AnswerGroup> groups = groupByOrg({"总部", "分部", "总部", "匿名"});
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].name, "总部");
    EXPECT_EQ(groups[0].rows, (QList<int>{0, 2}));
    EXPECT_EQ(groups[2].name, "匿名");
}

namespace {

// Collects the texts a user could read. Visibility is judged relative to root, so rows of a closed
// group are left out even if the window itself is not shown. The text kept by PNLabel is
// preferred, with the label's own as fallback.
QStringList labelTexts(QWidget* root) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root)) out << (PNLabel::text(l).isEmpty() ? l->text() : PNLabel::text(l));
    return out;
}

// Runs the result screens on the navigation stack, with helpers to fetch the top screen and to
// answer the export alert.
class PollResults : public chattest::ChatScreenTest {
protected:
    // Alerts and screens go first, while the base fixture still stands. Popped screens may be
    // waiting for deleteLater, and processEvents alone does not reliably carry that out, so the
    // deferred deletes are sent explicitly.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        nav->popToRootViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ChatScreenTest::TearDown();
    }
    // Lets a push or pop settle, then gives the top screen, or null if it is of another class.
    // Callers assert on it before use.
    template <class T>
    T* top() {
        testsupport::spin(5);
        return qobject_cast<T*>(nav->topViewController());
    }
    // Calls the alert's callback with the confirming button's title, as a tap would. An ASSERT in
    // a helper leaves only the helper, so the caller still has to check that the next screen came.
    void confirmAlert() {
        AlertView_Alert* alert = testsupport::lastAlertOf<AlertView_Alert>();
        ASSERT_TRUE(alert && alert->callback());
        alert->callback()(QStringLiteral("确定"), alert);
        alert->hide();
        testsupport::spin(5);
    }
    static QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }
};

}  // namespace

// The vote's summary: counts, the pie with a slice per voted option, rows in share order; an
// option's voters grouped by organisation, "匿名" counted but closed for good; the export.
TEST_F(PollResults, VoteSummaryVotersAndExport) {
    // Two named and one anonymous voter make 3 people, and the options' 1 + 2 + 0 votes make 3
    // votes. Option 3 has no count keys, which must read as 0.
    const auto vote = CD_VoteManager::saveWithDictionary(
        {{"vote_id", "v1"}, {"vote_type", 1}, {"vote_title", "午餐"}, {"nanovotusercount", 2}, {"anovotusercount", 1},
         {"vote_item_list", QVariantList{QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "面"}, {"nanovotcount", 1}, {"nanovotusercount", 1}},
                                         QVariantMap{{"id", "i2"}, {"seq", 2}, {"t_text", "饭"}, {"nanovotcount", 1},
                                                     {"anovotcount", 1}, {"nanovotusercount", 1}, {"anovotusercount", 1}},
                                         QVariantMap{{"id", "i3"}, {"seq", 3}, {"t_text", "粥"}}}}});
    BaseViewController::pushViewController(votedDetail(vote), false);
    auto* summary = top<PollSummary_VC>();
    ASSERT_TRUE(summary);
    // The shares are 2/3, 1/3 and 0, so option 2 leads and option 3 gets no slice, though it keeps
    // its row.
    ASSERT_EQ(summary->config().slices.size(), 2);
    EXPECT_EQ(summary->config().slices[0].title, "选项2");
    const QStringList texts = labelTexts(summary->view());
    for (const char* t : {"3人参与，共3票", "选项2，饭", "共2票，其中匿名1票", "选项3，粥", "共0票，其中匿名0票"})
        EXPECT_TRUE(texts.contains(t)) << t;

    server.replyTo(VoteLogic::kVotersRoute,
                   ok(QVariantList{QVariantMap{{"org_name", "总部"}, {"org_remark", "老王"}},
                                   QVariantMap{{"org_name", "匿名"}, {"org_remark", "匿名"}}}));
    // Row 0 is option 2, the one with most votes. The voters arrive by reply, so the groups are
    // waited for after the push.
    summary->config().openRow(0);
    auto* voters = top<PollAnswers_VC>();
    ASSERT_TRUE(voters);
    ASSERT_TRUE(waitUntil([&] { return voters->groups().size() == 2; }));
    EXPECT_TRUE(labelTexts(voters->view()).contains("匿名(1票)"));
    // Index 1 is "匿名", the second name in the reply. The click must leave it closed, and "老王" is
    // not visible either because groups start closed.
    voters->clickHeader(1);
    EXPECT_FALSE(voters->isOpen(1));
    EXPECT_FALSE(labelTexts(voters->view()).contains("老王"));
    // An ordinary group opens on the same click, which shows that the refusal above is specific to
    // "匿名".
    voters->clickHeader(0);
    testsupport::spin(5);
    EXPECT_TRUE(labelTexts(voters->view()).contains("老王"));
    nav->popViewController(false);

    server.onHttp(VoteLogic::kExportRoute,
                  QVariant(ok(QVariantMap{{"file_name", "投票.xlsx"}, {"voted_users_excel", QString("AAEC")}})));
    // This only raises the question; the export screen appears once the alert is confirmed.
    summary->handleExportAction();
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("确认导出所有投票数据为Excel文件"));
    confirmAlert();
    auto* exporter = top<AnnmentCommentExport_VC>();
    ASSERT_TRUE(exporter);
    EXPECT_EQ(exporter->title(), "导出投票数据");
    // The open button becomes enabled only when the export has succeeded, so it serves as the
    // signal that the file name can be read.
    ASSERT_TRUE(waitUntil([&] { return exporter->openBtn()->isEnabled(); }));
    EXPECT_EQ(exporter->fileNameLbl()->text(), "投票.xlsx");
}

// The score's summary and raters: scores per row, a "匿名" group that opens; the score and
// sign-up exports fail with their own toasts.
TEST_F(PollResults, ScoreRatersAndFailedExports) {
    // Three ratings (1 + 2) come from two different people, hence "2人参与，共3票". Rows are ordered by
    // raters, not by average: "价格" with 2 raters and 5.0 precedes "口味" with 1 rater and 8.0.
    const auto score = CD_ScoreManager::saveWithDictionary(
        {{"score_id", "s1"}, {"score_type", 1}, {"score_title", "食堂"}, {"totalscoreusercount", 3}, {"totalscoreusercountnorepeat", 2},
         {"score_item_list", QVariantList{QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "口味"}, {"totalscoreusercount", 1},
                                                      {"totalaveragescore", "8.0"}},
                                          QVariantMap{{"id", "i2"}, {"seq", 2}, {"t_text", "价格"}, {"totalscoreusercount", 2},
                                                      {"totalaveragescore", "5.0"}}}}});
    BaseViewController::pushViewController(scoreDetail(score), false);
    auto* summary = top<PollSummary_VC>();
    ASSERT_TRUE(summary);
    const QStringList texts = labelTexts(summary->view());
    EXPECT_TRUE(texts.contains("2人参与，共3票"));
    EXPECT_EQ(summary->config().rows.first().title, "选项2，价格");  // most raters first
    EXPECT_TRUE(texts.contains("平均分：5.0分(2人评分)"));

    // One score is a text and the other a number; both must be shown in the same form, "6分" and
    // "10分".
    server.replyTo(ScoreLogic::kScorersRoute,
                   ok(QVariantList{QVariantMap{{"org_name", "匿名"}, {"org_remark", "匿名"}, {"score_number", "6"}},
                                   QVariantMap{{"org_name", "匿名"}, {"org_remark", "匿名"}, {"score_number", 10}}}));
    summary->config().openRow(0);
    auto* raters = top<PollAnswers_VC>();
    ASSERT_TRUE(raters);
    ASSERT_TRUE(waitUntil([&] { return raters->groups().size() == 1; }));
    // Unlike in a vote, the "匿名" group opens here, since the single scores are what the publisher
    // wants to read.
    raters->clickHeader(0);
    testsupport::spin(5);
    const QStringList rows = labelTexts(raters->view());
    EXPECT_TRUE(rows.contains("匿名(2人)"));
    EXPECT_TRUE(rows.contains("6分"));
    EXPECT_TRUE(rows.contains("10分"));
    nav->popViewController(false);

    // Both exports are refused by the server, so neither screen gets a file.
    server.onHttp(ScoreLogic::kExportRoute, QVariant(QVariantMap{{"code", 500}}));
    server.onHttp(SignUpLogic::kExportRoute, QVariant(QVariantMap{{"code", 500}}));
    CD_SignUpManager::saveWithDictionary({{"signup_id", "u1"}, {"signup_title", "春游"}});
    AnnouncementModel ann;
    ann.signup_id = "u1";
    // Both factories must return the same pointer type for this list to compile. Toasts accumulate
    // over the two rounds, so each screen is matched by its own failure text, and the literal
    // texts are checked after the loop.
    for (auto* screen : {PollExports::scoreExport(score), PollExports::signUpExport(ann)}) {
        BaseViewController::pushViewController(screen, false);
        ASSERT_TRUE(waitUntil([&] { return toasts.contains(screen->failedText()); }));
        // Without a file there is nothing to open, so the button must still be disabled after the
        // failure.
        EXPECT_FALSE(screen->openBtn()->isEnabled());
        nav->popViewController(false);
    }
    EXPECT_TRUE(toasts.contains("导出评分详情失败"));
    EXPECT_TRUE(toasts.contains("导出报名详情失败"));
}
