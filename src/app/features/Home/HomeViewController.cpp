#include "HomeViewController.h"

#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>

#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Home/Conversation_VC.h"
#include "features/Discover/Discover_VC.h"
#include "features/Setting/Gengduo_VC.h"
#include "uikit/HomeNumberBadgeView.h"
#include "features/Home/HomeRedDot.h"
#include "features/Activity/Logic/ActivityMessageManager.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "client/GetData/GetData.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "uikit/PNIcon.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"

Q_LOGGING_CATEGORY(lcHome, "pellion.home")

namespace {

constexpr int kHomeConversationTab = 0;
constexpr int kHomeMoreTab = 3;
const QRect kHomeBadgeFrame(42, 5, 30, 20);

double homeBadgeFontSize(qint64 count) {
    if (count <= 9) return 10;
    if (count <= 99) return 9;
    return 7;
}

}  // namespace

HomeViewController::HomeViewController(QObject* parent) : TabBarController(parent) {
    PNColor::restoreDefaultStyle();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kNotifyPromotionalActivity,
                       [this](const platform::Notification& n) { listeningPromotionalActivity(n.object); });
    center.addObserver(this, kNotificationHomeUnreadCount,
                       [this](const platform::Notification& n) { loadUnreadCount(n.object); });
    center.addObserver(this, QString::fromLatin1(kNotifyColorStyleChanged),
                       [this](const platform::Notification&) { colorStyleChanged(); });
    initTabBarViewControllers();
}

HomeViewController::~HomeViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

QImage HomeViewController::buildIteImage(const QString& iconCode, const QString& hexColor) {
    return PNIcon::imageWithCodeHexColor(iconCode, hexColor, kTabIconSize);
}

void HomeViewController::initTabBarViewControllers() {
    const std::shared_ptr<PNColor> theme = PNColor::c();
    conversationVC_ = new Conversation_VC;
    struct Tab {
        platform::ViewController* root;
        QString title, normalCode, selectedCode;
    };
    const Tab tabs[] = {
        {conversationVC_, QStringLiteral("会话"), theme->iconcode_mainpage_huihua_n(), theme->iconcode_mainpage_huihua_p()},
        {new Contact_VC, QStringLiteral("通讯录"), theme->iconcode_mainpage_tongxunlu_n(),
         theme->iconcode_mainpage_tongxunlu_p()},
        {new Discover_VC, QStringLiteral("发现"), theme->iconcode_mainpage_faxian_n(), theme->iconcode_mainpage_faxian_p()},
        {new Gengduo_VC, QStringLiteral("更多"), theme->iconcode_mainpage_gengduo_n(), theme->iconcode_mainpage_gengduo_p()},
    };
    QList<platform::ViewController*> navs;
    for (const Tab& tab : tabs) {
        auto* nav = new platform::NavigationController(tab.root);
        platform::TabBarItem* item = nav->tabBarItem();
        item->setTitle(tab.title);
        item->setImage(QPixmap::fromImage(buildIteImage(tab.normalCode, theme->pn_toolbar_icon_n())));
        item->setSelectedImage(QPixmap::fromImage(buildIteImage(tab.selectedCode, theme->pn_toolbar_icon_p())));
        navs.append(nav);
    }
    setViewControllers(navs);

    platform::TabBar* bar = tabBar();
    bar->setBarTintColor(PNHexColor::colorWithHexString(theme->pn_toolbar_bg()));
    bar->setTitleColor(PNHexColor::colorWithHexString(theme->pn_toolbar_icon_n()),
                       PNHexColor::colorWithHexString(theme->pn_toolbar_icon_p()));
    bar->removeEventFilter(this);
    bar->installEventFilter(this);

    if (numberBadgeView_) delete numberBadgeView_.data();
    auto* badge = new HomeNumberBadgeView;
    badge->setGeometry(kHomeBadgeFrame);
    badge->setFontSize(9);
    badge->setFillColor(QColor(255, 106, 57));
    badge->hide();
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    numberBadgeView_ = badge;
    adjustUnreadViewPoint(badge, kHomeConversationTab);

    if (redDot_) delete redDot_.data();
    redDot_ = HomeRedDot::current().moreTabDot();
    if (redDot_) {
        redDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
        adjustUnreadViewPoint(redDot_, kHomeMoreTab);
    }
}

void HomeViewController::adjustUnreadViewPoint(QWidget* view, int itemIndex) {
    if (!view) return;
    platform::TabBar* bar = tabBar();
    const int n = std::max<int>(1, int(viewControllers().size()));
    // Single precision, rounded up to a whole point.
    const float x = std::ceil(float(bar->width()) * (float(itemIndex) + 0.55f) / float(n));
    const float y = std::ceil(float(bar->height()) * 0.2f);
    const bool wasHidden = view->isHidden();
    if (view->parentWidget() != bar) {
        view->setParent(bar);
        if (!wasHidden) view->show();
    }
    PNView::setPosition_0_m(view, QPointF(x, y));
    view->raise();
}

void HomeViewController::placeMarkers() {
    adjustUnreadViewPoint(numberBadgeView_, kHomeConversationTab);
    adjustUnreadViewPoint(redDot_, kHomeMoreTab);
}

bool HomeViewController::eventFilter(QObject* o, QEvent* e) {
    // The bar gets its width only when it is laid out: the markers follow it.
    if (o == tabBar() && e->type() == QEvent::Resize) placeMarkers();
    return TabBarController::eventFilter(o, e);
}

void HomeViewController::loadUnreadCount(const QVariant& countObject) {
    const qint64 count = countObject.toLongLong();
    HomeNumberBadgeView* badge = numberBadgeView_;
    if (!badge) return;
    if (count > 0) {
        badge->setValue(QString::number(count));
        badge->setFontSize(homeBadgeFontSize(count));
        const QSize size = badge->badgeSize();
        badge->resize(size.width() + 2, size.height() + 3);
        adjustUnreadViewPoint(badge, kHomeConversationTab);
    }
    badge->setVisible(count >= 1);
}

void HomeViewController::colorStyleChanged() {
    if (PNColor::c()->isTempStyle()) return;
    initTabBarViewControllers();
    if (conversationVC_) conversationVC_->initLoadMessage();
}

void HomeViewController::listeningPromotionalActivity(const QVariant& bodyObject) {
    // The activity, its members when another user created it, and its first message; then the
    // contacts tab rebuilds its activities page.
    ActivityMessageManager::storeNewActivity(bodyObject.toMap());
}

void HomeViewController::viewDidLoad() {
    TabBarController::viewDidLoad();
    navigationItem()->setHidesBackButton(true);
    HomeRedDot::current().loadWithUid(GetData::data().myUid());
}

void HomeViewController::viewWillAppear(bool animated) {
    TabBarController::viewWillAppear(animated);
    if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}
