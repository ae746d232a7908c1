#pragma once
// The conversations tab: one row per conversation, newest first, under the promoted-activity
// banner. The rows are the conversation table's; the notice handlers write them and tell this
// screen, which keeps its own list of what it shows (an organisation's chat and announcement
// rows as one), posts the unread total for the tab badge, folds in the offline counts of the
// push box after a login, deletes one or all conversations on a long press and opens the
// conversation's screen on a tap.
//
// A reload may be asked from any thread: off the main thread the rows are read on the
// database's own queue and handed to the main thread; the list itself is only touched there.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <atomic>
#include <memory>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "features/Conversation/ConversationRows.h"
#include "stores/MessageModel_New.h"
#include "ui/Button.h"
#include "ui/TableView.h"

class ConversationEvent_View;
class ConversationCell;
class UITableViewEx;
namespace platform {
class Timer;
}

class Conversation_VC : public BaseViewController,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 60;
    static constexpr qint64 kRefreshIntervalMs = 20000;
    static inline const QString kDeleteOne = QStringLiteral("删除该会话");
    static inline const QString kClearAll = QStringLiteral("清空所有会话");
    static inline const QString kMenuTitle = QStringLiteral("功能");
    // After the user's name in the header while the push link is down by accident.
    static inline const QString kOfflineTitleSuffix = QStringLiteral("(未连接)");
    static inline const QString kScanItem = QStringLiteral("扫一扫");

    explicit Conversation_VC(QObject* parent = nullptr);
    ~Conversation_VC() override;

    // Reads the listed rows of the store and shows them (any thread).
    virtual void initLoadMessage();
    // Reads again only the conversations written since the list was last read, and shows the
    // list as a whole read would; reads nothing when nothing was written. The first time, off
    // the main thread or when the store cannot tell what changed, it reads everything.
    void reloadChanged();
    // Orders the list, applies the discussion-row rule, reloads the table, posts the total.
    void sortAndRefresh();
    void messageArrayAdd(const MessageModel_New& row);
    void messageArrayUpdate(const MessageModel_New& row);
    void messageArrayRemove(const MessageModel_New& row);
    int findMessageModelInArray(const MessageModel_New& row) const;
    // The push box's "message" dictionary of a login. Counts of conversations not listed yet
    // (a stranger's row waits for the look-up of the sender) go to the row when it is added
    // or loaded.
    void excuteOfflineUnreadCount(const QVariant& box);
    void notificationHomeUnreadCount();
    void refreshTable();
    void updateNickName(const QString& nickname);
    void onUserStatusChangedConversation();
    // Opens the row's screen and settles its unread count.
    void openRow(int index);
    // The long-press menu of a row.
    void longTapClicked(int index);
    // The list's function menu (its right button, shown when the scanner is installed).
    void showFunctionMenu();
    platform::Button* menuButton() const { return menuButton_; }
    // The two menu actions, after confirmation.
    void deleteConversation(const MessageModel_New& row);
    void clearAllConversations();

    const QList<MessageModel_New>& messageArray() const { return messageArray_; }
    UITableViewEx* messageTable() const;
    ConversationEvent_View* eventView() const;
    bool refreshTimerRunning() const;

    // Table.
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void rememberOwnAvatar();
    void showLoadedRows(QList<MessageModel_New> newestFirst);
    void resetUnreadAndReload(MessageModel_New& row);
    void openUserChat(const QString& uid, quint64 enterType, const QString& enterId);
    void layoutTable();
    // Lists a conversation not listed yet, with what is pending of the offline counts.
    void appendNewRow(MessageModel_New row);
    // The header: the user's name, and whether the link is down.
    void showTitle();

    QString ownName_;

    QList<MessageModel_New> messageArray_;
    // The last push box's counts no listed row has taken yet.
    ConversationRows::OfflineCounts pendingOffline_;
    QPointer<UITableViewEx> messageTable_;
    QPointer<ConversationEvent_View> eventView_;
    QPointer<platform::Button> menuButton_;
    std::shared_ptr<platform::Timer> timer_;
    // Reloads started off the main thread hand back only the newest one.
    std::atomic<quint64> loadGeneration_{0};
    // The store's change stamp when the list was last read (main thread); none before the first.
    std::optional<quint64> readStamp_;
    // The discussion row left out while discussions are switched off: a later read puts it
    // back before the rule is applied again, as a read of the whole store would.
    std::optional<MessageModel_New> setAsideDiscussion_;
};
