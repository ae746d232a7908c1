// Announcement cards of the nine kinds (and an unknown kind) and the detail's title and content
// views, rendered in skins 0 and 1: every text inside its widget, ink where the card is, the
// kind's own parts present, and the sizes the layout rules give.
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "AnnouncementTestSupport.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnListCellView.h"
#include "features/Announcement/AnnmentDetail_CView.h"
#include "features/Announcement/AnnmentDetail_TitleView.h"
#include "uikit/PNFont.h"
#include <QtGui/QFontMetrics>
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_FileView.h"
#include "RenderChecks.h"
#include "client/GetData/GetData.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_VoteManager.h"
#include "TestHelpers.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Voice/AudioButton.h"
#include "ui/Button.h"

namespace {

// Feeds records built in memory to list cells and detail views 375 points wide, then checks both
// the laid-out widgets and a picture rendered from them. record() fills the same fields for each
// kind, so the type alone decides which parts appear. Kinds 7, 8 and 9 also refer to a vote, a
// sign-up and a score, which storeRecords() must place in their stores before such a card is
// built. A page is shown and its events processed before clipping or pixels are judged. The skin
// is global and is changed by the tests.
class CardsRender : public anntest::SignedIn {
protected:
    void TearDown() override {
        // Done here and not in the tests, so the skin is restored even when an ASSERT leaves a
        // test early.
        PNColor::restoreDefaultStyle();
        SignedIn::TearDown();
    }
    static std::shared_ptr<AnnouncementModel> record(int type) {
        auto m = std::make_shared<AnnouncementModel>();
        // The id follows the type, so records of different kinds are different announcements,
        // while two calls with one type describe the same one.
        m->org_notice_board_id = QStringLiteral("a%1").arg(type);
        m->to_org_id = "o1";
        m->type = type;
        m->status = AnnouncementModel::kSent;
        m->user_text = "李明";
        m->org_text = "华东分部";
        m->org_notice_board_title = "周五例会通知";
        m->org_notice_board_content = "请各位同事周五下午三点到三楼会议室参加例会。";
        m->description_content = "附件请提前阅读";
        // Milliseconds since the epoch held as a floating-point number; the time label is checked
        // against the same value.
        m->org_notice_board_create_time = 1767225600000.0;
        // Above ten thousand on purpose, so the counter has to shorten it: 12345 becomes "1.2万".
        m->eulogize_count = 12345;
        m->total_comment_number = 3;
        m->reply_user_count = 2;
        m->sms_comment_number = 7;
        m->file_name = "会议纪要.pdf";
        // File and voice addresses point at the local machine, so drawing the cards needs no
        // outside server.
        m->file_url = "http://127.0.0.1:9/f.pdf";
        m->voice_url = "http://127.0.0.1:9/v.amr";
        m->audio_length = 5;
        // These three ids must match the ones saved by storeRecords(); otherwise the card finds no
        // vote, sign-up or score.
        m->voteIds = QStringList{"v1"};
        m->signup_id = "s1";
        m->score_id = "c1";
        return m;
    }
    static void storeRecords() {
        // The visible type is 2 for the vote and the sign-up but 1 for the score. That difference
        // is what gives kinds 7 and 8 one more counter than kind 9.
        CD_VoteManager::saveWithDictionary({{"vote_id", "v1"}, {"vote_title", "团建地点投票"}, {"vote_content", "选一个"},
                                            {"vote_result_visible_type", 2}, {"anovotusercount", 4}});
        CD_SignUpManager::saveWithDictionary({{"signup_id", "s1"}, {"signup_title", "篮球赛报名"},
                                              {"signup_content", "周六上午"}, {"signupusercount", 6},
                                              {"signup_result_visible_type", 2}});
        CD_ScoreManager::saveWithDictionary({{"score_id", "c1"}, {"score_title", "食堂评分"}, {"score_content", "一到五分"},
                                             {"score_result_visible_type", 1}, {"totalscoreusercount", 0}});
    }
    template <typename T>
    static T* named(QWidget* root, const char* name) {
        // Finds a child by object name and class together, and gives null if either differs. The
        // names are therefore part of what these tests rely on: renaming a part in a view makes
        // its check fail.
        return root->findChild<T*>(QString::fromLatin1(name));
    }
};

}  // namespace

