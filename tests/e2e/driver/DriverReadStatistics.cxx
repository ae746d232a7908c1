// Reading and read figures in the driver, through the screens a manager opens.
// Commands:
//   rs-read <org> <copy id>      a finger on the copy's card in the organisation's announcement
//                                page: its detail opens and marks it read; one "rs_read" event:
//                                ok (the detail opened), read (the stored copy's flag once set,
//                                or false after 15 s)
//   rs-stats <org> <copy id>     a finger on the copy's card in the organisation's announcement
//                                page, on the detail's manage button and on the management
//                                screen's "阅读统计" row once shown; one "rs_rows" event with the
//                                statistics rows' texts once they are there
//   rs-sub <name>                on the statistics screen on top, a finger on the row showing the
//                                subordinate organisation's name; "rs_rows"
//   rs-members                   on the statistics screen on top, a finger on the own
//                                organisation's row; one "rs_members" event: tabs (as the tab
//                                bar shows them), read (the names the read page lists)
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "features/Announcement/AnnmentDetailManager_VC.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementReadStatistics_VC.h"
#include "features/Announcement/AnnouncementReadUser_Cell.h"
#include "features/Announcement/AnnouncementReadUsers_VC.h"
#include "features/Announcement/AnnouncementReadUsers_View.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationUser.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include "DriverCore.h"

namespace {

// Runs `then` once `ready` holds, looking every 50 ms for at most 10 s (then runs it anyway).
void rsWhen(std::function<bool()> ready, std::function<void()> then, int tries = 200) {
    if (ready() || tries <= 0) return then();
    QTimer::singleShot(50, [ready, then, tries] { rsWhen(ready, then, tries - 1); });
}

// How the statistics row of the screen's own organisation begins: "本组织(<its name>)".
const QString kOwnRowTitle = QStringLiteral("本组织(");

QStringList rsRows(AnnouncementReadStatistics_VC* screen) {
    QStringList rows;
    for (const auto& section : screen->tableItems())
        for (const auto& cell : section->cells()) {
            QStringList texts;
            for (QLabel* l : cell->cellView()->findChildren<QLabel*>())
                if (!l->text().isEmpty()) texts << l->text();
            rows << texts.join(QLatin1Char('|'));
        }
    return rows;
}

void rsReportRows(AnnouncementReadStatistics_VC* screen) {
    QPointer<AnnouncementReadStatistics_VC> weak(screen);
    rsWhen([weak] { return !weak || !weak->tableItems().isEmpty(); },
           [weak] {
               e2e::emitEvent(QStringLiteral("rs_rows"),
                              {{QStringLiteral("rows"), weak ? QVariant(rsRows(weak)) : QVariant(QStringList())},
                               {QStringLiteral("org"), weak ? weak->orgId : QString()}});
           });
}

AnnouncementReadStatistics_VC* rsTop() {
    return qobject_cast<AnnouncementReadStatistics_VC*>(e2e::screenNavigation().topViewController());
}

const e2e::DriverCommand kRsRead(QStringLiteral("rs-read"), QStringLiteral("rs-read <org> <copy id>"), [](const QString& line) {
    const QString org = e2e::word(line, 1), id = e2e::word(line, 2);
    AnnouncementCommentLogic::installReadMarkReporter();
    const auto stored = AnnouncementChatManager::getModelByID(id, org);
    if (!stored) return e2e::emitError(QStringLiteral("no such copy"));
    e2e::openAnnouncementCard(stored->to_org_id, stored->org_notice_board_title, [id, org](bool opened) {
        if (!opened) return e2e::emitEvent(QStringLiteral("rs_read"), {{QStringLiteral("ok"), false}, {QStringLiteral("read"), false}});
        // The detail marks the copy read as it opens; the mark is kept once the server has it.
        const auto isRead = [id, org] {
            const auto after = AnnouncementChatManager::getModelByID(id, org);
            return after && after->isRead;
        };
        e2e::whenReady(isRead, [](bool read) {
            e2e::emitEvent(QStringLiteral("rs_read"), {{QStringLiteral("ok"), true}, {QStringLiteral("read"), read}});
        });
    });
});

const e2e::DriverCommand kRsStats(QStringLiteral("rs-stats"), QStringLiteral("rs-stats <org> <copy id>"), [](const QString& line) {
    const auto stored = AnnouncementChatManager::getModelByID(e2e::word(line, 2), e2e::word(line, 1));
    if (!stored) return e2e::emitError(QStringLiteral("no such copy"));
    // The copy's card on the organisation's announcement page, then the detail's manage button.
    e2e::openAnnouncementCard(stored->to_org_id, stored->org_notice_board_title, [](bool opened) {
        if (!opened) return;
        auto* detail = qobject_cast<AnnouncementDetail_VC*>(e2e::screenNavigation().topViewController());
        if (!detail) return e2e::emitError(QStringLiteral("the card opened no detail"));
        if (!e2e::tapShown(detail->navigationItem()->rightItem())) return;
        e2e::screenNavigation().finishTransition();
        QPointer<AnnmentDetailManager_VC> weak(qobject_cast<AnnmentDetailManager_VC*>(e2e::screenNavigation().topViewController()));
        if (!weak) return e2e::emitError(QStringLiteral("the manage button opened no management screen"));
        // The statistics row is shown once the member's rights have come.
        e2e::tapRowWhenShown(weak->tableView()->tableView(), AnnmentDetailManager_VC::kStatistics, [](bool tapped) {
            if (!tapped) return e2e::emitError(QStringLiteral("no statistics entry"));
            e2e::screenNavigation().finishTransition();
            AnnouncementReadStatistics_VC* screen = rsTop();
            if (!screen) return e2e::emitError(QStringLiteral("no statistics screen"));
            rsReportRows(screen);
        });
    });
});

// A finger on the row of the statistics screen on top showing `text`; the screen it opens, of
// type T, or nullptr after an "error" event.
template <typename T>
T* rsTapRow(const QString& text) {
    AnnouncementReadStatistics_VC* top = rsTop();
    if (!top || !top->tableView()) {
        e2e::emitError(QStringLiteral("no statistics screen"));
        return nullptr;
    }
    if (!e2e::tapRowShowing(top->tableView(), text)) {
        e2e::emitError(QStringLiteral("no statistics row shows ") + text);
        return nullptr;
    }
    e2e::screenNavigation().finishTransition();
    platform::ViewController* shown = e2e::screenNavigation().topViewController();
    auto* next = shown == top ? nullptr : qobject_cast<T*>(shown);
    if (!next) e2e::emitError(QStringLiteral("the row ") + text + QStringLiteral(" opened nothing"));
    return next;
}

const e2e::DriverCommand kRsSub(QStringLiteral("rs-sub"), QStringLiteral("rs-sub <organisation name>"), [](const QString& line) {
    if (AnnouncementReadStatistics_VC* next = rsTapRow<AnnouncementReadStatistics_VC>(e2e::rest(line, 1))) rsReportRows(next);
});

// The names the page's list shows, top to bottom.
QStringList rsNamesShown(AnnouncementReadUsers_View* page) {
    QStringList names;
    if (!page || !page->tableView()) return names;
    platform::TableView* table = page->tableView()->tableView();
    for (int s = 0; s < table->numberOfSections(); ++s)
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QApplication::processEvents();
            if (auto* cell = qobject_cast<AnnouncementReadUser_Cell*>(table->cellForRow({s, r})); cell && cell->nameLbl())
                names << cell->nameLbl()->text();
        }
    return names;
}

