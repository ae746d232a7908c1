/*
 * Creates the table in the constructor, ahead of the view, and places it in the view when that
 * loads. The table then takes its rows from this object and reports taps and drags back to it, as
 * it is both data source and delegate. Reloads go through the virtual reloadData(), which also
 * refreshes the empty-content label; the scrolling reload measures the table around that call,
 * moves it, then holds the offset until the event loop turns or the user drags.
 */
#include "basescreens/BaseTable_ViewController.h"

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"

using platform::TableView;

namespace {
constexpr qreal kRowHeight = 44;
constexpr qreal kGroupedHeaderHeight = 10;
constexpr qreal kGroupedFooterHeight = 0.1;
constexpr double kRemindTop = 20;
constexpr double kRemindFontSize = 16;
const QColor kRemindColour = QColor::fromRgbF(0.4, 0.4, 0.4, 1);

// Qt paints a child widget's Window colour only when autoFillBackground is on, so both must be
// set.
void setBackground(QWidget* w, const QString& hex) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, PNString::color(hex));
    w->setPalette(pal);
}
}  // namespace

BaseTable_ViewController::BaseTable_ViewController(TableView::Style style, QObject* parent)
    : BaseViewController(parent) {
    _initWithStyle(style);
}

BaseTable_ViewController::~BaseTable_ViewController() {
    // Made before the view: when the view never loaded nobody else owns the table.
    if (tableView_ && !tableView_->parent()) delete tableView_.data();
}

void BaseTable_ViewController::_initWithStyle(TableView::Style style) {
    clearsSelectionOnViewWillAppear_ = true;
    tableItems_.clear();
    auto* table = new UITableViewEx(viewFrame(), style);
    if (style == TableView::Style::Plain) {
        // The theme's plain table: no separators unless a subclass turns them on.
        table->setSeparatorStyle(TableView::SeparatorStyle::None);
        table->setTableFooterView(UITableViewEx::emptyView());
    }
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(kRowHeight);
    table->setSeparatorColor(PNString::color(PNColor::c()->pn_cell_line()));
    // Lets the view's own background show through, which is what setBackground() colours for
    // grouped tables.
    table->setBackgroundColor(Qt::transparent);
    tableView_ = table;
}

bool BaseTable_ViewController::isGrouped() const {
    return tableView_ && tableView_->style() == TableView::Style::Grouped;
}

void BaseTable_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setPopInteractive(true);
    // Must follow the base call, whose applySkin() has just painted the light page colour.
    if (isGrouped()) setBackground(view(), PNColor::c()->pn_page_dark_bg());
    PNView::setFrame(tableView_, viewFrame());
    tableView_->setParent(view());
    // setParent() leaves a widget hidden, so it has to be shown explicitly.
    tableView_->show();
}

void BaseTable_ViewController::appStyleChanged(quint64 style) {
    BaseViewController::appStyleChanged(style);
    // By now applySkin() has put the light page colour back, so grouped screens need their dark
    // one again.
    if (isGrouped() && isViewLoaded()) setBackground(view(), PNColor::c()->pn_page_dark_bg());
}

QWidget* BaseTable_ViewController::remindView() {
    if (!remindView_) {
        QLabel* label = PNLabel::labelWithText(QStringLiteral("暂无内容"), PNFont::fontWithSize(kRemindFontSize));
        label->hide();
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kRemindColour);
        label->setPalette(pal);
        PNView::setPosition(label, QPointF(PNView::center(tableView_).x(), PNView::topSide(tableView_) + kRemindTop),
                            QPointF(0.5, 0));
        label->setParent(view());
        remindView_ = label;
    }
    return remindView_;
}