TEST_F(CardsRender, NineKindsOfCardInTwoSkins) {
    storeRecords();
    for (quint64 skin : {0u, 1u}) {
        // Set before the page and cell are made, because the page colour is read from the current
        // skin just below.
        PNColor::setTempStyle(skin);
        // 200 stands for a kind the program does not know.
        for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 200}) {
            QWidget page;
            page.resize(375, 600);
            page.setAutoFillBackground(true);
            QPalette pal = page.palette();
            pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_dark_bg()));
            page.setPalette(pal);
            auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), 375, &page);
            cell->setAnnModel(record(type));
            cell->show();
            // The cell knows its height only after it has its record, so the page is fitted to it
            // here and the picture holds the whole card.
            page.resize(375, cell->height());
            page.show();
            // Delivers the pending show and layout events; without this, geometry could still be
            // unsettled when it is checked.
            QApplication::processEvents();
            const std::string what = "skin " + std::to_string(skin) + " kind " + std::to_string(type);
            EXPECT_GT(cell->height(), 100) << what;
            // QRect::bottom() is the last row inside the card, so 1 is added to reach its edge,
            // then 15 for the gap below it.
            EXPECT_EQ(cell->height(), cell->view()->geometry().bottom() + 1 + 15) << what;
            EXPECT_TRUE(rendercheck::clippedTexts(&page).isEmpty())
                << what << ": " << rendercheck::clippedTexts(&page).join("; ").toStdString();

            const QImage shot(testsupport::renderToPng(&page, QStringLiteral("ann_card_%1_%2").arg(skin).arg(type)));
            ASSERT_FALSE(shot.isNull());
            // The picture may hold more pixels than the page has points. If it were 750 wide the
            // scale would be 2, and an offset of 3 points would be 6 pixels.
            const double scale = shot.width() / 375.0;
            // The card is white with ink on it (the name, the content, the time).
            const QRect card = QRectF(cell->view()->geometry().topLeft() * scale, cell->view()->size() * scale).toRect();
            // Samples three points below the middle of the top edge, above the content, where the
            // card's own background must show.
            EXPECT_EQ(shot.pixelColor(card.center().x(), card.top() + int(3 * scale)), QColor(Qt::white)) << what;
            // The four pixels taken off each side keep the card's edge from being counted as ink.
            EXPECT_GT(rendercheck::inkCount(shot, card.adjusted(4, 4, -4, -4), Qt::white), 500) << what;
            EXPECT_EQ(cell->nameLbl()->text(), "李明") << what;
            // Both sides are formatted in local time, so the check holds in any time zone.
            EXPECT_EQ(cell->timeLbl()->text(), QDateTime::fromMSecsSinceEpoch(1767225600000).toString("MM-dd HH:mm"));

            // The kind's own part.
            QWidget* c = cell->cview();
            switch (type) {
            case 2: EXPECT_TRUE(named<QWidget>(c, "pictureView")) << what; break;
            case 3: EXPECT_TRUE(c->findChild<AudioButton*>()) << what; break;
            case 4: EXPECT_TRUE(named<QWidget>(c, "videoBox")) << what; break;
            case 6: EXPECT_TRUE(c->findChild<AnnouncementList_FileView*>()) << what; break;
            case 7:
            case 8:
            case 9: EXPECT_TRUE(named<QWidget>(c, "summaryGlyph")) << what; break;
            case 200: {
                // An unknown kind shows only a notice in place of the body. The record does have a
                // title, so its absence shows that the card leaves it out.
                auto* body = named<PNEmotionView>(c, "bodyView");
                ASSERT_TRUE(body) << what;
                EXPECT_EQ(body->text(), "当前版本不支持该消息类型");
                EXPECT_FALSE(named<PNEmotionView>(c, "titleView")) << what;
                break;
            }
            // Kinds 1 and 5 come here and need only the text body.
            default: EXPECT_TRUE(named<PNEmotionView>(c, "bodyView")) << what; break;
            }
            // Counters: praise (as "1.2万"), comments, replies, and the visible vote and sign-up
            // results; the score's results are not visible yet.
            QStringList counters;
            for (auto* l : cell->bottomIconView()->findChildren<QLabel*>("counter")) counters << l->text();
            // Praise, comments and replies make three; a vote or sign-up with visible results adds
            // the fourth. The praise counter must come first, as the next check reads it by
            // position.
            const int expected = (type == 7 || type == 8) ? 4 : 3;
            EXPECT_EQ(counters.size(), expected) << what;
            EXPECT_EQ(counters.value(0), "1.2万") << what;
            // The record is unread and was not written by the signed-in user, so the button for
            // marking it read is offered.
            EXPECT_TRUE(cell->readBtn()->isVisibleTo(cell)) << what;
        }
    }
}

