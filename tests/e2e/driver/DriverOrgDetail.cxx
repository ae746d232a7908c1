// The organisation hierarchy in the driver, walked through the real screens where a person
// walks it: the own organisation's detail page, its "寻找上级组织" search, a found
// organisation's page and the application; the notice list's entries and the answer; the
// relation lists of the page; and the dismissal from a subordinate's page.
//   orgd-find <own_org> <own name> <keyword>
//                                        own page from its header's menu on the organisations
//                                        page, "寻找上级组织", the keyword typed and searched
//   orgd-apply <org_id> <org name> <reason...>
//                                        from the search: the row showing the name, the page's
//                                        "申请成为直属下级", the reason typed and sent
//   orgd-notices                         the conversation tab's row of the notices and the list
//                                        it opens, read as shown
//   orgd-agree <line...>                 the notice list's row showing the line, its verify
//                                        button and "接受"
//   orgd-lists <org name...>             own page from the header's menu: the names its
//                                        "上级组织" and "下级组织" lists show
//   orgd-dismiss <my org name> <lower org name> <lower_org>
//                                        own page, "下级组织", the row showing the subordinate's
//                                        name, its page's "解除直属下级关系" and both confirmations
// Events: orgd_page {org, title, button}; orgd_found {ids}; orgd_applied {ok};
// orgd_notices {entries: [{title, text, verify}], unread: the notices' row badge};
// orgd_lists {org, superiors, subordinates: [name]}; orgd_dismissed {}.
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "DriverCore.h"
#include "features/Contacts/ContactHeaderView.h"
#include "uikit/AlertView_Choose.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/Organization_ApplySubordinateViewController.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Organization/Organization_LowerList_VC.h"
#include "features/Organization/Organization_UpperListViewController.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Conversation/NotificationList_VC.h"
#include "features/Home/Conversation_VC.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/UITableViewEx.h"
#include "features/Organization/Organization_SearchSuperiorViewController.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Organization.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITextViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Controls.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitEvent;

constexpr int kOrgdPollMs = 20;
constexpr int kOrgdPollTries = 750;

// Runs `then` once `ready` holds, looking again every few milliseconds; reports an error when it
// never does.
void orgdWhen(std::function<bool()> ready, std::function<void()> then, const QString& what) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [ready, then, what, tries, poll] {
        if (ready()) return then();
        if (++*tries < kOrgdPollTries) QTimer::singleShot(kOrgdPollMs, *poll);
        else e2e::emitError(QStringLiteral("timed out waiting for ") + what);
    };
    QTimer::singleShot(0, *poll);
}

template <typename T>
T* orgdTop() {
    e2e::screenNavigation().finishTransition();
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

void orgdReportPage(Organization_Detail_VC* page) {
    emitEvent(QStringLiteral("orgd_page"), {{QStringLiteral("org"), page->org_id_opt()},
                                            {QStringLiteral("title"), page->title()},
                                            {QStringLiteral("button"), page->shownButton()}});
}

// A finger on the page's hierarchy button (the one showing `title`).
bool orgdPressButton(Organization_Detail_VC* page) {
    // It closes the page's list: the finger first drags the list up to its end.
    const auto shown = [page] {
        for (platform::Button* b : page->view()->findChildren<platform::Button*>())
            if (b->isVisible() && b->title(platform::ControlStateFlag::Normal) == page->shownButton()) return true;
        return false;
    };
    constexpr int kMostDrags = 10;
    for (int drags = 0; page->tableView() && !shown() && drags < kMostDrags; ++drags) {
        e2e::dragList(page->tableView(), -400);
        QApplication::processEvents();
    }
    QStringList seen;
    for (platform::Button* b : page->view()->findChildren<platform::Button*>()) {
        if (b->isVisible() && b->title(platform::ControlStateFlag::Normal) == page->shownButton()) return e2e::tapShown(b);
        seen << b->title(platform::ControlStateFlag::Normal) + (b->isVisible() ? QString() : QStringLiteral("(hidden)"));
    }
    e2e::emitError(QStringLiteral("no button %1 among %2").arg(page->shownButton(), seen.join(QLatin1Char(','))));
    return false;
}

// A finger on the newest alert's "确定".
void orgdConfirm() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    platform::Button* ok = alerts.isEmpty() ? nullptr : alerts.last()->buttonWithTitle(QStringLiteral("确定"));
    if (!ok) return e2e::emitError(QStringLiteral("no confirmation"));
    e2e::tapShown(ok);
}

