#include "Conversation_VC.h"

#include <QtWidgets/QLabel>

#include <algorithm>
#include <utility>

#include "foundation/ChatHandlerHooks.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNUserDefaults.h"
#include "uikit/PNViewExtensions.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Conversation/ConversationEvent_View.h"
#include "features/Conversation/ConversationRows.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Conversation/NotificationList_VC.h"
#include "client/NoticeManager/NoticeScreenFacts.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Gesture.h"
#include "ui/NavigationController.h"

namespace {

using namespace ConversationRows;

const QString kConvAdd = QStringLiteral("kNotificationConversationAdd");
const QString kConvUpdate = QStringLiteral("kNotificationConversationUpdate");
const QString kConvRemove = QStringLiteral("kNotificationConversationRemove");
const QString kConvReload = QStringLiteral("kNotificationConversationReload");
const QString kConvNickname = QStringLiteral("notification_conversation_update_nickname");
const QString kConvOffline = QStringLiteral("kNotificationConversationOfflineUnreadCollection");
const QString kConvUserStatus = QStringLiteral("kPostContactUserStatus");
const QString kConvHomeUnread = QStringLiteral("kNotificationHomeUnreadCount");
const QString kConvChatForNone = QStringLiteral("kPostChatMessageForNone");
const QString kConvConfirmTitle = QStringLiteral("温馨提示");
const QString kConvConfirmDeleteOne = QStringLiteral("您确定删除该会话吗？");
const QString kConvConfirmClearAll = QStringLiteral("您确定清空所有会话吗？");
constexpr double kBannerAspect = 2.5;

std::optional<MessageModel_New> conversationRowOf(const QVariant& object) {
    if (object.canConvert<MessageModel_New>() && object.userType() == qMetaTypeId<MessageModel_New>())
        return object.value<MessageModel_New>();
    return std::nullopt;
}

// The conversation the screen on top shows, for the offline counts: the chat screens'
// conversation for chats and organisations, the discussion chat's group for groups.
struct ConversationOnTop {
    QString chatId;
    QString discussionId;
    bool chatScreen = false;
};

ConversationOnTop conversationOnTop() {
    ConversationOnTop top;
    platform::NavigationController* nav = BaseViewController::rootNavController();
    const NoticeScreenFacts facts = NoticeScreenFacts::read(nav);
    top.chatId = facts.currentId;
    top.chatScreen = facts.topIsChat || facts.topIsUserChat;
    if (facts.topIsDiscussionChat && nav) {
        if (const auto* screen = dynamic_cast<const NoticeConversationScreen*>(nav->topViewController()))
            top.discussionId = screen->noticeConversationId();
    }
    return top;
}

// Adds to the row the offline counts of its conversation and takes them out of `counts`.
void takeOfflineCounts(OfflineCounts& counts, const ConversationOnTop& top, MessageModel_New& row,
                       QList<MessageManage_New::UnreadIncrement>& stored) {
    // The call log names its last caller, not a conversation of its own.
    if (isCallLog(row)) return;
    const QString& shownId = row.categoryId == kDiscussion ? top.discussionId : top.chatId;
    const bool onTop = !shownId.isEmpty() && shownId == row.opt_id &&
                       (row.categoryId == kDiscussion || row.categoryId == kUser || row.categoryId == kQun ||
                        row.categoryId == kActivity || isOrganizationFamily(row.categoryId));
    for (const OfflineCounts::Source& source : OfflineCounts::sourcesFor(row.categoryId)) {
        const int count = counts.take(source.group, row.opt_id);
        // What the open conversation shows is read already.
        if (count <= 0 || onTop) continue;
        row.unreadCount += count;
        // The listed organisation row stands for both of its rows; the store keeps each.
        if (isOrganizationFamily(source.countedCategory))
            stored.append({0, row.opt_id, source.countedCategory, count});
        else
            stored.append({row.mid, QString(), 0, count});
    }
}

}  // namespace

Conversation_VC::Conversation_VC(QObject* parent) : BaseViewController(parent) {}

