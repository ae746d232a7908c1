// One conversation row as the user sees it: the badge, the time, the online look, the service
// tag and the entry info of a one-to-one row.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "ui/LabelElision.h"
#include "ui/UiTestUtil.h"
#include "uikit/PNFrameTransform.h"
#include "ConversationTestSupport.h"
#include "features/Conversation/ConversationCell.h"
#include "uikit/AgeingTime.h"
#include "features/Conversation/ConversationRows.h"
#include "uikit/HomeNumberBadgeView.h"
#include "stores/CD_UserManager.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"

using namespace ConversationRows;
using convtest::row;

namespace {

class ConversationCellTest : public convtest::ConversationTest {
protected:
    // One cell serves a whole test, as a table reuses its cells. Each setMessageModel() therefore
    // also has to undo what the row before it left behind, and the tables of cases below rely on
    // that.
    ConversationCell* cell() {
        if (!cell_) {
            cell_ = std::make_unique<ConversationCell>();
            // The tests measure against this size: the rectangles of 375 by 60 further down are
            // the bounds of this cell.
            cell_->resize(375, 60);
            cell_->show();
        }
        return cell_.get();
    }
    std::unique_ptr<ConversationCell> cell_;
};

TEST_F(ConversationCellTest, BadgeSizeFollowsTheCountAndHidesAtZero) {
    struct Case {
        int count;
        bool shown;
        double fontSize;
    };
    // The font shrinks as digits are added: 10 for one digit, 9 for two, 7 for three. At zero the
    // badge is hidden but its font is still set to 10.
    for (const Case& c : {Case{0, false, 10}, Case{5, true, 10}, Case{42, true, 9}, Case{120, true, 7}}) {
        cell()->setMessageModel(row("q1", kQun, 1.7e12, c.count));
        HomeNumberBadgeView* badge = cell()->badgeView();
        // isVisibleTo() asks whether the badge would show if the cell does, so the answer does not
        // depend on the state of the windows above it.
        EXPECT_EQ(badge->isVisibleTo(cell()), c.shown) << c.count;
        EXPECT_EQ(badge->fontSize(), c.fontSize) << c.count;
        if (!c.shown) continue;
        EXPECT_EQ(badge->value(), QString::number(c.count));
        // The frame is two wider than the size the badge reports. That size changes with the
        // digits, while the centre checked below stays at the same corner.
        EXPECT_EQ(PNView::width(badge), badge->badgeSize().width() + 2);
        // On the avatar's top-right corner.
        const QPointF corner(PNView::rightSide(cell()->avatarView()) - 2, PNView::topSide(cell()->avatarView()));
        EXPECT_NEAR(PNView::center(badge).x(), corner.x(), 1);
        EXPECT_NEAR(PNView::center(badge).y(), corner.y(), 1);
    }
}

TEST_F(ConversationCellTest, TitleTimeAndLastTextLieInsideTheRow) {
    MessageModel_New r = row("q1", kQun, double(platform::nowMs()) - 5 * 60 * 1000, 1);
    // The tags must reach the user as typed. As rich text the label would swallow them and show a
    // bold 群.
    r.title = "<b>群</b>";
    // The outer blanks are trimmed and the mention loses its brackets, which leaves "你好 @张三".
    r.content = "  你好 [@张三@]  ";
    cell()->setMessageModel(r);
    EXPECT_EQ(cell()->nameLabel()->text(), "<b>群</b>");
    EXPECT_EQ(cell()->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell()->timeLbl()->text(), "5分钟前");
    EXPECT_EQ(cell()->emotionLbl()->text(), "你好 @张三");
    // From here on this rectangle hides the row() helper of the same name, so the model has to be
    // built above it.
    const QRectF row(0, 0, 375, 60);
    for (QWidget* w : {static_cast<QWidget*>(cell()->nameLabel()), static_cast<QWidget*>(cell()->timeLbl()),
                       static_cast<QWidget*>(cell()->emotionLbl())}) {
        EXPECT_TRUE(row.contains(PNView::frame(w))) << w->metaObject()->className();
    }
    EXPECT_LE(PNView::rightSide(cell()->nameLabel()), PNView::leftSide(cell()->timeLbl()));
}

// The last message is one line of plain text: no link styled or tappable, faces by their words,
// and a long text shortened with "…" inside the row.
TEST_F(ConversationCellTest, ThePreviewIsOneLineOfPlainTextShortenedToTheRow) {
    MessageModel_New r = row("q1", kQun, 1.7e12, 0);
    r.title = QStringLiteral("佩利恩总部第一分部办公室主任王建国长名字");  // the longest name
    // One text holds each thing the preview must flatten: the link keeps its label and loses its
    // address, the bare address stays as text, the face keeps its word, and the line break becomes
    // a blank. The forty characters at the end make it too long for the row.
    r.content = "看 [#这个页面::http://example.com/a#] 和 www.b.com/微笑\n第二行" + QString(40, QChar(0x6587));
    cell()->setMessageModel(r);
    QLabel* preview = cell()->emotionLbl();
    EXPECT_EQ(preview->textFormat(), Qt::PlainText);
    EXPECT_TRUE(preview->text().startsWith("看 这个页面 和 www.b.com/微笑 第二行")) << preview->text().toStdString();
    const QString shown = platform::shownText(preview);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The shortened text is measured in the label's own font, because an ellipsis at the end does
    // not prove that the text fits.
    EXPECT_LE(preview->fontMetrics().horizontalAdvance(shown), preview->contentsRect().width());
    EXPECT_TRUE(QRectF(0, 0, 375, 60).contains(PNView::frame(preview)));
    EXPECT_EQ(uitest::textsOutsideTheirBounds(cell()), QStringList());
    EXPECT_TRUE(platform::shownText(cell()->nameLabel()).endsWith(QChar(0x2026)));
    EXPECT_LE(PNView::rightSide(cell()->nameLabel()), PNView::leftSide(cell()->timeLbl()));
    // Drawn in the text colour only: no link blue anywhere in the row's preview.
    const QImage image = preview->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Grey text has nearly equal red, green and blue, so strong blue beside weak red can
            // only come from colour. ASSERT leaves at the first such pixel instead of reporting
            // one failure for each.
            ASSERT_FALSE(c.blue() > 200 && c.red() < 80 && c.green() < 170) << x << "," << y;
        }
}

