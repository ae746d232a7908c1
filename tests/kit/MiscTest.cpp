// Link parsing, the bar chart's geometry, the pull-to-load strips, the marquee, the horizontal
// list and the pop-up tip's placement.
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "uikit/HyperLabel.h"
#include "uikit/PNHListView.h"
#include "RenderChecks.h"
#include "uikit/PNFont.h"
#include "uikit/PillarView.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/TQPopTipView.h"
#include "uikit/TextMarquee.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"

namespace {

TEST(HyperLabel, ParsesOnlyHttpLinks) {
    const struct {
        const char* text;
        const char* display;
        // Position of the link's name within the display text, not the raw text: in "看百度吧" the
        // name starts at 1 and is 2 long. Without valid markup the start is -1 and the length 0.
        int start, length;
        const char* link;  // "" for none
    } cases[] = {
        {"看[#百度::www.baidu.com#]吧", "看百度吧", 1, 2, "http://www.baidu.com"},
        {"[#站::https://h.example/p?q=1#]", "站", 0, 1, "https://h.example/p?q=1"},
        {"a[#x::http://one.example#]b[#y::two#]", "axb[#y::two#]", 1, 1, "http://one.example"},
        {"[#no separator#]", "[#no separator#]", -1, 0, ""},
        {"only [# opening", "only [# opening", -1, 0, ""},
        {"#] before [#", "#] before [#", -1, 0, ""},
        {"[#]", "[#]", -1, 0, ""},
        {"[#f::ftp://httpbin.example#]", "f", 0, 1, ""},
        {"[#j::javascript:alert(1)#]", "j", 0, 1, ""},
        {"[#s::<b>x</b>#]", "s", 0, 1, ""},
    };
    for (const auto& c : cases) {
        const HyperLabel::Parsed p = HyperLabel::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(p.display, QString::fromUtf8(c.display)) << c.text;
        EXPECT_EQ(p.nameStart, c.start) << c.text;
        EXPECT_EQ(p.nameLength, c.length) << c.text;
        EXPECT_EQ(p.link.toString(), QString::fromUtf8(c.link)) << c.text;
    }
}

TEST(HyperLabel, TapOpensTheShownLinkOnly) {
    QList<QUrl> opened;
    // Replaces the opener of the shared application, so addresses are collected instead of
    // launched. The lambda refers to a local list, so it has to be taken out again before the test
    // ends.
    platform::Application::shared().setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    HyperLabel label(QRectF(0, 0, 200, 30));
    label.setText(QStringLiteral("去[#看看::www.example.com#]<script>"));
    EXPECT_EQ(label.displayText(), "去看看<script>");
    EXPECT_TRUE(label.text().contains("&lt;script&gt;"));  // shown as text, never as markup
    // Called directly in place of a real tap, since only the choice of address matters here.
    label.hyperLinkClicked();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://www.example.com")}));
    // A text without markup takes the old address away with the old text.
    label.setText(QStringLiteral("plain"));
    EXPECT_TRUE(label.hyperLink().isEmpty());
    label.hyperLinkClicked();
    // Still 1: the click on the plain text opened nothing.
    EXPECT_EQ(opened.size(), 1);
    platform::Application::shared().setUrlOpener({});

    int runs = 0;
    // The callback travels as a shared pointer inside a QVariant, under a single key of the style
    // map.
    const QVariantMap styled = PNAttributedStyleAction::styledActionWithAction([&] { ++runs; });
    ASSERT_EQ(styled.size(), 1);
    const auto action = styled.value("PNAttributedStyleAction").value<std::shared_ptr<PNAttributedStyleAction>>();
    ASSERT_TRUE(action);
    // The first pair of brackets fetches the stored callback and the second runs it.
    action->action()();
    EXPECT_EQ(runs, 1);
}

// A data source whose public fields the tests change between layouts. The chart asks for them
// again on each layoutChart call, so no reload is needed.
class Chart : public PillarViewDataSource {
public:
    QString titleOfPillView(PillarView*) override { return QStringLiteral("流量"); }
    quint64 numberOfPillarView(PillarView*) override { return values.size(); }
    quint64 maxNumberVerticalOfPillar(PillarView*) override { return max; }
    quint64 countVerticalOfPillar(PillarView*) override { return divisions; }
    std::shared_ptr<PillarValue> pillarViewItemForRowAtIndex(PillarView*, int i) override {
        auto v = std::make_shared<PillarValue>();
        // Indices start at 0 and months at 1, so row 0 is labelled "1月".
        v->text = QStringLiteral("%1月").arg(i + 1);
        v->value = values[size_t(i)];
        return v;
    }
    std::vector<float> values;
    quint64 max = 1000, divisions = 5;
};

TEST(PillarView, DivisionsBarsAndAZeroMaximum) {
    Chart data;
    data.values = {1000, 500, 0, 250};
    PillarView chart(QRectF(0, 0, 320, 200));
    chart.setDataSource(&data);
    PillarView::Layout l = chart.layoutChart();
    QStringList labels;
    for (const auto& d : l.divisions) labels << d.label;
    // The step is 1000 / 5 = 200, and the labels run from the lowest division up, so back() is the
    // top one.
    EXPECT_EQ(labels, (QStringList{"200", "400", "600", "800", "1000"}));
    // The four slots cover 4 x 62.5 = 250 of the 320 width. Bar i is centred at 30 + (i + 1) x
    // 62.5, which gives 92.5 for the first and 280 for the last.
    EXPECT_EQ(l.slotWidth, 62.5);
    ASSERT_EQ(l.bars.size(), 4u);
    EXPECT_EQ(l.bars[0].centreX, 92.5);
    EXPECT_EQ(l.bars[3].centreX, 280);
    EXPECT_EQ(l.bars[0].height, 140);  // the maximum reaches the top division
    // Measured from the top edge: 40 is left below the bars and the full bar takes 140, so the top
    // division lies at y = 20.
    EXPECT_EQ(l.divisions.back().y, 200 - 40 - 140);
    EXPECT_EQ(l.bars[2].height, 0);

    data.max = 10;
    data.divisions = 3;
    labels.clear();
    for (const auto& d : chart.layoutChart().divisions) labels << d.label;
    // The step is a whole number, 10 / 3 = 3, so the top label is 9 and not the maximum of 10.
    EXPECT_EQ(labels, (QStringList{"3", "6", "9"}));

    // A maximum of 0 has no scale: no bars, finite numbers only.
    data.max = 0;
    l = chart.layoutChart();
    for (const auto& b : l.bars) EXPECT_EQ(b.height, 0);
    chart.grab();  // draws without dividing by zero

    // With neither bars nor divisions, both counts that the width and the scale could be divided
    // by are 0. The layout must come back empty.
    data.values.clear();
    data.divisions = 0;
    l = chart.layoutChart();
    EXPECT_TRUE(l.bars.empty());
    EXPECT_TRUE(l.divisions.empty());
}

TEST(PillarView, EveryLabelIsDrawnWholeInsideTheChartAndClearOfTheAxis) {
    Chart data;
    data.values = {1000, 880, 320, 140};
    // A white holder gives the picture a known background, so anything that differs from white can
    // be counted as ink.
    QWidget holder;
    holder.resize(320, 200);
    holder.setAutoFillBackground(true);
    QPalette pal = holder.palette();
    pal.setColor(QPalette::Window, Qt::white);
    holder.setPalette(pal);
    // The holder is the parent and deletes the chart.
    auto* chart = new PillarView(QRectF(0, 0, 320, 200), &holder);
    chart->setDataSource(&data);
    holder.show();
    const QImage shot(testsupport::renderToPng(&holder, QStringLiteral("kit-chart-1000")));
    // The picture may have more pixels than the widget has units, so layout coordinates are
    // multiplied by this factor before they are compared with pixels.
    const double scale = shot.width() / 320.0;
    const PillarView::Layout l = chart->layoutChart();
    ASSERT_EQ(l.divisions.back().label, "1000");

    // The width "1000" takes when nothing cuts it: drawn alone in the bold 10-point font.
    QFont bold = PNFont::fontWithSize(10);
    bold.setBold(true);
    // Made at the same pixel density as the chart's picture. Otherwise the two widths of "1000"
    // could not be compared.
    QImage alone((QSizeF(80, 30) * scale).toSize(), QImage::Format_RGB32);
    alone.setDevicePixelRatio(scale);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setFont(bold);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QPointF(10, 20), QStringLiteral("1000"));
    }
    const int wholeWidth = rendercheck::inkBounds(alone, alone.rect(), Qt::white, 96).width();
    // If nothing had been drawn here, the width comparison below would have no meaning.
    ASSERT_GT(wholeWidth, 0);

    const QRectF inside(0, 0, 320, 200);
    const QRectF top = l.divisions.back().labelRect;
    EXPECT_TRUE(inside.contains(top));
    EXPECT_GE(top.left(), 30 + PillarView::kLabelGap) << "the label stands clear of the axis";
    // Converts the label's box to pixels and widens it by 2 at the left, top and right, so ink
    // that spills slightly over the box is counted too.
    const QRect topPixels = QRectF(top.topLeft() * scale, top.size() * scale).toAlignedRect().adjusted(-2, -2, 2, 0);
    const QRect ink = rendercheck::inkBounds(shot, topPixels, Qt::white, 96);
    EXPECT_NEAR(ink.width(), wholeWidth, 1) << "\"1000\" is drawn whole, not cut to \"100(\"";
    // The axis is at x = 30. The ink has to start beyond 30.5, scaled to pixels.
    EXPECT_GT(ink.left(), int(30.5 * scale)) << "no ink touches the axis";

    for (const auto& d : l.divisions) EXPECT_TRUE(inside.contains(d.labelRect)) << d.label.toStdString();
    for (const auto& b : l.bars) {
        EXPECT_TRUE(inside.contains(b.textRect)) << b.text.toStdString();
        EXPECT_TRUE(inside.contains(b.valueRect)) << b.valueLabel.toStdString();
        // A bar's top edge is at 160 minus its height, so the value of a 140 high bar must end at
        // or above y = 20. The 0.5 allows for rounding.
        EXPECT_LE(b.valueRect.bottom(), 200 - 40 - b.height + 0.5) << "the value sits on its bar";
    }
    EXPECT_TRUE(inside.contains(l.titleRect));
}