Conversation_VC::~Conversation_VC() {
    if (timer_) timer_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

UITableViewEx* Conversation_VC::messageTable() const { return messageTable_; }
ConversationEvent_View* Conversation_VC::eventView() const { return eventView_; }
bool Conversation_VC::refreshTimerRunning() const { return timer_ && timer_->isValid(); }

// --- Life cycle ---

void Conversation_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const QString myUid = GetData::data().myUid();
    const auto me = CD_UserManager::getUserByUid(myUid);
    const QString name = me ? me->displayName() : QString();
    if (!name.isEmpty()) {
        updateNickName(name);
    } else if (!myUid.isEmpty()) {
        GetData::data().getUserFromServerByUid(myUid, platform::guard(this, [this](std::shared_ptr<CD_User> user) {
            if (user) updateNickName(user->displayName());
        }), FailurePolicy::silent());
    }
    showTitle();

    if (ConversationSeams::installed().openScanner) {
        menuButton_ = attachRightMenuButtonWithTarget(platform::guard(this, [this] {
            showFunctionMenu();
        }));
    }

    const double w = viewWidth();
    auto* banner = new ConversationEvent_View(QRectF(0, 0, w, w / kBannerAspect));
    PNView::attachBottomLine(banner);
    eventView_ = banner;

    auto* table = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(kRowHeight);
    table->setTableHeaderView(banner);
    table->setTableFooterView(UITableViewEx::emptyView());
    table->show();
    messageTable_ = table;

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kConvAdd, [this](const platform::Notification& n) {
        if (auto row = conversationRowOf(n.object)) messageArrayAdd(*row);
    });
    center.addObserver(this, kConvUpdate, [this](const platform::Notification& n) {
        if (auto row = conversationRowOf(n.object)) messageArrayUpdate(*row);
    });
    center.addObserver(this, kConvRemove, [this](const platform::Notification& n) {
        if (auto row = conversationRowOf(n.object)) messageArrayRemove(*row);
        else notificationHomeUnreadCount();
    });
    // A reload that names its conversation reads again what was written; one that names none
    // may follow a change outside the store (a conversation shown again) and reads everything.
    center.addObserver(this, kConvReload, [this](const platform::Notification& n) {
        if (conversationRowOf(n.object)) reloadChanged();
        else initLoadMessage();
        if (ownName_.isEmpty()) showTitle();
    });
    center.addObserver(this, kConvNickname,
                       [this](const platform::Notification& n) { updateNickName(n.object.toString()); });
    // The title is the user's own name: it follows his change of it.
    center.addObserver(this, GetData::kPostPersonChanged, [this](const platform::Notification& n) {
        if (n.object.toString() != GetData::data().myUid()) return;
        if (const auto me = CD_UserManager::getUserByUid(n.object.toString()); me && !me->displayName().isEmpty())
            setTitle(me->displayName());
    });
    center.addObserver(this, kConvOffline,
                       [this](const platform::Notification& n) { excuteOfflineUnreadCount(n.object); });
    center.addObserver(this, kConvUserStatus,
                       [this](const platform::Notification&) { onUserStatusChangedConversation(); });
    center.addObserver(this, GetData::kPostLinkStateChanged, [this](const platform::Notification&) { showTitle(); });
}

void Conversation_VC::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    if (messageTable_) PNView::setFrame(messageTable_, viewFrame());
}

// The login screen shows the avatar of a number typed there, when this device has seen it.
void Conversation_VC::rememberOwnAvatar() {
    const QString uid = GetData::data().myUid();
    const auto me = uid.isEmpty() ? nullptr : CD_UserManager::getUserByUid(uid);
    const QString number = UserHelper::phoneNumberDecodeWithUserUid(uid);
    if (me && !number.isEmpty()) UserHelper::setUserAvatarUrlWithUserUrl(me->avatar_url(), number);
}

