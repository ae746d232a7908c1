/*
 * Lays out activity cards by hand and shows them in sections, each led by a time row. Loads go
 * through _reloadActivityList, whose answers reach reloadDataWithDatas; that regroups the whole
 * list into sections_, the one source the table methods read. In a section row 0 is the time and
 * row n is activity n - 1. Row heights come from a temporary cell given the same activity, so
 * setActivity alone decides both the look and the height of a card. The pull header learns the
 * load state from loading_ and noMore_.
 */
#include "PellionActivityList_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <cmath>

#include "basescreens/BaseWebView_VC.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Discover/DiscoverImages.h"
#include "stores/CD_PellionActivity.h"
#include "foundation/PNIconCodes.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageCache.h"
#include "uikit/UITableViewEx.h"
#include "foundation/UserDefaults.h"
#include "foundation/WebAddress.h"
#include "ui/Window.h"

namespace {

QLabel* activityLabel(QWidget* parent, const QFont& font, const QString& colorHex, int lines) {
    auto* label = new QLabel(parent);
    // Titles and descriptions come from activity data; plain text keeps any markup in them from
    // being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(lines != 1);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(colorHex).name()));
    // Touches pass through the label to the card beneath, which handles the tap for its whole
    // area.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The text within `lines` lines of `width`, the last cut with an ellipsis; its height.
double activityFit(QLabel* label, const QString& text, double width, int lines) {
    const QFontMetrics fm = label->fontMetrics();
    const int lineH = fm.lineSpacing();
    // Measures the text wrapped at the width, with a height limit far beyond any real text.
    const QRect all = fm.boundingRect(QRect(0, 0, int(width), 100000), Qt::TextWordWrap, text);
    // Rounds up to whole lines: a height of 45 with 20 per line gives (45 + 19) / 20 = 3. The
    // lower bound keeps one line's height for an empty text.
    int n = std::max(1, (all.height() + lineH - 1) / lineH);
    QString shown = text;
    if (n > lines) {
        // elidedText measures a single unwrapped line, so the room of all lines is added up, less
        // one average character per line for space lost at the wraps. With width 300, 2 lines and
        // an average of 8 that is 600 - 16 = 584.
        shown = fm.elidedText(text, Qt::ElideRight, int(width) * lines - fm.averageCharWidth() * lines);
        n = lines;
    }
    label->setText(shown);
    return n * lineH;
}

}  // namespace

PellionActivityList_Cell::PellionActivityList_Cell(QWidget* parent)
    : UITableViewCellEx(Style::Default, QStringLiteral("tblDataCell"), parent) {
    setSelectionStyle(SelectionStyle::None);
    setAutoFillBackground(false);
    const auto theme = PNColor::c();
    view_ = new WEventListCellView(contentView());
    // The card alone has the border: a rule without a selector would frame every label in it.
    view_->setObjectName(QStringLiteral("activityCard"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    view_->setAttribute(Qt::WA_StyledBackground);
    view_->setStyleSheet(QStringLiteral("#activityCard { background: white; border: 0.5px solid %1; border-radius: 5px; }")
                             .arg(PNString::color(theme->pn_ann_cell_border()).name()));
    nameLbl_ = activityLabel(view_, PNFont::font().pn_big(), theme->pn_text_black(), 2);
    contentImage_ = new QLabel(view_);
    // The picture is stretched to the label's frame whatever its own size, so its proportions are
    // not kept.
    contentImage_->setScaledContents(true);
    contentImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    describeLbl_ = activityLabel(view_, PNFont::font().pn_small(), theme->pn_text_gray1(), 7);
    lineView_ = new QWidget(view_);
    lineView_->setAutoFillBackground(true);
    lineView_->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(theme->pn_cell_line()).name()));
    lineView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readLbl_ = activityLabel(view_, PNFont::font().pn_middle(), theme->pn_text_black(), 1);
    readLbl_->setText(QStringLiteral("阅读全文"));
    arrowView_ = PNIcon::imageViewWithCode(PNIconCodes::E821, PNString::color(theme->pn_text_gray0()), 14);
    arrowView_->setParent(view_);
    arrowView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The activity is looked up at the time of the tap, so a reused cell opens the one it shows
    // now.
    view_->touchEndEvent = platform::guard(this, [this](UITableViewCardView*) {
        handleTouchUpEvent();
    });
}

// Places the parts from top to bottom, each below the measured end of the one before, then resizes
// the cell to fit; heightForRow depends on that final size. A null activity is stored but leaves
// the old contents and size, and a tap then opens nothing.
void PellionActivityList_Cell::setActivity(const PellionActivityLogic::ActivityPtr& activity) {
    activity_ = activity;
    if (!activity) return;
    const double screenW = platform::ScreenMetrics::applicationFrame().width();
    // Leaves 20 on both sides of the card: a screen width of 375 gives a card of 335, a picture of
    // 327 and a picture height of 130.8.
    const double W = screenW - 40;
    const double nameH = activityFit(nameLbl_, activity->title(), W - 20, 2);
    PNView::setFrame(nameLbl_, QRectF(10, 10, W - 20, nameH));
    const double picW = W - 8;
    const double picH = picW / 2.5;
    PNView::setFrame(contentImage_, QRectF(4, 10 + nameH + 10, picW, picH));
    const QUrl picture(activity->indexPicture());
    // Set before any download, so a reused cell drops its former picture and something is shown if
    // the download yields no image. It needs the label's size, so the frame must be set first.
    contentImage_->setPixmap(DiscoverImages::activityCard(activity->title(), contentImage_->size()));
    if (platform::isWebAddress(picture)) {
        // The answer may come after the label is gone, as with the short-lived cell in
        // heightForRow, so the callback holds a pointer that turns null.
        QPointer<QLabel> image(contentImage_);
        PNImageDownloader::shared().downloadImageForView(contentImage_, picture, [image](const QImage& img, const QString&) {
            if (image && !img.isNull()) image->setPixmap(QPixmap::fromImage(img));
        });
    }
    const double descY = PNView::bottomSide(contentImage_) + 10;
    const double descH = activityFit(describeLbl_, activity->subTitle(), W - 20, 7);
    PNView::setFrame(describeLbl_, QRectF(10, descY, W - 20, descH));
    const double lineY = descY + descH + 15;
    PNView::setFrame(lineView_, QRectF(5, lineY, W - 10, 0.5));
    // The label's width and height are read just below, so it must take its text's size first.
    readLbl_->adjustSize();
    const double readY = lineY + 15;
    PNView::setFrame(readLbl_, QRectF(10, readY, readLbl_->width(), readLbl_->height()));
    arrowView_->adjustSize();
    // Centres the arrow 20 in from the card's right edge, level with the middle of the read label.
    PNView::setFrame(arrowView_, QRectF(W - 20 - arrowView_->width() / 2.0, readY + readLbl_->height() / 2.0 - arrowView_->height() / 2.0,
                                        arrowView_->width(), arrowView_->height()));
    const double cardH = readY + readLbl_->height() + 15;
    PNView::setFrame(view_, QRectF(20, 10, W, cardH));
    // Adds 10 above the card and 20 below. Rounding up keeps a fraction from being cut off: a card
    // of 300.5 gives 330.5, so 331.
    resize(int(screenW), int(std::ceil(10 + cardH + 20)));
}

QString PellionActivityList_Cell::pageAddress() const {
    if (!activity_) return {};
    const QString name = platform::UserDefaults::standard().stringForKey(QStringLiteral("username")).value_or(QString());
    return PellionActivityLogic::pageAddress(activity_->visitUrl(), activity_->needPellionID(), name);
}

void PellionActivityList_Cell::handleTouchUpEvent() {
    const QString address = pageAddress();
    // An empty address also covers a missing activity, so activity_ is not null when its title is
    // read below.
    if (address.isEmpty()) return;
    auto* web = new BaseWebView_VC;
    web->setRequestUrl(address);
    BaseViewController::pushViewController(web, activity_->title());
}

PellionActivityList_VC::PellionActivityList_VC(QObject* parent) : BaseViewController(parent) {}

void PellionActivityList_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("活动列表"));
    attachLeftBackButton();
    const double w = viewWidth();
    tableView_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_chat_bg()).name()));
    auto* header = new QWidget;
    header->resize(int(w), 5);
    tableView_->setTableHeaderView(header);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
    // Sits just above the content, at y from -65 to 0, so it comes into sight only when the table
    // is pulled down.
    refreshHeader_ = new PullRefreshTableHeaderView(QRectF(0, -65, w, 65), tableView_);
    refreshHeader_->setDelegate(this);
    _reloadActivityList(true);
}