TEST_F(ConversationCellTest, TagMapRowShowsNoTimeAndNoCount) {
    cell()->setMessageModel(row("t", kTagMap, 1.7e12, 5));
    EXPECT_TRUE(cell()->timeLbl()->text().isEmpty());
    EXPECT_FALSE(cell()->badgeView()->isVisibleTo(cell()));
    // The row came with a count of 5. The cell sets its own copy to zero, so a reader of
    // messageModel() gets no count either.
    EXPECT_EQ(cell()->messageModel().unreadCount, 0);
}

TEST_F(ConversationCellTest, OnlyOneToOnePartnersLookOffline) {
    CD_UserManager::saveWithDictionary({{"uid", "on"}, {"status", 1}});
    CD_UserManager::saveWithDictionary({{"uid", "off"}, {"status", 0}});
    // The call notice uses the id of the partner stored as offline. If it looks online, that is
    // due to the kind of row and not to the stored status.
    MessageModel_New call = row("off", kUser, 1, 0, MessageModel_New::kReservedCallLog);
    call.type = 34;
    struct Case {
        const char* what;
        MessageModel_New r;
        bool online;
    };
    // A partner who is not stored counts as offline. The qun has the id "off" as well and still
    // looks online, so the user's status must not be looked up by id alone. The cases switch the
    // same cell from online to offline and back, which shows that the look is set both ways.
    for (const Case& c : {Case{"stored and online", row("on", kUser, 1), true},
                          Case{"stored and offline", row("off", kUser, 1), false},
                          Case{"not stored", row("nobody", kUser, 1), false},
                          Case{"a call notice", call, true},
                          Case{"a qun", row("off", kQun, 1), true},
                          Case{"the notice list", row("000", kNoticeList, 1), true}}) {
        cell()->setMessageModel(c.r);
        EXPECT_EQ(cell()->avatarView()->online(), c.online) << c.what;
    }
}