void Conversation_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (messageTable_) PNView::setFrame(messageTable_, viewFrame());
    reloadChanged();
    rememberOwnAvatar();
    if (eventView_) {
        eventView_->reaskActivityList();
        eventView_->resumeLoopScroll();
    }
    if (timer_) timer_->invalidate();
    // The relative times of the rows stay current while the list shows.
    timer_ = platform::Timer::schedule(kRefreshIntervalMs, true, platform::guard(this, [this] {
        refreshTable();
    }));
}

void Conversation_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (eventView_) eventView_->suspendLoopScroll();
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// --- Loading and ordering ---

void Conversation_VC::initLoadMessage() {
    const quint64 generation = ++loadGeneration_;
    // Taken before the read: a write while it reads is read again next time.
    const quint64 stamp = ConversationChanges::stamp();
    if (platform::isMainThread()) {
        showLoadedRows(MessageManage_New::getAllUndeletedModels());
        readStamp_ = stamp;
        return;
    }
    // Off the main thread: the database's own queue reads, the main thread shows.
    auto show = platform::guard(this, [this, generation, stamp](QList<MessageModel_New> rows) {
        if (loadGeneration_.load() != generation) return;
        showLoadedRows(std::move(rows));
        readStamp_ = stamp;
    });
    MessageManage_New::getAllUndeletedModels([show](QList<MessageModel_New> rows) {
        platform::runOnMain([show, rows = std::move(rows)]() mutable { show(std::move(rows)); });
    });
}

void Conversation_VC::reloadChanged() {
    if (!readStamp_ || !platform::isMainThread()) {
        initLoadMessage();
        return;
    }
    const quint64 stamp = ConversationChanges::stamp();
    const ConversationChanges::Since changed = ConversationChanges::since(*readStamp_);
    if (changed.everything) {
        initLoadMessage();
        return;
    }
    QList<MessageModel_New> fresh;
    QSet<std::pair<QString, int>> conversations = changed.conversations;
    if (!changed.isEmpty()) {
        // A row named by its mid brings its conversation's other rows along: one of them may be
        // the conversation's listed row.
        for (const MessageModel_New& r : MessageManage_New::getModelsOf(changed.mids, {}))
            if (r.categoryId != kNoticeList && !isCallLog(r)) conversations.insert({r.opt_id, r.categoryId});
        fresh = MessageManage_New::getModelsOf(changed.mids, conversations);
        // The list leaves out its newest channel row, a rule over the whole list.
        if (std::any_of(fresh.cbegin(), fresh.cend(), [](const MessageModel_New& r) { return r.categoryId == kChannel; })) {
            initLoadMessage();
            return;
        }
    }
    readStamp_ = stamp;
    if (setAsideDiscussion_) messageArray_.append(*std::exchange(setAsideDiscussion_, std::nullopt));
    // What the journal names is read again; a listed row it names that the table no longer
    // holds (deleted for real) leaves the list with it.
    messageArray_.removeIf([&](const MessageModel_New& listed) {
        return changed.mids.contains(listed.mid) || conversations.contains({listed.opt_id, listed.categoryId}) ||
               std::any_of(fresh.cbegin(), fresh.cend(), [&listed](const MessageModel_New& r) {
                   return listed.mid == r.mid || sameConversation(listed, r);
               });
    });
    if (!fresh.isEmpty()) {
        fresh.removeIf([](const MessageModel_New& r) { return r.deleted != 0; });
        sortNewestFirst(fresh);
        QList<MessageModel_New> chosen = chooseLoaded(std::move(fresh));
        if (!pendingOffline_.isEmpty()) {
            const ConversationOnTop top = conversationOnTop();
            QList<MessageManage_New::UnreadIncrement> stored;
            for (MessageModel_New& row : chosen) takeOfflineCounts(pendingOffline_, top, row, stored);
            static_cast<void>(MessageManage_New::addUnreadCounts(stored));
        }
        messageArray_.append(chosen);
    }
    sortAndRefresh();
}