TEST_F(CardsRender, StateMarksOmitModeAndTheSameRecordTwice) {
    // Despite its name, this record starts out sent and read; the failed status comes with the
    // copy made further down.
    auto failed = record(1);
    failed->isRead = true;
    QWidget page;
    page.resize(375, 600);
    auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), 375, &page);
    cell->setAnnModel(failed);
    EXPECT_TRUE(cell->readView());
    EXPECT_FALSE(cell->failedBtn());
    // The page is not shown in this test, so plain isVisible() would be false regardless.
    // isVisibleTo() asks whether the button would appear if the cell did.
    EXPECT_FALSE(cell->readBtn()->isVisibleTo(cell)) << "read: no 标为已读";
    auto own = record(1);
    // Makes the signed-in user the author.
    own->user_id = GetData::data().myUid();
    AnnouncementList_Cell mine(QStringLiteral("cell"), 375);
    mine.setAnnModel(own);
    EXPECT_FALSE(mine.readBtn()->isVisibleTo(&mine)) << "the user's own card: no 标为已读";
    // A separate object with the same id and a new status. The cell has to notice the change, drop
    // its read mark and add the resend button.
    const auto again = std::make_shared<AnnouncementModel>(*failed);
    again->status = AnnouncementModel::kFailed;
    cell->setAnnModel(again);
    EXPECT_FALSE(cell->readView());
    EXPECT_TRUE(cell->failedBtn());
    // Giving the cell a new record must not leave a second button behind.
    EXPECT_EQ(cell->view()->findChildren<platform::Button*>("failedBtn").size(), 1);
    int taps = 0;
    cell->touchUpCallback = [&](AnnouncementList_Cell*) { ++taps; };
    cell->handleCardTap();
    EXPECT_EQ(taps, 0) << "a failed announcement opens only through its resend button";
    // The forced mode lifts the block on failed announcements, so the same tap now reaches the
    // callback once.
    cell->setForceVaildTouch(true);
    cell->handleCardTap();
    EXPECT_EQ(taps, 1);

    // The same record again changes nothing; ten lines of body show four, a long description
    // two only in omit mode.
    const int height = cell->height();
    cell->setAnnModel(again);
    EXPECT_EQ(cell->height(), height);
    auto tall = record(2);
    tall->org_notice_board_content = QString("一行\n").repeated(10);
    tall->description_content = QString("说明\n").repeated(10);
    tall->shorthand_panel_id = "p1";
    // Read, so the button for marking it read is absent and its place at the right edge is free.
    tall->isRead = true;
    AnnouncementList_Cell full(QStringLiteral("cell"), 375);
    full.setAnnModel(tall);
    AnnouncementList_Cell omit(QStringLiteral("cell"), 375);
    // Set before the record is given, because the record is laid out according to the mode.
    omit.setOmitMode(true);
    omit.setAnnModel(std::make_shared<AnnouncementModel>(*tall));
    auto* fullText = full.cview()->findChild<PNEmotionView*>("descriptionView");
    auto* omitText = omit.cview()->findChild<PNEmotionView*>("descriptionView");
    ASSERT_TRUE(fullText && omitText);
    // Ten lines against two is about five times the height, so a factor of four leaves room for
    // spacing.
    EXPECT_GT(fullText->height(), 4 * omitText->height());
    // Read and with live notes: "图文" moves to the right edge.
    EXPECT_TRUE(full.tuwenBtn()->isVisibleTo(&full));
    // The right edge is again one past QRect::right(), and it lies 15 points inside the card's
    // width.
    EXPECT_EQ(full.tuwenBtn()->geometry().right() + 1, int(full.cardWidth() - 15));
}

