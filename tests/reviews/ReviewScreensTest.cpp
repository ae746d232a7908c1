// The review screens against the test server: the summary's two layouts and its "+1", the
// review cells of each kind with bad input kept plain and bounded, the review screen's paging
// order after a pull and its cached row heights, a send missing its picture, the Q&A like of
// one's own entry, the switch screen returning to the stored state on a refusal, the
// self-assessment bound, the my-reviews screen's kinds, page order and empty footer, and a user
// banned from the Q&A service taken back to the chat he came from.
#include <QtWidgets/QLabel>

#include "features/Chat/UserChat_VC.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/TagMyReview_MyReviewCell.h"
#include "features/Tag/TagMyReview_ViewController.h"
#include "features/Tag/TagReviewModify_ViewController.h"
#include "features/Tag/TagReviewSetting_ViewController.h"
#include "features/Tag/TagReview_MyReviewView.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "features/Tag/TagReview_ViewController.h"
#include "client/GetData/FieldLimits.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "features/Voice/AudioButton.h"
#include "stores/CD_User.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITextViewEx.h"
#include "RenderChecks.h"
#include "owntags/OwnTagsSupport.h"
#include "foundation/TagKind.h"

using testsupport::waitUntil;

namespace {

// Gives the reviews of one entry and pages by time: the request carries the timestamp to read back
// from, with 0 for the newest page.
const QString kHobbyReviews = QStringLiteral("api.hobbyHandler.get_comments_by_user_hobby_id");
// Gives the reviews the signed-in user wrote, over many entries, and pages by "skip", the number
// of rows already loaded.
const QString kHobbyMine = QStringLiteral("api.hobbyHandler.get_hobby_comments_by_uid");

// Builds an entry whose kind, owner and self-assessment vary while the rest is fixed. Tests
// compare uid with kMe to get one's own or another user's entry, and the page data repeats the ids
// "e1" and "t1", so these must change together.
std::shared_ptr<HobbyAndInterestModelBase> entryOf(qint64 type, const QString& uid, const QString& evaluate = {}) {
    auto e = std::make_shared<HobbyAndInterestModelBase>();
    e->tagType = type;
    e->strUid = uid;
    e->strOwnerTagId = QStringLiteral("e1");
    e->strTagId = QStringLiteral("t1");
    e->strTagName = QStringLiteral("篮球");
    e->strMyEvaluate = evaluate;
    // The starting like count. The summary test expects the label "4" and then sends a model with
    // 5, so a new value here must be carried over there.
    e->iBeGood = 4;
    e->iBeBad = 1;
    e->iReviewCount = 2;
    // Reviews are allowed at the start, which is why the setting screen, whose switch forbids
    // them, is expected to open with the switch off.
    e->bIsReviewAble = true;
    return e;
}

// Makes one review as the server would send it. The time is in milliseconds, while the model's
// fReviewTime is in seconds: 300000 here is read back as 300.
QVariantMap reviewItem(qint64 code, double ms, const QVariantMap& more = {}) {
    QVariantMap item{{"msg_type", code},
                     {"create_time", ms},
                     {"is_anonymous", false},
                     {"my_user_info", QVariantMap{{"uid", "1003"}, {"nickname", "张三"}}}};
    // QVariantMap::insert replaces a value under the same key, so a case can override a default,
    // for example is_anonymous, as well as add fields.
    for (auto it = more.cbegin(); it != more.cend(); ++it) item.insert(it.key(), it.value());
    return item;
}

// Goes through the network parser instead of filling a model by hand, so the raw codes and field
// names are under test along with the cell.
std::shared_ptr<TagReviewModelBase> reviewOf(const QVariantMap& item) {
    return std::make_shared<TagReviewModelBase>(
        TagReviewModelBase::initWithDictionaryFromNetByTagId(tagTypeValue(TagType::Hobby), item, {}, nullptr));
}

// Adds nothing to the base fixture; the separate type gives these tests a suite name of their own.
class ReviewScreensTest : public owntags::OwnTagsTest {};

TEST_F(ReviewScreensTest, SummaryLaysOutByKindAndFloatsPlusOneFromTheCountThatChanged) {
    struct Case {
        qint64 type;
        bool zelta;
    };
    for (const Case& c : {Case{tagTypeValue(TagType::Hobby), false}, Case{tagTypeValue(TagType::ZeltaAnswer), true}}) {
        SCOPED_TRACE(c.type);
        // The height starts at 0 on purpose: the view must work out its own height from the width
        // of 375 once it has a model.
        TagReview_MyReviewView view(QRectF(0, 0, 375, 0));
        view.setModel(entryOf(c.type, "1002"));
        EXPECT_EQ(view.evaluateLabel()->text(), QStringLiteral("无"));
        EXPECT_TRUE(view.modifyButton()->isHidden()) << "another user's empty self-assessment takes no taps";
        EXPECT_EQ(view.badButton() == nullptr, c.zelta) << "a Q&A entry has no dislike";
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first row
        // below it, then the gap of 12. A label at y 10 with height 20 has bottom 29, and the bar
        // starts at 42.
        const double barTop = view.evaluateLabel()->geometry().bottom() + 1 + 12;
        if (c.zelta) EXPECT_EQ(view.height(), int(barTop + TagReview_MyReviewView::kZeltaBarHeight));
        else EXPECT_EQ(view.goodLabel()->text(), QStringLiteral("4"));

        // A second object, not a change to the one the view was given, so the old count of 4 and
        // the new count of 5 exist side by side.
        auto liked = entryOf(c.type, "1002");
        liked->iBeGood = 5;
        view.updateTagModel(liked, true);
        ASSERT_TRUE(view.plusLabel());
        EXPECT_EQ(view.plusLabel()->text(), QStringLiteral("+1"));
        // The button's centre is in its own coordinates and the label's geometry is in its
        // parent's, so the point is mapped to the view before the two are compared.
        EXPECT_EQ(view.plusLabel()->geometry().center(), view.goodButton()->mapTo(&view, view.goodButton()->rect().center()));
        auto disliked = entryOf(c.type, "1002");
        // Here the likes go from 5 back to 4 and the dislikes stay at 1, yet the label must move
        // to the dislike button. The false flag picks the place, not a rise in iBeBad.
        view.updateTagModel(disliked, false);
        // The label from the like just before must be gone too, or the pointer would still be set.
        if (c.zelta) EXPECT_EQ(view.plusLabel(), nullptr) << "nothing floats without a dislike count";
        else EXPECT_EQ(view.plusLabel()->geometry().center(), view.badButton()->mapTo(&view, view.badButton()->rect().center()));
    }
    // A long self-assessment is cut at 60 points and opens for anybody; one's own always opens.
    TagReview_MyReviewView view(QRectF(0, 0, 375, 0));
    view.setModel(entryOf(tagTypeValue(TagType::Hobby), "1002", QString(400, QChar(u'长'))));
    EXPECT_LE(view.evaluateLabel()->height(), 60);
    EXPECT_FALSE(view.modifyButton()->isHidden());
    // One's own entry with an empty text still offers the button, unlike the other user's empty
    // entry in the loop above, because the owner has to be able to write the first one.
    view.setModel(entryOf(tagTypeValue(TagType::Hobby), kMe));
    EXPECT_FALSE(view.modifyButton()->isHidden());
}

TEST_F(ReviewScreensTest, CellsShowEachKindWithItsTextPlainAndBounded) {
    struct Case {
        const char* name;
        QVariantMap item;
        const char* media;  // class of the media view, "" for none
        QString text;
    };
    // The length counts QChars, not bytes: 102400 of them, far above the limit that the last case
    // expects the text to be cut to.
    const QString huge(100 * 1024, QChar(u'字'));
    // Code 65 is plain text, 66 to 68 each bring a media view, and 200 stands for a kind the
    // program does not know: it must show the unsupported text even though the item has a
    // text_content. Markup is compared literally, so a label that rendered the tags would have to
    // be fed something else than reviewText returns.
    const QList<Case> cases{
        {"text", reviewItem(65, 1e12, {{"text_content", "<b>好</b>"}}), "", "<b>好</b>"},
        {"picture", reviewItem(66, 1e12, {{"breviary_img_url", "http://127.0.0.1:1/t.jpg"}, {"description_content", "图说"},
                                          {"description_color", 255}}),
         "PNAvatarView", "图说"},
        {"voice without length", reviewItem(67, 1e12, {{"voice_url", "http://127.0.0.1:1/v.amr"}, {"description_content", "声"}}),
         "AudioButton", "声"},
        {"video", reviewItem(68, 1e12, {{"video_url", "ftp://x"}, {"description_content", "看"}}), "platform::Button", "看"},
        {"unknown kind", reviewItem(200, 1e12, {{"text_content", "x"}}), "", TagReviewModelBase::kUnsupportedText},
        {"100 KB text", reviewItem(65, 1e12, {{"text_content", huge}}), "", huge.left(FieldLimits::kReviewText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        // The host owns the cell as its parent and deletes it at the end of each round, so the
        // cell must not be deleted here or placed on the stack after the host.
        auto* hosted = new TagReview_OptReviewCell(QString(), &host);
        TagReview_OptReviewCell& cell = *hosted;
        cell.setReviewModel(reviewOf(c.item));
        EXPECT_EQ(cell.reviewText(), c.text);
        EXPECT_EQ(cell.nameText(), QStringLiteral("张三"));
        // An empty class name has the terminator as its first character, which reads as false and
        // selects the branch expecting no media view.
        if (*c.media) {
            ASSERT_TRUE(cell.mediaView());
            // inherits() compares names from the meta-object, so a class in a namespace needs its
            // qualified name, as in "platform::Button". A subclass passes as well.
            EXPECT_TRUE(cell.mediaView()->inherits(c.media)) << cell.mediaView()->metaObject()->className();
            EXPECT_LE(cell.mediaView()->geometry().bottom(), cell.reviewTextRect().top()) << "the description below";
        } else {
            EXPECT_FALSE(cell.mediaView());
        }
        EXPECT_GT(cell.height(), cell.reviewTextRect().bottom());
        EXPECT_LT(cell.height(), 20000) << "a bounded text makes a bounded row";
        // Very tall rows stop here with their size checked; the drawing checks below would need a
        // grab as tall as the row.
        if (cell.height() > 1000) continue;
        // Drawn as a reader sees it: the name whole, the review text in ink inside the row.
        host.resize(375, cell.height());
        // The widget has to be shown and its pending events handled before the grab, so that
        // layout and visibility are settled when the pixels are read.
        host.show();
        QApplication::processEvents();
        EXPECT_EQ(rendercheck::clippedTexts(&host), QStringList());
        const QImage shot = host.grab().toImage();
        // The text rectangle is relative to the content box, while the image is of the host, so
        // its corner is mapped first.
        const QRect textArea(cell.contentBox()->mapTo(&host, cell.reviewTextRect().topLeft()), cell.reviewTextRect().size());
        // The colour passed for comparison is sampled one pixel in from the left edge and on the
        // third row from the bottom, so this spot has to stay free of content.
        EXPECT_GT(rendercheck::inkCount(shot, textArea, shot.pixelColor(1, shot.height() - 3)), 20);
        // A fixed area at 65, 5 in the content box, tied to the cell's layout: if the name moves
        // there, this rectangle must move with it.
        const QRect nameArea(cell.contentBox()->mapTo(&host, QPoint(65, 5)), QSize(40, 15));
        EXPECT_GT(rendercheck::inkCount(shot, nameArea, shot.pixelColor(1, shot.height() - 3)), 5) << "the name is drawn";
    }
    // Anonymous: the name and the placeholder avatar, which takes no taps.
    TagReview_OptReviewCell cell;
    // The item still carries the nickname from reviewItem, so the check shows that the anonymous
    // flag wins over a name that was sent.
    cell.setReviewModel(reviewOf(reviewItem(65, 1e12, {{"text_content", "匿"}, {"is_anonymous", true}})));
    EXPECT_EQ(cell.nameText(), QStringLiteral("匿名"));
    EXPECT_FALSE(cell.avatarTakesTaps());
    // A picture box keeps its proportions within 160 x 140 and is never enlarged.
    EXPECT_EQ(TagReview_OptReviewCell::fittedPictureSize({320, 140}), QSizeF(160, 70));
    // Filling the box would need a scale of 1.6, the smaller of 160/100 and 140/50; the size stays
    // as it is because the scale may not pass 1.
    EXPECT_EQ(TagReview_OptReviewCell::fittedPictureSize({100, 50}), QSizeF(100, 50));
    // The height is the tighter bound: 140/20000 is 0.007 against 160/20000, which is 0.008, so
    // both sides become 140.
    EXPECT_EQ(TagReview_OptReviewCell::fittedPictureSize({20000, 20000}), QSizeF(140, 140));
}

TEST_F(ReviewScreensTest, APullPutsOlderReviewsFirstAndRowsAreMeasuredOnce) {
    // Each page lists its newest review first, matching the "timedesc" order requested, so the
    // screen has to turn it round to show the oldest at the top.
    QList<QVariantMap> pages{
        owntags::ok(QVariantMap{{"_id", "e1"}, {"user_hobby_comment", QVariantList{reviewItem(65, 300000, {{"text_content", "c"}}),
                                                                         reviewItem(65, 200000, {{"text_content", "b"}})}}}),
        owntags::ok(QVariantMap{{"_id", "e1"}, {"user_hobby_comment", QVariantList{reviewItem(65, 100000, {{"text_content", "a"}}),
                                                                         reviewItem(65, 50000, {{"text_content", "0"}})}}})};
    // Hands out one page per request and then empty replies, so an extra request neither takes
    // from an empty list nor repeats a review.
    server.onRoute(kHobbyReviews, [&pages](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        return pages.isEmpty() ? owntags::ok(QVariantMap{}) : pages.takeFirst();
    });
    auto* screen = new TagReview_ViewController;
    screen->setTagModel(entryOf(tagTypeValue(TagType::Hobby), "1002"));
    push(screen);
    const auto texts = [screen] {
        QStringList out;
        for (const auto& r : screen->reviewDatas()) out << r->strReviewTextContent;
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts(), QStringList({"b", "c"}));
    EXPECT_EQ(server.frames(kHobbyReviews).first().body.value("timestamp").toDouble(), 0);
    EXPECT_EQ(server.frames(kHobbyReviews).first().body.value("sort_type").toString(), QStringLiteral("timedesc"));
    // Reloading first makes the table ask for the heights of the first page, so they belong to the
    // baseline and not to the two rows the pull adds.
    screen->tableView()->reloadData();
    const int measured = screen->cachedHeights();
    screen->_handleTagHeaderRefresh();
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 4; }));
    EXPECT_EQ(texts(), QStringList({"0", "a", "b", "c"}));
    // The second request starts from the oldest review already loaded, "b" at 200000 ms, and not
    // from the newest or from the top row's position.
    EXPECT_EQ(server.frames(kHobbyReviews).last().body.value("timestamp").toDouble(), 200000);
    EXPECT_EQ(screen->cachedHeights(), measured + 2) << "rows already measured are not laid out again";
}

