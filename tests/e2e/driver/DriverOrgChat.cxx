// Organisation chats in the driver: the two-page organisation chat screen opened from the
// organisation's header on the contacts tab, its input bar, mentions through the member chooser,
// and sending, through the controls a finger uses.
//   orgchat-open <org name...>  the "通讯录" tab's "组织" page: the chat button of the header
//                               showing the organisation's name
//   orgchat-type <text>         types the percent-encoded text into the bar (not sent)
//   orgchat-at                  types "@" at the end of the bar: the member chooser opens
//   orgchat-pick <name...>      a finger on the open chooser's row showing the name
//   orgchat-send                presses the bar's send button
//   orgchat-bar                 the bar's state
//   orgchat-detail-switch <0|1> <row title...>
//                               the open chat's detail button, the switch of the organisation
//                               page's row showing the title pressed when it does not stand as
//                               asked, then the page's back button to the chat
//   orgsetting-switch <setting> <org name> <0|1>
//                               "更多", "组织设置", the row showing the setting (such as
//                               "屏蔽/接收组织消息"), and the switch on the organisation's row
//                               pressed when it does not stand as asked
// Events: orgchat_opened {ok, name, chat_page}; orgchat_chooser {sections: [[name...]...]}, the
// names the chooser's rows show;
// orgchat_bar {enabled, editable, text}, also after every change of an organisation's state;
// orgchat_texts {texts: [text...]} after every message change the open screen hears of;
// orgsetting_switched {ok}; orgchat_detail_switched {ok}.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include "foundation/OrgManageNotice.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Setting/Gengduo_VC.h"
#include "uikit/PNSwitch.h"
#include "ui/TableView.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationChat_View.h"
#include "features/Organization/OrganizationSetting_ViewController.h"
#include "features/Organization/OrganizationSwitch_VC.h"
#include "features/Organization/Organization_Detail_VC.h"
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

void orgChatDriverInstall() {
    static const bool installed = [] {
        OrganizationChatHooks::install();
        // As the app's start wires it: the chat's detail button opens the organisation's page.
        OrganizationHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    orgChatDriverWatch();
}

// The organisation's header on the contacts tab's "组织" page, and a finger on its chat button.
void orgChatDriverOpen(const QString& line) {
    orgChatDriverInstall();
    const QString name = e2e::rest(line, 1);
    e2e::whenOrgHeaderShown(name, [name](ContactHView_Base* header) {
        const auto opened = [name](bool) {
            auto* screen = qobject_cast<OrganizationChat_VC*>(e2e::screenNavigation().topViewController());
            orgChatDriverScreen() = screen;
            emitEvent(QStringLiteral("orgchat_opened"), {{QStringLiteral("ok"), screen != nullptr},
                                                         {QStringLiteral("name"), name},
                                                         {QStringLiteral("chat_page"), screen && screen->visibleORG()}});
        };
        if (!header || !e2e::tapShown(header->chatBtn())) return opened(false);
        e2e::whenReady(
            [] {
                e2e::screenNavigation().finishTransition();
                return qobject_cast<OrganizationChat_VC*>(e2e::screenNavigation().topViewController()) != nullptr;
            },
            opened);
    });
}

// Typed into the open chat's bar, key by key.
void orgChatDriverType(const QString& text) {
    UIChatToolbar* bar = orgChatDriverBar();
    if (!bar) return;
    if (!bar->textView() || !bar->textView()->internalTextView()) return e2e::emitError(QStringLiteral("no chat bar to type into"));
    e2e::typeKeys(bar->textView()->internalTextView(), text);
}

// The names the member chooser's rows show, section by section, each row scrolled into sight.
QVariantList orgChatDriverChooserNames(platform::TableView* table) {
    QVariantList sections;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        QStringList names;
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QCoreApplication::processEvents();
            auto* cell = qobject_cast<ContactCell_User*>(table->cellForRow({s, r}));
            if (cell && cell->nameLbl()) names << cell->nameLbl()->text();
        }
        sections.append(names);
    }
    return sections;
}

Organization_SelectMember_VC* orgChatDriverChooser() {
    e2e::screenNavigation().finishTransition();
    return qobject_cast<Organization_SelectMember_VC*>(e2e::screenNavigation().topViewController());
}

// "@" typed at the end of the bar: the member chooser opens and loads its members; reported once
// its list shows rows.
void orgChatDriverAt() {
    orgChatDriverType(QStringLiteral("@"));
    e2e::whenReady(
        [] {
            Organization_SelectMember_VC* chooser = orgChatDriverChooser();
            platform::TableView* table = chooser ? chooser->tableView() : nullptr;
            if (!table) return false;
            for (int s = 0; s < table->numberOfSections(); ++s)
                if (table->numberOfRows(s) > 0) return true;
            return false;
        },
        [](bool shown) {
            if (!shown) return e2e::emitError(QStringLiteral("no member chooser with members"));
            emitEvent(QStringLiteral("orgchat_chooser"),
                      {{QStringLiteral("sections"), orgChatDriverChooserNames(orgChatDriverChooser()->tableView())}});
        });
}