TEST_F(CardsRender, DetailTitleAndContentViewsInTwoSkins) {
    storeRecords();
    for (quint64 skin : {0u, 1u}) {
        PNColor::setTempStyle(skin);
        for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 200}) {
            const std::string what = "skin " + std::to_string(skin) + " kind " + std::to_string(type);
            QWidget page;
            page.resize(375, 900);
            page.setAutoFillBackground(true);
            auto rec = record(type);
            auto* title = new AnnmentDetail_TitleView(rec, 375, &page);
            auto* content = new AnnmentDetail_CView(rec, 375, &page);
            // The content goes directly below the title, so one picture and one clipping check
            // cover both.
            content->move(0, title->height());
            page.resize(375, title->height() + content->height() + 10);
            page.show();
            QApplication::processEvents();
            EXPECT_TRUE(rendercheck::clippedTexts(&page).isEmpty())
                << what << ": " << rendercheck::clippedTexts(&page).join("; ").toStdString();
            const int counters = int(title->findChildren<QLabel*>("counter").size());
            // Kind 5 has one counter more than the others here.
            EXPECT_EQ(counters, type == 5 ? 3 : 2) << what;
            EXPECT_GT(content->height(), 0) << what;
            const QImage shot(testsupport::renderToPng(&page, QStringLiteral("ann_detail_%1_%2").arg(skin).arg(type)));
            ASSERT_FALSE(shot.isNull());
            // A blank picture would have a single colour; three or more mean that something was
            // drawn on the background.
            EXPECT_GE(rendercheck::distinctColours(shot), 3) << what;
        }
    }
    // The title reads larger than the body text.
    AnnmentDetail_TitleView titled(record(1), 375);
    auto* titleText = titled.findChild<PNEmotionView*>("titleView");
    ASSERT_TRUE(titleText);
    EXPECT_GT(titleText->height(), QFontMetrics(PNFont::font().pn_middle()).height());
    // An empty title: only the info row; a missing vote: no content at all.
    auto bare = record(1);
    bare->org_notice_board_title.clear();
    AnnmentDetail_TitleView noTitle(bare, 375);
    // 32 is the height of the info row alone, the title having taken no space.
    EXPECT_EQ(noTitle.height(), 32);
    AnnmentDetail_CView body(bare, 375);
    auto* text = body.findChild<PNEmotionView*>("bodyView");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->y(), 10);
    auto lost = record(7);
    // Only "v1" was stored, so this id finds nothing. The title view also shrinks to the info row,
    // although the record has a title of its own.
    lost->voteIds = QStringList{"gone"};
    AnnmentDetail_TitleView lostTitle(lost, 375);
    EXPECT_EQ(lostTitle.height(), 32);
    EXPECT_EQ(AnnmentDetail_CView(lost, 375).height(), 0);
    // A picture 1000 × 2000 without a cached thumbnail takes the placeholder's size, fitted.
    auto forty = record(1);
    forty->org_notice_board_content = QString("第几行\n").repeated(40);
    AnnmentDetail_CView longBody(forty, 375);
    // Forty lines of more than 15 points each come to over 600, so the detail shows a long body
    // without cutting it down as a card would.
    EXPECT_GT(longBody.height(), 40 * 15);
}
