/*
 * Drives a one-to-one chat screen from notifications: pages of history, live messages and
 * deletions arrive as notices, change the bubble collection, and the message view is then reloaded
 * from it. Loading settles the partner's id first, subscribes, and then asks for page 0 through a
 * service hook, so an answer finds its observer in place. The id in uid_ decides which notices
 * belong here, while pageIndex_ and allLoaded_ carry the paging state between requests and
 * answers. Sending, calling and deleting on the server go out through the hooks in
 * ChatScreenServices, and an absent hook turns its operation into no action.
 */
#include "features/Chat/UserChat_VC.h"

#include <algorithm>

#include "foundation/ChatHandlerHooks.h"
#include "basescreens/ShareMethods.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Chat/ContactsHandler.h"
#include "features/Chat/LiveMessagePlace.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "foundation/Guard.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Notices are matched by these strings, so a poster must use the identical text; a changed letter
// here would silently cut the screen off from it.
const QString kUserChatPageNotice = QStringLiteral("postChatMessagesListToUI");
const QString kUserChatNone = QStringLiteral("kPostChatMessageForNone");
const QString kUserChatSended = QStringLiteral("kPostChatMessageForSended");
const QString kUserChatReceived = QStringLiteral("kPostChatMessageForReceived");
const QString kUserChatDeleteOne = QStringLiteral("postDeleteOneMessage");
const QString kUserChatDeleteAll = QStringLiteral("postDeleteAllMessage");
const QString kUserChatConversationReload = QStringLiteral("kNotificationConversationReload");
const QString kUserChatConversationRemove = QStringLiteral("kNotificationConversationRemove");
const QString kUserChatHiddenPost = QStringLiteral("blackMessageedPost");
const QString kUserChatNotice = QStringLiteral("温馨提示");

// The page's bubbles, whatever form the poster used: bubbles, or the messages to make them of.
QList<MsgBubbleDataPtr> userChatPageBubbles(const QVariant& value) {
    QList<MsgBubbleDataPtr> out;
    // The variant must hold exactly this list type. The list is handed over as it is, without the
    // null filtering that the two other forms get.
    if (value.metaType() == QMetaType::fromType<QList<MsgBubbleDataPtr>>()) return value.value<QList<MsgBubbleDataPtr>>();
    if (value.metaType() == QMetaType::fromType<QList<MessagePtr>>()) {
        for (const MessagePtr& m : value.value<QList<MessagePtr>>())
            if (auto b = MsgBubbleData::initWithMessage(m)) out << b;
        return out;
    }
    // A mixed list is resolved item by item: value() gives a null pointer for an item of another
    // type, so a failed bubble conversion leads on to the attempt as a message. Items that yield
    // neither are skipped, and a value that is no list gives an empty result.
    for (const QVariant& item : value.toList()) {
        if (auto b = item.value<MsgBubbleDataPtr>()) out << b;
        else if (auto b2 = MsgBubbleData::initWithMessage(item.value<MessagePtr>())) out << b2;
    }
    return out;
}

}  // namespace

UserChat_VC::UserChat_VC(QObject* parent) : BaseChat_ViewController(parent) {}

// The voice player and the enter info are shared beyond this screen, so they are reset here:
// otherwise a voice message would play on after the chat has closed and the entry details of a
// closed chat would remain set.
UserChat_VC::~UserChat_VC() {
    ChatVoicePlayer::instance().stopAudio();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    PNEnterInfo::setUserChatEnterInfo(nullptr);
}

// An id set through setUid wins over the id of the row given to setUser; with neither, the result
// is empty.
QString UserChat_VC::conversationId() const {
    if (!uid_.isEmpty()) return uid_;
    return user_ ? user_->uid() : QString();
}

// Differs from conversationId in one case: with no partner set, it answers with the user's own uid
// in place of an empty string.
QString UserChat_VC::noticeConversationId() const {
    const QString id = conversationId();
    return id.isEmpty() ? GetData::data().myUid() : id;
}