TEST_F(ConversationCellTest, ServiceTagOnlyForExpertsReachedThroughTheService) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, "kEnabledZeltaVoice");
    CD_UserManager::saveWithDictionary({{"uid", "exp"}, {"user_create_info", QVariantMap{{"create_types", QVariantList{12}}}}});
    // The user's own record is given the same expert data as "exp". The missing tag in the
    // conversation with oneself then comes from the check for oneself, not from absent data.
    CD_UserManager::saveWithDictionary({{"uid", convtest::kMe}, {"user_create_info", QVariantMap{{"create_types", QVariantList{12}}}}});
    const QString viaService = R"({"enter_type":13,"enter_id":"z"})";
    cell()->setMessageModel(row("exp", kUser, 1, 0, viaService));
    ASSERT_NE(cell()->serviceTag(), nullptr);
    // The tag is as wide as 42 and ends at 31.5 + 10.5 = 42, along the lower edge of that square.
    EXPECT_EQ(PNView::frame(cell()->serviceTag()), QRectF(0, 31.5, 42, 10.5));

    // A reused cell loses the tag for a row that does not qualify.
    cell()->setMessageModel(row("exp", kUser, 1, 0, R"({"enter_type":1})"));
    EXPECT_EQ(cell()->serviceTag(), nullptr);
    cell()->setMessageModel(row(convtest::kMe, kUser, 1, 0, viaService));
    EXPECT_EQ(cell()->serviceTag(), nullptr) << "a conversation with oneself";
    // The feature itself stays enabled and the row is the one that had the tag at first, so this
    // setting alone makes the difference.
    defaults.setBool(true, "zelta_voice_disable_tag");
    cell()->setMessageModel(row("exp", kUser, 1, 0, viaService));
    EXPECT_EQ(cell()->serviceTag(), nullptr) << "switched off by the user";
}

TEST_F(ConversationCellTest, EntryInfoComesFromTheReservedTextOfOneToOneRows) {
    struct Case {
        QString reserved;
        quint64 type;
        QString id;
    };
    // The type may be a number or a number in quotes, and a numeric id is read as text: 42 gives
    // "42". Broken JSON, an array and an empty text give type 0 and no id. They come after good
    // rows on the same cell, so the info of the row before must be cleared, not kept.
    for (const Case& c : {Case{R"({"enter_type":3,"enter_id":"o1","enter_name":"组织"})", 3, "o1"},
                          Case{R"({"enter_type":"9","enter_id":42})", 9, "42"},
                          Case{"{broken", 0, ""},
                          Case{"[1,2]", 0, ""},
                          Case{"", 0, ""}}) {
        cell()->setMessageModel(row("u", kUser, 1, 0, c.reserved));
        EXPECT_EQ(cell()->enterInfo().enterType(), c.type) << c.reserved.toStdString();
        EXPECT_EQ(cell()->enterInfo().enterId(), c.id) << c.reserved.toStdString();
    }
}

}  // namespace

// A row on screen ages its time: "现在" becomes minutes, then hours, without a reload.
TEST_F(ConversationCellTest, TheTimeAgesWhileTheRowIsShown) {
    cell()->setMessageModel(row("q1", kQun, double(platform::nowMs()), 0));
    EXPECT_EQ(cell()->timeLbl()->text(), "现在");
    // The time is moved one refresh interval at a time with a pass of the event loop after each,
    // so that the row gets its refreshes one by one. Three intervals make three minutes.
    const auto minutesPass = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock_->advance(AgeingTime::kRefreshMs);
            testsupport::nextPass();
        }
    };
    minutesPass(3);
    EXPECT_EQ(cell()->timeLbl()->text(), "3分钟前");
    minutesPass(60);
    // 3 + 60 = 63 minutes have passed, shown as whole hours rounded down.
    EXPECT_EQ(cell()->timeLbl()->text(), "1小时前");
}
