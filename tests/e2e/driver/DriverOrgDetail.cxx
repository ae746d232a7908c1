// The organisation hierarchy in the driver, walked through the real screens where a person
// walks it: the own organisation's detail page, its "寻找上级组织" search, a found
// organisation's page and the application; the notice list's entries of applications; the
// answer (also sent by hand, as a modified client could); the lists as the list screens ask
// for them; and the dismissal from a subordinate's page.
//   orgd-find <own_org> <own name> <keyword>
//                                        own page from its header's menu on the organisations
//                                        page, "寻找上级组织", the keyword typed and searched
//   orgd-apply <org_id> <org name> <reason...>
//                                        from the search: the row showing the name, the page's
//                                        "申请成为直属下级", the reason typed and sent
//   orgd-notices                         the application entries (and again at every change)
//   orgd-agree <belong> <opt> [hand]     accepts the application (hand: the bare request)
//   orgd-lists <org_id>                  the organisation's direct superiors and subordinates
//   orgd-dismiss <my_org> <lower_org>    the subordinate's page reached from the list, dismissed
// Events: orgd_page {org, title, button}; orgd_found {ids}; orgd_applied {ok};
// orgd_notices {entries: [{belong, opt, from, verify}], unread}; orgd_answer {code};
// orgd_lists {org, superiors, subordinates}; orgd_dismissed {}.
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

constexpr int kOrgdApplyType = 45;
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

QVariantList orgdApplications() {
    QVariantList out;
    for (const auto& n : CD_NoticeManager::getAllNotice()) {
        if (n->msg_type() != kOrgdApplyType) continue;
        out.append(QVariantMap{{QStringLiteral("belong"), n->belong_id()},
                               {QStringLiteral("opt"), n->opt_id()},
                               {QStringLiteral("from"), n->my_uid()},
                               {QStringLiteral("verify"), n->is_need_verify()},
                               {QStringLiteral("time"), n->time()}});
    }
    return out;
}

void orgdReportNotices() {
    const auto row = MessageManage_New::getNoticeListModel();
    emitEvent(QStringLiteral("orgd_notices"), {{QStringLiteral("entries"), orgdApplications()},
                                               {QStringLiteral("unread"), row ? row->unreadCount : 0}});
}

void orgdSetUp() {
    static bool done = false;
    e2e::screenNavigation();
    if (done) return;
    done = true;
    OrganizationHooks::install();
    static int tag;
    platform::NotificationCenter::defaultCenter().addObserver(&tag, GetData::kNoticeListViewRefresh,
                                                              [](const platform::Notification&) {
                                                                  QTimer::singleShot(0, [] { orgdReportNotices(); });
                                                              });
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

const e2e::DriverCommand orgdAgree(
    QStringLiteral("orgd-agree"), QStringLiteral("orgd-agree <belong> <opt> [hand]"), [](const QString& line) {
        orgdSetUp();
        const QString belong = e2e::word(line, 1), opt = e2e::word(line, 2);
        const bool byHand = e2e::word(line, 3) == QLatin1String("hand");
        for (const QVariant& v : orgdApplications()) {
            const QVariantMap n = v.toMap();
            if (n.value(QStringLiteral("belong")) != belong || n.value(QStringLiteral("opt")) != opt) continue;
            const QString me = e2e::session().myUid(), from = n.value(QStringLiteral("from")).toString();
            const double time = n.value(QStringLiteral("time")).toDouble();
            const auto report = [](int code) { emitEvent(QStringLiteral("orgd_answer"), {{QStringLiteral("code"), code}}); };
            if (!byHand) {
                OrganizationNetManage::agreeApplySubordinate(me, from, belong, opt, time,
                                                             [report](const QVariantMap&) { report(200); });
                return;
            }
            e2e::session().request(
                QStringLiteral("org2.orgHandler.agree_apply_to_become_a_subordinate_organization"),
                {{QStringLiteral("my_uid"), me},
                 {QStringLiteral("apply_uid"), from},
                 {QStringLiteral("my_org_id"), belong},
                 {QStringLiteral("opt_org_id"), opt},
                 {QStringLiteral("apply_time"), time}},
                RequestOptions{}, [report](const RequestAnswer& answer) { report(int(answer.code())); });
            return;
        }
        e2e::emitError(QStringLiteral("no application from ") + belong);
    });

const e2e::DriverCommand orgdLists(
    QStringLiteral("orgd-lists"), QStringLiteral("orgd-lists <org_id>"), [](const QString& line) {
        orgdSetUp();
        const QString orgId = e2e::word(line, 1), me = e2e::session().myUid();
        auto result = std::make_shared<QVariantMap>(QVariantMap{{QStringLiteral("org"), orgId}});
        const auto reportWhenBoth = [result] {
            if (result->contains(QStringLiteral("superiors")) && result->contains(QStringLiteral("subordinates")))
                emitEvent(QStringLiteral("orgd_lists"), *result);
        };
        OrganizationNetManage::getDirectorSuperior(orgId, me, [result, reportWhenBoth](const auto& orgs) {
            QStringList ids;
            for (const auto& o : orgs) ids << o->org_id();
            result->insert(QStringLiteral("superiors"), ids);
            reportWhenBoth();
        });
        OrganizationNetManage::getDirectorOrgListAndStatistics(me, orgId, [result, reportWhenBoth](const QVariant& data) {
            QStringList ids;
            for (const QVariant& o : data.toMap().value(QStringLiteral("direct_lower_orgs")).toList())
                ids << o.toMap().value(QStringLiteral("org_id")).toString();
            result->insert(QStringLiteral("subordinates"), ids);
            reportWhenBoth();
        });
    });

const e2e::DriverCommand orgdDismiss(
    QStringLiteral("orgd-dismiss"), QStringLiteral("orgd-dismiss <my_org> <lower_org>"), [](const QString& line) {
        orgdSetUp();
        const QString mine = e2e::word(line, 1), lower = e2e::word(line, 2);
        e2e::screenNavigation().popToRootViewController(false);
        Organization_Detail_VC::openFromWalk(e2e::session().myUid(), mine, lower, 0, -1, 8);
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
    });

}  // namespace
