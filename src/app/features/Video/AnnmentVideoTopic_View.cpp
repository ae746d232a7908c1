/*
 * Shows a heading and, to its right, a horizontal list with one picture per related topic.
 * setAnnModel fills items_ and reloads the list, which then asks this view, as its delegate, for
 * the column count, widths and cells. A touch on a picture goes from the cell to the static
 * openEntry, which pushes a web page if the address passes the check; the marquee band opens its
 * entries through the same method.
 */
#include "features/Video/AnnmentVideoTopic_View.h"

#include <QtWidgets/QLabel>

#include "basescreens/BaseViewController.h"
#include "basescreens/BaseWebView_VC.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "foundation/WebAddress.h"

namespace {

// A column: the topic's picture, fitted, centred; a tap opens its page.
class AnnmentVideoTopicCell : public PNHListViewCell {
public:
    explicit AnnmentVideoTopicCell(QWidget* parent) : PNHListViewCell(AnnmentVideoTopic_View::kCellIdentifier, parent) {
        setSelectionStyle(kNone);
        avatar = new PNAvatarView(this);
        avatar->setContentMode(platform::ImageView::ContentMode::AspectFit);
        // The entry is read at the moment of the touch, so a reused cell opens the topic it shows
        // now.
        avatar->setTouchNotify([this](PNAvatarView*) { AnnmentVideoTopic_View::openEntry(entry); });
    }
    PNAvatarView* avatar = nullptr;
    std::shared_ptr<CD_Org_Ann_OtherEnter> entry;
};

}  // namespace

AnnmentVideoTopic_View::AnnmentVideoTopic_View(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    heading_ = new QLabel(kHeading, this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(PNFont::font().pn_middle());
    heading_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
    heading_->adjustSize();
    heading_->move(15, (height() - heading_->height()) / 2);
    // The list begins 5 after the heading and ends 5 before the right edge; the lower bound of 0
    // covers a frame too narrow for both.
    const double left = heading_->geometry().right() + 1 + 5;
    hlistView_ = new PNHListView(QRectF(left, 0, std::max(0.0, width() - left - 5), height()), this);
    hlistView_->setDelegate(this);
}

QSizeF AnnmentVideoTopic_View::pictureSize(double itemWidth, double listHeight) {
    // A column of 54 gives a picture 37.8 wide. The margin depends on the height: a list 60 high
    // gives 44, one 36 high gives 28, and exactly 50 still takes the smaller margin and gives 42.
    return QSizeF(itemWidth * 0.7, listHeight > 50 ? listHeight - 16 : listHeight - 8);
}

void AnnmentVideoTopic_View::setAnnModel(const AnnouncementModel& model) {
    annModel_ = model;
    items_ = CD_Org_Ann_OtherEnterManager::getModelsByIds(model.otherEnterIds);
    // The reload must follow the change of items_, since the delegate methods answer from that
    // list.
    hlistView_->reloadData();
}

void AnnmentVideoTopic_View::openEntry(const std::shared_ptr<CD_Org_Ann_OtherEnter>& entry) {
    // A cell whose column had no item carries a null entry, and touching it ends here.
    if (!entry) return;
    const QString address = entry->target_url();
    // Addresses come from the server: only web pages open.
    if (!platform::isWebAddress(QUrl(address))) return;
    auto* web = new BaseWebView_VC;
    web->setRequestUrl(address);
    BaseViewController::pushViewController(web, kWebTitle);
}

qint64 AnnmentVideoTopic_View::numberOfColumnsInListView(PNHListView*) { return items_.size(); }

// setItemWidth only stores its value, so call it before setAnnModel, whose reload asks for the
// widths.
double AnnmentVideoTopic_View::listViewWidthForColumn(PNHListView*, quint64) { return itemWidth_; }

PNHListViewCell* AnnmentVideoTopic_View::listViewCellForColumn(PNHListView* list, quint64 column) {
    // The cast relies on each cell queued under this identifier being an AnnmentVideoTopicCell;
    // another cell type needs its own identifier.
    auto* cell = static_cast<AnnmentVideoTopicCell*>(list->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = new AnnmentVideoTopicCell(list);
    // Assigned in both cases, or a reused cell would keep its former topic.
    cell->entry = column < quint64(items_.size()) ? items_[qsizetype(column)] : nullptr;
    const QSizeF size = pictureSize(itemWidth_, list->height());
    // Centres the picture: in a column of 54 it starts at 27 - 18.9 = 8.1.
    cell->avatar->setFrame(QRectF(itemWidth_ / 2 - size.width() / 2, list->height() / 2.0 - size.height() / 2,
                                  size.width(), size.height()));
    cell->avatar->setAvatarPath(cell->entry ? cell->entry->pic_url() : QString());
    return cell;
}

void AnnmentVideoTopic_View::listViewDidSelectColumn(PNHListView* list, quint64 column) {
    // The picture's own touch opens the page, so a selected column is merely released again.
    list->deselectColumnAtColumn(qint64(column), true);
}