void BaseTable_ViewController::setRemindText(const QString& text) {
    remindText_ = text;
    QWidget* v = remindView();
    // A replacement from setRemindView() that is not a label keeps its own content; the text is
    // then only stored.
    if (auto* label = qobject_cast<QLabel*>(v)) {
        // Taken before the resize, since a new width moves the centre: a label 60 wide at x 130
        // has its centre at 160, and at 100 wide it must start at x 110 to stay there.
        const double centreX = PNView::center(label).x();
        PNLabel::setText(label, text);
        PNLabel::resize1Line(label);
        PNView::setPosition(label, QPointF(centreX, PNView::topSide(label)), QPointF(0.5, 0));
    }
    autoHiddenRemindView_ = true;
}

void BaseTable_ViewController::showRemindForItems() {
    // With the flag off the label keeps its state and is not created here.
    if (autoHiddenRemindView_) remindView()->setVisible(hasNoTableItems());
}

void BaseTable_ViewController::reloadData() {
    tableView_->reloadData();
    showRemindForItems();
}

void BaseTable_ViewController::reloadDataWithScroll(int scrollType) {
    showRemindForItems();
    UITableViewEx* table = tableView_;
    // Both values must be read before the reload changes them; an offset above the top counts as
    // 0.
    const double y0 = std::max(0.0, table->contentOffset().y());
    const double h0 = table->contentSize().height();
    reloadData();
    const double h1 = table->contentSize().height();
    const double x = table->contentOffset().x();
    if (scrollType == UITableViewScrollBottom) {
        const auto bottom = table->bottomRestingOffset();
        if (!bottom) return;
        table->setContentOffset(QPointF(x, *bottom));
    } else if (scrollType == UITableViewScrollKeepPlace) {
        // Assumes the new rows came in above the reader: at offset 100, growth from 1000 to 1400
        // gives 500, the same rows in sight. Shrinking from 1000 to 700 gives -200, which becomes
        // 0.
        const double y = y0 + h1 - h0;
        table->setContentOffset(QPointF(x, y > 0 ? y : 0));
    } else {
        return;
    }
    table->setInvalidContentOffset(true);
    platform::runOnMain(platform::guard(this, [this] {
        _delayValidContentOffset();
    }));
}

void BaseTable_ViewController::_delayValidContentOffset() {
    if (tableView_) tableView_->setInvalidContentOffset(false);
}

void BaseTable_ViewController::scrollToBottomWithAnimated(bool animated) {
    const double contentH = tableView_->contentSize().height();
    const double frameH = PNView::height(tableView_);
    // Content 900 high in a 600 frame goes to offset 300; content that fits is left where it is.
    if (contentH > frameH) tableView_->setContentOffset(QPointF(0, contentH - frameH), animated);
}

void BaseTable_ViewController::scrollViewWillBeginDragging(platform::ScrollView*) {
    if (tableView_) tableView_->setInvalidContentOffset(false);
    // The focused widget may belong to another screen or window, so only one inside this view
    // loses focus.
    if (QWidget* focus = QApplication::focusWidget(); focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

int BaseTable_ViewController::numberOfRows(TableView*, int) { return int(tableItems_.size()); }

platform::TableViewCell* BaseTable_ViewController::cellForRow(TableView* tv, const platform::IndexPath&) {
    const QString identifier = QStringLiteral("tableCell");
    platform::TableViewCell* cell = tv->dequeueReusableCell(identifier);
    return cell ? cell : new UITableViewCellEx(platform::TableViewCell::Style::Default, identifier);
}

void BaseTable_ViewController::didSelectRow(TableView* tv, const platform::IndexPath& ip) { tv->deselectRow(ip, true); }

qreal BaseTable_ViewController::heightForHeader(TableView* tv, int) {
    return tv->style() == TableView::Style::Plain ? 0 : kGroupedHeaderHeight;
}

qreal BaseTable_ViewController::heightForFooter(TableView* tv, int) {
    return tv->style() == TableView::Style::Plain ? 0 : kGroupedFooterHeight;
}

void BaseTable_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (clearsSelectionOnViewWillAppear_ && tableView_) {
        if (const auto selected = tableView_->indexPathForSelectedRow()) tableView_->deselectRow(*selected, false);
    }
}