void UserChat_VC::viewDidLoad() {
    BaseChat_ViewController::viewDidLoad();
    PNEnterInfo::setUserChatEnterInfo(enterInfo_);
    messageView()->setEnterInfo(enterInfo_);
    // From here on uid_ is filled even when the opener gave just a person row. The observers
    // compare against uid_ directly, so this has to come before observe().
    uid_ = conversationId();
    resetUnread();
    observe();

    // There are three ways to the partner: the row given by the opener, the stored row, or a fetch
    // from the server. The first two go through partnerKnown, which also asks for the page.
    if (user_) {
        partnerKnown(user_, false);
    } else if (auto stored = CD_UserManager::getUserByUid(uid_)) {
        partnerKnown(stored, false);
    } else {
        // The stored history shows at once; the partner's name follows when the server answers
        // (which may be long while the link is away).
        hideButtonsLeadingNowhere();
        // Asked here because partnerKnown leaves the page alone when called with fromNet true. A
        // null answer changes nothing, and the chat goes on with the uid alone.
        requestPage();
        GetData::data().getUserFromServerByUid(uid_, platform::guard(this, [this](std::shared_ptr<CD_User> fetched) {
            if (fetched) partnerKnown(fetched, true);
        }), FailurePolicy::silent());
    }
    attachRightMenuButtonWithTarget(platform::guard(this, [this] {
        onRightMenuEvent();
    }));
}

void UserChat_VC::resetUnread() const {
    // A typed update of the one row (opt_id, category): the id never becomes statement text.
    if (MessageManage_New::updateUnreadCount(0, conversationId(), kCategoryId))
        platform::NotificationCenter::defaultCenter().postOnMain(kUserChatConversationReload,
                                                                 conversationReloadNaming(conversationId(), kCategoryId));
}

// Subscribes to everything that can change the messages or the title while the screen lives; the
// destructor removes the whole set by its observer, this.
void UserChat_VC::observe() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kUserChatPageNotice,
                       [this](const platform::Notification& n) { takePage(n.object, n.userInfo); });
    // One handler serves the three live notices, told apart by refreshType: takeLiveMessage
    // scrolls down for 0 and 1 but treats 2, a received message, with more care.
    const struct {
        QString name;
        int refreshType;
    } live[] = {{kUserChatNone, 0}, {kUserChatSended, 1}, {kUserChatReceived, 2}};
    for (const auto& l : live) {
        // Copied to a local so that the handler captures the number by value; l refers to an array
        // that is gone once observe() returns.
        const int type = l.refreshType;
        center.addObserver(this, l.name, [this, type](const platform::Notification& n) {
            takeLiveMessage(n.object.value<MessagePtr>(), type);
        });
    }
    // The partner's new name or avatar shows at once: in the title and on his bubbles.
    center.addObserver(this, GetData::kPostPersonChanged, [this](const platform::Notification& n) {
        // The test for an empty uid_ matters because a notice without a string object converts to
        // an empty string and would otherwise match.
        if (uid_.isEmpty() || n.object.toString() != uid_) return;
        // When the database has no row for him, the earlier user_ and title stay, and the bubbles
        // are still redrawn.
        if (const auto shown = GetData::getUserInfoFromDBBy(uid_)) {
            user_ = shown;
            showPartnerName();
        }
        messageView()->reloadData(allLoaded_);
    });
    center.addObserver(this, kUserChatDeleteOne,
                       [this](const platform::Notification& n) { deleteOneMessage(n.object.toString()); });
    center.addObserver(this, kUserChatDeleteAll, [this](const platform::Notification& n) {
        // Only the clearing of this partner's conversation (a one-to-one one) empties it.
        const QVariant kind = n.userInfo.value(QStringLiteral("communicateType"));
        if (n.object.toString() == uid_ && (!kind.isValid() || kind.toInt() == kCommunicateType))
            deleteAllMessages();
    });
}

// The id and the row are stored before the title, the buttons and the subclass hook, since these
// read uid_ and user_. The page request comes last, so onLoadChatDataWithUser has run by the time
// messages are asked for.
void UserChat_VC::partnerKnown(const std::shared_ptr<CD_User_Protocol>& user, bool fromNet) {
    if (!user) return;
    uid_ = user->uid();
    user_ = user;
    showPartnerName();
    hideButtonsLeadingNowhere();
    onLoadChatDataWithUser(user, fromNet);
    // A partner fetched from the server arrives after the page was asked for.
    if (!fromNet) requestPage();
}

void UserChat_VC::showPartnerName() {
    if (!user_) return;
    QString title;
    // Names are tried in order: the friend row's, then that of the CD_User behind user_, then
    // user_'s own. A friend row with an empty display name falls through to the next.
    if (auto friendRow = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid_)) title = friendRow->displayName();
    if (title.isEmpty()) title = user_->user() ? user_->user()->displayName() : user_->displayName();
    setTitle(title);
}

// Page 0 goes out with an empty key; later pages carry the key of the oldest bubble held, so that
// the answer can continue from there.
void UserChat_VC::requestPage() {
    const auto& ask = ChatScreenServices::shared().requestPage;
    if (!ask) return;
    ask(uid_, pageIndex_, kCommunicateType, pageIndex_ > 0 ? bubbles().oldestKey() : ChatPageKey());
}

