// Renders each control to a PNG under test-renders/, and all of them on one sheet, to look at.
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "RenderChecks.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/HyperLabel.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNDatePicker.h"
#include "uikit/PNHListView.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PNPickerView.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNTabBar.h"
#include "uikit/PNTimeSelector.h"
#include "uikit/PillarView.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/SNPageBar.h"
#include "uikit/TQCalendarChoose.h"
#include "uikit/TQPopTipView.h"
#include "uikit/TextMarquee.h"

namespace {

// Canned data for the chart, without state of its own. The chart is handed only the address of
// such an object, so the one in the sheet test has to stay alive as long as the chart may ask it
// something. The third value, 1000, equals the stated maximum, so one pillar stands at full scale.
class Sales : public PillarViewDataSource {
public:
    QString titleOfPillView(PillarView*) override { return QStringLiteral("本月流量 (KB)"); }
    quint64 numberOfPillarView(PillarView*) override { return 4; }
    quint64 maxNumberVerticalOfPillar(PillarView*) override { return 1000; }
    quint64 countVerticalOfPillar(PillarView*) override { return 5; }
    std::shared_ptr<PillarValue> pillarViewItemForRowAtIndex(PillarView*, int i) override {
        auto v = std::make_shared<PillarValue>();
        // The label counts from one and the index from zero: i = 0 gives "1周", i = 3 gives "4周".
        v->text = QStringLiteral("%1周").arg(i + 1);
        // The index is not checked against the table. It holds for 0 to 3, the range
        // numberOfPillarView announces, so a larger count there needs more values here.
        v->value = std::vector<float>{320, 880, 1000, 140}[size_t(i)];
        return v;
    }
};

// Fills the horizontal list with coloured avatars. Eight columns of 50 make 400, more than the 375
// the list is given, so the row runs past its right edge.
class People : public PNHListViewDelegate {
public:
    qint64 numberOfColumnsInListView(PNHListView*) override { return 8; }
    double listViewWidthForColumn(PNHListView*, quint64) override { return 50; }
    // Makes a new cell on each call and keeps no pointer to it. The avatar is the cell's child and
    // is deleted with it; its 40-wide picture with 5 on either side takes up the column's 50.
    PNHListViewCell* listViewCellForColumn(PNHListView*, quint64 c) override {
        auto* cell = new PNHListViewCell(QStringLiteral("p"));
        auto* a = new PNAvatarView(QRectF(5, 5, 40, 40), cell);
        QImage img(40, 40, QImage::Format_RGB32);
        // The fill also matters because a new QImage starts with undefined pixels. The hue moves
        // 40 degrees per column, from 0 to 280 for column 7; the remainder keeps it in range from
        // column 9 on, where 360 becomes 0.
        img.fill(QColor::fromHsv(int(c) * 40 % 360, 160, 220));
        a->setAvatarImage(img);
        a->setCircle(true);
        return cell;
    }
};

// A labelled slot on the sheet.
QWidget* slot(QWidget* sheet, const QString& title, double y, double h) {
    // The caption takes 14 pixels above the holder, so a slot is h + 14 high and the next y must
    // allow for that: the first slot ends at 0 + 14 + 44 = 58, and the second starts at 60.
    auto* caption = new QLabel(title, sheet);
    caption->setStyleSheet("color:#888; font-size:10px;");
    caption->setGeometry(8, int(y), 360, 14);
    auto* holder = new QWidget(sheet);
    // Qt cuts children to their parent's rectangle, so h has to reach the bottom of the lowest
    // control placed in the slot.
    holder->setGeometry(0, int(y) + 14, 375, int(h));
    return holder;
}

// Builds all the controls first, then shows the sheet and takes the pictures, so what is drawn
// depends on the states and clock steps set on the way. The sheet is written whole before the
// single controls are rendered and checked.
TEST(Render, EveryControlOnOneSheet) {
    // A fixed noon keeps controls that read this clock from changing with the day of the run.
    // Being declared before the sheet, it is also destroyed after the sheet and its controls.
    testsupport::VirtualClock clock(QDateTime(QDate(2024, 4, 3), QTime(12, 0)).toMSecsSinceEpoch());
    QWidget sheet;
    sheet.resize(750, 1180);
    sheet.setAutoFillBackground(true);
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 244));
    sheet.setPalette(pal);
    QWidget* left = new QWidget(&sheet);
    left->setGeometry(0, 0, 375, 1180);
    QWidget* right = new QWidget(&sheet);
    right->setGeometry(375, 0, 375, 1180);

    // Tab bar and paged bar.
    auto* bar = new PNTabBar(QRectF(0, 0, 375, 44), slot(left, "PNTabBar", 0, 44));
    for (const char* t : {"会话", "联系人", "发现"}) bar->addItem(new PNTabBarItem(QString::fromUtf8(t)));
    auto* more = new PNTabBarItem(QStringLiteral("更多"));
    more->setFixedWidth(60);
    more->setIsAllowSelected(false);
    bar->addItem(more);
    // Called once all four items are in, so the layout counts the fixed 60-wide one too.
    bar->layoutSubviews();
    bar->selectItemWithIndex(1, false, false);
    bar->show();

    // The slot's 110 is the bar's 40 plus the 70 of a page's content; the three heights have to
    // change together.
    auto* paged = new PNPageTabBar(QRectF(0, 0, 375, 40), slot(left, "PNPageTabBar", 60, 110));
    for (int i = 0; i < 3; ++i) {
        auto* item = new PNPageTabBarItem(QStringLiteral("标签%1").arg(i + 1));
        auto* c = new PNPageTabBarContent();
        c->setGeometry(0, 0, 375, 70);
        auto* l = new QLabel(QStringLiteral("第 %1 页的内容").arg(i + 1), c);
        l->setGeometry(10, 10, 300, 40);
        item->setContentView(c);
        paged->addItem(item);
    }
    paged->layoutSubviews();
    paged->show();

    auto* sn = new SNPageBar(QRectF(0, 0, 375, 40), slot(left, "SNPageBar", 186, 110));
    for (int i = 0; i < 3; ++i) {
        auto* item = new SNPageBarItem(QStringLiteral("页%1").arg(i + 1));
        auto* c = new SNPageBarContent();
        c->setGeometry(0, 0, 375, 70);
        // These pages fill their own background, with hues 0, 90 and 180, so the picture tells
        // which page is showing.
        c->setAutoFillBackground(true);
        QPalette cp = c->palette();
        cp.setColor(QPalette::Window, QColor::fromHsv(i * 90, 60, 250));
        c->setPalette(cp);
        item->setContentView(c);
        sn->addItem(item);
    }
    sn->layoutSubviews();
    sn->show();

    // Switches, steppers, check buttons.
    QWidget* row = slot(left, "PNSwitch / NumberInputView / NumberInputArrowView", 312, 40);
    // The factories take only a frame, so the parent is set afterwards. Without it the switch
    // would be a window of its own, neither drawn with the row nor deleted with it.
    auto* s1 = PNSwitch::switchDefalutWithFrame(QRectF(10, 4, 51, 31));
    s1->setParent(row);
    s1->setOn(true);
    auto* s2 = PNSwitch::switchCustomWithFrame(QRectF(70, 4, 60, 31));
    s2->setParent(row);
    s2->setTextOn(QStringLiteral("男"));
    s2->setTextOff(QStringLiteral("女"));
    // Takes the same two texts as s2 in the opposite order and is then switched on, which puts the
    // on side of a custom switch on the sheet whatever state s2 starts in.
    auto* s3 = PNSwitch::switchCustomWithFrame(QRectF(140, 4, 60, 31));
    s3->setParent(row);
    s3->setTextOff(QStringLiteral("女"));
    s3->setTextOn(QStringLiteral("男"));
    s3->setOn(true);
    auto* stepper = new NumberInputView(QRectF(210, 5, 80, 28), row);
    stepper->setNumber(3);
    auto* arrows = new NumberInputArrowView(QRectF(295, 5, 78, 28), row);
    arrows->setPlaceholder(QStringLiteral("不限"));
    arrows->setNumber(NumberInputArrowView::kEmptyNumber);

    // Growing text, link label.
    QWidget* text = slot(left, "AutoGrowingTextView / HyperLabel", 368, 90);
    auto* grow = new AutoGrowingTextView(QRectF(10, 0, 220, 30), text);
    // Comes before setText, so the growth to three lines is not left partway through an animation
    // when the picture is taken.
    grow->setAnimateHeightChange(false);
    grow->setBackgroundColor(Qt::white);
    grow->setText(QStringLiteral("第一行\n第二行\n第三行的文字"));
    auto* empty = new AutoGrowingTextView(QRectF(240, 0, 125, 30), text);
    empty->setPlaceholder(QStringLiteral("说点什么..."));
    empty->setBackgroundColor(Qt::white);
    auto* link = new HyperLabel(QRectF(10, 60, 360, 24), text);
    link->setText(QStringLiteral("详情请看[#官方网站::www.example.com#]，谢谢"));

    // Pickers.
    auto* date = new PNDatePicker(QRectF(0, 0, 375, 100), slot(left, "PNDatePicker", 474, 202));
    // Month, day, hour and minute are all below ten, so the picture shows how the picker writes
    // single digits.
    date->setDate(QDateTime(QDate(2016, 3, 5), QTime(7, 9)));
    auto* timeHolder = slot(left, "PNTimeSelector (plain style) / PNPickerView", 692, 200);
    new PNTimeSelector(QRectF(12, 0, 351, 150), 8, 18, false, timeHolder);
    // Starts 5 below the selector's 150 and ends at 200, the bottom of the slot. Three rows of 15
    // fill its 45, and two columns of 170 take 340 of its 365.
    auto* values = new PNPickerView(QRectF(5, 155, 365, 45), timeHolder);
    values->setRowWidth(170);
    values->setRowHeight(15);
    values->setDataSource({{"公开", "匿名"}, {"投票后可见", "结束后可见"}});
    values->selectRow(1, 0, false);

    // Avatars and horizontal list.
    QWidget* av = slot(left, "PNAvatarView (online, offline, circle, pressed) / PNHListView", 908, 110);
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(QColor(230, 120, 60));
    {
        // The inner scope ends the painter, and with it the painting on face, before the image is
        // handed to the avatars.
        QPainter p(&face);
        p.setBrush(QColor(250, 220, 180));
        p.drawEllipse(15, 10, 30, 30);
    }
    for (int i = 0; i < 4; ++i) {
        // One avatar every 60 pixels: 0 is left as made, 1 is offline, 2 is round, 3 is round and
        // pressed. The extended avatar after the loop continues the step at 10 + 4 * 60 = 250.
        auto* a = new PNAvatarView(QRectF(10 + i * 60, 0, 50, 50), av);
        a->setAvatarImage(face);
        if (i == 1) a->setOnline(false);
        if (i >= 2) a->setCircle(true);
        if (i == 3) a->setHighlighted(true);
    }
    auto* ex = new PNAvatarViewEx(QRectF(250, 0, 50, 50), av);
    Q_UNUSED(ex);
    People people;
    auto* hlist = new PNHListView(QRectF(0, 56, 375, 50), av);
    // The delegate has to be set before reloadData, since the columns come from it.
    hlist->setDelegate(&people);
    hlist->reloadData();

    // Right column: day chooser in a tip, chart, strips, marquee.
    QWidget* tipHolder = slot(right, "TQPopTipView holding TQCalendarChoose", 0, 280);
    auto* target = new QLabel(QStringLiteral("  选择日期 ▾"), tipHolder);
    target->setGeometry(130, 0, 110, 24);
    auto* calendar = new TQCalendarChoose(QRectF(0, 0, 280, 165), QDateTime(QDate(2024, 4, 3), QTime(9, 0)));
    auto* tip = new TQPopTipView(calendar);
    tip->setBackgroundColor(Qt::white);
    tip->presentPointingAtView(target, tipHolder, false);
    auto* textTip = new TQPopTipView(QStringLiteral("这是一个提示"));
    auto* target2 = new QLabel(QStringLiteral("目标"), tipHolder);
    // This target sits near the bottom of the 280-high holder and the first one at its top, so one
    // tip has its room above the target and the other below.
    target2->setGeometry(20, 250, 40, 20);
    textTip->presentPointingAtView(target2, tipHolder, false);

    Sales sales;
    auto* chart = new PillarView(QRectF(0, 0, 375, 200), slot(right, "PillarView", 296, 200));
    chart->setDataSource(&sales);

    QWidget* strips = slot(right, "PullRefreshTableFooterView (normal, loading) / Header / StateView", 512, 250);
    auto* f1 = new PullRefreshTableFooterView(QRectF(0, 0, 375, 65), strips);
    Q_UNUSED(f1);
    auto* f2 = new PullRefreshTableFooterView(QRectF(0, 68, 375, 65), strips);
    f2->setState(PullRefreshStripView::kLoading);
    auto* h1 = new PullRefreshTableHeaderView(QRectF(0, 136, 375, 65), strips);
    h1->setState(PullRefreshStripView::kRelease);
    // Gives the strips' state changes above 300 ms of virtual time. The StateView is made after
    // this step and gets its time from the marquee's step further down.
    clock.advance(300);
    auto* sv = new StateView(QRectF(0, 205, 375, 40), strips);
    sv->changeState(StateView::kRelease);

    QWidget* marqueeHolder = slot(right, "TextMarquee (mid-run)", 778, 30);
    auto* marquee = new TextMarquee(QRectF(10, 0, 355, 28), 3, QStringLiteral("【公告】今晚八点直播，敬请关注！"),
                                    QColor(255, 248, 220), QColor(120, 80, 0), marqueeHolder);
    marquee->start();
    // A third of the run leaves the text on its way through the strip instead of at its start.
    clock.advance(marquee->runDurationMs() / 3);

    QWidget* otherTime = slot(right, "PNTimeSelector (other style)", 824, 240);
    new PNTimeSelector(QRectF(30, 0, 315, 240), 9, 17, true, otherTime);

    sheet.show();
    // Delivers the events that showing the sheet has queued before the first picture is taken.
    QCoreApplication::processEvents();
    testsupport::renderToPng(&sheet, "kit-sheet");
    // Each control on its own, and what a person checks on it: something drawn, and every text
    // drawn whole inside the part of its control that shows.
    for (auto [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {bar, "kit-tabbar"}, {paged, "kit-pagetabbar"}, {sn, "kit-snpagebar"}, {row, "kit-switches"},
             {text, "kit-text"}, {date, "kit-datepicker"}, {timeHolder, "kit-timeselector"}, {otherTime, "kit-timeselector-other"}, {av, "kit-avatars"},
             {tipHolder, "kit-poptip-calendar"}, {chart, "kit-chart"}, {strips, "kit-refresh"},
             {marqueeHolder, "kit-marquee"}}) {
        const QImage shot(testsupport::renderToPng(w, name));
        // A control that paints nothing leaves one flat colour; asking for three means more than a
        // background with a single fill.
        EXPECT_GE(rendercheck::distinctColours(shot), 3) << name << " draws nothing";
        // The marquee's text runs through its strip: it is meant to be cut at the ends.
        if (w == marqueeHolder) continue;
        // Looks at the live widget and not at the picture, so the controls must still exist here.
        // Each clipped text gets a line of its own in the failure message.
        const QStringList clipped = rendercheck::clippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name << ":\n" << clipped.join('\n').toStdString();
    }
    // The chart's bars in its green.
    const QImage chartImage = chart->grab().toImage();
    // Scans one row at half height and stops at the first match. The values 880 and 1000 are above
    // half of the maximum 1000, while 320 and 140 are below it. The colour must match exactly, so
    // a blended edge pixel does not count.
    bool green = false;
    for (int x = 0; x < chartImage.width() && !green; ++x)
        green = chartImage.pixelColor(x, chartImage.height() / 2) == QColor(121, 188, 60);
    EXPECT_TRUE(green);
}

}  // namespace
