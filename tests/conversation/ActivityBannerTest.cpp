// The promoted-activity banner on the virtual clock: its pages, its turning times, its
// placeholder, and what a tap on a page opens.
#include <gtest/gtest.h>

#include <QtCore/QUrlQuery>

#include "basescreens/BaseWebView_VC.h"
#include "ConversationTestSupport.h"
#include "features/Conversation/ConversationEvent_View.h"
#include "features/Conversation/ConversationImages.h"
#include "features/Discover/DiscoverImages.h"
#include "stores/CD_PellionActivity.h"
#include "client/GetData/PNServerHelper.h"
#include "ui/Controls.h"
#include "ui/Images.h"

namespace {

// The defaults give a plain https page that asks for no account id, so a test names only the part
// of an activity it is about.
std::shared_ptr<CD_PellionActivity> activity(const QString& title, const QString& visitUrl = "https://a.test/p",
                                             bool needId = false) {
    auto a = std::make_shared<CD_PellionActivity>();
    a->setTitle(title);
    a->setVisitUrl(visitUrl);
    a->setNeedPellionID(needId);
    return a;
}

class ActivityBanner : public convtest::ConversationTest {
protected:
    // A banner whose look-up answers with these activities, oldest first.
    ConversationEvent_View* banner(const QList<std::shared_ptr<CD_PellionActivity>>& answer, bool status = true) {
        // The answer is captured by value in both lambdas, because the seam stays installed after
        // this call has returned and may be asked again. It is set before the view exists, so the
        // first look-up already meets it. The reply is given inside the request itself, which lets
        // the tests read the pages right after banner() without moving the clock.
        ConversationSeams::update([answer, status](ConversationSeams& s) {
            s.askConversationActivity = [answer, status](int limit, ConversationSeams::ActivityAnswer reply) {
                // A look-up asks for four activities; the "more" page comes on top of them, which
                // makes the five pages of the full banner.
                EXPECT_EQ(limit, 4);
                reply(status, answer);
            };
        });
        banner_ = std::make_unique<ConversationEvent_View>(QRectF(0, 0, 375, 150));
        banner_->show();
        banner_->reaskActivityList();
        banner_->resumeLoopScroll();
        // The fixture keeps ownership. The pointer is good until the test ends or banner() is
        // called again, which replaces the view.
        return banner_.get();
    }
    // The page shown after each step of the clock.
    QList<qint64> pagesAfter(const QList<qint64>& steps) {
        QList<qint64> out;
        for (qint64 ms : steps) {
            clock_->advance(ms);
            out << banner_->shownIndex();
        }
        return out;
    }
    std::unique_ptr<ConversationEvent_View> banner_;
};

TEST_F(ActivityBanner, WithoutActivitiesOnlyThePlaceholderShowsAndNothingTurns) {
    ConversationEvent_View* b = banner({}, false);
    EXPECT_EQ(b->pageCount(), 1);
    ASSERT_NE(b->loadingView(), nullptr);
    // The placeholder covers the whole banner and takes the mouse itself, so a tap on it does not
    // fall through to the page underneath.
    EXPECT_EQ(b->loadingView()->geometry(), b->rect());
    EXPECT_FALSE(b->loadingView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // With a single page each turn leads back to index 0. The timer keeps running all the same, so
    // a still index does not mean a stopped timer.
    EXPECT_EQ(pagesAfter({4000, 4000, 4000}), QList<qint64>({0, 0, 0}));
    EXPECT_TRUE(b->timerRunning());
}

// A page under the placeholder is not seen and draws no picture; once activities come and the
// placeholder goes, the pages show theirs (an activity's stand-in until its own has loaded, and
// the "more" picture).
TEST_F(ActivityBanner, PagesDrawTheirPicturesOnceThePlaceholderIsGone) {
    const auto picture = [](const QString& name) { return platform::Images::named(name).toImage(); };
    ConversationEvent_View* b = banner({}, false);
    ASSERT_NE(b->loadingView(), nullptr);
    auto* covered = qobject_cast<ConversationEvent_Cell*>(b->cachedPage(0));
    ASSERT_NE(covered, nullptr);
    EXPECT_TRUE(covered->more());
    EXPECT_TRUE(covered->avatarImage().isNull()) << "the page under the placeholder is not drawn";

    b->handleReloadWithData(true, {activity("a1")});
    EXPECT_EQ(b->loadingView(), nullptr);
    b->scrollToPageAtIndex(1, false);
    // The pages are fetched afresh after the reload: index 0 was the "more" page while there were
    // no activities and is now the page of a1, with "more" moved to index 1.
    auto* first = qobject_cast<ConversationEvent_Cell*>(b->cachedPage(0));
    auto* more = qobject_cast<ConversationEvent_Cell*>(b->cachedPage(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(first->more());
    EXPECT_TRUE(more->more());
    // An activity without a picture of its own shows its title on a card, not the grey
    // loading page.
    EXPECT_NE(first->avatarImage(), picture(ConversationImages::kBannerLoading));
    // The card is drawn for a given size, so the expected one must be made with the page's own
    // size for the images to be equal.
    EXPECT_EQ(first->avatarImage(), DiscoverImages::activityCard("a1", first->size()).toImage());
    EXPECT_EQ(more->avatarImage(), picture(ConversationImages::kBannerMore));
    // Two null images compare equal, so the line above would also pass if the picture could not be
    // found. This one rules that out.
    EXPECT_FALSE(more->avatarImage().isNull());
}

TEST_F(ActivityBanner, PagesTurnEveryFiveSecondsAndTheMorePageStaysFour) {
    ConversationEvent_View* b = banner({activity("a1"), activity("a2"), activity("a3"), activity("a4")});
    ASSERT_EQ(b->tableItems().size(), 4);
    EXPECT_EQ(b->tableItems().first()->title(), "a4") << "the newest published comes first";
    EXPECT_EQ(b->pageCount(), 5);
    EXPECT_EQ(b->pageControl()->numberOfPages(), 5);
    EXPECT_EQ(b->loadingView(), nullptr);

    // Traced from the start: page 0 at 4999 ms, 1 at 5000, 2 at 10000, 3 at 15000, and the "more"
    // page 4 at 20000. It still shows at 23999 and gives way to page 0 at 24000, four seconds
    // after it came.
    EXPECT_EQ(pagesAfter({4999, 1, 5000, 5000, 5000, 3999, 1}), QList<qint64>({0, 1, 2, 3, 4, 4, 0}));
    EXPECT_EQ(b->pageControl()->currentPage(), 0);

    b->suspendLoopScroll();
    // Twenty seconds would be enough for several turns if the timer were still alive.
    EXPECT_EQ(pagesAfter({20000}), QList<qint64>({0}));
}

TEST_F(ActivityBanner, ASwipeRestartsTheTimerFromTheNewPage) {
    ConversationEvent_View* b = banner({activity("a1"), activity("a2"), activity("a3")});
    clock_->advance(3000);
    // The user pages to the third activity (slot 3 of the endless strip).
    b->scrollView()->setContentOffset(QPointF(3 * b->width(), 0));
    b->scrollViewDidEndDecelerating(b->scrollView());
    EXPECT_EQ(b->shownIndex(), 2);
    // Three seconds had already gone by before the swipe. Had the old timer run on, the page would
    // have turned after two more seconds, inside the 4999 ms step.
    EXPECT_EQ(pagesAfter({4999, 1}), QList<qint64>({2, 3}));
}

TEST_F(ActivityBanner, AnActivityAddressCarriesTheAccountOnlyWhereItMay) {
    // The host carries its port, as does the local address in the table below. It has to be set
    // before the cases run, since that http page gets the account because it is on this host.
    PNServerHelper::shared().setServerHost("127.0.0.1:9252");
    struct Case {
        const char* what;
        QString visitUrl;
        bool needId;
        QString address;
    };
    const QList<Case> cases = {
        {"no account asked for", "https://a.test/p?x=1", false, "https://a.test/p?x=1"},
        {"joined to a query", "https://a.test/p?x=1", true, "https://a.test/p?x=1&pid=li%26lei%3D1%2B2"},
        {"starting a query", "https://a.test/p", true, "https://a.test/p?pid=li%26lei%3D1%2B2"},
        {"the app's own server over http", "http://127.0.0.1:9252/e", true, "http://127.0.0.1:9252/e?pid=li%26lei%3D1%2B2"},
        {"a foreign page over http gets none", "http://b.test/e", true, "http://b.test/e"},
        {"no scheme reads as http", "b.test/e", false, "http://b.test/e"},
        {"not a web page", "javascript:alert(1)", true, ""},
        {"empty", "", true, ""},
    };
    for (const Case& c : cases) {
        const auto a = activity("t", c.visitUrl, c.needId);
        // The account is chosen to hold characters with a meaning in a query: & becomes %26, =
        // becomes %3D and + becomes %2B. Left as they are, "li&lei=1+2" would split into two
        // parameters.
        EXPECT_EQ(ConversationEvent_Cell::visitAddress(*a, "li&lei=1+2"), c.address) << c.what;
    }
    const QUrl back(ConversationEvent_Cell::visitAddress(*activity("t", "https://a.test/p", true), "li&lei=1+2"));
    EXPECT_EQ(QUrlQuery(back).queryItemValue("pid", QUrl::FullyDecoded), "li&lei=1+2");
}

TEST_F(ActivityBanner, TapsOpenTheActivityPageOrTheActivityList) {
    int listsOpened = 0;
    ConversationSeams::update([&](ConversationSeams& s) { s.openActivityList = [&] { ++listsOpened; }; });
    // The page's address is built from this stored name when the page is tapped, so it must be in
    // place before handleClickEvent().
    platform::UserDefaults::standard().setObject(QStringLiteral("13800000000"), QStringLiteral("username"));
    ConversationEvent_View* b = banner({activity("活动一", "https://a.test/p", true)});
    auto* first = qobject_cast<ConversationEvent_Cell*>(b->cachedPage(0));
    ASSERT_NE(first, nullptr);
    first->handleClickEvent();
    convtest::nextPass();
    auto* web = qobject_cast<BaseWebView_VC*>(nav_->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->navigationItem()->title(), "活动一");
    EXPECT_EQ(web->requestUrl(), "https://a.test/p?pid=13800000000");

    // A page marked as "more" needs no activity and no banner around it: the mark alone sends the
    // tap to the list.
    ConversationEvent_Cell more(QRectF(0, 0, 375, 150));
    more.setMore(true);
    more.handleClickEvent();
    EXPECT_EQ(listsOpened, 1);
}

}  // namespace