TEST_F(ReviewScreensTest, SendsThatCannotLeaveAreToldAndOwnQaLikesRefused) {
    auto* screen = new TagReview_ViewController;
    screen->setTagModel(entryOf(tagTypeValue(TagType::ZeltaAnswer), kMe));
    push(screen);
    struct Case {
        std::function<void()> send;
        QString alert;
    };
    // Each case has nothing that could be sent: an empty name, names that mean a directory, a name
    // with no stored picture, and an empty text.
    const QList<Case> cases{
        {[screen] { screen->sendImageWithFileName(QString(), {}); }, TagReview_ViewController::kNoPictureText},
        {[screen] { screen->sendImageWithFileName("..", {}); }, TagReview_ViewController::kNoPictureText},
        {[screen] { screen->sendImageWithFileName("never-stored.jpg", {}); }, TagReview_ViewController::kNoPictureText},
        {[screen] { screen->sendAudioWithFileName(".", {}); }, TagReview_ViewController::kNoVoiceText},
        {[screen] { screen->sendTextWithContent(QString()); }, TagReview_ViewController::kEmptyText},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{c.alert});
        // The alert is cleared after each case because the check compares the whole list of shown
        // messages, and a leftover would fail the next one.
        AlertView_Manager::shared().removeAllAlertViews();
    }
    testsupport::tap(screen->myReviewView()->goodButton());
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{TagReview_ViewController::kOwnLikeText});
    // Frames travel asynchronously. Without this wait the loop below could pass just because a
    // wrongly sent request had not arrived yet.
    settle();
    // Loading the screen may send frames of its own, so the test looks for review and like routes
    // by part of their name instead of expecting no traffic.
    for (const auto& f : server.frames())
        EXPECT_FALSE(f.route.contains("comment_by") || f.route.contains("juadge")) << f.route.toStdString();
}

