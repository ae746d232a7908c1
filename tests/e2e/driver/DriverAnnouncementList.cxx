// The announcement lists in the driver: the "公告" page of an organisation chat with its tab
// badge, pulls for older pages, and the file view of a file announcement.
//   annlist-open <org_id>            the organisation's two-page screen from the chat button of its
//                                    header on the contacts tab
//   annlist-tab <index>              a finger on a page of its page bar (0 the chat, 1 the
//                                    announcements)
//   annlist-state                    the page's state
//   annlist-pull                     pulls the list down for an older page
//   annlist-publish-file <org_id> <path>
//                                    publishes the file to the organisation's direct lower
//                                    organisations, heads and co-managers
//   annlist-file                     taps the file view of the listed file announcement and
//                                    confirms the download
// Events: annlist_opened {ok, chat_page}; annlist_state {badge, ids, times, kinds, newest_in_view,
// newest_top_in_sight (the newest card's top edge is drawn, not covered),
// counters {id: "praise,comments,readers" as the card in view draws them}, no_more, refreshing}, also after a pull has ended; annlist_published {code, id};
// annlist_file_progress {received, total}; annlist_file_done {ok, size, md5, inside_cache, text}.
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "foundation/RtData.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementListScreens.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_FileView.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "features/Announcement/AnnouncementPullHeader.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Contacts/ContactGroupPages.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "features/Vote/PollBlockHooks.h"
#include "stores/AnnouncementModel.h"
#include "client/PNFileCache/PNFileCache.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/SNPageBar.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

// How long a card may take to show (the page's first server page): under a test step's wait, so
// that what the page shows instead reaches the test.
constexpr int kCardWaitMs = 10000;

QPointer<OrganizationChat_VC>& annListScreen() {
    static QPointer<OrganizationChat_VC> screen;
    return screen;
}

AnnouncementList_View* annListPage() {
    return annListScreen() ? qobject_cast<AnnouncementList_View*>(annListScreen()->viewAnn()) : nullptr;
}

void annListReport() {
    AnnouncementList_View* page = annListPage();
    QVariantList ids, times, kinds;
    QString newestInView;
    bool newestTopInSight = false;
    bool noMore = false, refreshing = false;
    QString badge;
    QVariantMap counters;
    if (page) {
        if (page->numberBadge() && page->numberBadge()->isVisible()) badge = page->numberBadge()->value();
        for (const auto& r : page->loader()->items()) {
            ids << r->org_notice_board_id;
            times << r->org_notice_board_create_time;
            kinds << r->type;
        }
        const auto cells = page->visibleCells();
        if (!cells.isEmpty() && cells.last()->annModel()) {
            newestInView = cells.last()->annModel()->org_notice_board_id;
            // What a person sees at the newest card's top edge on the screen (under any alert
            // over the window): the card itself, not the page bar or another card drawn over it.
            AnnouncementList_Cell* newestCell = cells.last();
            QWidget* screen = annListScreen()->view();
            const QPoint top = newestCell->mapTo(screen, QPoint(newestCell->width() / 2, 4));
            QWidget* seen = screen->childAt(top);
            newestTopInSight = seen && (seen == newestCell || newestCell->isAncestorOf(seen));
        }
        // The praise, comment and reader counts as each card in view draws them.
        for (AnnouncementList_Cell* cell : cells) {
            if (!cell->annModel()) continue;
            QStringList drawn;
            for (QLabel* label : cell->findChildren<QLabel*>(QStringLiteral("counter")))
                if (label->isVisibleTo(cell)) drawn << label->text();
            counters.insert(cell->annModel()->org_notice_board_id, drawn.join(QLatin1Char(',')));
        }
        if (page->pullHeader()) {
            noMore = page->pullHeader()->isNoMoreData();
            refreshing = page->pullHeader()->isRefreshing() || page->loader()->waitingForServer();
        }
    }
    emitEvent(QStringLiteral("annlist_state"), {{QStringLiteral("badge"), badge},
                                                {QStringLiteral("ids"), ids},
                                                {QStringLiteral("times"), times},
                                                {QStringLiteral("kinds"), kinds},
                                                {QStringLiteral("newest_in_view"), newestInView},
                                                {QStringLiteral("newest_top_in_sight"), newestTopInSight},
                                                {QStringLiteral("counters"), counters},
                                                {QStringLiteral("no_more"), noMore},
                                                {QStringLiteral("refreshing"), refreshing}});
}