// A page has its server answer once it shows its hierarchy button (or the wait runs out).
void orgdOnPage(const QString& orgId, const QString& button, std::function<void(Organization_Detail_VC*)> then) {
    orgdWhen(
        [orgId, button] {
            e2e::screenNavigation().finishTransition();
            auto* page = orgdTop<Organization_Detail_VC>();
            return page && page->org_id_opt() == orgId && page->shownButton() == button;
        },
        [then] {
            auto* page = orgdTop<Organization_Detail_VC>();
            orgdReportPage(page);
            then(page);
        },
        QStringLiteral("the page of ") + orgId);
}

// The notice list as a person reads it: the conversation tab's row of the notices (its badge
// the unread count), then the list it opens, each row's title, text and whether it offers its
// verify button. No row of the notices: nothing to read.
void orgdReportNotices() {
    auto* conversations = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(QStringLiteral("会话")));
    if (!conversations) return;
    UITableViewEx* table = conversations->messageTable();
    const std::optional<platform::IndexPath> row = e2e::rowShowing(table, e2e::kNoticeListRowTitle);
    auto* cell = row ? qobject_cast<ConversationCell*>(table->cellForRow(*row)) : nullptr;
    if (!cell) {
        return emitEvent(QStringLiteral("orgd_notices"), {{QStringLiteral("entries"), QVariantList()}, {QStringLiteral("unread"), 0}});
    }
    const int unread = cell->badgeView() && !cell->badgeView()->isHidden() ? cell->badgeView()->value().toInt() : 0;
    if (!e2e::tapRow(table, *row)) return;
    e2e::screenNavigation().finishTransition();
    auto* list = orgdTop<NotificationList_VC>();
    if (!list) return e2e::emitError(QStringLiteral("the notices' row opened no notice list"));
    QVariantList entries;
    platform::TableView* rows = list->tableView();
    for (int r = 0; r < rows->numberOfRows(0); ++r) {
        rows->scrollToRow({0, r}, platform::TableView::ScrollPosition::Middle, false);
        QApplication::processEvents();
        auto* notice = qobject_cast<NotificationList_Cell*>(rows->cellForRow({0, r}));
        if (!notice) continue;
        entries.append(QVariantMap{{QStringLiteral("title"), notice->nameLbl()->text()},
                                   {QStringLiteral("text"), notice->descLbl()->text()},
                                   {QStringLiteral("verify"), notice->verifyBtn() && notice->verifyBtn()->isVisible()}});
    }
    emitEvent(QStringLiteral("orgd_notices"), {{QStringLiteral("entries"), entries}, {QStringLiteral("unread"), unread}});
}

void orgdSetUp() {
    static bool done = false;
    e2e::screenNavigation();
    if (done) return;
    done = true;
    OrganizationHooks::install();
}

const e2e::DriverCommand orgdFind(
    QStringLiteral("orgd-find"), QStringLiteral("orgd-find <own_org> <own name> <keyword>"), [](const QString& line) {
        orgdSetUp();
        const QString own = e2e::word(line, 1), name = e2e::word(line, 2), keyword = e2e::rest(line, 3);
        // The own organisation's header on the organisations page, its menu's "组织详情".
        e2e::whenOrgHeaderShown(name, [own, keyword](ContactHView_Base* header) {
            if (!header) return;
            e2e::longPress(header);
            const auto menus = AlertView_Manager::shared().alertViews();
            auto* menu = menus.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(menus.last());
            platform::Button* detail = menu ? menu->itemButtonWithItem(QStringLiteral("组织详情")) : nullptr;
            if (!detail) return e2e::emitError(QStringLiteral("the organisation's menu offers no 组织详情"));
            if (!e2e::tapShown(detail)) return;
            orgdOnPage(own, QStringLiteral("寻找上级组织"), [keyword](Organization_Detail_VC* page) {
                if (!orgdPressButton(page)) return;
                orgdWhen([] { return orgdTop<Organization_SearchSuperiorViewController>() != nullptr; },
                         [keyword] {
                             auto* search = orgdTop<Organization_SearchSuperiorViewController>();
                             // The keyword typed into the bar, then the keyboard's search key.
                             e2e::typeKeys(search->searchBar()->lineEdit(), keyword);
                             QTest::keyClick(search->searchBar()->lineEdit(), Qt::Key_Return);
                             orgdWhen([search] { return !search->orgList().isEmpty(); },
                                      [search] {
                                          QStringList ids;
                                          for (const auto& o : search->orgList()) ids << o->org_id();
                                          emitEvent(QStringLiteral("orgd_found"), {{QStringLiteral("ids"), ids}});
                                      },
                                      QStringLiteral("search results"));
                         },
                         QStringLiteral("the search screen"));
            });
        });
    });

