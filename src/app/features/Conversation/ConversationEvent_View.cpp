#include "ConversationEvent_View.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include "basescreens/BaseViewController.h"
#include "basescreens/BaseWebView_VC.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "features/Conversation/ConversationImages.h"
#include "features/Discover/DiscoverImages.h"
#include "features/Conversation/ConversationSeams.h"
#include "stores/CD_PellionActivity.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "ui/Controls.h"
#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/Images.h"
#include "foundation/WebAddress.h"

namespace {

using ConversationImages::kBannerLoading;
using ConversationImages::kBannerMore;
constexpr double kPageControlHeight = 20;
constexpr double kPageControlRightInset = 20;
constexpr double kPageControlMiddleFromBottom = 16;

// Whether the account name may travel to this address: only over https, or to the app's
// own server.
bool bannerMayCarryAccount(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString configured = PNServerHelper::shared().serverHost();
    if (configured.isEmpty()) return false;
    const QUrl own = QUrl::fromUserInput(configured);
    return !own.host().isEmpty() && own.host().compare(url.host(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- ConversationEvent_Cell ---

ConversationEvent_Cell::ConversationEvent_Cell(const QRectF& frame, QWidget* parent, bool covered)
    : PNAvatarView(frame, parent), covered_(covered) {
    ConversationImages::registerDrawnImages();
    setCornerRadius(0);
    if (!covered_) setAvatarImage(platform::Images::named(kBannerLoading).toImage());
    auto* hold = new platform::LongPressGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began) longPressed_ = true;
    });
    Q_UNUSED(hold);
    addTarget(platform::ControlEventFlag::TouchDown, [this](platform::Control*) { longPressed_ = false; });
    addTarget(platform::ControlEventFlag::TouchUpInside, [this](platform::Control*) {
        if (!longPressed_) handleClickEvent();
    });
}

void ConversationEvent_Cell::setActivity(const std::shared_ptr<CD_PellionActivity>& activity) {
    activity_ = activity;
    if (!activity_) return;
    if (activity_->indexPicture().trimmed().isEmpty())
        setAvatarImage(DiscoverImages::activityCard(activity_->title(), size()).toImage());
    else
        setAvatarPath(activity_->indexPicture());
}

void ConversationEvent_Cell::setMore(bool more) {
    more_ = more;
    if (more_ && !covered_) setAvatarImage(platform::Images::named(kBannerMore).toImage());
}

QString ConversationEvent_Cell::visitAddress(const CD_PellionActivity& activity, const QString& accountName) {
    const QString text = activity.visitUrl().trimmed();
    if (text.isEmpty()) return {};
    QUrl url(text);
    // The web screen reads an address without a scheme as http.
    if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + text);
    if (!platform::isWebAddress(url)) return {};
    if (activity.needPellionID() && bannerMayCarryAccount(url)) {
        QUrlQuery query(url);
        // Percent-encoded whole, so that a name cannot add parameters of its own.
        query.addQueryItem(QStringLiteral("pid"), QString::fromLatin1(QUrl::toPercentEncoding(accountName)));
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

void ConversationEvent_Cell::handleClickEvent() {
    if (more_) {
        ConversationSeams::current().openActivityList();
        return;
    }
    if (!activity_) return;
    const QString account =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("username")).value_or(QString());
    const QString address = visitAddress(*activity_, account);
    if (address.isEmpty()) return;
    auto* web = new BaseWebView_VC;
    web->setRequestUrl(address);
    BaseViewController::pushViewController(web, activity_->title());
}

// --- ConversationEvent_View ---

ConversationEvent_View::ConversationEvent_View(const QRectF& frame, QWidget* parent) : PNPageView(frame, parent) {
    ConversationImages::registerDrawnImages();
    setDelegate(this);
    setRepeatScroll(true);
    auto* dots = new platform::PageControl(this);
    dots->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setFrame(dots, QRectF(0, frame.height() - kPageControlHeight, frame.width(), kPageControlHeight));
    pageControl_ = dots;
    placePageControl();
    showLoadingView();
}

ConversationEvent_View::~ConversationEvent_View() { suspendLoopScroll(); }

platform::PageControl* ConversationEvent_View::pageControl() const { return pageControl_; }

bool ConversationEvent_View::timerRunning() const { return timer_ && timer_->isValid(); }

void ConversationEvent_View::reaskActivityList() {
    auto reload = platform::guard(this, [this](bool status, const ConversationSeams::Activities& activities) {
        handleReloadWithData(status, activities);
    });
    ConversationSeams::current().askConversationActivity(
        kActivityLimit, [reload](bool status, const ConversationSeams::Activities& activities) {
            platform::runOnMainOrNow([reload, status, activities] { reload(status, activities); });
        });
}

void ConversationEvent_View::handleReloadWithData(bool status,
                                                  const QList<std::shared_ptr<CD_PellionActivity>>& activities) {
    tableItems_.clear();
    if (status) {
        // The answer lists the oldest first; the banner starts with the newest.
        for (auto it = activities.crbegin(); it != activities.crend(); ++it)
            if (*it) tableItems_.append(*it);
    }
    // The cover goes before the pages are made again, so that they are made to be seen.
    if (!tableItems_.isEmpty() && loadingView_) delete loadingView_.data();
    reloadData();
    placePageControl();
    if (tableItems_.isEmpty()) showLoadingView();
    if (pageControl_) pageControl_->raise();
}

void ConversationEvent_View::resumeLoopScroll() { beginTimer(); }

void ConversationEvent_View::suspendLoopScroll() {
    if (timer_ && timer_->isValid()) timer_->invalidate();
    timer_.reset();
}

void ConversationEvent_View::beginTimer() {
    suspendLoopScroll();
    const bool onMore = shownIndex_ >= pageNumbers() - 1;
    timer_ = platform::runOnMainAfter(onMore ? kMorePageMs : kActivityPageMs, platform::guard(this, [this] {
        timerExecuteNext();
    }));
}

void ConversationEvent_View::timerExecuteNext() {
    // Scrolling reports the new page, which arms the next turn; otherwise arm it here.
    const qint64 before = shownIndex_;
    if (!loadingView_) scrollToPageAtIndex(currentIndex() + 1, true);
    if (loadingView_ || shownIndex_ == before) beginTimer();
}

void ConversationEvent_View::showLoadingView() {
    if (loadingView_) return;
    auto* cover = new platform::ImageView(this);
    const QPixmap skin = PNStyleImageHelper::ad_bg_pixmap();
    cover->setImage(skin.isNull() ? platform::Images::named(kBannerLoading) : skin);
    cover->setContentMode(platform::ImageView::ContentMode::AspectFill);
    // The cover takes the taps, so that the pages under it cannot be opened.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    PNView::setFrame(cover, QRectF(QPointF(0, 0), QSizeF(width(), height())));
    cover->show();
    cover->raise();
    loadingView_ = cover;
}

void ConversationEvent_View::placePageControl() {
    if (!pageControl_) return;
    const int pages = int(pageNumbers());
    if (pages != pageControl_->numberOfPages()) {
        pageControl_->setNumberOfPages(pages);
        PNView::setSize(pageControl_, QSizeF(pageControl_->sizeForNumberOfPages(pages)));
        PNView::setPosition_1_m(pageControl_,
                                QPointF(width() - kPageControlRightInset, height() - kPageControlMiddleFromBottom));
    }
}

std::optional<qint64> ConversationEvent_View::pageViewForPageNumbers(PNPageView*) {
    placePageControl();
    return pageNumbers();
}

QWidget* ConversationEvent_View::pageViewViewAtindex(PNPageView*, qint64 index) {
    auto* page = new ConversationEvent_Cell(QRectF(QPointF(0, 0), QSizeF(width(), height())), nullptr,
                                            !loadingView_.isNull());
    if (index < tableItems_.size()) page->setActivity(tableItems_.at(index));
    else page->setMore(true);
    return page;
}

void ConversationEvent_View::pageViewDidScrollWithIndex(PNPageView*, qint64 index) {
    shownIndex_ = index;
    if (pageControl_) pageControl_->setCurrentPage(int(index));
    beginTimer();
}
