// Group chats in the driver: the qun (3) and organisation (2) chat screen opened in the driver's
// window, what its bubbles and input bar show, sending through the screen's own bar, and group
// routes posted by hand (what a modified client could send, for the server's refusals).
//   group-open <3|2> <qid|org name>    the qun's chat from its header on the contacts tab, or the
//                                      organisation's from its header's chat button and the
//                                      "消息" tab of its screen
//   group-bubbles                      the open screen's bubbles
//   group-bar                          the open screen's input bar
//   group-send-text <text...>          types the text into the bar and presses its send button
//   group-send-picture                 the bar's picture button with a made picture, then the
//                                      picture screen's send
//   group-post <3|2> <id> <text...>    posts the group's text route directly
//   group-mode <org_id> <1|2>          sets the organisation's chat mode (2 = meeting)
// Events: group_opened {ok, kind, id, title}; group_bubbles {bubbles: [{kind, from, name, text,
// content_type, mine, sent, picture, time}]} in the order shown, also sent after every message
// change the open screen hears of; group_bar {enabled, editable, text}, also after every change
// of the organisation's state; group_posted {route, code, text}; group_mode {code, text}.
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <vector>

#include "basescreens/ChatToolbarSeam.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "features/Chat/MsgBubbleData.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationChat_View.h"
#include "stores/Message.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "shell/PictureHooks.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "features/Picture/SendPictureViewController.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"
#include "uikit/SNPageBar.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

constexpr int kGroupDriverQun = 3;
constexpr int kGroupDriverOrganization = 2;
// The organisation chat screen's page bar: its first tab, the chat ("消息").
constexpr int kGroupDriverChatTab = 0;

// The screen the last group-open put up; gone when it closed.
QPointer<ChatViewController>& groupDriverScreen() {
    static QPointer<ChatViewController> screen;
    return screen;
}

void groupDriverReportBubbles() {
    ChatViewController* chat = groupDriverScreen();
    if (!chat) return;
    MsgBubbleTableView* table = chat->chatTable();
    // In the order the table shows them (it sorts by time), not the order they came in.
    std::vector<std::pair<platform::IndexPath, QVariantMap>> shown;
    const int rows = chat->rowsForBubbleTable(table);
    for (int row = 0; row < rows; ++row) {
        const MsgBubbleDataPtr bubble = chat->bubbleTableViewDataForRow(table, row);
        const MessagePtr m = bubble ? bubble->nowMessage() : nullptr;
        if (!m) continue;
        QVariantMap entry{{QStringLiteral("from"), MsgBubbleTableViewCell::senderUid(*m)},
                          {QStringLiteral("text"), m->textContent},
                          {QStringLiteral("kind"), m->communicateType},
                          {QStringLiteral("content_type"), qulonglong(m->contentType)},
                          {QStringLiteral("mine"), m->isMyMessage},
                          {QStringLiteral("sent"), m->isSend && !m->isFailed},
                          {QStringLiteral("time"), m->msgTimestamp},
                          {QStringLiteral("picture"), !m->image_url.isEmpty()}};
        // The name as the row shows it; a row scrolled out of view has no cell to read.
        MsgBubbleTableViewCell* cell = table ? table->cellForBubbleData(bubble) : nullptr;
        if (cell && cell->nameLabel()) entry.insert(QStringLiteral("name"), cell->nameLabel()->text());
        const auto place = table ? table->indexPathForBubbleData(bubble) : std::nullopt;
        if (place) shown.emplace_back(*place, entry);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QVariantList bubbles;
    for (const auto& [place, entry] : shown) bubbles.append(entry);
    emitEvent(QStringLiteral("group_bubbles"), {{QStringLiteral("bubbles"), bubbles}});
}

void groupDriverReportBar() {
    ChatViewController* chat = groupDriverScreen();
    auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->chatToolbar()) : nullptr;
    if (!bar) return e2e::emitError(QStringLiteral("no group chat open"));
    emitEvent(QStringLiteral("group_bar"),
              {{QStringLiteral("enabled"), !bar->disableSend()},
               {QStringLiteral("editable"), bar->textView()->isEditable()},
               {QStringLiteral("text"), bar->textView()->text()}});
}

// Reports again once the screen has taken the notice in: observers run in the order they were
// added, and the screen's own may come after ours.
void groupDriverReportLater(void (*report)()) {
    QTimer::singleShot(0, qApp, [report] {
        if (groupDriverScreen()) report();
    });
}

void groupDriverWatch() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    static int owner = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& notice :
         {GroupChatModel::kPageNotice, GroupChatModel::kNoneNotice, GroupChatModel::kSendedNotice,
          GroupChatModel::kReceivedNotice, GroupChatModel::kDeleteOneNotice,
          GroupChatModel::kDeleteAllNotice, MsgBubbleData::kRefreshNotification}) {
        center.addObserver(&owner, notice,
                           [](const platform::Notification&) { groupDriverReportLater(groupDriverReportBubbles); });
    }
    center.addObserver(&owner, QStringLiteral("postOrganizationManageChanged"),
                       [](const platform::Notification&) { groupDriverReportLater(groupDriverReportBar); });
}

