#pragma once
// The conversations tab: one row per conversation, newest first, under the promoted-activity
// banner. The rows are the conversation table's; the notice handlers write them and tell this
// screen. The list is read from the table a page at a time (the rows on screen and a page
// around them), its length and unread total counted by the database, so that a user with tens
// of thousands of conversations does not keep them all in memory. The screen keeps what the
// table does not say: the conversations it was told to drop, the discussion row set aside while
// discussions are off, and the offline counts of the push box not taken yet. It posts the
// unread total for the tab badge, deletes one or all conversations on a long press and opens the
// conversation's screen on a tap.
//
// A reload may be asked from any thread; the list itself is only read and touched on the main
// thread.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <QtCore/QSet>

#include <memory>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "features/Conversation/ConversationRows.h"
#include "stores/MessageManage_New.h"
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

    // Reads the list again as a whole: the length, the total and the conversations told to drop
    // come back (any thread).
    virtual void initLoadMessage();
    // Reads the list again when the store was written since it was last read; a conversation the
    // list was told to drop shows again when it was written since. The first time, off the main
    // thread or when the store cannot tell what changed, it reads as a whole.
    void reloadChanged();
    void messageArrayAdd(const MessageModel_New& row);
    void messageArrayUpdate(const MessageModel_New& row);
    void messageArrayRemove(const MessageModel_New& row);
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

    // Every listed row in the list's order, read whole from the store (for tests, the driver and
    // the benches: the screen itself reads only the page on screen).
    QList<MessageModel_New> messageArray() const;
    // The listed row at `index`, from the page kept or a page read around it.
    std::optional<MessageModel_New> rowAt(int index);
    // The rows the list keeps in memory now.
    int keptRows() const { return int(window_.size()); }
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
    // Rows read at once when the table asks for one not kept: about five screens.
    static constexpr int kPageRows = 64;

    void rememberOwnAvatar();
    // Reads the list's length and total again, applies the discussion-row rule and the offline
    // counts waiting for their rows, drops the kept page, reloads the table and posts the total.
    // `changedIds`: the ids of the only conversations written since the last read, when known;
    // their rows are then placed into the kept page instead of reading the page again.
    void refreshList(const std::optional<QSet<QString>>& changedIds = std::nullopt);
    // The kept page `kept` (the first rows of a list of `rowsBefore`) with the rows of the
    // conversations `ids` read again and placed in the list's order; empty when the page must
    // be read again (a change the page alone cannot follow).
    QList<MessageModel_New> placeChanged(QList<MessageModel_New> kept, int rowsBefore, const QSet<QString>& ids) const;
    // What the store is asked to leave out besides its own rules.
    MessageManage_New::Listing listing() const;
    // The stored rows the list shows as the conversation of `row`.
    QList<int> rowsShowing(const MessageModel_New& row) const;
    void resetUnreadAndReload(MessageModel_New& row);
    void openUserChat(const QString& uid, quint64 enterType, const QString& enterId);
    void layoutTable();
    // The header: the user's name, and whether the link is down.
    void showTitle();

    QString ownName_;

    int rowCount_ = 0;
    qint64 unreadTotal_ = 0;
    // The page of rows kept, from row windowStart_ on.
    QList<MessageModel_New> window_;
    int windowStart_ = 0;
    // Hidden conversations, read at each refresh.
    QStringList hiddenIds_;
    // Rows of conversations the list was told to drop, still stored: left out until they are
    // written again or the list is read as a whole.
    QSet<int> dropped_;
    // The discussion row left out while discussions are switched off.
    std::optional<int> setAsideDiscussion_;
    // Between the clearing of every conversation and the reload after it, the list is empty.
    bool clearing_ = false;
    // The last push box's counts no listed row has taken yet.
    ConversationRows::OfflineCounts pendingOffline_;
    QPointer<UITableViewEx> messageTable_;
    QPointer<ConversationEvent_View> eventView_;
    QPointer<platform::Button> menuButton_;
    std::shared_ptr<platform::Timer> timer_;
    // The store's change stamp when the list was last read (main thread); none before the first.
    std::optional<quint64> readStamp_;
};