const e2e::DriverCommand orgdApply(
    QStringLiteral("orgd-apply"), QStringLiteral("orgd-apply <org_id> <org name> <reason...>"), [](const QString& line) {
        orgdSetUp();
        const QString target = e2e::word(line, 1), name = e2e::word(line, 2), reason = e2e::rest(line, 3);
        auto* search = orgdTop<Organization_SearchSuperiorViewController>();
        auto* list = search ? search->view()->findChild<platform::TableView*>() : nullptr;
        if (!list) return e2e::emitError(QStringLiteral("no superior search open"));
        if (!e2e::tapRowShowing(list, name)) return e2e::emitError(QStringLiteral("no search row showing ") + name);
        orgdOnPage(target, QStringLiteral("申请成为直属下级"), [reason](Organization_Detail_VC* page) {
            if (!orgdPressButton(page)) return;
            orgdWhen([] { return orgdTop<Organization_ApplySubordinateViewController>() != nullptr; },
                     [reason] {
                         auto* apply = orgdTop<Organization_ApplySubordinateViewController>();
                         e2e::typeKeys(apply->introText(), reason);
                         e2e::tapShown(apply->navigationItem()->rightItem());
                         orgdWhen([] { return orgdTop<Organization_ApplySubordinateViewController>() == nullptr; },
                                  [] {
                                      const bool ok = AlertView_Alert::registeredAlertForMessage(QStringLiteral("发送申请成功"));
                                      AlertView_Manager::shared().removeAllAlertViews();
                                      emitEvent(QStringLiteral("orgd_applied"), {{QStringLiteral("ok"), ok}});
                                  },
                                  QStringLiteral("the application's answer"));
                     },
                     QStringLiteral("the application screen"));
        });
    });

const e2e::DriverCommand orgdNotices(QStringLiteral("orgd-notices"), QStringLiteral("orgd-notices"),
                                     [](const QString&) {
                                         orgdSetUp();
                                         orgdReportNotices();
                                     });

// The notice list's row showing the line, its verify button and "接受".
const e2e::DriverCommand orgdAgree(
    QStringLiteral("orgd-agree"), QStringLiteral("orgd-agree <line...>"), [](const QString& line) {
        orgdSetUp();
        e2e::answerNotice(e2e::rest(line, 1), QStringLiteral("接受"));
    });

// The organisation's own page from its header's menu ("组织详情"), once it shows its rows of the
// relation: then(the page), or nothing after an "error" event.
void orgdOwnPage(const QString& name, std::function<void(Organization_Detail_VC*)> then) {
    e2e::chooseOrganizationMenuItem(name, QStringLiteral("组织详情"), [then](bool chosen) {
        if (!chosen) return;
        orgdWhen(
            [] {
                auto* page = orgdTop<Organization_Detail_VC>();
                return page && !page->rowSubtitle(Organization_Detail_VC::Row::Superiors).isEmpty() &&
                       !page->rowSubtitle(Organization_Detail_VC::Row::Subordinates).isEmpty();
            },
            [then] { then(orgdTop<Organization_Detail_VC>()); }, QStringLiteral("the organisation's relation rows"));
    });
}

// The names a relation list of the page shows: none when its row counts none (its tap only says
// so), else the row tapped, the list's names once it shows them, and its back button.
void orgdListOf(Organization_Detail_VC::Row row, std::function<void(QStringList)> then) {
    auto* page = orgdTop<Organization_Detail_VC>();
    if (!page) return e2e::emitError(QStringLiteral("no organisation page"));
    if (page->rowSubtitle(row) == QStringLiteral("0个")) return then({});
    if (!e2e::tapRowShowing(page->tableView(), Organization_Detail_VC::rowTitle(row)))
        return e2e::emitError(QStringLiteral("the page shows no row ") + Organization_Detail_VC::rowTitle(row));
    const auto names = [] {
        QStringList out;
        if (auto* upper = orgdTop<Organization_UpperListViewController>()) out = upper->shownNames();
        if (auto* lower = orgdTop<Organization_LowerList_VC>())
            for (const auto& org : lower->rows()) out << org->org_name();
        return out;
    };
    orgdWhen([names] { return !names().isEmpty(); },
             [names, then] {
                 const QStringList shown = names();
                 platform::ViewController* list = e2e::screenNavigation().topViewController();
                 if (!e2e::tapShown(list->navigationItem()->leftItem())) return;
                 e2e::screenNavigation().finishTransition();
                 then(shown);
             },
             QStringLiteral("the names of ") + Organization_Detail_VC::rowTitle(row));
}

