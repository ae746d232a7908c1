// The chat screen area of the end-to-end driver: the one-to-one chat as a person opens it from
// his friend's row, steered through its own input bar, bubbles and pull-down header.
//   chat-open <name>       the one-to-one chat from the friend's row showing the name on the
//                          contacts tab
//   chat-type <text...>    types the text into the chat's bar key by key and presses its send button
//   chat-resend <msg_id>   presses the failed button of that bubble and confirms the resend
//   chat-pull              scrolls to the top and pulls the header down past its trigger
//   chat-report            reports what the chat shows now (after the commands before it)
// Events: chat_opened; bubbles (whenever what the chat shows changed: its rows in table order
// with id, text, state, mine, y on screen (-1 when off screen), failed_button and the avatar's
// address (empty off screen); the section
// titles; the header's text; the title the bar shows); chat_report (the same, when asked); error.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>


#include "foundation/PNDateExtension.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PullRefreshTableView.h"
#include "foundation/Reachability.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

// How often the open chat is looked at for a change worth reporting.
constexpr int kChatScreenWatchMs = 20;
constexpr double kChatScreenPullDistance = MsgBubbleTableView::kPullTrigger + 10;

class ChatScreenArea {
public:
    // Never destroyed: its window must not outlive the application object at exit.
    static ChatScreenArea& shared() {
        static auto* area = new ChatScreenArea;
        return *area;
    }

    void open(const QString& name) {
        if (name.isEmpty()) return emitError(QStringLiteral("chat-open needs a name"));
        start();
        UserChatEx_VC* chat = e2e::openFriendChat(name);
        if (!chat) return;
        chat_ = chat;
        lastReport_.clear();
        emitEvent(QStringLiteral("chat_opened"), {{QStringLiteral("uid"), chat->uid()}});
    }

    void type(const QString& text) {
        auto* bar = chat_ ? qobject_cast<UIChatToolbar*>(chat_->messageToolbar()) : nullptr;
        if (!bar) return emitError(QStringLiteral("no chat open"));
        e2e::sayThroughBar(bar, text);
    }

    void resend(const QString& messageId) {
        MsgBubbleTableViewCell* cell = shownCell(messageId);
        if (!cell || !cell->failedButton() || cell->failedButton()->isHidden())
            return emitError(QStringLiteral("no failed button on ") + messageId);
        e2e::tapShown(cell->failedButton());
        auto* confirm = lastAlert<AlertView_Alert>();
        if (!confirm) return emitError(QStringLiteral("the resend was not offered"));
        e2e::tapShown(confirm->buttonWithTitle(QStringLiteral("确定")));
    }

    void pull() {
        MsgBubbleTableView* table = chat_ ? chat_->messageView() : nullptr;
        if (!table) return emitError(QStringLiteral("no chat open"));
        // The finger brings the oldest bubble down from the top (past the edge the content
        // follows at half speed), then lets go past the trigger.
        table->TableView::setContentOffset(QPointF(0, 0));
        e2e::dragList(table, int(2 * kChatScreenPullDistance));
    }

    void report() {
        if (!chat_ || !chat_->messageView()) return emitError(QStringLiteral("no chat open"));
        emitEvent(QStringLiteral("chat_report"), snapshot());
    }

private:
    ChatScreenArea() {
        watch_.setInterval(kChatScreenWatchMs);
        QObject::connect(&watch_, &QTimer::timeout, [this] { reportChanges(); });
    }

    void start() {
        if (watch_.isActive()) return;
        // The server listens on loopback, which is there whatever the network monitor says.
        platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
        watch_.start();
    }

    template <typename T>
    static T* lastAlert() {
        const auto alerts = AlertView_Manager::shared().alertViews();
        return alerts.isEmpty() ? nullptr : qobject_cast<T*>(alerts.last());
    }

    // The cell of the bubble with that id, scrolled into view.
    MsgBubbleTableViewCell* shownCell(const QString& messageId) {
        MsgBubbleTableView* table = chat_ ? chat_->messageView() : nullptr;
        if (!table) return nullptr;
        const MsgBubbleDataPtr bubble = chat_->bubbles().bubbleForMessageId(messageId);
        const auto ip = table->indexPathForBubbleData(bubble);
        if (!ip) return nullptr;
        table->scrollToRow(*ip, platform::TableView::ScrollPosition::Middle, false);
        return table->cellForBubbleData(bubble);
    }

