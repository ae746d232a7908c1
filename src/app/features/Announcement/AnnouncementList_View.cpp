#include "features/Announcement/AnnouncementPullTable.h"
#include "features/Announcement/AnnouncementList_View.h"

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnouncementListActions.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementPullHeader.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"

namespace {

platform::NotificationCenter& annListCenter() { return platform::NotificationCenter::defaultCenter(); }


}  // namespace

AnnouncementList_View::AnnouncementList_View(const QRectF& frame, QWidget* parent) : SNPageBarContent(parent) {
    setObjectName(QStringLiteral("AnnouncementList_View"));
    setGeometry(frame.toRect());
    loader_ = std::make_unique<AnnouncementListLoader>(QString());
    observeArrivals();
}

AnnouncementList_View::~AnnouncementList_View() { annListCenter().removeObserver(this); }

void AnnouncementList_View::setOid(const QString& oid) {
    oid_ = oid;
    const int filter = loader_->filter();
    loader_ = std::make_unique<AnnouncementListLoader>(oid);
    loader_->setFilter(filter);
}

HomeNumberBadgeView* AnnouncementList_View::numberBadge() const { return numberBadge_; }

bool AnnouncementList_View::isAdmin() const {
    return AnnouncementListRules::memberLevel(oid_) > AnnouncementListRules::kOrdinaryLevel;
}
int AnnouncementList_View::pageIdx() const { return loader_->pageIdx(); }
int AnnouncementList_View::announceType() const { return loader_->filter(); }

bool AnnouncementList_View::concernsThisOrganisation(const QVariant& object) const {
    // After an offline box the notice names no organisation: it may concern every one.
    const QString id = object.toString();
    return id.isEmpty() || id == oid_;
}

void AnnouncementList_View::observeArrivals() {
    annListCenter().addObserver(this, AnnouncementManager::kPostReceiveNewAnnouncement,
                                [this](const platform::Notification& n) {
                                    if (!concernsThisOrganisation(n.object)) return;
                                    handleUnreandCount();
                                    if (isViewLoaded()) _handleRefreshDataWithPosition(AnnouncementListRules::kScrollBottom);
                                });
    annListCenter().addObserver(this, AnnouncementManager::kPostSendNewAnnouncement,
                                [this](const platform::Notification& n) {
                                    if (!concernsThisOrganisation(n.object)) return;
                                    loader_->setFilter(AnnouncementChatManager::kAll);
                                    if (isViewLoaded()) _handleRefreshDataWithPosition(AnnouncementListRules::kScrollBottom);
                                });
}

void AnnouncementList_View::viewLoaded() {
    SNPageBarContent::viewLoaded();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_dark_bg()));
    setPalette(pal);

    auto* table = new AnnouncementPullTable(QRectF(rect()), platform::TableView::Style::Plain, this);
    tableView_ = table;
    table->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    auto* spacer = new QWidget;
    spacer->resize(width(), 5);
    table->tableView()->setTableHeaderView(spacer);
    table->show();
    pullHeader_ = new AnnouncementPullHeader(table->tableView(), platform::guard(this, [this] {
        _handleHeaderRefresh();
    }));
    table->scrolled = platform::guard(this, [this](platform::ScrollView*) {
        if (pullHeader_) pullHeader_->didScroll();
    });
    table->endedDragging = platform::guard(this, [this](platform::ScrollView*) {
        if (pullHeader_) pullHeader_->didEndDragging();
    });

    loader_->redraw = platform::guard(this, [this](bool loadedAll, int position) {
        redraw(loadedAll, position);
    });
    loader_->redrawRow = platform::guard(this, [this](int index) { redrawRow(index); });
    loader_->endRefreshing = platform::guard(this, [this] {
        if (pullHeader_) pullHeader_->endRefreshing();
    });

    // Observed from the first show.
    annListCenter().addObserver(this, AnnouncementManager::kPostRefreshWithoutScroll, [this](const platform::Notification&) {
        _handleRefreshDataWithPosition(AnnouncementListRules::kScrollBottom);
    });
    annListCenter().addObserver(this, AnnouncementManager::kPostResendDone, [this](const platform::Notification&) {
        _handleRefreshDataWithPosition(AnnouncementListRules::kScrollNone);
    });
    loader_->setFilter(AnnouncementChatManager::kAll);
    // Announcements left sending by an earlier run show as failed.
    AnnouncementManager::shareInstance().setAllAnnouncementSendingStatusByOrgID(oid_);
    refreshAndLoadData();
}

