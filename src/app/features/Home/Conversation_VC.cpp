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
#include "client/GetData/ShareMethodsClient.h"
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

// --- Loading ---

void Conversation_VC::initLoadMessage() {
    if (!platform::isMainThread()) {
        platform::runOnMain(platform::guard(this, [this] { initLoadMessage(); }));
        return;
    }
    // Taken before the read: a write while it reads is read again next time.
    readStamp_ = ConversationChanges::stamp();
    dropped_.clear();
    clearing_ = false;
    refreshList();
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
    readStamp_ = stamp;
    if (changed.isEmpty()) {
        refreshTable();
        notificationHomeUnreadCount();
        return;
    }
    // The ids of the conversations written: every listed row that can have changed is one of
    // theirs, unless a row named by its mid is gone from the table.
    std::optional<QSet<QString>> changedIds = QSet<QString>();
    for (const auto& conversation : changed.conversations) changedIds->insert(conversation.first);
    const QList<MessageModel_New> changedRows = MessageManage_New::getModelsOf(changed.mids, {});
    QSet<int> found;
    for (const MessageModel_New& r : changedRows) {
        changedIds->insert(r.opt_id);
        found.insert(r.mid);
    }
    if (found != changed.mids) changedIds.reset();
    if (!dropped_.isEmpty()) {
        // A row named by its mid brings its conversation's other rows along: one of them may be
        // the conversation's listed row.
        QSet<std::pair<QString, int>> conversations = changed.conversations;
        for (const MessageModel_New& r : changedRows)
            if (r.categoryId != kNoticeList && !isCallLog(r)) conversations.insert({r.opt_id, r.categoryId});
        for (const MessageModel_New& r : MessageManage_New::getModelsOf(changed.mids, conversations))
            dropped_.remove(r.mid);
    }
    refreshList(changedIds);
}

MessageManage_New::Listing Conversation_VC::listing() const {
    MessageManage_New::Listing l;
    l.hiddenIds = hiddenIds_;
    l.leftOut = QList<int>(dropped_.cbegin(), dropped_.cend());
    if (setAsideDiscussion_) l.leftOut.append(*setAsideDiscussion_);
    return l;
}

void Conversation_VC::refreshList(const std::optional<QSet<QString>>& changedIds) {
    QList<MessageModel_New> kept = std::exchange(window_, {});
    const int rowsBefore = rowCount_;
    const QStringList hiddenBefore = hiddenIds_;
    const std::optional<int> asideBefore = setAsideDiscussion_;
    // The offline counts and a discussion row marked gone write rows of other conversations.
    bool othersWritten = !pendingOffline_.isEmpty();
    if (clearing_) {
        rowCount_ = 0;
        unreadTotal_ = 0;
    } else {
        hiddenIds_ = ShareMethodsClient::hiddenConversationIds();
        setAsideDiscussion_.reset();
        if (const auto discussion = MessageManage_New::firstListedOfCategory(listing(), kDiscussion)) {
            if (!ConversationSeams::current().discussionGroupExists(discussion->opt_id)) {
                // The group is gone: its row goes for good; one that could not be marked stays
                // out of the list until the next whole read (the store logged why).
                MessageModel_New gone = *discussion;
                gone.deleted = 1;
                othersWritten = true;
                if (!MessageManage_New::updateModel(gone)) dropped_.insert(gone.mid);
            } else if (!PNUserDefaults::boolForKey(QStringLiteral("kEnabledHobbyInterest"), false) ||
                       PNUserDefaults::boolForKey(QStringLiteral("hobbies_disable_tag"), false)) {
                setAsideDiscussion_ = discussion->mid;
            }
        }
        // A conversation can reach the store before the list is told of it: the counts of the
        // push box wait for its row.
        if (!pendingOffline_.isEmpty()) {
            const ConversationOnTop top = conversationOnTop();
            QList<MessageManage_New::UnreadIncrement> stored;
            for (MessageModel_New& row : MessageManage_New::listedRowsOf(listing(), pendingOffline_.ids()))
                takeOfflineCounts(pendingOffline_, top, row, stored);
            // A failed batch is logged by the store.
            static_cast<void>(MessageManage_New::addUnreadCounts(stored));
        }
        // A failed read (logged) keeps the length and total shown.
        if (const auto totals = MessageManage_New::listedTotals(listing())) {
            rowCount_ = totals->rows;
            unreadTotal_ = totals->unread;
        }
        if (changedIds && !othersWritten && windowStart_ == 0 && hiddenIds_ == hiddenBefore &&
            setAsideDiscussion_ == asideBefore)
            window_ = placeChanged(std::move(kept), rowsBefore, *changedIds);
    }
    refreshTable();
    notificationHomeUnreadCount();
}

void Conversation_VC::refreshTable() {
    if (messageTable_) messageTable_->reloadData();
}