// The index is raised before the request because requestPage reads it: the first pull makes it 1,
// which also switches the request to the oldest bubble's key.
void UserChat_VC::loadMoreData() {
    ++pageIndex_;
    requestPage();
}

// pageIndex_ is left alone. With three older pages loaded it stays 3 while page 0 is asked for
// again, and the next pull asks for page 4.
void UserChat_VC::fromBackground() {
    if (const auto& ask = ChatScreenServices::shared().requestPage) ask(conversationId(), 0, kCommunicateType, {});
}

// The object is a map whose first key tells whether the history is complete and whose first value
// holds the messages. A page without kPageIdKey in its user info is accepted, since there is
// nothing to compare.
void UserChat_VC::takePage(const QVariant& object, const QVariantMap& userInfo) {
    // A page that names another conversation (a late answer for a chat already left) is not ours.
    if (userInfo.contains(kPageIdKey) && (userInfo.value(kPageIdKey).toString() != conversationId() ||
                                           userInfo.value(kPageKindKey).toInt() != kCommunicateType))
        return;
    const QVariantMap page = object.toMap();
    if (page.isEmpty()) return;
    // Read before the reloads below, because the view leaves its loading state when the pull ends
    // and the choice of scroll position depends on it.
    const bool pulled = messageView()->headerViewState() == StateView::kLoading;
    // The key "1" says that no older messages remain; any other key leaves more to pull.
    allLoaded_ = page.firstKey() == QLatin1String("1");
    // Taken before the loop adds anything, so that "newer" is measured against what the user had
    // before this page. In an empty chat it is null, and each added bubble then counts as newer.
    const MsgBubbleDataPtr newestBefore = messageView()->lastBubbleData();
    bool added = false, addedNewer = false;
    for (const MsgBubbleDataPtr& b : userChatPageBubbles(page.first())) {
        // A bubble that the collection does not add counts neither as added nor as newer, so a
        // repeated page leaves both flags false.
        if (!bubbles().addMessageData(b)) continue;
        added = true;
        if (!newestBefore || b->dateMs() > newestBefore->dateMs()) addedNewer = true;
    }
    // Each page comes twice, stored then from the server, and the stored copy already ended the
    // pull: a copy that adds nothing moves nothing, and an older page that was pulled for keeps
    // the place also when only its server copy brings bubbles. Only a first page, or one that
    // brings newer messages, goes to the bottom.
    if (pulled || (added && !addedNewer && pageIndex_ > 0)) {
        messageView()->reloadData(allLoaded_, true);
    } else {
        messageView()->reloadData(allLoaded_, false);
        if (added) scrollToBottomWithAnimated(false);
    }
}

bool UserChat_VC::belongsHere(const Message& message) const {
    // Kind 0 passes as well as 1. A message of kind 2 or 3 is turned away even if its id equals
    // this conversation's.
    if (message.communicateType != 0 && message.communicateType != kCommunicateType) return false;
    // A message the user sent from another device carries its recipient's id, so it shows in
    // that chat only; the chat with oneself takes the user's own id.
    return message.u_org_qun_Id == conversationId();
}

// Handles one message that arrives while the chat is open. The checks run before any change, so a
// message that is foreign, already held or without a place leaves the bubbles as they were.
void UserChat_VC::takeLiveMessage(const MessagePtr& message, int refreshType) {
    // When the hook answers true, page 0 is requested and this message is not added by itself; the
    // page is what brings the chat up to date.
    if (ChatHandlerHooks::current().takeFromBackground()) {
        fromBackground();
        return;
    }
    // A notice without a message is a plain request to redraw.
    if (!message) {
        messageView()->reloadData(allLoaded_);
        return;
    }
    if (!belongsHere(*message) || bubbles().containsMessage(*message)) return;
    // Must be read before the bubble is added: afterwards the newest row is the new bubble itself,
    // and the answer would no longer tell where the user was reading.
    const bool newestVisible = pane().isNewestRowVisible();
    MsgBubbleDataPtr bubble = MsgBubbleData::initWithMessage(message);
    if (!bubble) return;
    const auto dateOf = [](const MsgBubbleDataPtr& b) {
        return b ? std::optional<double>(double(b->dateMs())) : std::nullopt;
    };
    // The place depends on the dates of the first and last bubbles, absent in an empty chat, and
    // on whether older history remains. The result is the time to sort by, or nothing when the
    // message should not be shown now. Whole milliseconds below 2^53 pass through double
    // unchanged, so the comparison that follows is exact.
    const auto shown = LiveMessagePlace::shownTime(double(bubble->dateMs()),
                                                   dateOf(messageView()->firstBubbleData()),
                                                   dateOf(messageView()->lastBubbleData()), allLoaded_);
    if (!shown) return;
    // Only the bubble moves; the message keeps its time.
    if (qint64(*shown) != bubble->dateMs()) bubble->setDateMs(qint64(*shown));
    addMessageData(bubble);
    messageView()->reloadData(allLoaded_);
    // A user reading older messages is not moved by a received one.
    if (refreshType != 2 || newestVisible) scrollToBottomWithAnimated(true);
    // Records that the partner has written here; the user's own messages leave the flag as it is.
    if (!message->isMyMessage) existChat_ = true;
}