// Answers the strips from plain fields and records which strip asked: 1 comes from the footer and
// 0 from the header.
class Loader : public PullRefreshTableDelegate {
public:
    void pullRefreshTableDidTriggerRefresh(int which) override { triggers << which; }
    bool pullRefreshTableDataSourceIsLoading(QWidget*) override { return loading; }
    std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget*) override { return done; }
    std::optional<QDateTime> pullRefreshTableDataSourceLastUpdated(QWidget*) override { return updated; }
    QList<int> triggers;
    bool loading = false;
    // Left empty it gives no answer at all, which differs from false.
    std::optional<bool> done;
    std::optional<QDateTime> updated;
};

TEST(PullRefresh, FooterTriggersOnceBeyondTheThreshold) {
    testsupport::VirtualClock clock;
    platform::ScrollView sv;
    sv.resize(320, 400);
    sv.setContentSize(QSizeF(320, 800));
    Loader d;
    PullRefreshTableFooterView footer(QRectF(0, 800, 320, 65));
    footer.setDelegate(&d);
    EXPECT_EQ(footer.state(), PullRefreshStripView::kNormal);
    EXPECT_EQ(footer.lastUpdatedLabel()->text(), "");
    // The delegate has no date yet, so the label stays empty and nothing is written to the
    // defaults.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(kPullRefreshLastRefreshKey).isValid());

    // The visible bottom edge, offset plus view height, must pass the content's 800 plus the
    // strip's 65.
    sv.setContentOffset(QPointF(0, 460));  // 400 + 460 = 860, short of 865
    footer.pullRefreshScrollViewDidEndDragging(&sv);
    EXPECT_TRUE(d.triggers.isEmpty());

    sv.setContentOffset(QPointF(0, 470));
    // Far enough this time (870), but a load already under way blocks a second request. The same
    // drag triggers once the flag is cleared.
    d.loading = true;
    footer.pullRefreshScrollViewDidEndDragging(&sv);
    EXPECT_TRUE(d.triggers.isEmpty());
    d.loading = false;
    footer.pullRefreshScrollViewDidEndDragging(&sv);
    EXPECT_EQ(d.triggers, (QList<int>{1}));
    EXPECT_EQ(footer.state(), PullRefreshStripView::kLoading);
    EXPECT_EQ(footer.statusLabel()->text(), "正在加载...");
    clock.advance(300);
    // The inset equals the strip's height and keeps it in view during the load. It is animated,
    // hence the clock step before it.
    EXPECT_EQ(sv.contentInset().bottom(), 65);

    d.updated = QDateTime(QDate(2024, 5, 6), QTime(7, 8));
    // Ending the load takes the inset away, returns the strip to normal, and puts the delegate's
    // date in the label and the defaults as month/day/year.
    footer.pullRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    clock.advance(400);
    EXPECT_EQ(sv.contentInset().bottom(), 0);
    EXPECT_EQ(footer.state(), PullRefreshStripView::kNormal);
    EXPECT_EQ(footer.lastUpdatedLabel()->text(), "上次更新: 05/06/2024 07:08");
    EXPECT_EQ(platform::UserDefaults::standard().objectForKey(kPullRefreshLastRefreshKey).toString(),
              "上次更新: 05/06/2024 07:08");

    // Everything loaded: releasing shows the final state and asks for nothing.
    d.done = true;
    footer.pullRefreshScrollViewDidEndDragging(&sv);
    EXPECT_EQ(d.triggers.size(), 1);
    EXPECT_EQ(footer.state(), PullRefreshStripView::kAllLoaded);
    EXPECT_EQ(footer.statusLabel()->text(), "已加载全部数据");
    clock.advance(300);
    EXPECT_EQ(sv.contentInset().bottom(), 0);

    PullRefreshTableHeaderView header(QRectF(0, -65, 320, 65));
    header.setDelegate(&d);
    // Pulled 70 down, past the header's 65.
    sv.setContentOffset(QPointF(0, -70));
    header.pullRefreshScrollViewDidEndDragging(&sv);
    // The delegate still says that everything is loaded, yet the header asks for a refresh: that
    // answer holds back the footer only.
    EXPECT_EQ(d.triggers.last(), 0);
    EXPECT_EQ(header.state(), PullRefreshStripView::kLoading);
    clock.advance(300);
    // The header is held open by 60, slightly less than its height of 65.
    EXPECT_EQ(sv.contentInset().top(), 60);
}

