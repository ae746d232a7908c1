// The compose base screen: which check speaks first, and the SMS notice with its charge.
#include "ComposerTestSupport.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNSwitch.h"

using namespace composertest;

namespace {

// Calls enableSubmit() on a bare KindComposer, so the base screen's checks are seen without the
// extra steps of a concrete composer. The first test walks a table of inputs, some with several
// faults at once, and expects just the earliest failing check to speak. The second hides the input
// bar and fills the record by hand.
class ComposeBase : public ComposerTest {};

}  // namespace

TEST_F(ComposeBase, ChecksSpeakInTheirOrder) {
    const QString t41(41, QLatin1Char('t'));
    const QString c10001(10001, QLatin1Char('c'));
    struct Case {
        quint64 kind;
        bool noLevel;
        QString title, content, toast;
    };
    // Rows with two faults fix the order: kind 2 with 41 title and 10001 content characters must
    // name the title. The last row passes with 40 characters, so the title limit is inclusive.
    const Case cases[] = {
        {1, true, t41, "", "请选择要发送给的成员"},           // settings before everything
        {0, false, t41, "", Annment_New_VC::kUnknownKindText},  // kind before input
        {2, false, t41, c10001, Annment_New_VC::kTitleTooLongText},
        {2, false, "标题", c10001, Annment_New_VC::kContentTooLongText},
        {1, false, " \n ", "", Annment_New_VC::kNoTitleText},
        {1, false, "标题", " \n", Annment_New_VC::kNoContentText},
        {5, false, "标题", "", Annment_New_VC::kNoContentText},
        {2, false, "标题", "", ""},  // a picture, voice, video or file needs no content
        {6, false, t41.left(40), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("kind %1 title %2").arg(c.kind).arg(c.title.left(8)).toStdString());
        auto* screen = show(new KindComposer(c.kind));
        if (c.noLevel)
            for (const QString& level : Announce_SettingView::kLevelNames) screen->settingView()->tapLevel(level);
        screen->annBar()->titleView()->setText(c.title);
        screen->annBar()->textView()->setText(c.content);
        // Clearing here makes value(0) the first toast of this call; with none it is an empty
        // string, which is what the passing rows expect.
        toasts.clear();
        const bool passed = screen->enableSubmit();
        EXPECT_EQ(passed, c.toast.isEmpty());
        EXPECT_EQ(toasts.value(0), c.toast);
        if (passed) {
            EXPECT_EQ(screen->submitData().annTitle, c.title);
            EXPECT_EQ(screen->submitData().msgType, c.kind);
        }
        nav->popToRootViewController(false);
        testsupport::spin(5);
    }
}

TEST_F(ComposeBase, HiddenBarLeavesTitleToTheKind) {
    auto* screen = show(new KindComposer(7));
    screen->annBar()->hide();
    // Fifty characters would fail the title check, so passing with annTitle unchanged shows that a
    // hidden bar is neither checked nor copied into the record.
    screen->annBar()->titleView()->setText(QString(50, QLatin1Char('x')));
    screen->submitData().annTitle = "投票标题";
    EXPECT_TRUE(screen->enableSubmit());
    EXPECT_EQ(screen->submitData().annTitle, "投票标题");
    EXPECT_TRUE(toasts.isEmpty());
}
