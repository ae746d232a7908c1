// Reading and read figures in the driver, through the screens a manager opens.
// Commands:
//   rs-read <org> <copy id>      marks the stored copy read as the detail does; one "rs_read"
//                                event: ok, read (the stored copy's flag afterwards)
//   rs-stats <org> <copy id>     opens the management screen of the organisation's stored copy
//                                and taps its "阅读统计" row once shown; one "rs_rows" event with
//                                the statistics rows' texts once they are there
//   rs-sub <org>                 on the statistics screen on top, opens a subordinate's; "rs_rows"
//   rs-members                   on the statistics screen on top, opens the member pages; one
//                                "rs_members" event: tabs, read (names), unread (names)
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include "features/Announcement/AnnmentDetailManager_VC.h"
#include "features/Announcement/AnnouncementReadStatistics_VC.h"
#include "features/Announcement/AnnouncementReadUsers_VC.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationUser.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UIDynamicTableView.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

// Runs `then` once `ready` holds, looking every 50 ms for at most 10 s (then runs it anyway).
void rsWhen(std::function<bool()> ready, std::function<void()> then, int tries = 200) {
    if (ready() || tries <= 0) return then();
    QTimer::singleShot(50, [ready, then, tries] { rsWhen(ready, then, tries - 1); });
}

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
    AnnouncementModel::setAnnouncementReadedWithCallback(std::make_shared<AnnouncementModel>(*stored), [id, org](auto) {
        const auto after = AnnouncementChatManager::getModelByID(id, org);
        e2e::emitEvent(QStringLiteral("rs_read"), {{QStringLiteral("ok"), true},
                                                   {QStringLiteral("read"), after && after->isRead}});
    });
});

const e2e::DriverCommand kRsStats(QStringLiteral("rs-stats"), QStringLiteral("rs-stats <org> <copy id>"), [](const QString& line) {
    const auto stored = AnnouncementChatManager::getModelByID(e2e::word(line, 2), e2e::word(line, 1));
    if (!stored) return e2e::emitError(QStringLiteral("no such copy"));
    auto* manager = new AnnmentDetailManager_VC;
    manager->annModel = *stored;
    e2e::screenNavigation().pushViewController(manager, false);
    manager->loadViewIfNeeded();
    QPointer<AnnmentDetailManager_VC> weak(manager);
    // The row of the statistics entry, or an invalid path while it is not shown.
    const auto statisticsRow = [weak]() -> platform::IndexPath {
        if (!weak || !weak->tableView()) return {-1, -1};
        const auto& sections = weak->tableView()->tableItems();
        for (int s = 0; s < sections.size(); ++s)
            for (int r = 0; r < sections[s]->cells.size(); ++r)
                if (sections[s]->cells[r]->model.toString() == AnnmentDetailManager_VC::kStatistics) return {s, r};
        return {-1, -1};
    };
    rsWhen([statisticsRow, weak] { return !weak || statisticsRow().section >= 0; },
           [statisticsRow, weak] {
               const platform::IndexPath at = statisticsRow();
               if (!weak || at.section < 0) return e2e::emitError(QStringLiteral("no statistics entry"));
               e2e::tapRow(weak->tableView()->tableView(), at);
               AnnouncementReadStatistics_VC* screen = rsTop();
               if (!screen) return e2e::emitError(QStringLiteral("no statistics screen"));
               screen->loadViewIfNeeded();
               rsReportRows(screen);
           });
});

const e2e::DriverCommand kRsSub(QStringLiteral("rs-sub"), QStringLiteral("rs-sub <org>"), [](const QString& line) {
    AnnouncementReadStatistics_VC* top = rsTop();
    if (!top) return e2e::emitError(QStringLiteral("no statistics screen"));
    top->openSubordinate(e2e::word(line, 1));
    AnnouncementReadStatistics_VC* next = rsTop();
    if (!next || next == top) return e2e::emitError(QStringLiteral("no subordinate screen"));
    next->loadViewIfNeeded();
    rsReportRows(next);
});

const e2e::DriverCommand kRsMembers(QStringLiteral("rs-members"), QStringLiteral("rs-members"), [](const QString&) {
    AnnouncementReadStatistics_VC* top = rsTop();
    if (!top) return e2e::emitError(QStringLiteral("no statistics screen"));
    top->openOwnOrganisation();
    auto* users = qobject_cast<AnnouncementReadUsers_VC*>(e2e::screenNavigation().topViewController());
    if (!users) return e2e::emitError(QStringLiteral("no member pages"));
    users->loadViewIfNeeded();
    QPointer<AnnouncementReadUsers_VC> weak(users);
    rsWhen([weak] { return !weak || weak->pageTabBar()->items()[0]->titleLabel()->text().contains(QLatin1Char('(')); },
           [weak] {
               if (!weak) return e2e::emitError(QStringLiteral("member pages gone"));
               QStringList read, unread;
               for (const auto& u : weak->readUsers) read << u->uid();
               for (const auto& u : weak->unraedUsers) unread << u->uid();
               e2e::emitEvent(QStringLiteral("rs_members"),
                              {{QStringLiteral("tabs"), QStringList{weak->pageTabBar()->items()[0]->titleLabel()->text(),
                                                                    weak->pageTabBar()->items()[1]->titleLabel()->text()}},
                               {QStringLiteral("read"), read},
                               {QStringLiteral("unread"), unread}});
           });
});

}  // namespace