// A list's own strips: placed just outside its rows, as tall as the list; a drag's end reaches
// every strip given (none for a null one), and a finished load is safe without a strip.
TEST(PullRefresh, AListsStripsFollowItsDrags) {
    testsupport::VirtualClock clock;
    platform::ScrollView list;
    list.resize(320, 400);
    list.setContentSize(QSizeF(320, 800));
    Loader d;
    auto* header = PullRefreshTableHeaderView::aboveRowsOf(&list, &d);
    auto* footer = PullRefreshTableFooterView::belowRowsOf(&list, &d);
    EXPECT_EQ(header->parentWidget(), &list);
    EXPECT_EQ(header->delegate(), &d);
    EXPECT_EQ(footer->delegate(), &d);
    // Both strips copy the list's size of 320x400. The header's bottom edge therefore lies at y =
    // 0, right above the rows.
    EXPECT_EQ(header->geometry(), QRect(0, -400, 320, 400));
    EXPECT_EQ(footer->geometry(), QRect(0, 400, 320, 400));

    list.setContentOffset(QPointF(0, 470));  // past the footer's trigger
    // The footer is left out, and the header does not react to an offset this far down, so nothing
    // is asked for.
    PullRefreshStripView::listDragEnded(&list, {header, nullptr});
    EXPECT_TRUE(d.triggers.isEmpty());
    PullRefreshStripView::listDragEnded(&list, {header, footer});
    EXPECT_EQ(d.triggers, (QList<int>{1}));
    EXPECT_EQ(footer->state(), PullRefreshStripView::kLoading);
    PullRefreshStripView::listLoadingEnded(nullptr, &list);
    PullRefreshStripView::listLoadingEnded(footer, &list);
    clock.advance(400);
    // Back to normal although the delegate has neither a date nor a loaded-all answer to give.
    EXPECT_EQ(footer->state(), PullRefreshStripView::kNormal);
}