// The organisation's page, its "上级组织" list, back, its "下级组织" list.
const e2e::DriverCommand orgdLists(
    QStringLiteral("orgd-lists"), QStringLiteral("orgd-lists <org name...>"), [](const QString& line) {
        orgdSetUp();
        const QString name = e2e::rest(line, 1);
        orgdOwnPage(name, [name](Organization_Detail_VC*) {
            orgdListOf(Organization_Detail_VC::Row::Superiors, [name](const QStringList& superiors) {
                orgdListOf(Organization_Detail_VC::Row::Subordinates, [name, superiors](const QStringList& subordinates) {
                    emitEvent(QStringLiteral("orgd_lists"), {{QStringLiteral("org"), name},
                                                             {QStringLiteral("superiors"), superiors},
                                                             {QStringLiteral("subordinates"), subordinates}});
                });
            });
        });
    });

// On the subordinate's page (once its server answer shows its button), the button, then both
// confirmations, each "确定" pressed once its alert shows and nothing fades.
void orgdDismissOnPage(const QString& lower) {
    orgdOnPage(lower, QStringLiteral("解除直属下级关系"), [](Organization_Detail_VC* page) {
        static int tag;
        platform::NotificationCenter::defaultCenter().addObserver(
            &tag, Organization_Detail_VC::kLocalOrganizationUpdated, [](const platform::Notification&) {
                platform::NotificationCenter::defaultCenter().removeObserver(&tag);
                emitEvent(QStringLiteral("orgd_dismissed"));
            });
        if (!orgdPressButton(page)) return;
        // Both confirmations, each "确定" pressed once its alert shows and nothing fades.
        auto press = std::make_shared<std::function<void(int)>>();
        *press = [press](int left) {
            auto shownAlert = std::make_shared<QPointer<AlertView_Base>>();
            orgdWhen(
                [shownAlert] {
                    const auto alerts = AlertView_Manager::shared().alertViews();
                    for (AlertView_Base* a : alerts)
                        if (a->isHiding()) return false;
                    if (alerts.isEmpty() || !alerts.last()->buttonWithTitle(QStringLiteral("确定"))) return false;
                    *shownAlert = alerts.last();
                    return true;
                },
                [press, left, shownAlert] {
                    orgdConfirm();
                    if (left <= 1) return;
                    // The next one is another alert than the one just answered.
                    orgdWhen([shownAlert] { return shownAlert->isNull() || (*shownAlert)->isHiding(); },
                             [press, left] { (*press)(left - 1); }, QStringLiteral("the confirmation to close"));
                },
                QStringLiteral("the confirmation"));
        };
        (*press)(2);
    });
}

const e2e::DriverCommand orgdDismiss(
    QStringLiteral("orgd-dismiss"), QStringLiteral("orgd-dismiss <my org name> <lower org name> <lower_org>"), [](const QString& line) {
        orgdSetUp();
        const QString mine = e2e::word(line, 1), lowerName = e2e::word(line, 2), lower = e2e::word(line, 3);
        // The own page, its "下级组织" list, the row showing the subordinate's name.
        orgdOwnPage(mine, [lowerName, lower](Organization_Detail_VC* own) {
            if (!e2e::tapRowShowing(own->tableView(), Organization_Detail_VC::rowTitle(Organization_Detail_VC::Row::Subordinates)))
                return e2e::emitError(QStringLiteral("the page shows no 下级组织"));
            orgdWhen([lowerName] {
                         auto* list = orgdTop<Organization_LowerList_VC>();
                         return list && e2e::rowShowing(list->tableView(), lowerName);
                     },
                     [lowerName, lower] {
                         e2e::tapRowShowing(orgdTop<Organization_LowerList_VC>()->tableView(), lowerName);
                         orgdDismissOnPage(lower);
                     },
                     QStringLiteral("the row of ") + lowerName);
        });
    });

}  // namespace
