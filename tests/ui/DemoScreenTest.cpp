// A phone screen made of the layer's parts, rendered to a PNG to look at: tabs, a navigation
// bar with a title and a right item, a grouped table with sections, headers and accessories,
// a search field in the table header, switches, and a button in the table footer.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>

#include "UiTestUtil.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/WebView.h"

using namespace platform;

namespace {

// The controller is its own table's data source and delegate. Both bases are inherited privately,
// so the conversions of `this` to them compile only inside the class, as in loadView(). The
// section and row counts, the heights and the cells must agree with each other, since they all
// describe the same fixed six rows.
class SettingsScreen : public ViewController, TableViewDataSource, TableViewDelegate {
public:
    // Null until loadView() has run; the test reads it only after the window is shown.
    TableView* table = nullptr;

protected:
    QWidget* loadView() override {
        auto* v = ViewController::loadView();
        table = new TableView(TableView::Style::Grouped, v);
        table->setDataSource(this);
        table->setDelegate(this);
        auto* search = new SearchField();
        search->setPlaceholder("搜索设置");
        search->resize(375, 44);
        table->setTableHeaderView(search);
        auto* footer = new QWidget();
        // Inside 375 x 90 the button keeps 15 at each side (15 + 345 + 15), 25 above and 21 below
        // (25 + 44 + 21).
        footer->resize(375, 90);
        auto* logout = new Button(footer);
        logout->setGeometry(15, 25, 345, 44);
        logout->setTitle("退出登录");
        logout->setBackgroundColor(QColor(230, 67, 64));
        logout->setCornerRadius(5);
        table->setTableFooterView(footer);
        return v;
    }
    void viewDidLoad() override {
        setTitle("设置");
        // The handler is empty: the item is there only to be seen.
        navigationItem()->setRightItem(NavigationItem::makeTextItem("完成", {}));
    }
    // loadView() gives the table no geometry, so this is where it gets its size and follows each
    // later layout of the view.
    void viewDidLayoutSubviews() override { table->setGeometry(view()->rect()); }

    int numberOfSections(TableView*) override { return 3; }
    // These counts must match the lists in cellForRow(), which are indexed without a range check.
    int numberOfRows(TableView*, int s) override { return s == 0 ? 2 : (s == 1 ? 3 : 1); }
    QString titleForHeader(TableView*, int s) override { return s == 1 ? "消息通知" : QString(); }
    // Section 1 gets 38 for its title, section 2 a plain gap of 20, and 0.01 leaves section 0 with
    // practically no header.
    qreal heightForHeader(TableView*, int s) override { return s == 1 ? 38 : (s == 0 ? 0.01 : 20); }
    qreal heightForFooter(TableView*, int) override { return 0.01; }
    qreal heightForRow(TableView*, const IndexPath& ip) override { return ip.section == 0 && ip.row == 0 ? 72 : 44; }
    TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
        // The profile row has a style of its own, so it is made without the "row" identifier and
        // kept apart from the Value1 cells reused below.
        if (ip.section == 0 && ip.row == 0) {
            auto* c = new TableViewCell(TableViewCell::Style::Subtitle);
            c->imageView()->setImage(Images::glyph(0xF2BD, QColor("#45c01a"), 52));
            c->textLabel()->setText("张三");
            c->detailTextLabel()->setText("账号: 13800000000");
            c->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
            return c;
        }
        auto* c = tv->dequeueReusableCell("row");
        if (!c) c = new TableViewCell(TableViewCell::Style::Value1, "row");
        // The first entry is never read, as row 0 of section 0 has returned above. It keeps the
        // indices straight: section 0, row 1 reads titles[0][1].
        static const QStringList titles[] = {{"", "个人资料"}, {"新消息提醒", "声音", "振动"}, {"清除缓存"}};
        c->textLabel()->setText(titles[ip.section][ip.row]);
        if (ip.section == 1) {
            auto* sw = new Switch();
            // Rows 0 and 1 are on and row 2 is off, so the picture shows both states.
            sw->setOn(ip.row != 2);
            c->setAccessoryView(sw);
        } else {
            // A reused cell may still carry the switch of a section 1 row, so it is taken off
            // before the arrow is set.
            c->setAccessoryView(nullptr);
            c->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
            c->detailTextLabel()->setText(ip.section == 2 ? "12.5 MB" : "");
        }
        return c;
    }
};

}  // namespace