void AnnouncementList_View::viewDidVisible() {
    SNPageBarContent::viewDidVisible();
    handleCleanupUnreadCount();
    handleUnreadedCountWithCount(0);
    // The counts on the cards follow the server while the page is in front.
    QPointer<AnnouncementList_View> self(this);
    loader_->startLiveCounters([self] {
        QList<AnnouncementPtr> shown;
        if (!self || !self->isViewVisible() || !self->isVisible()) return shown;
        for (AnnouncementList_Cell* cell : self->visibleCells()) shown << cell->annModel();
        return shown;
    });
    if (willVisibleEvent) willVisibleEvent(this);
}

void AnnouncementList_View::refreshAndLoadData() {
    if (tableView_) loader_->fullLoad();
}

void AnnouncementList_View::_handleHeaderRefresh() { loader_->olderPage(); }

void AnnouncementList_View::_handleRefreshDataWithPosition(int position) {
    if (tableView_) loader_->reloadLoaded(position);
}

void AnnouncementList_View::redraw(bool loadedAll, int position) {
    if (!tableView_) return;
    if (loadedAll && pullHeader_) pullHeader_->setNoMoreData();
    tableView_->tableItems().clear();
    const double cellWidth = tableView_->width();
    QPointer<AnnouncementList_View> self(this);
    const auto reload = platform::guard(this, [this](AnnouncementList_Cell*) {
        if (tableView_) tableView_->reloadData();
    });
    const auto longPress = platform::guard(this, [this](AnnouncementList_Cell* c) { _handleLongTouchEvent(c); });
    const auto open = platform::guard(this, [this](AnnouncementList_Cell* c) {
        AnnouncementListActions::openDetail(this, loader_.get(), c->annModel());
    });
    for (int i = 0; i < loader_->items().size(); ++i) {
        tableView_->addCellWithModel(
            i,
            [self, reload, longPress, open, cellWidth](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), cellWidth);
                if (!self) return cell;
                const auto& items = self->loader_->items();
                const int index = model.toInt();
                cell->setOmitMode(true);
                if (index >= 0 && index < items.size()) cell->setAnnModel(items.at(index));
                cell->readCallbak = reload;
                cell->needReloadEvent = reload;
                cell->longPressEvent = longPress;
                cell->touchUpCallback = open;
                return cell;
            },
            {});
    }
    tableView_->reloadDataWithScroll(position, false);
}

void AnnouncementList_View::redrawRow(int index) {
    if (!tableView_) return;
    auto& sections = tableView_->tableItems();
    // Every record is a row of the one section redraw() builds.
    if (sections.size() != 1 || index < 0 || index >= sections.first()->cells.size())
        return redraw(false, AnnouncementListRules::kScrollNone);
    // Measured again from the new record; the other rows keep their heights and the list its place.
    sections.first()->cells[index]->height = -1;
    tableView_->tableView()->reloadRows({{0, index}});
}

QList<AnnouncementList_Cell*> AnnouncementList_View::visibleCells() const {
    QList<AnnouncementList_Cell*> out;
    if (!tableView_) return out;
    for (platform::TableViewCell* cell : tableView_->tableView()->visibleCells())
        if (auto* c = qobject_cast<AnnouncementList_Cell*>(cell)) out << c;
    return out;
}

void AnnouncementList_View::handleUnreandCount() {
    if (isViewVisible()) {
        refreshAndLoadData();
        return;
    }
    handleUnreadedCountWithCount(AnnouncementListRules::unreadCount(oid_));
}

void AnnouncementList_View::handleUnreadedCountWithCount(int count) {
    PNTabBarItem* item = tabBarItem();
    if (!item) return;
    if (!numberBadge_) {
        if (count < 1) return;
        numberBadge_ = new HomeNumberBadgeView(item);
        numberBadge_->setObjectName(QStringLiteral("annNumberBadge"));
        numberBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    numberBadge_->setCount(count);
    numberBadge_->move(item->width() / 2 + 20, (item->height() - numberBadge_->height()) / 2);
    numberBadge_->raise();
}

void AnnouncementList_View::handleCleanupUnreadCount() { AnnouncementListRules::cleanupUnreadCount(oid_); }

void AnnouncementList_View::handleRightMenuEvent() {
    AnnouncementListActions::showMenu(this, loader_.get(), platform::guard(this, [this] {
        if (tableView_) tableView_->reloadData();
    }));
}

void AnnouncementList_View::handleMarkAnnmentAllRead() {
    AnnouncementListActions::markAllRead(this, loader_.get(), platform::guard(this, [this] {
        if (tableView_) tableView_->reloadData();
    }));
}

void AnnouncementList_View::handleMenuFilter() { AnnouncementListActions::showFilterMenu(this, loader_.get()); }

void AnnouncementList_View::_handleLongTouchEvent(AnnouncementList_Cell* cell) {
    if (cell) AnnouncementListActions::longPress(this, loader_.get(), cell->annModel());
}
