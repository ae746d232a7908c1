// Organisation chats in the driver: the two-page organisation chat screen opened as its
// conversation row opens it, its input bar, mentions through the member chooser, and sending.
//   orgchat-open <org_id>       opens the organisation's chat screen the way its row does
//   orgchat-type <text>         puts the percent-encoded text in the bar (typed, not sent)
//   orgchat-at                  types "@" at the end of the bar: the member chooser opens
//   orgchat-pick <uid>          picks the member in the open chooser
//   orgchat-send                presses the bar's send button
//   orgchat-bar                 the bar's state
//   orgsetting-switch <row> <org_id> <0|1>
//                               in "组织设置", opens the row's switch screen (0 visibility,
//                               1 receiving messages, 2 ring, 3 vibration) and turns the
//                               organisation's switch off or on
// Events: orgchat_opened {ok, id, chat_page}; orgchat_chooser {sections: [[uid...]...]};
// orgchat_bar {enabled, editable, text}, also after every change of an organisation's state;
// orgchat_texts {texts: [text...]} after every message change the open screen hears of;
// orgsetting_switched {ok}.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include "foundation/ChatHandlerHooks.h"
#include "foundation/OrgManageNotice.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationChat_View.h"
#include "features/Organization/OrganizationSetting_ViewController.h"
#include "features/Organization/OrganizationSwitch_VC.h"
#include "features/Organization/Organization_SelectMember_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

QPointer<OrganizationChat_VC>& orgChatDriverScreen() {
    static QPointer<OrganizationChat_VC> screen;
    return screen;
}

ChatViewController* orgChatDriverChat() {
    OrganizationChat_VC* screen = orgChatDriverScreen();
    return screen && screen->viewChat() ? screen->viewChat()->chat() : nullptr;
}

UIChatToolbar* orgChatDriverBar() {
    ChatViewController* chat = orgChatDriverChat();
    auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->chatToolbar()) : nullptr;
    if (!bar) e2e::emitError(QStringLiteral("no organisation chat open"));
    return bar;
}

void orgChatDriverReportBar() {
    UIChatToolbar* bar = orgChatDriverBar();
    if (!bar) return;
    emitEvent(QStringLiteral("orgchat_bar"), {{QStringLiteral("enabled"), !bar->disableSend()},
                                              {QStringLiteral("editable"), bar->textView()->isEditable()},
                                              {QStringLiteral("text"), bar->textView()->text()}});
}

void orgChatDriverReportTexts() {
    ChatViewController* chat = orgChatDriverChat();
    if (!chat || !chat->model()) return;
    QVariantList texts;
    for (const MessagePtr& m : chat->model()->messages()) texts.append(m->textContent);
    emitEvent(QStringLiteral("orgchat_texts"), {{QStringLiteral("texts"), texts}});
}

// After the screen has taken the notice in (its observers may come after ours).
void orgChatDriverLater(void (*report)()) {
    QTimer::singleShot(0, qApp, [report] {
        if (orgChatDriverScreen()) report();
    });
}

void orgChatDriverWatch() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    static int owner = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& notice : {GroupChatModel::kPageNotice, GroupChatModel::kNoneNotice, GroupChatModel::kSendedNotice,
                                  GroupChatModel::kReceivedNotice}) {
        center.addObserver(&owner, notice, [](const platform::Notification&) { orgChatDriverLater(orgChatDriverReportTexts); });
    }
    center.addObserver(&owner, OrgManageNotice::kName,
                       [](const platform::Notification&) { orgChatDriverLater(orgChatDriverReportBar); });
}

