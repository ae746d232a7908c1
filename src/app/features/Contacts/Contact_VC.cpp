/*
 * Shows the contacts tab as a page bar over four pages, two of which come and go with rules asked
 * of the stores. The pages are made once, when the view loads; after that an optional page loses
 * or regains only its bar item, found by its title. Notifications lead to the two handlers, which
 * ask the rule afresh instead of reading the notification, so a repeated one does no harm. The
 * observers are registered before the view exists, which is why the handlers return early while
 * there is no bar.
 */
#include "Contact_VC.h"

#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "basescreens/ShareMethods.h"
#include "ContactActivity_View.h"
#include "ContactFriend_View.h"
#include "ContactGroupPages.h"
#include "stores/CD_ActivityManager.h"
#include "foundation/PNColor.h"
#include "uikit/SNPageBar.h"
#include "foundation/NotificationCenter.h"

namespace {
const QString kSetManagerAuthority = QStringLiteral("setManagerAuthority");
const QString kRefreshActivityAll = QStringLiteral("kPostContactRefreshActivityAll");
const QString kRefreshOrganizationAll = QStringLiteral("kPostContactRefreshOrganizationAll");
// Counted from 0, so the organisations come straight after the friends. The opening selection and
// a later re-insertion both rely on this place.
constexpr qsizetype kOrgItemIndex = 1;
}  // namespace

Contact_VC::Contact_VC(QObject* parent) : BaseViewController(parent) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kSetManagerAuthority, [this](const platform::Notification&) { _handleSetManagerAuthority(); });
    center.addObserver(this, kRefreshActivityAll, [this](const platform::Notification&) { _handleReloadActivityData(); });
    // Joining or leaving organisations changes the rule too, whatever the notification carries.
    center.addObserver(this, kRefreshOrganizationAll,
                       [this](const platform::Notification&) { _handleSetManagerAuthority(); });
}

Contact_VC::~Contact_VC() {
    // The observers' lambdas capture this object, so they have to be gone before it is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The kept pages that have no item at the moment are the tab's to delete.
    for (QWidget* page : {static_cast<QWidget*>(orgView_.data()), static_cast<QWidget*>(activityView_.data())}) {
        // A page that has a parent is left to that parent, and one already destroyed reads as null
        // through its QPointer, so no page is deleted twice.
        if (page && !page->parentWidget()) delete page;
    }
}

ContactFriend_View* Contact_VC::friendView() const { return friendView_; }
ContactORG_View* Contact_VC::orgView() const { return orgView_; }
ContactQun_View* Contact_VC::qunView() const { return qunView_; }
ContactActivity_View* Contact_VC::activityView() const { return activityView_; }

void Contact_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    detachLeftBackButton();
    setTitle(QStringLiteral("通讯录"));
    PNView::setBackgroundColor(view(), PNString::color(PNColor::c()->pn_tongxunlu_bg()));
    _initContactVC();
}

// The bar's height is taken off the view's: a view 600 high leaves a page 560.
QRectF Contact_VC::contentFrame() const { return QRectF(0, 0, viewWidth(), viewHeight() - kPageBarHeight); }

SNPageBarItem* Contact_VC::_buildItemWithName(const QString& name, SNPageBarContent* content) {
    auto* item = new SNPageBarItem(name);
    item->setContentView(content);
    return item;
}