void Conversation_VC::showLoadedRows(QList<MessageModel_New> newestFirst) {
    setAsideDiscussion_.reset();
    messageArray_ = chooseLoaded(std::move(newestFirst));
    // A conversation can reach the store before the list is told of it.
    if (!pendingOffline_.isEmpty()) {
        const ConversationOnTop top = conversationOnTop();
        QList<MessageManage_New::UnreadIncrement> stored;
        for (MessageModel_New& row : messageArray_) takeOfflineCounts(pendingOffline_, top, row, stored);
        // A failed batch is logged by the store; the list still shows the counts it was told.
        static_cast<void>(MessageManage_New::addUnreadCounts(stored));
    }
    sortAndRefresh();
}

void Conversation_VC::sortAndRefresh() {
    sortNewestFirst(messageArray_);
    const auto discussion = std::find_if(messageArray_.begin(), messageArray_.end(),
                                         [](const MessageModel_New& r) { return r.categoryId == kDiscussion; });
    if (discussion != messageArray_.end()) {
        if (!ConversationSeams::current().discussionGroupExists(discussion->opt_id)) {
            // The group is gone: its row goes for good.
            discussion->deleted = 1;
            // Not stored (logged by the store), the row goes at the next load.
            static_cast<void>(MessageManage_New::updateModel(*discussion));
            messageArray_.erase(discussion);
        } else if (!PNUserDefaults::boolForKey(QStringLiteral("kEnabledHobbyInterest"), false) ||
                   PNUserDefaults::boolForKey(QStringLiteral("hobbies_disable_tag"), false)) {
            setAsideDiscussion_ = *discussion;
            messageArray_.erase(discussion);
        }
    }
    refreshTable();
    notificationHomeUnreadCount();
}

void Conversation_VC::refreshTable() {
    if (messageTable_) messageTable_->reloadData();
}

void Conversation_VC::notificationHomeUnreadCount() {
    PNNotificationCenter::postNotificationInMainName(kConvHomeUnread, QVariant(qlonglong(unreadTotal(messageArray_))));
}

int Conversation_VC::findMessageModelInArray(const MessageModel_New& row) const {
    return findIndex(messageArray_, row);
}

// --- Notified changes ---

void Conversation_VC::messageArrayAdd(const MessageModel_New& row) {
    if (isHidden(row)) return;
    if (findMessageModelInArray(row) < messageArray_.size()) {
        messageArrayUpdate(row);
        return;
    }
    appendNewRow(row);
}

void Conversation_VC::appendNewRow(MessageModel_New row) {
    if (!pendingOffline_.isEmpty()) {
        QList<MessageManage_New::UnreadIncrement> stored;
        takeOfflineCounts(pendingOffline_, conversationOnTop(), row, stored);
        static_cast<void>(MessageManage_New::addUnreadCounts(stored));
    }
    messageArray_.append(row);
    sortAndRefresh();
}

void Conversation_VC::messageArrayUpdate(const MessageModel_New& row) {
    if (isHidden(row)) return;
    const int index = findMessageModelInArray(row);
    if (index >= messageArray_.size()) {
        appendNewRow(row);
        return;
    }
    MessageModel_New updated = row;
    if (isOrganizationFamily(row.categoryId)) {
        // The listed row carries both rows' counts; a notice already settled adds nothing.
        updated.unreadCount =
            messageArray_[index].unreadCount + (row.reserved == MessageModel_New::kReservedNoCount ? 0 : 1);
    }
    messageArray_.removeAt(index);
    messageArray_.append(updated);
    sortAndRefresh();
}

void Conversation_VC::messageArrayRemove(const MessageModel_New& row) {
    const int index = findMessageModelInArray(row);
    if (index >= messageArray_.size()) {
        notificationHomeUnreadCount();
        return;
    }
    messageArray_.removeAt(index);
    if (messageTable_) messageTable_->deleteRows({platform::IndexPath{0, index}});
    sortAndRefresh();
}

void Conversation_VC::updateNickName(const QString& nickname) {
    ownName_ = nickname;
    showTitle();
}

