// The vote, score and sign-up composers on a real navigation stack: the order in which their
// checks speak, the poll they build (a plain definition, as it is sent), the choice stepper,
// the end time and its default, picture options, and one publish through to the push link.
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/AnnouncementCompose/AnnmentVoteBottomBoardView.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/Score/Annment_NewScore_VC.h"
#include "features/Score/AnnmentScore_New_View.h"
#include "features/SignUp/Annment_NewBaoming_VC.h"
#include "features/Vote/AnnmentVote_New_view.h"
#include "features/Vote/AnnmentPoll_New_View.h"
#include "RenderChecks.h"
#include "TestHelpers.h"
#include "uikit/AutoGrowingTextView.h"
#include <QtWidgets/QLabel>
#include "features/Vote/Annment_NewVote_VC.h"
#include "stores/CD_VoteManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNSwitch.h"
#include "composers/ComposerTestSupport.h"
#include "foundation/Clock.h"
#include "ui/PickerView.h"

using namespace composertest;
using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

QImage picture() {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

class PollComposer : public ComposerTest {
protected:
    int sids = 0;
    void SetUp() override {
        ComposerTest::SetUp();
        AnnouncementManager::installHooks();
        server.onHttp(GetData::kResourceUploadRoute, [this](const testsupport::HttpRequestRecord&) {
            return HttpReply::json(QVariantMap{{"code", 200}, {"data", QVariantMap{{"sid", QString("sid-%1").arg(++sids)}}}});
        });
    }
    static void fill(Annment_PageNew_View* page, const QString& title, const QString& explain) {
        page->titleTextField()->setText(title);
        page->vateExplainField()->setText(explain);
    }
    static void switchMore(Annment_PageNew_View* page, bool on) { page->moreSetting()->setOn(on, false, true); }
    // The settings' validity: on with that end, or off.
    static void validity(Annment_New_VC* screen, std::optional<QDateTime> end) {
        PNSwitch* sw = screen->settingView()->timeHeader()->accessorySwitch();
        if (end) screen->settingView()->timeNumber = *end;
        sw->setOn(bool(end));
        if (auto* vote = qobject_cast<AnnmentPollCompose_VC*>(screen)) vote->handleSettingViewStatusChanged();
        if (auto* signUp = qobject_cast<Annment_NewBaoming_VC*>(screen)) signUp->handleSettingViewStatusChanged();
    }
    // Taps "发布" and answers what was shown and handed over.
    QString submit(Annment_New_VC* screen) {
        toasts.clear();
        screen->submitData().pollDefinition.clear();
        screen->handleSubmit();
        closeAlerts();
        return toasts.value(0);
    }
    bool pictureUploaded(VoteImageItemView* item) {
        item->setImage(picture());
        return waitUntil([item] { return item->status() == VoteImageItemView::kUploaded; });
    }
};

}  // namespace

// Each check of the vote speaks in its order; a settings error only after the vote passed.
TEST_F(PollComposer, VoteChecksSpeakInOrderAndBuildTheRecord) {
    auto* screen = show(new Annment_NewVote_VC);
    auto* page = qobject_cast<AnnmentVote_New_view*>(screen->selectedPage());
    ASSERT_TRUE(page && page->isViewLoaded());
    EXPECT_EQ(page->textOptions().size(), 2);
    struct Case {
        QString title, explain, first, second, toast;
    };
    const QString t41(41, QLatin1Char('t'));
    const QList<Case> cases{
        {"", "说明", "面", "饭", "请添加标题"},
        {t41, "", "面", "饭", "标题文字超出限制"},
        {"午餐", "", "面", "饭", "请输入投票说明"},
        {"午餐", QString(2001, QLatin1Char('e')), "", "", "投票说明文字超出限制"},
        {"午餐", "说明", "面", "", "选项2,不能为空"},
        {" ", "说明", "面", "饭", ""},  // white space is a title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        fill(page, c.title, c.explain);
        page->textOptions()[0]->setText(c.first);
        page->textOptions()[1]->setText(c.second);
        EXPECT_EQ(submit(screen), c.toast);
    }
    const QVariantMap poll = screen->submitData().pollDefinition;
    EXPECT_EQ(poll.value("vote_title"), " ");
    EXPECT_EQ(poll.value("vote_type"), 1);
    EXPECT_EQ(poll.value("vote_item_list"),
              (QVariantList{QVariantMap{{"seq", 1}, {"t_text", "面"}}, QVariantMap{{"seq", 2}, {"t_text", "饭"}}}));
    for (const auto& [key, value] : {std::pair{"min_multiselect", 1}, {"is_multiselect", 0}, {"max_multiselect", 1},
                                     {"vote_close_time", 0}, {"anonymous_type", 1}, {"vote_result_visible_type", 2},
                                     {"max_vote_count", 1}})
        EXPECT_EQ(poll.value(key).toInt(), value) << key;
    EXPECT_FALSE(poll.contains("vote_top_pic_sid"));
    // Nothing of the composed vote is in the store.
    EXPECT_FALSE(CD_VoteManager::getVoteByVoteId(poll.value("vote_id").toString()));

    for (const QString& level : Announce_SettingView::kLevelNames) screen->settingView()->tapLevel(level);
    fill(page, "", "说明");
    EXPECT_EQ(submit(screen), "请添加标题");
    fill(page, "午餐", "说明");
    EXPECT_EQ(submit(screen), "请选择要发送给的成员");
}