// An industry's entry reviewed while no industry is current: the typed review is not sent,
// and the screen says so instead of doing nothing.
TEST_F(ReviewScreensTest, AnIndustryReviewWithNoCurrentIndustryIsTold) {
    IndustryTagLogic logic;  // no current industry
    auto* screen = new TagReview_ViewController;
    screen->setTagModel(entryOf(tagTypeValue(TagType::Industry), "1002"));
    screen->setTagLogic(&logic);
    push(screen);
    UIReviewToolbar* bar = screen->reviewToolbar();
    // A disabled bar would ignore the keys and the tap, and the missing alert would then point to
    // the wrong cause, so this is required before typing.
    ASSERT_TRUE(bar && bar->isEnabled());
    QTest::keyClicks(bar->textView()->internalTextView(), "good");
    testsupport::tap(bar->sendBtn());
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{TagReview_ViewController::kPostFailedText});
    AlertView_Manager::shared().removeAllAlertViews();
    settle();
    for (const auto& f : server.frames()) EXPECT_FALSE(f.route.contains("comment_by")) << f.route.toStdString();
}

TEST_F(ReviewScreensTest, ARefusedSwitchReturnsToTheStoredStateAndTheEditorHoldsItsBound) {
    answer("api.hobbyHandler.modify_user_hobby_relation", {{"code", 500}});
    auto* setting = new TagReviewSetting_ViewController;
    setting->setTagModel(entryOf(tagTypeValue(TagType::Hobby), kMe));
    push(setting);
    // The switch means "forbid reviews", the reverse of bIsReviewAble: true in the model shows as
    // off.
    EXPECT_FALSE(setting->reviewSwitch()->isOn());
    testsupport::tap(setting->reviewSwitch());
    ASSERT_TRUE(waitUntil([&] { return !server.frames("api.hobbyHandler.modify_user_hobby_relation").isEmpty(); }));
    // The request carries the state wanted by the tap, 1 for forbidden, before it is known whether
    // the server accepts it.
    EXPECT_EQ(server.frames("api.hobbyHandler.modify_user_hobby_relation").first().body.value("is_forbid_comment").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return !setting->reviewSwitch()->isOn(); })) << "not taken: the switch is off again";
    // The model must not take the new value on a refusal, since the switch is set back from the
    // stored state.
    EXPECT_TRUE(setting->tagModel()->bIsReviewAble);

    auto* modify = new TagReviewModify_ViewController;
    modify->setTagModel(entryOf(tagTypeValue(TagType::Hobby), kMe, QStringLiteral("旧")));
    push(modify);
    ASSERT_TRUE(modify->textView());
    // One character above the limit, the smallest text that has to be refused.
    modify->textView()->setText(QString(FieldLimits::kSelfAssessment + 1, QChar(u'字')));
    modify->_onSubmitButtonClickEvent();
    // The list covers the whole test, so the first message comes from the refused switch above and
    // the second from the editor. Reordering the two halves changes this expectation.
    EXPECT_EQ(toasts, QStringList({"通过用户爱好ID设置是否允许评论失败", TagReviewModify_ViewController::kOverLimitText}));
    EXPECT_TRUE(server.frames("api.hobbyHandler.modify_self_assessment_by_user_hobby_id").isEmpty());
    // Another user's self-assessment only reads.
    auto* reading = new TagReviewModify_ViewController;
    // The owner "1002" is not the signed-in user, which selects the reading label in place of the
    // text view and the done button.
    reading->setTagModel(entryOf(tagTypeValue(TagType::Hobby), "1002", QStringLiteral("别人的")));
    push(reading);
    EXPECT_FALSE(reading->textView());
    EXPECT_FALSE(reading->doneButton());
    EXPECT_EQ(reading->readingLabel()->text(), QStringLiteral("别人的"));
}

