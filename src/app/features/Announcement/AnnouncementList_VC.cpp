#include "features/Announcement/AnnouncementList_VC.h"

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnouncementListActions.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementPullHeader.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/MessageManage_New.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"

namespace {
platform::NotificationCenter& annBoardCenter() { return platform::NotificationCenter::defaultCenter(); }
}  // namespace

AnnouncementList_VC::AnnouncementList_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent),
      loader_(std::make_unique<AnnouncementListLoader>(QString())) {
    // However the screen is left (the back button, the swipe back, a pop), once.
    setBackCallback([](BaseViewController* screen) {
        if (auto* board = qobject_cast<AnnouncementList_VC*>(screen)) board->handleBack();
    });
}

AnnouncementList_VC::~AnnouncementList_VC() { annBoardCenter().removeObserver(this); }

AnnouncementList_VC* AnnouncementList_VC::open(const QString& orgId) {
    auto* screen = new AnnouncementList_VC;
    screen->setOrgid(orgId);
    pushViewController(screen, true);
    return screen;
}

void AnnouncementList_VC::setOrgid(const QString& orgid) {
    orgid_ = orgid;
    loader_ = std::make_unique<AnnouncementListLoader>(orgid);
}

bool AnnouncementList_VC::isAdmin() const {
    return AnnouncementListRules::memberLevel(orgid_) > AnnouncementListRules::kOrdinaryLevel;
}
int AnnouncementList_VC::pageIdx() const { return loader_->pageIdx(); }
int AnnouncementList_VC::announceType() const { return loader_->filter(); }

void AnnouncementList_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("公告板"));
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_chat_bg()));
    view()->setPalette(pal);
    attachRightMenuButtonWithTarget([this] { _handleMenuAction(); });

    loader_->redrawRow = platform::guard(this, [this](int index) {
        if (tableView()) tableView()->reloadRows({{0, index}});
    });
    loader_->redraw = platform::guard(this, [this](bool loadedAll, int position) {
        redraw(loadedAll, position);
    });
    loader_->endRefreshing = platform::guard(this, [this] {
        if (pullHeader_) pullHeader_->endRefreshing();
    });
    annBoardCenter().addObserver(this, AnnouncementManager::kPostRefreshWithoutScroll, [this](const platform::Notification&) {
        _handleRefreshDataWithPosition(AnnouncementListRules::kScrollBottom);
    });
    annBoardCenter().addObserver(this, AnnouncementManager::kPostResendDone, [this](const platform::Notification&) {
        _handleRefreshDataWithPosition(AnnouncementListRules::kScrollNone);
    });
    loader_->setFilter(AnnouncementChatManager::kAll);
    AnnouncementManager::shareInstance().setAllAnnouncementSendingStatusByOrgID(orgid_);

    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    auto* spacer = new QWidget;
    spacer->resize(int(viewWidth()), 5);
    tableView()->setTableHeaderView(spacer);
    pullHeader_ = new AnnouncementPullHeader(tableView(), platform::guard(this, [this] {
        _handleHeaderRefresh();
    }));
    refreshAndLoadData();
}

void AnnouncementList_VC::viewDidAppear(bool animated) {
    BaseTable_ViewController::viewDidAppear(animated);
    // The counts on the cards follow the server while the board is in front.
    QPointer<AnnouncementList_VC> self(this);
    loader_->startLiveCounters([self] {
        QList<AnnouncementPtr> shown;
        if (!self || !self->tableView() || !self->view()->isVisible()) return shown;
        for (platform::TableViewCell* cell : self->tableView()->visibleCells())
            if (auto* card = qobject_cast<AnnouncementList_Cell*>(cell)) shown << card->annModel();
        return shown;
    });
}

void AnnouncementList_VC::refreshAndLoadData() { loader_->fullLoad(); }
void AnnouncementList_VC::_handleHeaderRefresh() { loader_->olderPage(); }
void AnnouncementList_VC::_handleRefreshDataWithPosition(int position) { loader_->reloadLoaded(position); }

void AnnouncementList_VC::redraw(bool loadedAll, int position) {
    if (!tableView()) return;
    if (loadedAll && pullHeader_) pullHeader_->setNoMoreData();
    reloadDataWithScroll(position);
}

void AnnouncementList_VC::_handleMenuAction() {
    AnnouncementListActions::showMenu(this, loader_.get(), platform::guard(this, [this] {
        reloadData();
    }));
}

void AnnouncementList_VC::_handleLongTouchEvent(AnnouncementList_Cell* cell) {
    if (cell) AnnouncementListActions::longPress(this, loader_.get(), cell->annModel());
}

void AnnouncementList_VC::handleBack() {
    // Leaving the board: its unread count goes whatever it was; the conversation list is not told.
    // A failed reset is logged by the store and the count stays until the next visit.
    static_cast<void>(
        MessageManage_New::updateUnreadCount(0, orgid_, AnnouncementManager::kAnnouncementCategory));
}

AnnouncementList_Cell* AnnouncementList_VC::makeCell() {
    auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), tableView() ? tableView()->width() : 0);
    cell->setOmitMode(true);
    return cell;
}

int AnnouncementList_VC::numberOfRows(platform::TableView*, int) { return int(loader_->items().size()); }

platform::TableViewCell* AnnouncementList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<AnnouncementList_Cell*>(tv->dequeueReusableCell(QStringLiteral("cell")));
    if (!cell) cell = makeCell();
    if (ip.row >= 0 && ip.row < loader_->items().size()) cell->setAnnModel(loader_->items().at(ip.row));
    cell->readCallbak = platform::guard(this, [this](AnnouncementList_Cell*) {
        reloadData();
    });
    cell->needReloadEvent = cell->readCallbak;
    cell->longPressEvent = platform::guard(this, [this](AnnouncementList_Cell* c) {
        _handleLongTouchEvent(c);
    });
    cell->touchUpCallback = platform::guard(this, [this](AnnouncementList_Cell* c) {
        AnnouncementListActions::openDetail(this, loader_.get(), c->annModel());
    });
    return cell;
}

qreal AnnouncementList_VC::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= loader_->items().size()) return 0;
    if (!measuringCell_) measuringCell_.reset(makeCell());
    measuringCell_->setAnnModel(loader_->items().at(ip.row));
    return measuringCell_->height();
}

void AnnouncementList_VC::scrollViewDidScroll(platform::ScrollView* sv) {
    BaseTable_ViewController::scrollViewDidScroll(sv);
    if (pullHeader_) pullHeader_->didScroll();
}

void AnnouncementList_VC::scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) {
    BaseTable_ViewController::scrollViewDidEndDragging(sv, willDecelerate);
    if (pullHeader_) pullHeader_->didEndDragging();
}
