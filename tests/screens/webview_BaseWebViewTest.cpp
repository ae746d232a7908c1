// The web page screen against pages served on loopback: when the address is loaded, which
// addresses are refused, the progress bar, and the back/close items with the page history.
#include "ScreenFixture.h"

#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

#include "basescreens/BaseWebView_VC.h"
#include "foundation/PNStringExtension.h"
#include "RenderChecks.h"
#include "TestServer.h"
#include "ui/Button.h"
#include "ui/WebView.h"

namespace {

QByteArray page(const QString& title, const QString& body) {
    // The two-argument arg() fills both places in one pass, so a "%1" inside the title or body
    // would be left as it is.
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8();
}

struct WebViewScreenTest : ScreenFixture {
    testsupport::TestServer server;

    void SetUp() override {
        ScreenFixture::SetUp();
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            // The name is captured by value because the handler runs when a request arrives, long
            // after the loop's reference has gone.
            server.onHttp(name, [name](const testsupport::HttpRequestRecord&) {
                return testsupport::HttpReply::raw(page(name, "<a id=next href='/next'>next</a>"));
            });
        }
    }
    // "127.0.0.1:<port>/<name>": no scheme, as users and servers often write them.
    QString address(const QString& name) const {
        return QStringLiteral("127.0.0.1:%1/%2").arg(server.httpPort()).arg(name);
    }
    static bool waitLoaded(BaseWebView_VC* vc, const QString& title) {
        // Both conditions are needed. isLoading() can be false before a load has begun, and the
        // title tells whether the page now shown is the expected one or still the last.
        return testsupport::waitUntil(
            [&] { return !vc->webView()->isLoading() && vc->webView()->title() == title; }, 30000);
    }
    static int leftCount(BaseWebView_VC* vc) { return int(vc->navigationItem()->leftItems().size()); }
};

}  // namespace

TEST_F(WebViewScreenTest, AddressSetBeforeTheViewLoadsOnceWhenItLoadsAndAgainOnEachSet) {
    auto* vc = new BaseWebView_VC;
    // There is no view yet, so the address is only remembered. No request may reach the server
    // until the push below loads the view.
    vc->setRequestUrl(address("one"));
    EXPECT_FALSE(vc->requestedUrl()) << "nothing to load into yet";
    EXPECT_TRUE(server.httpRequests("one").isEmpty());

    BaseViewController::pushViewController(vc, "网页");
    ASSERT_TRUE(vc->isViewLoaded());
    EXPECT_TRUE(vc->requestedUrl());
    ASSERT_TRUE(waitLoaded(vc, "one"));
    EXPECT_EQ(vc->webView()->url().scheme(), "http") << "\"http://\" put in front";
    // Exactly one request: the remembered address must not be loaded a second time when the screen
    // appears.
    EXPECT_EQ(server.httpRequests("one").size(), 1);
    EXPECT_DOUBLE_EQ(vc->progressView()->progress(), 1.0);
    EXPECT_EQ(vc->webView()->geometry(), vc->viewFrame().toRect());
    EXPECT_EQ(vc->progressView()->geometry(), QRect(0, 0, 375, 4));

    // The same address again is fetched again: no cached copy is used; the bar restarts at 0.
    QList<double> seen;
    // Connected after the first load has finished, so a 1.0 in `seen` can only come from the
    // second one. The progress value alone would not do, as it already stood at 1.0.
    QObject::connect(vc->webView(), &platform::WebView::progressChanged, [&](double p) { seen << p; });
    vc->setRequestUrl(address("one"));
    EXPECT_DOUBLE_EQ(vc->progressView()->progress(), 0.0);
    // The server's own count shows that the page was fetched anew. A copy from the cache would
    // leave it at 1.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.httpRequests("one").size() == 2; }, 30000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !vc->webView()->isLoading() && seen.contains(1.0); }, 30000));

    vc->setRequestUrl(address("two"));
    ASSERT_TRUE(waitLoaded(vc, "two"));
    EXPECT_EQ(server.httpRequests("one").size(), 2);
    testsupport::spin(300);  // let the page's compositor catch up before the picture
    testsupport::renderToPng(&window(), "web-page-screen");
}