TEST_F(ReviewScreensTest, MyReviewsShowTheSettledKindNewestFirstPerPage) {
    struct Kinds {
        qint64 type;
        QList<qint64> types;
        qint64 shown;
    };
    using enum TagType;
    // The kind asked for is not always the one shown: TutorDemand gives way to TutorSupply, and
    // ZeltaProblem to ZeltaAnswer even with an empty list. Need stays Need although Adept stands
    // before it, so the first of the list does not simply win.
    const Kinds kinds[] = {
        {tagTypeValue(Hobby), tagTypeValues({Hobby}), tagTypeValue(Hobby)},
        {tagTypeValue(TutorDemand), tagTypeValues({TutorDemand, TutorSupply}), tagTypeValue(TutorSupply)},
        {tagTypeValue(ZeltaProblem), {}, tagTypeValue(ZeltaAnswer)},
        {tagTypeValue(Need), tagTypeValues({Adept, Need}), tagTypeValue(Need)},
    };
    for (const Kinds& k : kinds)
        EXPECT_EQ(TagMyReview_ViewController::shownTypes(k.type, k.types).first, k.shown) << k.type;

    // Builds a reply from times in seconds, using each time as the review's text too. Every item
    // names the entry it belongs to, since this list is by author and has no single entry at its
    // top.
    const auto page = [](std::initializer_list<double> seconds) {
        QVariantList items;
        for (double s : seconds)
            items << reviewItem(65, s * 1000,
                                {{"text_content", QString::number(s)},
                                 {"user_hobby_relation", QVariantMap{{"_id", "e1"}, {"uid", "1002"}, {"hobby_id", "t1"},
                                                                     {"hobby_info", QVariantMap{{"hobby_name", "篮球"}}}}}});
        return owntags::ok(QVariantMap{{"uid", kMe}, {"hobby_comments", items}});
    };
    // The first page is out of order, so the expected 300, 200, 100 proves that the screen sorts
    // it. The empty second page marks the end of the list.
    QList<QVariantMap> pages{page({100, 300, 200}), page({})};
    server.onRoute(kHobbyMine, [&pages](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        return pages.isEmpty() ? std::nullopt : std::optional<QVariantMap>(pages.takeFirst());
    });
    auto* screen = new TagMyReview_ViewController;
    screen->setTagType(tagTypeValue(TagType::Hobby));
    screen->setTagTypes(tagTypeValues({TagType::Hobby}));
    push(screen);
    const auto times = [screen] {
        QList<double> out;
        for (const auto& r : screen->datas()) out << r->fReviewTime;
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return times().size() == 3; }));
    EXPECT_EQ(times(), QList<double>({300, 200, 100}));
    EXPECT_EQ(screen->title(), QStringLiteral("我评论过的(爱好)"));
    // With a single kind in the list there is nothing to switch to, so no menu button is made.
    EXPECT_FALSE(screen->menuButton());
    screen->_handleFootRefresh();
    ASSERT_TRUE(waitUntil([&] { return screen->noMoreData(); }));
    // The three rows already loaded are skipped, which makes the next page start right after them.
    EXPECT_EQ(server.frames(kHobbyMine).last().body.value("skip").toInt(), 3);

    // Nothing at all: the footer says so and loads no more.
    server.onRoute("api.interestHandler.get_interest_comments_by_uid", [&](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        return owntags::ok(QVariantMap{{"uid", kMe}, {"interest_comments", QVariantList{}}});
    });
    auto* empty = new TagMyReview_ViewController;
    // Adept reviews come from the interest handler with its own list key, so the hobby route set
    // up above plays no part here.
    empty->setTagType(tagTypeValue(TagType::Adept));
    empty->setTagTypes(tagTypeValues({TagType::Adept}));
    push(empty);
    ASSERT_TRUE(waitUntil([&] { return empty->noMoreData(); }));
    EXPECT_EQ(empty->footer()->statusLabel()->text(), TagMyReview_ViewController::kEmptyTitle);
}