// The notice names just a message, not a conversation, so an id that is not among these bubbles
// ends the method and other chats' deletions change nothing here.
void UserChat_VC::deleteOneMessage(const QString& messageId) {
    if (!bubbles().removeMessageById(messageId)) return;
    if (bubbles().isEmpty()) {
        // With the last bubble gone the conversation's row is removed too. A failure is logged and
        // the view is still refreshed.
        if (!MessageManage_New::deleteModelByMessOptId(uid_, kCategoryId))
            qCWarning(lcDatabase) << "the emptied conversation stays listed";
    } else if (const MsgBubbleDataPtr newest = bubbles().newestBubble(); newest && newest->nowMessage()) {
        // The conversation list may have been showing the deleted message, so it is given the
        // newest one that remains.
        ShareMethods::postNoticeToConversationByMsg(*newest->nowMessage(), uid_, kCommunicateType);
    }
    messageView()->reloadData(allLoaded_);
}

// The bubbles are cleared even when the row cannot be deleted, so the open page is empty either
// way.
void UserChat_VC::deleteAllMessages() {
    if (!MessageManage_New::deleteModelByMessOptId(uid_, kCategoryId))
        qCWarning(lcDatabase) << "the cleared conversation stays listed";
    bubbles().clear();
    messageView()->reloadData(allLoaded_);
}

// The shared way out for text and media: textOrName is the text itself for kContentText and a file
// name or path for the other kinds.
void UserChat_VC::send(quint64 contentType, const QString& textOrName) {
    if (const auto& sendMessage = ChatScreenServices::shared().sendMessage)
        sendMessage(uid_, contentType, textOrName, kCommunicateType);
}

void UserChat_VC::sendTextWithContent(const QString& text) {
    if (text.isEmpty()) {
        UINotify::notifyCenterWithText(kEmptyText);
        return;
    }
    if (GetData::chatTextTooLong(text)) {
        // Refused here, before the bar is emptied, so that nothing typed is lost.
        ShareMethods::showAlertBy(GetData::kChatTextTooLongText);
        return;
    }
    send(Message::kContentText, text);
    // Emptied after the text has been handed to send; both refusals above return earlier and keep
    // what was typed.
    if (messageToolbar()) messageToolbar()->setText(QString());
}

// The unnamed second argument, a description, is dropped here and in the audio, video and file
// variants.
void UserChat_VC::sendImageWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentPicture, fileName);
}

void UserChat_VC::sendAudioWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentVoice, fileName);
}

void UserChat_VC::sendVideoWithVideoName(const QString& videoName, const QString&) {
    send(Message::kContentVideo, videoName);
}

void UserChat_VC::sendFileWithFileName(const QString& filePath, const QString&) { send(Message::kContentFile, filePath); }

// Builds the list afresh on each call, since what is possible depends on the partner and on the
// installed hooks. The uid and entry details are captured by value, so that a handler does not
// need this screen when it runs; a missing enterInfo_ becomes a default one.
AlertActions UserChat_VC::callActions() const {
    const QString uid = uid_;
    const PNEnterInfo entry = enterInfo_ ? *enterInfo_ : PNEnterInfo();
    AlertActions options;
    if (ShareMethods::canCallReturnWithOptUid(uid_, QString()))
        options.append({kConferenceCall, [uid, entry] {
                            ShareMethods::phoneCallReturnWithOptUid(uid, QString(), 0, entry);
                        }});
    if (ShareMethods::canPhoneWihtOptUid(uid_, QString()))
        options.append(
            {kPhoneCall, [uid, entry] { ShareMethods::phoneWithOptUid(uid, QString(), entry); }});
    // Offered only where in-app calls are installed: otherwise it would do nothing.
    if (ChatScreenServices::shared().callUser) {
        // The hook is looked up again when the handler runs, because it may have been removed
        // since the option was offered.
        options.append({kAppCall, [uid, entry] {
                            if (const auto& call = ChatScreenServices::shared().callUser)
                                call(uid, entry.getDictionaryObject());
                        }});
    }
    return options;
}