void orgChatDriverOpen(const QString& line) {
    const QString id = e2e::word(line, 1);
    static const bool installed = [] {
        OrganizationChatHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    orgChatDriverWatch();
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.popToRootViewController(false);
    ChatHandlerHooks::current().gotoOrgChatVC(id);
    auto* screen = qobject_cast<OrganizationChat_VC*>(nav.topViewController());
    orgChatDriverScreen() = screen;
    emitEvent(QStringLiteral("orgchat_opened"), {{QStringLiteral("ok"), screen != nullptr},
                                                 {QStringLiteral("id"), id},
                                                 {QStringLiteral("chat_page"), screen && screen->visibleORG()}});
}

void orgChatDriverAt() {
    ChatViewController* chat = orgChatDriverChat();
    UIChatToolbar* bar = orgChatDriverBar();
    if (!bar) return;
    const QString text = bar->text() + QStringLiteral("@");
    bar->setText(text);
    chat->chatToolbarInsertText(bar, QStringLiteral("@"), PNRange{text.size() - 1, 1});
    // The chooser loads its members when shown.
    QTimer::singleShot(0, qApp, [] {
        auto* chooser = qobject_cast<Organization_SelectMember_VC*>(e2e::screenNavigation().topViewController());
        if (!chooser) return e2e::emitError(QStringLiteral("no member chooser"));
        chooser->loadViewIfNeeded();
        QVariantList sections;
        for (const auto& section : chooser->sections()) {
            QStringList uids;
            for (const auto& m : section) uids << m->uid();
            sections.append(uids);
        }
        emitEvent(QStringLiteral("orgchat_chooser"), {{QStringLiteral("sections"), sections}});
    });
}

void orgChatDriverPick(const QString& line) {
    auto* chooser = qobject_cast<Organization_SelectMember_VC*>(e2e::screenNavigation().topViewController());
    if (!chooser) return e2e::emitError(QStringLiteral("no member chooser"));
    const QString uid = e2e::word(line, 1);
    for (int s = 0; s < chooser->sections().size(); ++s) {
        for (int r = 0; r < chooser->sections()[s].size(); ++r) {
            if (chooser->sections()[s][r]->uid() != uid) continue;
            e2e::tapRow(chooser->tableView(), {s, r});
            orgChatDriverReportBar();
            return;
        }
    }
    e2e::emitError(QStringLiteral("no such member"));
}

void orgSettingSwitch(const QString& line) {
    const int row = e2e::word(line, 1).toInt();
    const QString orgId = e2e::word(line, 2);
    const bool on = e2e::word(line, 3) == QLatin1String("1");
    platform::NavigationController& nav = e2e::screenNavigation();
    auto* menu = new OrganizationSetting_ViewController;
    BaseViewController::pushViewController(menu, false);
    menu->loadViewIfNeeded();
    e2e::tapRow(menu->tableView(), {0, row});
    auto* screen = qobject_cast<OrganizationSwitch_VC*>(nav.topViewController());
    bool ok = false;
    if (screen) {
        screen->loadViewIfNeeded();
        for (int i = 0; i < screen->organizations().size(); ++i) {
            if (screen->organizations()[i] && screen->organizations()[i]->org_id() == orgId) {
                screen->switchRow(i, on);
                ok = true;
            }
        }
    }
    emitEvent(QStringLiteral("orgsetting_switched"), {{QStringLiteral("ok"), ok}});
}

const e2e::DriverCommand orgSettingSwitchCommand(QStringLiteral("orgsetting-switch"),
                                                 QStringLiteral("orgsetting-switch <row> <org_id> <0|1>"),
                                                 orgSettingSwitch);
const e2e::DriverCommand orgChatOpenCommand(QStringLiteral("orgchat-open"), QStringLiteral("orgchat-open <org_id>"),
                                            orgChatDriverOpen);
const e2e::DriverCommand orgChatTypeCommand(QStringLiteral("orgchat-type"), QStringLiteral("orgchat-type <text...>"),
                                            [](const QString& line) {
                                                // Percent-encoded, so that blanks at the end survive the line.
                                                const QString text = QUrl::fromPercentEncoding(e2e::rest(line, 1).toUtf8());
                                                if (UIChatToolbar* bar = orgChatDriverBar()) bar->setText(text);
                                                orgChatDriverReportBar();
                                            });
const e2e::DriverCommand orgChatAtCommand(QStringLiteral("orgchat-at"), QStringLiteral("orgchat-at"),
                                          [](const QString&) { orgChatDriverAt(); });
const e2e::DriverCommand orgChatPickCommand(QStringLiteral("orgchat-pick"), QStringLiteral("orgchat-pick <uid>"),
                                            orgChatDriverPick);
const e2e::DriverCommand orgChatSendCommand(QStringLiteral("orgchat-send"), QStringLiteral("orgchat-send"),
                                            [](const QString&) {
                                                UIChatToolbar* bar = orgChatDriverBar();
                                                if (bar && !e2e::tapControl(bar->sendBtn()))
                                                    e2e::emitError(QStringLiteral("no send button"));
                                            });
const e2e::DriverCommand orgChatBarCommand(QStringLiteral("orgchat-bar"), QStringLiteral("orgchat-bar"),
                                           [](const QString&) { orgChatDriverReportBar(); });

}  // namespace