TEST_F(ReviewScreensTest, ARefusedBanCheckOrNeverSignedInListTellsItsCallerOnce) {
    answer(GetData::kZeltaBannedRoute, {{"code", 403}, {"error_string", "refused"}});
    answer(GetData::kNeverLoginRoute, {{"code", 403}, {"error_string", "refused"}});
    // Counts calls instead of setting flags, so a callback that runs twice can be told from one
    // that runs once.
    struct Told {
        int answered = 0;
        int failed = 0;
    } ban, never;
    GetData::data().checkUserIsBanned([&](bool) { ++ban.answered; }, [&] { ++ban.failed; });
    GetData::data().getOrgNeverLoginUids("1", [&](const QStringList&) { ++never.answered; }, [&] { ++never.failed; });
    ASSERT_TRUE(waitUntil([&] { return ban.failed > 0 && never.failed > 0; }));
    // The wait above ends at the first failure of each request; this gives a second, unwanted
    // callback time to arrive before the counts are compared.
    settle();
    EXPECT_EQ(ban.failed, 1);
    EXPECT_EQ(never.failed, 1);
    // Neither counter can go down, so a sum of 0 proves that both are 0.
    EXPECT_EQ(ban.answered + never.answered, 0);
}

TEST_F(ReviewScreensTest, ABannedUserIsToldOnQaEntriesAndTakenBackToTheChat) {
    const QString banned = QStringLiteral("api.zvocUserHandler.checkUserIsBanned");
    BaseViewController::setRootNavControllerSource([this] { return nav; });
    answer(banned, {{"code", 200}, {"data", true}});
    // A hobby entry asks nothing.
    auto* hobby = new TagReview_ViewController;
    hobby->setTagModel(entryOf(tagTypeValue(TagType::Hobby), "1002"));
    push(hobby);
    settle();
    EXPECT_TRUE(server.frames(banned).isEmpty());
    // The pop is completed at once, so the next push starts from a settled stack with the hobby
    // screen gone.
    nav->popViewController(false);
    nav->finishTransition();

    // A Q&A answer opened from its owner's chat: the alert, which a touch outside keeps, and back.
    auto partner = std::make_shared<CD_User>();
    // The same uid as the owner of the answer opened below, so the chat under the review screen is
    // the one with that owner.
    partner->setUid("1003");
    partner->setNickname("张三");
    auto* chat = new UserChat_VC;
    chat->setUser(partner);
    push(chat);
    auto* screen = new TagReview_ViewController;
    screen->setTagModel(entryOf(tagTypeValue(TagType::ZeltaAnswer), "1003"));
    push(screen);
    const auto asked = server.waitForFrame(banned);
    ASSERT_TRUE(asked);
    // The check is about the signed-in user, not about the entry's owner "1003".
    EXPECT_EQ(asked->body.value("opt_uid"), kMe);
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages() == QStringList{TagMap_ViewController::kBannedText}; }));
    auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
    EXPECT_FALSE(alert->autoHideWhenTouchOutside());
    testsupport::tap(alert->buttonWithTitle("确定"));
    // The way back may begin after the first poll, so each round finishes the running transition
    // before it looks at the top screen.
    ASSERT_TRUE(waitUntil([&] {
        nav->finishTransition();
        return nav->topViewController() == chat;
    }));

    // With no chat below, the screen stays.
    screen = new TagReview_ViewController;
    // The other Q&A kind, and this time one's own entry: the ban is still checked and the alert
    // still shown.
    screen->setTagModel(entryOf(tagTypeValue(TagType::ZeltaProblem), kMe));
    // Takes the chat off the stack, which leaves the alert's button no chat to return to.
    nav->popToRootViewController(false);
    nav->finishTransition();
    push(screen);
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_Alert>() != nullptr; }));
    testsupport::tap(testsupport::lastAlertOf<AlertView_Alert>()->buttonWithTitle("确定"));
    settle();
    nav->finishTransition();
    EXPECT_EQ(nav->topViewController(), screen);
    // The source is static and its lambda captures this fixture, so it is cleared before the
    // fixture goes away; a later call would otherwise use a destroyed object.
    BaseViewController::setRootNavControllerSource(nullptr);
}

}  // namespace