QStringList UserChat_VC::callOptions() const { return alertActionTexts(callActions()); }

// Compares uid_ with the user's own id, so it must run after uid_ is set. The masks are bits: 514
// is 512 plus 2, and OR-ing in a bit that is already set changes nothing.
void UserChat_VC::hideButtonsLeadingNowhere() {
    UIChatToolbarBase* bar = messageToolbar();
    if (!bar) return;
    quint64 hidden = uid_ == GetData::data().myUid() ? kHideMaskSelf : kHideMask;
    // No way to call this person from here: no call button.
    if (callOptions().isEmpty()) hidden |= UIChatToolbarButtonCall;
    bar->setHideButtonType(hidden);
}

// callActions adds the app call exactly when callUser is installed, so one option together with an
// installed hook means that the option is the app call. A single conference or phone option still
// goes through the chooser.
void UserChat_VC::sendCallPhone() {
    const AlertActions options = callActions();
    if (options.isEmpty()) return;
    // The app call alone is made at once; any other way is offered, even alone.
    const bool onlyAppCall = options.size() == 1 && ChatScreenServices::shared().callUser;
    if (onlyAppCall) {
        options.first().handler();
        return;
    }
    AlertView_Choose::alertWithTitleIconType(kCallTitle, AlertView_Choose::kTitleIconTypeCall,
                                             options, nullptr);
}

void UserChat_VC::lookUserDetail() {
    const auto open = PNAvatarViewEx::currentHooks().openUserDetail;
    // user_ can still be null while the partner is being fetched; uid_ identifies him in that
    // case.
    if (open) open(uid_, user_, enterInfo_);
}

void UserChat_VC::conversationForHide() {
    AlertView_Alert::alertYesAndNoWithTitle(kUserChatNotice,
                                            QStringLiteral("确定要隐藏该会话页面?"))
        ->setConfirmHandler(
            [this] {
                // The state is saved before anything is posted: the hidden notice carries just the
                // uid, the same for hiding and showing, so a receiver has to look up which of the
                // two happened.
                ShareMethods::saveStateForHideConversation(true, uid_);
                auto& center = platform::NotificationCenter::defaultCenter();
                center.post(kUserChatHiddenPost, uid_);
                // The row serves as a key for the removal: the id and the category together name
                // the conversation, and the other fields keep their defaults.
                MessageModel_New row;
                row.opt_id = uid_;
                row.categoryId = kCategoryId;
                center.postOnMain(kUserChatConversationRemove, QVariant::fromValue(row));
            },
            this);
}

void UserChat_VC::conversationForShow() {
    AlertView_Alert::alertYesAndNoWithTitle(kUserChatNotice,
                                            QStringLiteral("确定要显示该会话页面?"))
        ->setConfirmHandler(
            [this] {
                ShareMethods::saveStateForHideConversation(false, uid_);
                auto& center = platform::NotificationCenter::defaultCenter();
                center.post(kUserChatHiddenPost, uid_);
                // This reload names no conversation, unlike the one in resetUnread.
                center.postOnMain(kUserChatConversationReload);
            },
            this);
}

// Asks the server to delete the history once the user confirms. The bubbles are not touched here;
// they go when a delete-all notice for this partner reaches deleteAllMessages.
void UserChat_VC::deleteChatRecords() {
    if (messageData().empty()) {
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("当前无聊天记录"));
        return;
    }
    AlertView_Alert::alertYesAndNoWithTitle(kUserChatNotice,
                                            QStringLiteral("将删除与该用户的所有对话消息记录"))
        ->setConfirmHandler(
            [this] {
                // Looked up on confirmation and not when the question opens, so a message that
                // arrived in between is the one named as the newest. Without a stored message the
                // id is sent empty.
                const QVariantMap newest = UserChat::getTheUserLastMessage(uid_);
                const QVariantMap body{
                    {QStringLiteral("my_uid"), GetData::data().myUid()},
                    {QStringLiteral("catagory"),
                     ContactsHandler::shared().getDeleteMessageType(kCommunicateType)},
                    {QStringLiteral("msg_id"),
                     newest.value(QStringLiteral("messageId")).toString()}};
                if (const auto& del = ChatScreenServices::shared().deleteAllMessage)
                    del(kDeleteAllRoute, body, uid_);
            },
            this);
}