// The organisation's two-page screen as a finger reaches it: the chat button of the
// organisation's header on the contacts tab's organisation page. then(whether it is on top).
void annListOpen(const QString& orgId, std::function<void(bool)> then) {
    // The app's start installs these: the organisation chat's pages, the detail the cards open,
    // and the poll blocks the detail shows.
    static const bool installed = [] {
        OrganizationChatHooks::install();
        AnnouncementListScreens::install();
        AnnouncementDetail_VC::install();
        PollBlockHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    annListScreen() = nullptr;
    // The header shows the organisation's name.
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    if (!org) {
        e2e::emitError(QStringLiteral("no organisation ") + orgId);
        return then(false);
    }
    e2e::findOrganizationHeader(org->org_name(), [then](ContactHView_Org* header) {
        if (!header || !e2e::tapShown(header->chatBtn())) return then(false);
        e2e::screenNavigation().finishTransition();
        annListScreen() = qobject_cast<OrganizationChat_VC*>(e2e::screenNavigation().topViewController());
        if (!annListScreen()) e2e::emitError(QStringLiteral("the header's chat button opened no organisation chat"));
        then(!annListScreen().isNull());
    });
}

// A finger on the page bar's page `index` (0 the chat, 1 the announcements).
bool annListTapPage(int index) {
    if (!annListScreen() || !annListScreen()->pageBar()) {
        e2e::emitError(QStringLiteral("no organisation screen"));
        return false;
    }
    if (!e2e::tapShown(annListScreen()->pageBar()->buttonAt(index))) return false;
    QApplication::processEvents();
    return true;
}

// The card titles the announcement page on the screen draws, in row order; with `title` given,
// the search stops at the card drawing it, that card's title being `found`, its row scrolled to
// the top of the list so that the whole card is in sight.
QStringList annListCardTitles(const QString& title = {}, QWidget** found = nullptr) {
    QStringList titles;
    AnnouncementList_View* page = annListPage();
    if (!page || !page->isVisible() || !page->tableView()) return titles;
    platform::TableView* table = page->tableView()->tableView();
    for (int s = 0; s < table->numberOfSections(); ++s)
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QApplication::processEvents();
            auto* cell = qobject_cast<AnnouncementList_Cell*>(table->cellForRow({s, r}));
            if (!cell) continue;
            for (PNEmotionView* text : cell->findChildren<PNEmotionView*>()) {
                if (!text->isVisibleTo(cell)) continue;
                titles << text->text();
                if (title.isEmpty() || text->text() != title || !found) continue;
                table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Top, false);
                QApplication::processEvents();
                *found = text;
                return titles;
            }
        }
    return titles;
}

// The title of the announcement card drawing `title`, the card in sight; nullptr when the
// announcement page on the screen shows no such card.
QWidget* annListCardTitle(const QString& title) {
    QWidget* found = nullptr;
    annListCardTitles(title, &found);
    return found;
}

const e2e::DriverCommand kAnnListOpen(QStringLiteral("annlist-open"), QStringLiteral("annlist-open <org_id>"),
                                      [](const QString& line) {
                                          annListOpen(e2e::word(line, 1), [](bool) {
                                              emitEvent(QStringLiteral("annlist_opened"),
                                                        {{QStringLiteral("ok"), !annListScreen().isNull()},
                                                         {QStringLiteral("chat_page"),
                                                          annListScreen() && annListScreen()->visibleORG()}});
                                          });
                                      });

const e2e::DriverCommand kAnnListTab(QStringLiteral("annlist-tab"), QStringLiteral("annlist-tab <index>"),
                                     [](const QString& line) {
                                         const bool announcements = e2e::word(line, 1).toInt() == 1;
                                         if (!annListTapPage(announcements ? 1 : 0)) return annListReport();
                                         // Reported once the page bar has slid to the page.
                                         e2e::whenReady(
                                             [announcements] {
                                                 return !annListPage() || annListPage()->isViewVisible() == announcements;
                                             },
                                             [](bool) { annListReport(); });
                                     });

const e2e::DriverCommand kAnnListState(QStringLiteral("annlist-state"), QStringLiteral("annlist-state"),
                                       [](const QString&) { annListReport(); });

const e2e::DriverCommand kAnnListPull(QStringLiteral("annlist-pull"), QStringLiteral("annlist-pull"), [](const QString&) {
    AnnouncementList_View* page = annListPage();
    if (!page || !page->pullHeader() || !page->tableView()) return annListReport();
    // The finger pulls the list down past the header strip (past the top the list follows at
    // half speed) and lets go.
    platform::TableView* table = page->tableView()->tableView();
    e2e::dragList(table, int(std::max(0.0, table->contentOffset().y()) + 2 * (AnnouncementPullHeader::kTrigger + 10)));
    // Reported once the pull has ended (from the store at once, or after the server's page).
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        AnnouncementList_View* p = annListPage();
        if (p && (p->pullHeader()->isRefreshing() || p->loader()->waitingForServer())) return;
        poll->stop();
        poll->deleteLater();
        annListReport();
    });
    poll->start();
});