void Conversation_VC::showTitle() {
    // A list made before the sign-in (or before the user's own record came) learns his name now.
    if (ownName_.isEmpty())
        if (const auto me = CD_UserManager::getUserByUid(GetData::data().myUid())) ownName_ = me->displayName();
    setTitle(GetData::data().linkIsDown() ? ownName_ + kOfflineTitleSuffix : ownName_);
}

void Conversation_VC::showFunctionMenu() {
    AlertView_Choose::alertWithTitle(
        kMenuTitle,
        {{kScanItem,
          [] {
              if (const auto open = ConversationSeams::installed().openScanner) open();
          }}},
        nullptr);
}

void Conversation_VC::onUserStatusChangedConversation() {
    if (!messageTable_) return;
    for (platform::TableViewCell* cell : messageTable_->visibleCells())
        if (auto* c = qobject_cast<ConversationCell*>(cell)) c->reloadStatus();
}

// --- Offline counts ---

void Conversation_VC::excuteOfflineUnreadCount(const QVariant& box) {
    const bool carried = box.typeId() == QMetaType::QVariantMap;
    pendingOffline_ = OfflineCounts(box.toMap());
    const ConversationOnTop top = conversationOnTop();
    QList<MessageManage_New::UnreadIncrement> stored;
    for (MessageModel_New& row : messageArray_) takeOfflineCounts(pendingOffline_, top, row, stored);
    static_cast<void>(MessageManage_New::addUnreadCounts(stored));
    refreshTable();
    notificationHomeUnreadCount();
    if (carried && top.chatScreen) PNNotificationCenter::postNotificationInMainName(kConvChatForNone);
}

// --- Table ---

int Conversation_VC::numberOfRows(platform::TableView*, int) { return int(messageArray_.size()); }


qreal Conversation_VC::heightForHeader(platform::TableView*, int) { return 0; }

platform::TableViewCell* Conversation_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ConversationCell*>(tv->dequeueReusableCell(ConversationCell::kReuseIdentifier));
    if (!cell) {
        cell = new ConversationCell(platform::TableViewCell::Style::Default, ConversationCell::kReuseIdentifier);
        QPointer<ConversationCell> guard(cell);
        new platform::LongPressGestureRecognizer(cell, platform::guard(this, [this, guard](platform::GestureRecognizer& g) {
            if (!guard || !messageTable_) return;
            if (g.state() != platform::GestureRecognizer::State::Began) return;
            if (auto ip = messageTable_->indexPathForCell(guard)) longTapClicked(ip->row);
        }));
    }
    if (ip.row < 0 || ip.row >= messageArray_.size()) return cell;
    cell->setMessageModel(messageArray_[ip.row]);
    // A tag-map row shows no count and counts for none.
    messageArray_[ip.row].unreadCount = cell->messageModel().unreadCount;
    return cell;
}

void Conversation_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    openRow(ip.row);
}

void Conversation_VC::resetUnreadAndReload(MessageModel_New& row) {
    row.unreadCount = 0;
    // A failed reset is logged by the store; the reload then shows the count still stored.
    static_cast<void>(MessageManage_New::updateUnreadCountByMid(0, row.mid));
    PNNotificationCenter::postNotificationInMainName(kConvReload, QVariant::fromValue(row));
}

void Conversation_VC::openUserChat(const QString& uid, quint64 enterType, const QString& enterId) {
    if (auto user = GetData::getUserInfoFromDBBy(uid)) {
        ChatHandlerHooks::current().GoUserChatWithUser(user, int(enterType), enterId);
        return;
    }
    // Not stored: the chat opens once the server has named the person; a tap that cannot open
    // it says so.
    GetData::data().getUserFromServerByUid(uid, [enterType, enterId](std::shared_ptr<CD_User> fetched) {
        ChatHandlerHooks::current().GoUserChatWithUser(fetched, int(enterType), enterId);
    }, FailurePolicy::toast(GetData::kUserDetailFailText));
}