TEST(PullRefresh, StateViewStates) {
    StateView v(QRectF(0, 0, 320, 100));
    // The height is fixed at 40, whatever the frame asks for.
    EXPECT_EQ(PNView::height(&v), 40);
    EXPECT_EQ(v.stateLabel()->text(), "上拉可以加载数据");
    v.changeState(StateView::kLoading);
    EXPECT_TRUE(v.indicatorView()->isAnimating());
    // isHidden is used because the view is never shown on screen, where isVisible would be false
    // in every state.
    EXPECT_TRUE(v.arrowView()->isHidden());
    v.changeState(StateView::kAllLoaded);
    EXPECT_FALSE(v.indicatorView()->isAnimating());
    EXPECT_TRUE(v.arrowView()->isHidden());
    EXPECT_EQ(v.stateLabel()->text(), "已加载全部数据");
    // A number outside the known states leaves currentState as it was, but the arrow is shown
    // again.
    v.changeState(5);
    EXPECT_EQ(v.currentState(), StateView::kAllLoaded);
    EXPECT_FALSE(v.arrowView()->isHidden());
}

TEST(Marquee, RunsPausesAndAnnouncesTheEnd) {
    testsupport::VirtualClock clock;
    TextMarquee slow(QRectF(0, 0, 200, 30), 0, QStringLiteral("通知：今晚八点直播"));
    TextMarquee three(QRectF(0, 0, 200, 30), 3, QStringLiteral("通知：今晚八点直播"));
    // Level 0 falls back to 3, so both marquees need the same time for the same text.
    EXPECT_EQ(slow.speedLevel(), 3);
    EXPECT_EQ(slow.runDurationMs(), three.runDurationMs());
    EXPECT_EQ(slow.cornerRadius(), 0);
    TextMarquee round(QRectF(0, 0, 200, 30), 4, QStringLiteral("x"), QColor(), QColor());
    EXPECT_EQ(round.cornerRadius(), 2);

    int finished = 0;
    int observer = 0;
    // The address of the local serves only as the key for removal. The lambda refers to another
    // local, so the observer must be removed before the test ends.
    platform::NotificationCenter::defaultCenter().addObserver(&observer, kPostMarqueeDidFinished,
                                                              [&](const platform::Notification&) { ++finished; });
    const qint64 run = slow.runDurationMs();
    slow.start();
    // The text starts just outside the right edge, at x equal to the view's width.
    EXPECT_EQ(PNView::positionx(slow.marqueeLbl()), 200);
    clock.advance(run / 2);
    slow.stop();
    const double frozen = PNView::positionx(slow.marqueeLbl());
    EXPECT_LT(frozen, 200);
    // A whole run passes while stopped, enough to show that the position is frozen and not merely
    // slow.
    clock.advance(run);
    EXPECT_EQ(PNView::positionx(slow.marqueeLbl()), frozen);
    slow.restart();
    // The half run that was left plus 100 ms brings the text past its end, but the notification
    // still waits for the pause.
    clock.advance(run / 2 + 100);
    EXPECT_EQ(finished, 0);  // two seconds after the end
    clock.advance(TextMarquee::kFinishedPauseMs);
    EXPECT_EQ(finished, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);

    const qint64 before = slow.runDurationMs();
    QFont big;
    big.setPixelSize(24);
    slow.changeMarqueeLabelFont(big);
    // Larger letters make the text wider, so it has further to travel and the run takes longer.
    EXPECT_GT(slow.runDurationMs(), before);
    int taps = 0;
    slow.changeTapMarqueeAction([&] { ++taps; });
    EXPECT_EQ(slow.tapMode(), 2);
    // Fires the button's action directly, without a mouse event.
    slow.bgBtn()->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(taps, 1);
}