TEST(DemoScreenTest, RendersAPhoneScreen) {
    Window window;
    auto* tabs = new TabBarController();
    auto* settings = new SettingsScreen();
    auto* nav = new NavigationController(settings);
    nav->navigationBar()->setBarTintColor(QColor("#45c01a"));
    nav->navigationBar()->setTitleColor(Qt::white);
    QList<ViewController*> list;
    const struct {
        const char* title;
        char32_t glyph;
    } tabsSpec[] = {{"会话", 0xF0E6}, {"通讯录", 0xF2BA}, {"发现", 0xF14E}, {"更多", 0xF141}};
    for (const auto& t : tabsSpec) {
        // The list is empty only on the first pass, so the first tab gets the settings stack and
        // the other three a stack around a blank screen.
        ViewController* root = list.isEmpty() ? static_cast<ViewController*>(nav) : new NavigationController(new ViewController());
        root->tabBarItem()->setTitle(t.title);
        root->tabBarItem()->setImage(Images::glyph(t.glyph, QColor(146, 146, 146), 25));
        root->tabBarItem()->setSelectedImage(Images::glyph(t.glyph, QColor("#45c01a"), 25));
        list << root;
    }
    list[0]->tabBarItem()->setBadgeValue("3");
    tabs->setViewControllers(list);
    tabs->tabBar()->setTitleColor(QColor(146, 146, 146), QColor("#45c01a"));
    // Goes to the last tab and back before the window has its root; the checks below measure the
    // first tab, so it must end up selected.
    tabs->setSelectedIndex(3);
    tabs->setSelectedIndex(0);
    window.setRootViewController(tabs);
    uitest::showWindow(window);

    // Layout checks: bar 64 high, the table under it and above the tab bar.
    EXPECT_EQ(nav->navigationBar()->geometry(), QRect(0, 0, 375, 64));
    EXPECT_EQ(settings->view()->mapTo(&window, QPoint(0, 0)), QPoint(0, 64));
    // 667 less the 64 of the bar and the 49 of the tab bar leaves 554.
    EXPECT_EQ(settings->view()->height(), 667 - 64 - 49);
    // By the heights above, this row ends near 330 (44 search field, 72 + 44, 38, 3 x 44), well
    // within the 554, so its cell must exist without scrolling.
    ASSERT_TRUE(settings->table->cellForRow({1, 2}));
    const QString path = testsupport::renderToPng(&window, "ui_demo_screen");
    // A missing file has size 0 and fails here too; the pixels themselves are not compared.
    EXPECT_TRUE(QFileInfo(path).size() > 1000);
}

// The process's first view makes its page (and starts the engine) a turn after it is made: a
// view gone by then makes none, and what a view is asked before its page exists is done once
// the page is there, each script answered once.
TEST(WebViewTest, AsksBeforeThePageIsMadeAreCarriedOutOnceItIs) {
    Window window;
    auto* vc = new ViewController();
    window.setRootViewController(vc);
    uitest::showWindow(window);
    // Deleted in the same turn, before the event loop can run the step that makes its page.
    delete new WebView(vc->view());
    auto* web = new WebView(vc->view());
    web->setGeometry(0, 0, 375, 667);
    // The window is already on screen, and Qt leaves a child added to a visible parent hidden
    // until it is shown.
    web->show();
    bool finished = false;
    QObject::connect(web, &WebView::loadFinished, [&] { finished = true; });
    web->loadHtml("<html><head><title>page</title></head><body>b</body></html>");
    int answers = 0;
    QVariant answer;
    // Asked at once, without waiting for the load. The callback writes to locals by reference, so
    // the test must wait for it before they go out of scope.
    web->runJavaScript("6 * 7", [&](const QVariant& v) {
        ++answers;
        answer = v;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished && answers > 0; }, 30000));
    EXPECT_EQ(web->title(), "page");
    EXPECT_EQ(answer.toInt(), 42);
    // A second answer would come later than the first, so the loop runs on a little before the
    // count is checked.
    testsupport::spin(100);
    EXPECT_EQ(answers, 1);
    // The page made after its view was shown is shown too, over the whole view.
    const auto pages = web->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first()->isVisible());
    EXPECT_EQ(pages.first()->geometry(), web->rect());
}

TEST(WebViewTest, LoadsRunsScriptsAndReportsProgressAndTitle) {
    Window window;
    auto* vc = new ViewController();
    // Added before the window is shown, so it appears along with its parent and needs no show() of
    // its own.
    auto* web = new WebView(vc->view());
    web->setGeometry(0, 0, 375, 667);
    window.setRootViewController(vc);
    uitest::showWindow(window);

    QList<double> progress;
    bool finished = false;
    QObject::connect(web, &WebView::progressChanged, [&](double p) { progress << p; });
    QObject::connect(web, &WebView::loadFinished, [&] { finished = true; });
    // The heading starts with other text, so "hello 42" can be read back only if the page's script
    // has replaced it.
    web->loadHtml("<html><head><title>公告</title></head><body style='background:#45c01a'>"
                  "<h1 id=h>你好</h1><a id=a href='pellion://user?id=7'>x</a>"
                  "<script>document.getElementById('h').textContent = 'hello ' + (6*7);</script></body></html>");
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }, 30000));
    EXPECT_EQ(web->title(), "公告");
    EXPECT_DOUBLE_EQ(web->progress(), 1.0);
    ASSERT_FALSE(progress.isEmpty());
    QVariant text;
    web->runJavaScript("document.getElementById('h').textContent", [&](const QVariant& v) { text = v; });
    // A default QVariant is invalid, which marks the answer as still to come.
    ASSERT_TRUE(testsupport::waitUntil([&] { return text.isValid(); }, 10000));
    EXPECT_EQ(text.toString(), "hello 42") << "the page's own script ran";
    EXPECT_FALSE(web->canGoBack());
    testsupport::spin(200);
    testsupport::renderToPng(&window, "ui_web_view");
}