void Conversation_VC::openRow(int index) {
    if (index < 0 || index >= messageArray_.size()) return;
    MessageModel_New row = messageArray_[index];
    const ChatHandlerHooks chats = ChatHandlerHooks::current();
    const ConversationSeams seams = ConversationSeams::current();
    if (isCallLog(row)) {
        chats.gotoCallRecordListVC();
        resetUnreadAndReload(row);
        return;
    }
    switch (row.categoryId) {
    case kNoticeList: BaseViewController::pushViewController(new NotificationList_VC, true); break;
    case kUser: {
        const PNEnterInfo enter = ConversationCell::enterInfoFromReserved(row.reserved);
        openUserChat(row.opt_id, enter.enterType(), enter.enterId());
        break;
    }
    case kOrganization:
    case kAnnouncement:
        // The organisation screen settles its own counts.
        chats.gotoOrgChatVC(row.opt_id);
        PNNotificationCenter::postNotificationInMainName(kConvReload, QVariant::fromValue(row));
        return;
    case kQun: chats.gotoQunChatVC(row.opt_id); break;
    case kActivity: chats.gotoActivityChatVC(row.opt_id); break;
    case kChannel: seams.openPapers(row.title); break;
    case kTagMap: seams.openTagMap(); break;
    case kDiscussion: seams.openDiscussionChat(row.opt_id); break;
    default: break;
    }
    resetUnreadAndReload(row);
}

// --- Long press ---

void Conversation_VC::longTapClicked(int index) {
    if (index < 0 || index >= messageArray_.size()) return;
    const MessageModel_New row = messageArray_[index];
    if (row.categoryId == kTagMap || row.categoryId == kDiscussion) return;
    QString name = row.title;
    if (messageTable_) {
        if (auto* cell = qobject_cast<ConversationCell*>(messageTable_->cellForRow({0, index})))
            name = cell->nameLabel()->text();
    }
    // The menu runs its entries only while the screen lives, and so does each confirmation.
    AlertView_Choose::alertWithTitle(name,
                                     {{kDeleteOne,
                                       [this, row] {
                                           AlertView_Alert::alertYesAndNoWithTitle(
                                               kConvConfirmTitle, kConvConfirmDeleteOne,
                                               [this, row] { deleteConversation(row); }, this);
                                       }},
                                      {kClearAll,
                                       [this] {
                                           AlertView_Alert::alertYesAndNoWithTitle(
                                               kConvConfirmTitle, kConvConfirmClearAll,
                                               [this] { clearAllConversations(); }, this);
                                       }}},
                                     this);
}

void Conversation_VC::deleteConversation(const MessageModel_New& row) {
    // A row that could not be hidden stays listed: taking it off would show a deletion that
    // the next load undoes.
    if (!MessageManage_New::deleteModel(row)) return;
    if (isOrganizationFamily(row.categoryId)) {
        const int other = row.categoryId == kOrganization ? kAnnouncement : kOrganization;
        if (auto second = MessageManage_New::getModelByOptId(row.opt_id, other))
            static_cast<void>(MessageManage_New::deleteModel(*second));
    }
    const auto listed = std::find_if(messageArray_.begin(), messageArray_.end(),
                                     [&row](const MessageModel_New& r) { return r.mid == row.mid; });
    if (listed != messageArray_.end()) messageArray_.erase(listed);
    sortAndRefresh();
}

void Conversation_VC::clearAllConversations() {
    // The channel row and the discussion rows belong to the app, not to the user's chats:
    // they come back after the clearing.
    QList<MessageModel_New> keep;
    bool channelKept = false;
    for (const MessageModel_New& r : messageArray_) {
        if (r.categoryId == kDiscussion || (r.categoryId == kChannel && !channelKept)) {
            channelKept = channelKept || r.categoryId == kChannel;
            keep.append(r);
        }
    }
    messageArray_.clear();
    refreshTable();
    notificationHomeUnreadCount();
    MessageManage_New::deleteAllModel([keep](bool) {
        platform::runOnMain([keep] {
            for (MessageModel_New r : keep) {
                r.deleted = 0;
                static_cast<void>(MessageManage_New::updateModel(r));
            }
            PNNotificationCenter::postNotificationInMainName(kConvReload);
        });
    });
}