void Contact_VC::_initContactVC() {
    pageBar_ = new SNPageBar(QRectF(0, 0, viewWidth(), kPageBarHeight), view());
    const QRectF frame = contentFrame();
    friendView_ = new ContactFriend_View(frame);
    orgView_ = new ContactORG_View(frame);
    qunView_ = new ContactQun_View(frame);
    activityView_ = new ContactActivity_View(frame);
    for (Contact_View* page : {static_cast<Contact_View*>(friendView_.data()), static_cast<Contact_View*>(orgView_.data()),
                               static_cast<Contact_View*>(qunView_.data()), static_cast<Contact_View*>(activityView_.data())}) {
        // Done before the pages join the bar, so that a page already has its controller when the
        // bar starts using it.
        page->setController(this);
    }
    pageBar_->addItem(_buildItemWithName(kFriendsTitle, friendView_));
    pageBar_->addItem(_buildItemWithName(kOrgTitle, orgView_));
    pageBar_->addItem(_buildItemWithName(kQunTitle, qunView_));
    pageBar_->addItem(_buildItemWithName(kActivityTitle, activityView_));
    pageBar_->show();
    // Settles which items stay and which one is selected before the bar is laid out and the
    // selection is applied below.
    _dataPreprocess();
    pageBar_->layoutSubviews();
    pageBar_->selectItemWithIndex(pageBar_->selectedIndex(), false, true);
}

void Contact_VC::_dataPreprocess() {
    if (organizationRuleHolds()) {
        // Holds only while the friends item stands before it. Removing the activities afterwards
        // does not disturb the index, because they come last.
        pageBar_->setSelectedIndex(kOrgItemIndex);
    } else {
        removeItemByName(kOrgTitle);
    }
    if (!activityRuleHolds()) removeItemByName(kActivityTitle);
}

bool Contact_VC::organizationRuleHolds() { return ShareMethods::checkDisplayOrgItem(); }

bool Contact_VC::activityRuleHolds() { return !CD_ActivityManager::getAllActivities().isEmpty(); }

QStringList Contact_VC::itemTitles() const {
    QStringList out;
    if (!pageBar_) return out;
    // An item without a label still adds an empty string, so positions in the list match positions
    // in the bar.
    for (PNTabBarItem* item : pageBar_->items()) out << (item->titleLabel() ? item->titleLabel()->text() : QString());
    return out;
}

// The label's text is the item's only key here, so the titles must differ from one another. Gives
// null before the bar exists and when no item matches.
SNPageBarItem* Contact_VC::findItemByName(const QString& name) const {
    if (!pageBar_) return nullptr;
    for (PNTabBarItem* item : pageBar_->items()) {
        if (item->titleLabel() && item->titleLabel()->text() == name) return qobject_cast<SNPageBarItem*>(item);
    }
    return nullptr;
}

bool Contact_VC::removeItemByName(const QString& name) {
    SNPageBarItem* item = findItemByName(name);
    if (!item) return false;
    // The page stays with the tab, open sections and all, for when its item comes back.
    if (SNPageBarContent* page = item->releaseContentView()) page->hide();
    // Comes after the page has been released, so that the item no longer holds it when it goes.
    pageBar_->removeItem(item);
    return true;
}

void Contact_VC::tryAddOrganizationItem() {
    // Does nothing if the item is already there, so the handler may call this on each notification
    // without making a second one.
    if (!pageBar_ || findItemByName(kOrgTitle) || !orgView_) return;
    // With friends and groups in the bar, index 1 gives friends, organisations, groups.
    pageBar_->addItem(_buildItemWithName(kOrgTitle, orgView_), kOrgItemIndex);
}

void Contact_VC::tryAddActivityItem() {
    if (!pageBar_ || !activityView_) return;
    if (!findItemByName(kActivityTitle)) pageBar_->addItem(_buildItemWithName(kActivityTitle, activityView_));
    // Runs even when the item was there already: the notification may mean that the activities
    // themselves changed.
    activityView_->reloadView();
}

void Contact_VC::_handleSetManagerAuthority() {
    if (!pageBar_) return;
    if (organizationRuleHolds()) {
        tryAddOrganizationItem();
    } else {
        removeItemByName(kOrgTitle);
    }
}

void Contact_VC::_handleReloadActivityData() {
    if (!pageBar_) return;
    if (activityRuleHolds()) {
        tryAddActivityItem();
    } else {
        removeItemByName(kActivityTitle);
    }
}