// The stepper runs from 1 to the number of options and follows a removed option down; it
// decides single or multiple choice only while "更多设置" is on.
TEST_F(PollComposer, VoteStepperStaysWithinTheOptions) {
    auto* screen = show(new Annment_NewVote_VC);
    auto* page = qobject_cast<AnnmentVote_New_view*>(screen->selectedPage());
    fill(page, "午餐", "说明");
    page->addOption();
    for (int i = 0; i < 3; ++i) page->textOptions()[i]->setText(QString::number(i));
    switchMore(page, true);
    NumberInputArrowView* stepper = page->allowSelectNo();
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->number(), 1);
    toasts.clear();
    stepper->_decreaseClick();
    EXPECT_EQ(toasts, QStringList{AnnmentVote_New_view::kTooFewText});
    stepper->_increaseClick();
    stepper->_increaseClick();
    toasts.clear();
    stepper->_increaseClick();
    EXPECT_EQ(toasts, QStringList{AnnmentVote_New_view::kTooManyText});
    EXPECT_EQ(stepper->number(), 3);
    page->removeOption(page->textOptions()[2]);
    EXPECT_EQ(stepper->number(), 2);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("is_multiselect"), 1);
    EXPECT_EQ(screen->submitData().pollDefinition.value("max_multiselect"), 2);
    switchMore(page, false);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("max_multiselect"), 1);
}

// The end time follows the settings' validity until one is held; the picker opens a week
// ahead without one and its "默认" brings the default back.
TEST_F(PollComposer, EndTimeFollowsTheValidityUntilHeld) {
    auto* screen = show(new Annment_NewVote_VC);
    auto* page = qobject_cast<AnnmentVote_New_view*>(screen->selectedPage());
    fill(page, "午餐", "说明");
    page->textOptions()[0]->setText("面");
    page->textOptions()[1]->setText("饭");
    const QDateTime now = platform::now();
    const QDateTime end = now.addDays(3);
    validity(screen, end);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("vote_close_time").toDouble(), double(end.toMSecsSinceEpoch()));
    // The picture page, never shown, takes the same end when it loads.
    EXPECT_EQ(screen->pages()[1]->endTime(), end);

    // Held: a later validity moves the default and the latest date, not the end time.
    const QDateTime later = now.addDays(5);
    validity(screen, later);
    switchMore(page, true);
    EXPECT_EQ(page->endTime(), end);
    EXPECT_EQ(page->endTimeDefault(), later);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("vote_close_time").toDouble(), double(end.toMSecsSinceEpoch()));

    // Without any validity: "永久有效", 0, and the picker opens a week ahead.
    auto* fresh = show(new Annment_NewVote_VC);
    auto* p2 = qobject_cast<AnnmentVote_New_view*>(fresh->selectedPage());
    EXPECT_EQ(Annment_PageNew_View::endTimeStringWithDate(p2->endTime()), "永久有效");
    AnnmentVoteBottomBoardView* board = p2->displayTimePickerWithCell(nullptr);
    auto* picker = board->findChild<platform::DatePicker*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->date().toSecsSinceEpoch(), now.addSecs(Annment_PageNew_View::kDefaultEndSeconds).toSecsSinceEpoch());
    board->doneAction();
    EXPECT_TRUE(p2->endTime());
    board = p2->displayTimePickerWithCell(nullptr);
    board->clearAction();
    EXPECT_FALSE(p2->endTime());
}