int PellionActivityList_VC::shownCount() const {
    int n = 0;
    for (const auto& s : sections_) n += int(s.size());
    return n;
}

// Asks for a page relative to the oldest activity shown, or with 0 when there is none. With local
// set, askLocalActivityWithLimit is asked as well, before the other request. The list in each
// answer replaces everything shown rather than being added to it.
void PellionActivityList_VC::_reloadActivityList(bool local) {
    const double timestamp =
        sections_.isEmpty() || sections_.first().isEmpty() ? 0 : double(sections_.first().first()->publishTime());
    // Both values are taken before an answer can change sections_. On the first load the second
    // request therefore still expects 0 + 10 activities, even if the local answer has already
    // filled the table.
    const int shown = shownCount();
    if (local) {
        PellionActivityLogic::askLocalActivityWithLimit(kPageSize, timestamp, platform::guard(this, [this](bool status, const auto& list) {
            reloadDataWithDatas(status, list, 0);
            if (tableView_) tableView_->reloadDataWithScroll(3);
        }));
    }
    loading_ = true;
    PellionActivityLogic::askActivityWithLimit(kPageSize, timestamp, platform::guard(this, [this, shown, local](bool status, const auto& list) {
        // Cleared before the status is looked at, so a failed request also ends the loading state
        // and lets the header close.
        loading_ = false;
        if (refreshHeader_ && tableView_)
            refreshHeader_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
        reloadDataWithDatas(status, list, shown + kPageSize);
        if (tableView_) tableView_->reloadDataWithScroll(local ? 3 : 2);
    }));
}