void orgChatDriverPick(const QString& line) {
    Organization_SelectMember_VC* chooser = orgChatDriverChooser();
    if (!chooser) return e2e::emitError(QStringLiteral("no member chooser"));
    const QString name = e2e::rest(line, 1);
    if (!e2e::tapRowShowing(chooser->tableView(), name)) return e2e::emitError(QStringLiteral("no member row showing ") + name);
    e2e::screenNavigation().finishTransition();
    orgChatDriverReportBar();
}

// "更多", "组织设置", the row of the setting, then the switch on the row showing the
// organisation's name, pressed when it does not stand as asked.
void orgSettingSwitch(const QString& line) {
    orgChatDriverInstall();
    const QString setting = e2e::word(line, 1), orgName = e2e::word(line, 2);
    const bool on = e2e::word(line, 3) == QLatin1String("1");
    const auto switched = [](bool ok) { emitEvent(QStringLiteral("orgsetting_switched"), {{QStringLiteral("ok"), ok}}); };
    auto* more = qobject_cast<Gengduo_VC*>(e2e::tapHomeTab(Gengduo_VC::kTitle));
    platform::NavigationController& nav = e2e::screenNavigation();
    if (!more || !e2e::tapRowShowing(more->tableView(), Gengduo_VC::kOrgSettingTitle)) return switched(false);
    nav.finishTransition();
    auto* menu = qobject_cast<OrganizationSetting_ViewController*>(nav.topViewController());
    if (!menu || !e2e::tapRowShowing(menu->tableView(), setting)) return switched(false);
    nav.finishTransition();
    auto* screen = qobject_cast<OrganizationSwitch_VC*>(nav.topViewController());
    const std::optional<platform::IndexPath> row = screen ? e2e::rowShowing(screen->tableView(), orgName) : std::nullopt;
    PNSwitch* button = row ? screen->rowSwitch(row->row) : nullptr;
    if (!button) return switched(false);
    if (button->isOn() != on && !e2e::tapShown(button)) return switched(false);
    switched(button->isOn() == on);
}

// On the open organisation chat, its detail button: the organisation's page comes over the
// chat; once it shows the row `title`, the row's switch pressed when it does not stand as asked,
// then the page's back button: the chat, never closed, is on top again.
void orgChatDetailSwitch(const QString& line) {
    orgChatDriverInstall();
    const bool on = e2e::word(line, 1) == QLatin1String("1");
    const QString title = e2e::rest(line, 2);
    const auto switched = [](bool ok) { emitEvent(QStringLiteral("orgchat_detail_switched"), {{QStringLiteral("ok"), ok}}); };
    OrganizationChat_VC* chat = orgChatDriverScreen();
    if (!chat || !e2e::tapShown(chat->navigationItem()->rightItem())) return switched(false);
    const auto rowSwitch = [title]() -> PNSwitch* {
        e2e::screenNavigation().finishTransition();
        auto* page = qobject_cast<Organization_Detail_VC*>(e2e::screenNavigation().topViewController());
        const std::optional<platform::IndexPath> row = page ? e2e::rowShowing(page->tableView(), title) : std::nullopt;
        platform::TableViewCell* cell = row ? page->tableView()->cellForRow(*row) : nullptr;
        return cell ? cell->findChild<PNSwitch*>() : nullptr;
    };
    e2e::whenReady([rowSwitch] { return rowSwitch() != nullptr; }, [rowSwitch, on, title, switched](bool shown) {
        if (!shown) {
            e2e::emitError(QStringLiteral("the organisation's page shows no switch ") + title);
            return switched(false);
        }
        if (rowSwitch()->isOn() != on && !e2e::tapShown(rowSwitch())) return switched(false);
        // The change goes on without the page: the back button at once.
        auto* page = e2e::screenNavigation().topViewController();
        if (!page || !e2e::tapShown(page->navigationItem()->leftItem())) return switched(false);
        e2e::screenNavigation().finishTransition();
        switched(e2e::screenNavigation().topViewController() == orgChatDriverScreen().data());
    });
}

const e2e::DriverCommand orgChatDetailSwitchCommand(QStringLiteral("orgchat-detail-switch"),
                                                    QStringLiteral("orgchat-detail-switch <0|1> <row title...>"),
                                                    orgChatDetailSwitch);
const e2e::DriverCommand orgSettingSwitchCommand(QStringLiteral("orgsetting-switch"),
                                                 QStringLiteral("orgsetting-switch <setting> <org name> <0|1>"),
                                                 orgSettingSwitch);
const e2e::DriverCommand orgChatOpenCommand(QStringLiteral("orgchat-open"), QStringLiteral("orgchat-open <org name...>"),
                                            orgChatDriverOpen);
const e2e::DriverCommand orgChatTypeCommand(QStringLiteral("orgchat-type"), QStringLiteral("orgchat-type <text...>"),
                                            [](const QString& line) {
                                                // Percent-encoded, so that blanks at the end survive the line.
                                                const QString text = QUrl::fromPercentEncoding(e2e::rest(line, 1).toUtf8());
                                                orgChatDriverType(text);
                                                orgChatDriverReportBar();
                                            });
const e2e::DriverCommand orgChatAtCommand(QStringLiteral("orgchat-at"), QStringLiteral("orgchat-at"),
                                          [](const QString&) { orgChatDriverAt(); });
const e2e::DriverCommand orgChatPickCommand(QStringLiteral("orgchat-pick"), QStringLiteral("orgchat-pick <name...>"),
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