void groupDriverOpen(const QString& line) {
    const int kind = e2e::word(line, 1).toInt();
    const QString id = e2e::rest(line, 2);
    groupDriverWatch();
    const auto opened = [kind, id](ChatViewController* chat) {
        groupDriverScreen() = chat;
        emitEvent(QStringLiteral("group_opened"), {{QStringLiteral("ok"), chat != nullptr},
                                                   {QStringLiteral("kind"), kind},
                                                   {QStringLiteral("id"), id},
                                                   {QStringLiteral("title"), chat ? chat->title() : QString()}});
    };
    // A qun's chat from its header on the contacts tab, as a finger opens it.
    if (kind == kGroupDriverQun) return e2e::openQunChat(id, opened);
    if (kind != kGroupDriverOrganization) {
        e2e::emitError(QStringLiteral("no such kind of group chat"));
        return opened(nullptr);
    }
    // An organisation's chat from the chat button of its header on the contacts tab, then the
    // "消息" tab of its screen.
    e2e::findOrganizationHeader(id, [opened](ContactHView_Org* header) {
        if (!header || !e2e::tapShown(header->chatBtn())) return opened(nullptr);
        platform::NavigationController& nav = e2e::screenNavigation();
        nav.finishTransition();
        auto* screen = qobject_cast<OrganizationChat_VC*>(nav.topViewController());
        if (!screen || !screen->pageBar() || !e2e::tapShown(screen->pageBar()->buttonAt(kGroupDriverChatTab))) {
            e2e::emitError(QStringLiteral("the header's chat button opened no organisation chat"));
            return opened(nullptr);
        }
        QCoreApplication::processEvents();
        opened(screen->viewChat() ? screen->viewChat()->chat() : nullptr);
    });
}

UIChatToolbar* groupDriverBar() {
    ChatViewController* chat = groupDriverScreen();
    auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->chatToolbar()) : nullptr;
    if (!bar) e2e::emitError(QStringLiteral("no group chat open"));
    return bar;
}

void groupDriverSendText(const QString& line) {
    UIChatToolbar* bar = groupDriverBar();
    if (!bar) return;
    // A disabled bar takes no keys: only the press shows what it does.
    e2e::sayThroughBar(bar, e2e::rest(line, 1));
}

void groupDriverSendPicture() {
    UIChatToolbar* bar = groupDriverBar();
    if (!bar) return;
    static const bool installed = [] {
        PictureHooks::install();
        // The system's picture chooser has no place offscreen: the user picks a made picture.
        ChatToolbarComposers::shared().pickPicture = [](const QString&, std::function<void(const QImage&)> picked) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(30, 120, 200));
            if (picked) picked(picture);
        };
        return true;
    }();
    Q_UNUSED(installed);
    if (!e2e::tapControl(bar->bottomButtonByType(UIChatToolbarButtonPicture)))
        return e2e::emitError(QStringLiteral("no picture button"));
    auto* composer = qobject_cast<SendPictureViewController*>(e2e::screenNavigation().topViewController());
    if (!composer || !composer->toolbar()) return e2e::emitError(QStringLiteral("no picture screen"));
    if (!e2e::tapControl(composer->toolbar()->sendBtn())) return e2e::emitError(QStringLiteral("no send button"));
}

void groupDriverRequest(const QString& route, QVariantMap body, const QString& event) {
    const std::shared_ptr<Velaro> link = e2e::session().velaroInstance();
    if (!link) return e2e::emitError(QStringLiteral("not logged in"));
    body.insert(QStringLiteral("my_uid"), e2e::session().myUid());
    link->requestWithRoute(route, body, [route, event](const QVariant& reply) {
        const QVariantMap map = reply.toMap();
        emitEvent(event, {{QStringLiteral("route"), route},
                          {QStringLiteral("code"), map.value(QStringLiteral("code"))},
                          {QStringLiteral("text"), map.value(QStringLiteral("error_string"))}});
    });
}

void groupDriverPost(const QString& line) {
    const int kind = e2e::word(line, 1).toInt();
    const QString id = e2e::word(line, 2);
    const bool qun = kind == kGroupDriverQun;
    const QString now = QString::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 6);
    groupDriverRequest(qun ? QStringLiteral("api.msgHandler.send_msg_to_qun_by_text")
                           : QStringLiteral("api.msgHandler.send_text_by_org_id"),
                       {{qun ? QStringLiteral("qid") : QStringLiteral("org_id"), id},
                        {QStringLiteral("text"), e2e::rest(line, 3)},
                        {QStringLiteral("create_time"), now},
                        {QStringLiteral("modify_time"), now}},
                       QStringLiteral("group_posted"));
}

const e2e::DriverCommand groupOpenCommand(QStringLiteral("group-open"), QStringLiteral("group-open <3|2> <qid|org_id>"),
                                          groupDriverOpen);
const e2e::DriverCommand groupBubblesCommand(QStringLiteral("group-bubbles"), QStringLiteral("group-bubbles"),
                                             [](const QString&) { groupDriverReportBubbles(); });
const e2e::DriverCommand groupBarCommand(QStringLiteral("group-bar"), QStringLiteral("group-bar"),
                                         [](const QString&) { groupDriverReportBar(); });
const e2e::DriverCommand groupSendTextCommand(QStringLiteral("group-send-text"),
                                              QStringLiteral("group-send-text <text...>"), groupDriverSendText);
const e2e::DriverCommand groupSendPictureCommand(QStringLiteral("group-send-picture"),
                                                 QStringLiteral("group-send-picture"),
                                                 [](const QString&) { groupDriverSendPicture(); });
const e2e::DriverCommand groupPostCommand(QStringLiteral("group-post"), QStringLiteral("group-post <3|2> <id> <text...>"),
                                          groupDriverPost);
const e2e::DriverCommand groupModeCommand(
    QStringLiteral("group-mode"), QStringLiteral("group-mode <org_id> <1|2>"), [](const QString& line) {
        groupDriverRequest(QStringLiteral("api.orgHandler.set_org_chat_mode"),
                           {{QStringLiteral("org_id"), e2e::word(line, 1)},
                            {QStringLiteral("chat_mode"), e2e::word(line, 2).toInt()}},
                           QStringLiteral("group_mode"));
    });

}  // namespace