// Picture options: problems name their row, untouched rows are passed over, and the kept
// options are numbered without gaps; the main picture must have arrived.
TEST_F(PollComposer, PictureOptionsAndTheMainPicture) {
    auto* screen = show(new Annment_NewVote_VC);
    screen->selectPage(1);
    auto* page = qobject_cast<AnnmentVote_New_view*>(screen->selectedPage());
    ASSERT_TRUE(page && page->isViewLoaded());
    fill(page, "风景", "选一张");
    page->addOption();
    QList<VoteImageItemView*> items = page->imageOptions();
    ASSERT_EQ(items.size(), 3);
    items[0]->textField()->setText("山");
    EXPECT_EQ(submit(screen), "选项1，没有添加图片");
    ASSERT_TRUE(pictureUploaded(items[0]));
    EXPECT_EQ(submit(screen), "选项不足两项");
    ASSERT_TRUE(pictureUploaded(items[2]));
    EXPECT_EQ(submit(screen), "选项3，没有添加描述");
    items[2]->textField()->setText("海");
    EXPECT_EQ(submit(screen), "");
    const QVariantList options = screen->submitData().pollDefinition.value("vote_item_list").toList();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1].toMap().value("seq"), 2);
    EXPECT_EQ(options[1].toMap().value("p_text"), "海");
    EXPECT_EQ(options[1].toMap().value("p_sid"), items[2]->sid());
    EXPECT_EQ(screen->submitData().pollDefinition.value("vote_type"), 2);

    page->setMainImage(picture());
    ASSERT_TRUE(page->mainImageView());
    EXPECT_EQ(submit(screen), "主图正在上传中");
    ASSERT_TRUE(waitUntil([&] { return page->mainImageView()->status() == VoteImageItemView::kUploaded; }));
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("vote_top_pic_sid"), page->mainImageView()->sid());
}

// A score takes one option; an empty one names its place; its own texts and keys.
TEST_F(PollComposer, ScoreTakesOneOption) {
    auto* screen = show(new Annment_NewScore_VC);
    auto* page = screen->selectedPage();
    ASSERT_TRUE(page && page->isViewLoaded());
    EXPECT_EQ(page->vateExplainField()->placeholder(), "请输入评分说明");
    ASSERT_EQ(page->textOptions().size(), 1);
    fill(page, "食堂", "");
    EXPECT_EQ(submit(screen), "请输入评分说明");
    fill(page, "食堂", "打分");
    EXPECT_EQ(submit(screen), "选项1,不能为空");
    page->textOptions()[0]->setText("口味");
    EXPECT_EQ(submit(screen), "");
    const QVariantMap poll = screen->submitData().pollDefinition;
    EXPECT_EQ(poll.value("score_item_list"), (QVariantList{QVariantMap{{"seq", 1}, {"t_text", "口味"}}}));
    EXPECT_EQ(poll.value("max_score_count"), 1);
    EXPECT_EQ(poll.value("score_close_time"), 0);
    EXPECT_FALSE(poll.contains("max_multiselect"));
    switchMore(page, true);
    page->setAnonymity(2);
    page->setVisibleType(0);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("anonymous_type"), 2);
    EXPECT_EQ(screen->submitData().pollDefinition.value("score_result_visible_type"), 0);
    EXPECT_EQ(screen->submitData().annTitle, "食堂");
}

// The sign-up's limit: "不限" is 0, one press on plus is 1, switching "更多设置" off sends the
// defaults and on again starts the limit over.
TEST_F(PollComposer, SignUpLimitAndDefaults) {
    auto* screen = show(new Annment_NewBaoming_VC);
    AnnmentBaoming_Form* form = screen->form();
    ASSERT_TRUE(form);
    fill(form, "春游", "");
    EXPECT_EQ(submit(screen), "请输入报名说明");
    fill(form, "春游", "周六");
    const QDateTime end = platform::now().addDays(2);
    validity(screen, end);
    switchMore(form, true);
    form->setVisibleType(1);
    NumberInputArrowView* stepper = form->maxBaomingCount();
    ASSERT_TRUE(stepper);
    EXPECT_EQ(submit(screen), "");
    EXPECT_EQ(screen->submitData().pollDefinition.value("signup_usercount_limit"), 0);
    stepper->_increaseClick();
    EXPECT_EQ(submit(screen), "");
    QVariantMap poll = screen->submitData().pollDefinition;
    EXPECT_EQ(poll.value("signup_usercount_limit"), 1);
    EXPECT_EQ(poll.value("signup_result_visible_type"), 1);
    EXPECT_EQ(poll.value("signup_close_time").toDouble(), double(end.toMSecsSinceEpoch()));
    toasts.clear();
    stepper->_decreaseClick();
    EXPECT_EQ(toasts, QStringList{AnnmentBaoming_Form::kTooFewText});

    switchMore(form, false);
    EXPECT_EQ(submit(screen), "");
    poll = screen->submitData().pollDefinition;
    EXPECT_EQ(poll.value("signup_usercount_limit"), 0);
    EXPECT_EQ(poll.value("signup_result_visible_type"), 2);
    EXPECT_EQ(poll.value("signup_close_time").toDouble(), double(end.toMSecsSinceEpoch()));
    switchMore(form, true);
    EXPECT_TRUE(stepper->isEmpty());
    EXPECT_EQ(form->visibleType(), 1u);
}