// The 5 seconds count from the section's first activity, not from the previous one: times of 0, 3
// and 6 s give {0, 3} and {6}, while exactly 5 s would still join the first. An out-of-order
// earlier time gives a negative difference and stays in the current section.
QList<PellionActivityLogic::Activities> PellionActivityList_VC::groupBySeconds(const PellionActivityLogic::Activities& list) {
    QList<PellionActivityLogic::Activities> out;
    double sectionStart = 0;
    for (const auto& a : list) {
        // Nulls are dropped before a section is opened, so no section is ever empty; cellForRow
        // relies on this when it takes section.first().
        if (!a) continue;
        const double seconds = double(a->publishTime()) / 1000.0;
        if (out.isEmpty() || seconds - sectionStart > kSectionSeconds) {
            out.append(PellionActivityLogic::Activities());
            sectionStart = seconds;
        }
        out.last() << a;
    }
    return out;
}

void PellionActivityList_VC::reloadDataWithDatas(bool status, const PellionActivityLogic::Activities& list, int totalCount) {
    // A failed answer leaves the shown sections and noMore_ as they were.
    if (!status) return;
    // With 10 shown, the next answer should hold 20; 17 means the end was reached. The local
    // answer passes 0, which no list size is below, so it cannot set the flag. Once set, the flag
    // stays set.
    if (list.size() < totalCount) noMore_ = true;
    sections_ = groupBySeconds(list);
}

int PellionActivityList_VC::numberOfRows(platform::TableView*, int section) {
    // One row more than the activities, for the time row.
    return section < sections_.size() ? int(sections_[section].size()) + 1 : 0;
}

platform::TableViewCell* PellionActivityList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    const auto& section = sections_[ip.section];
    if (ip.row == 0) {
        auto* header = qobject_cast<MsgBubbleHeaderTableViewCell*>(tv->dequeueReusableCell(QStringLiteral("tblTimeCell")));
        if (!header) header = new MsgBubbleHeaderTableViewCell(QStringLiteral("tblTimeCell"));
        header->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        header->setShowHour(true);
        header->setDate(QDateTime::fromMSecsSinceEpoch(section.first()->publishTime()));
        return header;
    }
    auto* cell = qobject_cast<PellionActivityList_Cell*>(tv->dequeueReusableCell(QStringLiteral("tblDataCell")));
    // The constructor gives the cell the same reuse identifier as the one looked up above; if they
    // differed, no cell would be found for reuse.
    if (!cell) cell = new PellionActivityList_Cell;
    cell->setActivity(section[ip.row - 1]);
    return cell;
}

qreal PellionActivityList_VC::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.row == 0) return MsgBubbleHeaderTableViewCell::height();
    // Runs the full layout on a cell that is dropped on return, so the height cannot drift from
    // what cellForRow shows.
    PellionActivityList_Cell measure;
    measure.setActivity(sections_[ip.section][ip.row - 1]);
    // Activity rows run from 1 to size, so row == size is the section's last card. In the last
    // section it gets 10 more below it.
    const bool last = ip.section == sections_.size() - 1 && ip.row == sections_[ip.section].size();
    return measure.height() + (last ? 10 : 0);
}

void PellionActivityList_VC::scrollViewDidScroll(platform::ScrollView* sv) {
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidScroll(sv);
}

void PellionActivityList_VC::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidEndDragging(sv);
}

void PellionActivityList_VC::pullRefreshTableDidTriggerRefresh(int which) {
    // Other values of which are ignored.
    if (which == 0) _handleHeaderReload();
}