TEST(WebViewAddressTest, OnlyHttpAndHttpsAddressesAreLoaded) {
    const struct {
        const char* address;
        const char* loaded;  // empty: refused
    } cases[] = {
        {"  example.org/a?b=1 ", "http://example.org/a?b=1"},
        {"https://Example.org/x", "https://example.org/x"},
        {"HTTP://example.org", "http://example.org"},
        {"ftp://example.org/file", ""},             // left unchanged, and not a web page
        {"file:///etc/passwd", "http://file///etc/passwd"},  // a web host named "file", never the file
        {"javascript:alert('http:')", ""},          // contains "http:", so left as it is
        {"", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = BaseWebView_VC::loadableUrl(QString::fromUtf8(c.address));
        // A refused address comes back as an empty QUrl, whose toString() is empty and so equals
        // the "" in the table.
        EXPECT_EQ(url.toString(), QString::fromUtf8(c.loaded)) << c.address;
    }
}

TEST_F(WebViewScreenTest, RefusedAddressShowsWhyInThePageAreaAndBackStillWorks) {
    auto* vc = new BaseWebView_VC;
    BaseViewController::pushViewController(vc, false);
    // A real page is loaded first, so that there is something that could wrongly stay behind the
    // failure text and something for back to return to.
    vc->setRequestUrl(address("one"));
    ASSERT_TRUE(waitLoaded(vc, "one"));
    EXPECT_FALSE(vc->failureView()->isVisible());

    // The engine needs real time for the blank page that replaces the last one: wait for it.
    QSignalSpy blanked(vc->webView(), &platform::WebView::loadFinished);
    // Running this address as a script would change the page's title, so the title shows whether
    // it ran. The tags in it also show whether the address is drawn as plain text.
    const QString refused = QStringLiteral("javascript:document.title='<b>owned</b>'");
    vc->setRequestUrl(refused);
    EXPECT_TRUE(vc->requestedUrl());
    ASSERT_TRUE(blanked.wait(30000));
    EXPECT_NE(vc->webView()->title(), "owned");
    EXPECT_NE(vc->webView()->url().host(), "127.0.0.1") << "the last page does not stay behind";

    // What went wrong, in the page area, with the address as it was given (as text).
    PNWebFailureView* failure = vc->failureView();
    EXPECT_TRUE(failure->isVisible()) << "the blank page did not take the failure away";
    EXPECT_EQ(failure->geometry(), vc->webView()->geometry());
    EXPECT_EQ(failure->message(), BaseWebView_VC::kRefusedText);
    EXPECT_EQ(failure->shownAddress(), refused);
    for (const QRectF& r : {failure->messageRect(), failure->addressRect()}) {
        EXPECT_FALSE(r.isEmpty());
        EXPECT_TRUE(QRectF(failure->rect()).contains(r));
    }
    const QImage shot(testsupport::renderToPng(&window(), "web-page-refused"));
    // The picture may have more pixels than the window has points, so rectangles are scaled before
    // use. A picture 750 wide of a window 375 wide gives 2.
    const double scale = shot.width() / double(window().width());
    // addressRect() is in the failure view's own coordinates and the picture shows the whole
    // window, so the rectangle is moved first and scaled after.
    const QRectF area = failure->addressRect().translated(failure->mapTo(&window(), QPoint(0, 0)));
    EXPECT_GT(rendercheck::inkCount(shot, QRectF(area.topLeft() * scale, area.size() * scale).toRect(),
                                    PNString::color(PNColor::c()->pn_page_light_bg())),
              20)
        << "the address is drawn";

    // Back returns to the page before, which takes the failure away.
    ASSERT_TRUE(vc->webView()->canGoBack());
    uitest::Pointer(&window()).click(centreOf(vc->navigationItem()->leftItem()));
    ASSERT_TRUE(waitLoaded(vc, "one"));
    EXPECT_FALSE(failure->isVisible());
}

TEST_F(WebViewScreenTest, FailedLoadShowsTheAddressThatFailed) {
    // A port nobody listens on: the engine reports the failure.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto* vc = new BaseWebView_VC;
    BaseViewController::pushViewController(vc, false);
    QSignalSpy failed(vc->webView(), &platform::WebView::loadFailed);
    vc->setRequestUrl(QStringLiteral("127.0.0.1:%1/gone").arg(port));
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_TRUE(vc->failureView()->isVisible());
    EXPECT_EQ(vc->failureView()->message(), BaseWebView_VC::kFailedText);
    EXPECT_EQ(vc->failureView()->shownAddress(), QStringLiteral("http://127.0.0.1:%1/gone").arg(port));
    // The failed load left no page to go back to, so the same button now pops the screen.
    uitest::Pointer(&window()).click(centreOf(vc->navigationItem()->leftItem()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == root; }, 5000)) << "back still leaves";
}