    static QString stateOf(const Message& m) {
        if (m.isFailed) return QStringLiteral("failed");
        return m.isSend ? QStringLiteral("sent") : QStringLiteral("sending");
    }

    QVariantMap snapshot() const {
        MsgBubbleTableView* table = chat_->messageView();
        const double top = table->contentOffset().y();
        QVariantList rows;
        QStringList sections;
        const auto& bubbleSections = table->bubbleSection();
        for (size_t s = 0; s < bubbleSections.size(); ++s) {
            // The section's time row as drawn, when it is on screen.
            const QRectF head = table->rectForRow({int(s), 0});
            auto* headCell = head.bottom() > top && head.top() < top + table->height()
                                 ? qobject_cast<MsgBubbleHeaderTableViewCell*>(table->cellForRow(platform::IndexPath{int(s), 0}))
                                 : nullptr;
            sections << (headCell ? headCell->timeLbl()->text() : QString());
            for (size_t r = 0; r < bubbleSections[s].size(); ++r) {
                const MsgBubbleDataPtr& bubble = bubbleSections[s][r];
                const MessagePtr m = bubble->nowMessage();
                const QRectF rect = table->rectForRow({int(s), int(r) + 1});
                const bool onScreen = rect.bottom() > top && rect.top() < top + table->height();
                MsgBubbleTableViewCell* cell = onScreen ? table->cellForBubbleData(bubble) : nullptr;
                rows << QVariantMap{{QStringLiteral("id"), bubble->messageId()},
                                    {QStringLiteral("text"), m ? m->textContent : QString()},
                                    {QStringLiteral("state"), m ? stateOf(*m) : QString()},
                                    {QStringLiteral("mine"), m && m->isMyMessage},
                                    {QStringLiteral("y"), onScreen ? qRound(rect.top() - top) : -1},
                                    {QStringLiteral("failed_button"),
                                     cell && cell->failedButton() && !cell->failedButton()->isHidden()},
                                    {QStringLiteral("avatar"), cell ? cell->avatarView()->avatarPath() : QString()}};
            }
        }
        const StateView* header = table->headerView();
        return {{QStringLiteral("uid"), chat_->uid()},
                {QStringLiteral("rows"), rows},
                {QStringLiteral("count"), int(rows.size())},
                {QStringLiteral("sections"), sections},
                {QStringLiteral("header"), header ? header->stateLabel()->text() : QString()},
                {QStringLiteral("title"), e2e::screenNavigation().navigationBar()->titleLabel()->text()}};
    }

    void reportChanges() {
        if (!chat_ || !chat_->messageView()) return;
        const QVariantMap now = snapshot();
        if (now == lastReport_) return;
        lastReport_ = now;
        emitEvent(QStringLiteral("bubbles"), now);
    }

    QPointer<UserChatEx_VC> chat_;
    QTimer watch_;
    QVariantMap lastReport_;
};

const e2e::DriverCommand chatOpenCommand(QStringLiteral("chat-open"), QStringLiteral("chat-open <name>"),
                                         [](const QString& line) { ChatScreenArea::shared().open(e2e::word(line, 1)); });
const e2e::DriverCommand chatTypeCommand(QStringLiteral("chat-type"), QStringLiteral("chat-type <text...>"),
                                         [](const QString& line) { ChatScreenArea::shared().type(e2e::rest(line, 1)); });
const e2e::DriverCommand chatResendCommand(QStringLiteral("chat-resend"), QStringLiteral("chat-resend <msg_id>"),
                                           [](const QString& line) { ChatScreenArea::shared().resend(e2e::word(line, 1)); });
const e2e::DriverCommand chatPullCommand(QStringLiteral("chat-pull"), QStringLiteral("chat-pull"),
                                         [](const QString&) { ChatScreenArea::shared().pull(); });
const e2e::DriverCommand chatReportCommand(QStringLiteral("chat-report"), QStringLiteral("chat-report"),
                                           [](const QString&) { ChatScreenArea::shared().report(); });
}  // namespace