const e2e::DriverCommand kAnnListPublishFile(
    QStringLiteral("annlist-publish-file"), QStringLiteral("annlist-publish-file <org_id> <path>"),
    [](const QString& line) {
        AnnmentSubmitData d;
        d.oid = e2e::word(line, 1);
        d.org_notice_create_type = 1;
        d.toLevels = {400, 300};
        d.is_contain_this_org = 2;
        d.msgType = AnnouncementModel::kFile;
        d.annTitle = QStringLiteral("会议材料");
        d.annResourceName = e2e::rest(line, 2);
        AnnouncementManager::shareInstance().submitAnnmentWithData(d, [](const RtData& r) {
            emitEvent(QStringLiteral("annlist_published"),
                      {{QStringLiteral("code"), r.code()},
                       {QStringLiteral("id"), r.data().toMap().value(QStringLiteral("org_notice_board_id"))}});
        });
    });

const e2e::DriverCommand kAnnListFile(QStringLiteral("annlist-file"), QStringLiteral("annlist-file"), [](const QString&) {
    AnnouncementList_View* page = annListPage();
    std::shared_ptr<AnnouncementModel> record;
    if (page)
        for (const auto& r : page->loader()->items())
            if (r->type == AnnouncementModel::kFile) record = r;
    if (!record) return e2e::emitError(QStringLiteral("no file announcement listed"));
    auto* view = new AnnouncementList_FileView(record, 275, page);
    QObject::connect(view, &AnnouncementList_FileView::downloadProgressed, [](qint64 received, qint64 total) {
        emitEvent(QStringLiteral("annlist_file_progress"),
                  {{QStringLiteral("received"), received}, {QStringLiteral("total"), total}});
    });
    QObject::connect(view, &AnnouncementList_FileView::downloadEnded, [view, record](bool ok) {
        const QString path = AnnouncementList_FileView::localPath(*record);
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        emitEvent(QStringLiteral("annlist_file_done"),
                  {{QStringLiteral("ok"), ok},
                   {QStringLiteral("size"), bytes.size()},
                   {QStringLiteral("md5"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())},
                   {QStringLiteral("inside_cache"), PNFileCache::isInsideCache(path)},
                   {QStringLiteral("text"), view->extLbl() ? view->extLbl()->text() : QString()}});
    });
    view->show();
    if (!e2e::tapControl(view)) return e2e::emitError(QStringLiteral("the file card is not shown"));
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* ask = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    platform::Button* sure = ask ? ask->buttonWithTitle(QStringLiteral("确定")) : nullptr;
    if (!sure) return e2e::emitError(QStringLiteral("no download question"));
    e2e::tapShown(sure);
});

}  // namespace

void e2e::openAnnouncementPage(const QString& orgId, std::function<void(platform::ViewController*)> then) {
    annListOpen(orgId, [then](bool opened) {
        if (!opened || !annListTapPage(1)) return then(nullptr);
        // The page bar slides to the page; the page is shown, its menu on the bar, once it has.
        whenReady([] { return annListPage() && annListPage()->isViewVisible(); },
                  [then](bool shown) {
                      if (!shown) emitError(QStringLiteral("the announcement page never showed"));
                      then(shown ? annListScreen().data() : nullptr);
                  });
    });
}

void e2e::whenAnnouncementCardShown(const QString& orgId, const QString& title, std::function<void(QWidget*)> then) {
    openAnnouncementPage(orgId, [title, then](platform::ViewController* page) {
        if (!page) return then(nullptr);
        whenReady([title] { return annListCardTitle(title) != nullptr; },
                  [title, then](bool shown) {
                      QWidget* card = shown ? annListCardTitle(title) : nullptr;
                      if (!card)
                          emitError(QStringLiteral("no announcement card shows %1; the page shows: %2")
                                        .arg(title, annListCardTitles().join(QStringLiteral(" / "))));
                      then(card);
                  },
                  kCardWaitMs);
    });
}

void e2e::reportAnnouncementList() { annListReport(); }

bool e2e::announcementCardGone(const QString& title) {
    return annListPage() && annListPage()->isVisible() && !annListCardTitles().contains(title);
}

void e2e::openAnnouncementCard(const QString& orgId, const QString& title, std::function<void(bool)> then) {
    whenAnnouncementCardShown(orgId, title, [then](QWidget* card) {
        if (!card) return then(false);
        const bool tapped = e2e::tapOnWindow(card);
        e2e::screenNavigation().finishTransition();
        then(tapped);
    });
}