const e2e::DriverCommand kRsMembers(QStringLiteral("rs-members"), QStringLiteral("rs-members"), [](const QString&) {
    AnnouncementReadStatistics_VC* top = rsTop();
    if (!top) return e2e::emitError(QStringLiteral("no statistics screen"));
    // The own organisation's row, by the title it shows.
    QString own;
    for (const QString& row : rsRows(top))
        if (row.startsWith(kOwnRowTitle)) own = row.section(QLatin1Char('|'), 0, 0);
    AnnouncementReadUsers_VC* users = rsTapRow<AnnouncementReadUsers_VC>(own);
    if (!users) return;
    QPointer<AnnouncementReadUsers_VC> weak(users);
    rsWhen([weak] { return !weak || weak->pageTabBar()->items()[0]->titleLabel()->text().contains(QLatin1Char('(')); },
           [weak] {
               if (!weak) return e2e::emitError(QStringLiteral("member pages gone"));
               e2e::emitEvent(QStringLiteral("rs_members"),
                              {{QStringLiteral("tabs"), QStringList{weak->pageTabBar()->items()[0]->titleLabel()->text(),
                                                                    weak->pageTabBar()->items()[1]->titleLabel()->text()}},
                               {QStringLiteral("read"), rsNamesShown(weak->page(0))}});
           });
});

}  // namespace