void Conversation_VC::notificationHomeUnreadCount() {
    PNNotificationCenter::postNotificationInMainName(kConvHomeUnread, QVariant(qlonglong(unreadTotal_)));
}

std::optional<MessageModel_New> Conversation_VC::rowAt(int index) {
    if (index < 0 || index >= rowCount_) return std::nullopt;
    if (index < windowStart_ || index >= windowStart_ + window_.size()) {
        // A page around the row, most of it below: lists are mostly scrolled down.
        windowStart_ = std::max(0, index - kPageRows / 4);
        window_ = MessageManage_New::listedRows(listing(), windowStart_, kPageRows);
        if (index >= windowStart_ + window_.size()) return std::nullopt;
    }
    return window_[index - windowStart_];
}

QList<MessageModel_New> Conversation_VC::placeChanged(QList<MessageModel_New> kept, int rowsBefore,
                                                      const QSet<QString>& ids) const {
    if (kept.isEmpty() || ids.isEmpty()) return {};
    const bool wholeKept = kept.size() == rowsBefore;
    // The newest channel row is left out and a discussion row may be set aside: a change of
    // either may show or hide another row. A row without a time is read as 0 and cannot be
    // told from one at 0.
    const auto ruleOfOthers = [](const MessageModel_New& r) { return r.categoryId == kChannel || r.categoryId == kDiscussion; };
    for (const MessageModel_New& r : kept)
        if (r.time <= 0 || (ids.contains(r.opt_id) && ruleOfOthers(r))) return {};
    kept.removeIf([&ids](const MessageModel_New& r) { return ids.contains(r.opt_id); });
    const auto sortsBefore = [](const MessageModel_New& a, const MessageModel_New& b) {
        return a.time > b.time || (a.time == b.time && a.mid < b.mid);
    };
    for (const MessageModel_New& r : MessageManage_New::listedRowsOf(listing(), QStringList(ids.cbegin(), ids.cend()))) {
        if (r.time <= 0 || ruleOfOthers(r)) return {};
        const auto at = std::find_if(kept.begin(), kept.end(), [&](const MessageModel_New& k) { return sortsBefore(r, k); });
        // A row after the last kept one is kept only when the page held the whole list.
        if (at == kept.end() && !wholeKept) continue;
        kept.insert(at, r);
    }
    if (wholeKept ? kept.size() != rowCount_ : kept.size() > rowCount_) return {};
    if (kept.size() > kPageRows) kept.resize(kPageRows);
    return kept;
}

QList<MessageModel_New> Conversation_VC::messageArray() const {
    if (rowCount_ == 0) return {};
    return MessageManage_New::listedRows(listing(), 0, rowCount_);
}

// --- Notified changes ---

QList<int> Conversation_VC::rowsShowing(const MessageModel_New& row) const {
    QSet<int> mids;
    if (row.mid > 0) mids.insert(row.mid);
    QSet<std::pair<QString, int>> conversations;
    if (row.categoryId != 0) conversations.insert({row.opt_id, row.categoryId});
    QList<int> out;
    for (const MessageModel_New& r : MessageManage_New::getModelsOf(mids, conversations))
        if (sameConversation(r, row)) out.append(r.mid);
    return out;
}

void Conversation_VC::messageArrayAdd(const MessageModel_New& row) {
    messageArrayUpdate(row);
}

void Conversation_VC::messageArrayUpdate(const MessageModel_New& row) {
    // While every conversation is being cleared, the reload after it reads what is left.
    if (isHidden(row) || clearing_) return;
    // The row told of shows again; older rows of its conversation the list dropped stay out.
    dropped_.remove(row.mid);
    refreshList();
}

void Conversation_VC::messageArrayRemove(const MessageModel_New& row) {
    for (const int mid : rowsShowing(row)) dropped_.insert(mid);
    refreshList();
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
    refreshList();
    if (carried && top.chatScreen) PNNotificationCenter::postNotificationInMainName(kConvChatForNone);
}

// --- Table ---

int Conversation_VC::numberOfRows(platform::TableView*, int) { return rowCount_; }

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
    if (const auto row = rowAt(ip.row)) cell->setMessageModel(*row);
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
    const auto listed = rowAt(index);
    if (!listed) return;
    MessageModel_New row = *listed;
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
    const auto listed = rowAt(index);
    if (!listed) return;
    const MessageModel_New row = *listed;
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
    refreshList();
}

void Conversation_VC::clearAllConversations() {
    // The channel row and the discussion rows belong to the app, not to the user's chats:
    // they come back after the clearing.
    QList<MessageModel_New> keep;
    for (const MessageModel_New& r : MessageManage_New::getModelsByCategoryId(kDiscussion))
        if (r.deleted == 0 && !dropped_.contains(r.mid) && r.mid != setAsideDiscussion_.value_or(0)) keep.append(r);
    if (const auto channel = MessageManage_New::firstListedOfCategory(listing(), kChannel)) keep.append(*channel);
    clearing_ = true;
    refreshList();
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