TEST_F(WebViewScreenTest, BackStepsThroughHistoryThenLeavesAndCloseLeavesAtOnce) {
    auto* vc = new BaseWebView_VC;
    vc->setRequestUrl(address("one"));
    BaseViewController::pushViewController(vc, false);
    ASSERT_TRUE(waitLoaded(vc, "one"));
    EXPECT_EQ(leftCount(vc), 1) << "no history: back alone";

    // The page navigates forward twice; the items are rebuilt only after a step back.
    vc->webView()->load(QUrl("http://" + address("two")));
    ASSERT_TRUE(waitLoaded(vc, "two"));
    vc->webView()->load(QUrl("http://" + address("three")));
    ASSERT_TRUE(waitLoaded(vc, "three"));
    // Still one item, although there are now two pages to go back to. Going forward does not
    // rebuild the items.
    EXPECT_EQ(leftCount(vc), 1);

    uitest::Pointer pointer(&window());
    pointer.click(centreOf(vc->navigationItem()->leftItem()));
    ASSERT_TRUE(waitLoaded(vc, "two"));
    EXPECT_EQ(nav->topViewController(), vc) << "back went through the page's history";
    // After the step from "three" to "two" the close item stands second, behind back, and is
    // picked up by index 1 below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return leftCount(vc) == 2; }, 5000)) << "close shown";
    auto* close = qobject_cast<platform::Button*>(vc->navigationItem()->leftItems().at(1));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->title(platform::ControlStateFlag::Normal), "关闭");

    int backCalls = 0;
    // Counts the times the screen is left, so a second tap acted on during the pop would show as
    // 2.
    vc->setBackCallback([&](BaseViewController*) { ++backCalls; });
    QPointer<BaseWebView_VC> watched(vc);
    // Both points are worked out before the first click, because the pop may move or remove the
    // items while the later clicks are still to come.
    const QPoint closeAt = centreOf(close), backAt = centreOf(vc->navigationItem()->leftItem());
    pointer.click(closeAt);
    pointer.click(closeAt);  // during the pop
    pointer.click(backAt);
    EXPECT_EQ(backCalls, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == root; }, 5000));
    // Time for a wrongly started second pop to finish, so that the two checks below would notice
    // it.
    testsupport::spin(400);
    EXPECT_EQ(nav->topViewController(), root) << "second taps popped nothing more";
    EXPECT_EQ(nav->count(), 1);
    uitest::flushDeletes();
    EXPECT_FALSE(watched) << "the screen and its web view end with the pop";
}

TEST_F(WebViewScreenTest, BackWithNoHistoryLeavesTheScreen) {
    auto* vc = new BaseWebView_VC;
    vc->setRequestUrl(address("one"));
    BaseViewController::pushViewController(vc, false);
    ASSERT_TRUE(waitLoaded(vc, "one"));
    uitest::Pointer(&window()).click(centreOf(vc->navigationItem()->leftItem()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == root; }, 5000));
}

TEST_F(WebViewScreenTest, ServerThatNeverAnswersIsGivenUpAfterTenSeconds) {
    // The server takes the request but sends nothing back, so the load can end only through the
    // time-out.
    server.onHttp("silent", [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::none(); });
    // Stands in for real time, so the ten seconds can be stepped through. It is made before the
    // load begins, so that the time-out is measured on it.
    testsupport::VirtualClock clock;
    auto* vc = new BaseWebView_VC;
    BaseViewController::pushViewController(vc, false);
    bool failed = false;
    QObject::connect(vc->webView(), &platform::WebView::loadFailed, [&] { failed = true; });
    vc->setRequestUrl(address("silent"));
    // The clock may move only once the request has reached the server. Moved earlier, it could run
    // ahead of the start of the load.
    ASSERT_TRUE(server.waitForHttp("silent", 30000));
    clock.advance(9000);
    // Handles events for a moment, so that a time-out that fired too early, at 9 s, would have
    // ended the load before the next check.
    testsupport::spin(100);
    EXPECT_TRUE(vc->webView()->isLoading()) << "still waiting before the time-out";
    // Completes 9000 + 1000 = 10000 ms, the point at which the load is given up.
    clock.advance(1000);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !vc->webView()->isLoading(); }, 10000));
    EXPECT_TRUE(failed);
    EXPECT_LT(vc->progressView()->progress(), 1.0);
    EXPECT_TRUE(vc->failureView()->isVisible()) << "a page given up on says so";
}