// "发布" and "确定": the vote goes out on its route as composed.
TEST_F(PollComposer, PublishSendsTheComposedVote) {
    auto* screen = show(new Annment_NewVote_VC);
    auto* page = screen->selectedPage();
    fill(page, "午餐", "说明");
    page->textOptions()[0]->setText("面");
    page->textOptions()[1]->setText("饭");
    screen->handleSubmit();
    ASSERT_TRUE(press<AlertView_Alert>("确定"));
    const auto frame = server.waitForFrame(AnnouncementManager::publishRouteOfKind(7));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_board_title"), "午餐");
    const QVariantList votes = frame->body.value("vote_list").toList();
    ASSERT_EQ(votes.size(), 1);
    EXPECT_EQ(votes.first().toMap().value("vote_item_list").toList().size(), 2);
}

// A text view that grows rebuilds the page; the same views come back with their text, and the
// growing one keeps the focus.
TEST_F(PollComposer, RebuildsKeepTheInputAndTheFocus) {
    auto* screen = show(new Annment_NewVote_VC);
    auto* page = screen->selectedPage();
    fill(page, "午餐", "说明");
    page->textOptions()[0]->setText("面");
    AutoGrowingTextView* title = page->titleTextField();
    UITextFieldEx* option = page->textOptions()[0];
    title->becomeFirstResponder();
    page->growingTextViewDidChangeHeight(title, 60);
    testsupport::spin(10);
    EXPECT_EQ(page->titleTextField(), title);
    EXPECT_EQ(page->textOptions()[0], option);
    EXPECT_EQ(title->text(), "午餐");
    EXPECT_EQ(option->text(), "面");
    EXPECT_TRUE(title->isFirstResponder());
    EXPECT_TRUE(title->isVisibleTo(&phone->window()));
}

// The vote and score composers as drawn after a tap on "添加选项": the title's input stays below
// the navigation bar, whole in sight, and every text lies inside its widget.
TEST_F(PollComposer, TitleStaysBelowTheBarAfterAnOptionIsAdded) {
    for (const bool score : {false, true}) {
        SCOPED_TRACE(score ? "score" : "vote");
        AnnmentPollCompose_VC* screen = score ? static_cast<AnnmentPollCompose_VC*>(show(new Annment_NewScore_VC))
                                              : show(new Annment_NewVote_VC);
        auto* page = screen->selectedPage();
        ASSERT_TRUE(page);
        const auto optionsBefore = page->optionCount();
        // Enough options that the page must scroll to show the newest.
        for (int i = 0; i < 4; ++i) {
            QWidget* add = nullptr;
            for (QLabel* l : page->findChildren<QLabel*>())
                if (l->text() == AnnmentPoll_New_View::kAddOptionText && l->isVisible()) add = l;
            ASSERT_TRUE(add) << i;
            testsupport::tap(add);
            testsupport::spin(30);
        }
        EXPECT_EQ(page->optionCount(), optionsBefore + 4);
        testsupport::renderToPng(&phone->window(), score ? "score-composer-added4" : "vote-composer-added4");
        AutoGrowingTextView* title = page->titleTextField();
        ASSERT_TRUE(title);
        const int barBottom = nav->navigationBar()->mapTo(&phone->window(), QPoint(0, nav->navigationBar()->height())).y();
        const QRect titleInWindow(title->mapTo(&phone->window(), QPoint(0, 0)), title->size());
        EXPECT_GE(titleInWindow.top(), barBottom) << "the title's input under the bar";
        EXPECT_EQ(title->visibleRegion().boundingRect(), title->rect());
        EXPECT_EQ(rendercheck::clippedTexts(page), QStringList());
        testsupport::renderToPng(&phone->window(), score ? "score-composer-added" : "vote-composer-added");
        nav->popToRootViewController(false);
        testsupport::spin(5);
    }
}