// Counts new and reused cells separately, so the test can tell whether scrolling recycles them.
class Columns : public PNHListViewDelegate {
public:
    qint64 numberOfColumnsInListView(PNHListView*) override { return count; }
    double listViewWidthForColumn(PNHListView*, quint64) override { return width; }
    PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64) override {
        // Gives null when no cell with that identifier is waiting, and only then is a new one
        // made.
        if (auto* reused = list->dequeueReusableCellWithIdentifier("person")) {
            ++reuses;
            return reused;
        }
        ++made;
        return new PNHListViewCell(QStringLiteral("person"));
    }
    void listViewDidSelectColumn(PNHListView*, quint64 c) override { selected << qint64(c); }
    qint64 count = 0;
    double width = 60;
    int made = 0, reuses = 0;
    QList<qint64> selected;
};

TEST(HListView, ColumnsReuseAndSelection) {
    Columns d;
    PNHListView list(QRectF(0, 0, 200, 50));
    list.setDelegate(&d);
    list.reloadData();
    EXPECT_TRUE(list.visibleCells().isEmpty());

    d.count = 10;
    // The delegate has to hold the new count before this call, because the list asks it for the
    // number of columns.
    list.insertColumnAtColumn(0);
    EXPECT_EQ(list.visibleCells().size(), 4);  // 200 / 60, the last one partly
    EXPECT_EQ(PNView::frame(list.visibleCells()[1]), QRectF(60, 0, 60, 50));
    const int made = d.made;
    list.scrollToColumnAtColumn(9, PNHListView::ScrollPosition::Right, false);
    // Column 9 ends at 10 x 60 = 600. Aligned to the right of a 200 wide view, that makes an
    // offset of 400.
    EXPECT_EQ(list.scrollView()->contentOffset().x(), 400);
    EXPECT_GT(d.reuses, 0);
    // Columns 6 to 9 are now in view, four cells as before, so at most one more may have been
    // made.
    EXPECT_LE(d.made, made + 1);

    // A new list height must reach the cells already on screen, not only those created later.
    list.setFrame(QRectF(0, 0, 200, 80));
    EXPECT_EQ(PNView::height(list.visibleCells().first()), 80);

    list.selectColumnAt(list.columnAt(QPointF(10, 10)));
    EXPECT_EQ(d.selected.size(), 1);
    list.deselectColumnAtColumn(d.selected.first(), false);
    // -1 stands for no selection.
    EXPECT_EQ(list.selectedColumn(), -1);

    d.count = 0;
    list.deleteColumnAtColumn(0);
    EXPECT_TRUE(list.visibleCells().isEmpty());
    EXPECT_EQ(PNHListViewCell(QStringLiteral("x")).selectionStyle(), PNHListViewCell::kDefault);
}

TEST(PopTip, PlacementFollowsTheRoom) {
    QWidget container;
    container.resize(320, 480);
    auto* top = new QWidget(&container);
    top->setGeometry(0, 20, 40, 30);
    auto* bottom = new QWidget(&container);
    bottom->setGeometry(200, 420, 40, 30);
    auto* middle = new QWidget(&container);
    middle->setGeometry(140, 240, 40, 30);

    TQPopTipView tip(QStringLiteral("一段提示文字"));
    // Two thirds of the container, cut to a whole number: 320 x 2 / 3 = 213.
    EXPECT_EQ(tip.contentWidthLimit(320), 213);
    tip.setMaxWidth(400);
    // A limit set by hand is still capped by the container less 10. Setting 0 afterwards returns
    // to the default rule.
    EXPECT_EQ(tip.contentWidthLimit(320), 310);
    tip.setMaxWidth(0);

    tip.presentPointingAtView(top, &container, false);
    EXPECT_EQ(tip.getPointDirection(), TQPopTipView::kPointUp);
    // The view ends at 20 + 30 = 50, and the tip starts one margin below it.
    EXPECT_EQ(PNView::positiony(&tip), 50 + TQPopTipView::kTopMargin);
    EXPECT_EQ(PNView::positionx(&tip), 0);  // the bubble starts sidePadding from the edge
    // The view's centre is only 20 from the edge. The pointer has to stay clear of the bubble's
    // rounded corner, so its tip has a smallest x.
    EXPECT_GE(tip.targetPoint().x(), TQPopTipView::kCornerRadius + TQPopTipView::kPointerSize);
    EXPECT_EQ(tip.targetObject(), top);
    tip.dismissAnimated(false);
    // Without animation the target is released at once, so the same tip can be presented again on
    // the next line.
    EXPECT_EQ(tip.targetObject(), nullptr);

    tip.presentPointingAtView(bottom, &container, false);
    EXPECT_EQ(tip.getPointDirection(), TQPopTipView::kPointDown);
    // The tip sits above the view, its lower edge touching the view's top at 420.
    EXPECT_EQ(PNView::frame(&tip).bottom(), 420);
    tip.dismissAnimated(false);
    tip.presentPointingAtView(middle, &container, false);
    // The view's top edge lies at 240, exactly half of the container's 480.
    EXPECT_EQ(tip.getPointDirection(), TQPopTipView::kPointDown);  // the middle counts as low
    tip.dismissAnimated(false);

    // A bar button outside any navigation bar shows nothing.
    QWidget loose;
    auto* looseButton = new QWidget(&loose);
    tip.presentPointingAtBarButtonItem(looseButton, false);
    EXPECT_EQ(tip.parentWidget(), nullptr);
    EXPECT_EQ(tip.targetObject(), nullptr);
    QWidget screen;
    screen.resize(320, 480);
    auto* navBar = new platform::NavigationBar(&screen);
    navBar->setGeometry(0, 0, 320, 64);
    auto* barButton = new QWidget(navBar);
    barButton->setGeometry(270, 20, 44, 44);
    tip.presentPointingAtBarButtonItem(barButton, false);
    // The tip is added to the bar's parent, not to the bar, which is only 64 high.
    EXPECT_EQ(tip.parentWidget(), &screen);
    EXPECT_EQ(tip.getPointDirection(), TQPopTipView::kPointUp);
    // The button is centred at x = 292, close to the right edge, so the bubble has to shift left
    // to fit within 320.
    EXPECT_LE(PNView::frame(&tip).right(), 320);
    tip.dismissAnimated(false);

    class Told : public TQPopTipViewDelegate {
    public:
        void popTipViewWasDismissedByUser(TQPopTipView*) override { ++n; }
        int n = 0;
    } told;
    // Needed only from here on: the dismissals above were not animated, but one made by a tap is.
    testsupport::VirtualClock clock;
    tip.setDelegate(&told);
    tip.presentPointingAtView(top, &container, false);
    // A tap is now ignored completely: the delegate hears nothing and the tip stays in place.
    tip.setDisableTapToDismiss(true);
    QTest::mouseClick(&tip, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(told.n, 0);
    EXPECT_EQ(tip.parentWidget(), &container);
    tip.setDisableTapToDismiss(false);
    QTest::mouseClick(&tip, Qt::LeftButton, {}, QPoint(20, 30));
    // The delegate is told during the click itself, while the tip leaves its parent only after the
    // fade has run on the clock.
    EXPECT_EQ(told.n, 1);
    clock.advance(500);
    EXPECT_EQ(tip.parentWidget(), nullptr);
}

}  // namespace
