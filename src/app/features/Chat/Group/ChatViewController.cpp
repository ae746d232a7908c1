/*
 * Runs the chat screen of one user, organisation, qun or activity, as a full screen or embedded in
 * a host. Incoming traffic arrives as notifications, which go to the model; the model calls back
 * through its events, and reloadTable turns its messages into the bubbles the table reads row by
 * row. Outgoing traffic starts at the bar, passes through ChatToolbarActions to the send hooks and
 * ends in send(). The kind and its object must be set before viewDidLoad, because the id, title,
 * header and model are all derived from them there. Leaving through backAnimated zeroes the unread
 * count and stops the observers.
 */
#include "ChatViewController.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include "ActivityChatPage.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/Guard.h"
#include "foundation/OrgManageNotice.h"
#include "foundation/PNStringExtension.h"
#include "basescreens/ShareMethods.h"
#include "GroupChatModel.h"
#include "GroupChatRules.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ChatScreenServices.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User_Protocol.h"
#include "stores/ChatTables.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AutoGrowingTextView.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "uikit/SDProgressView.h"
#include "uikit/UINotify.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "ui/ImageView.h"

Q_LOGGING_CATEGORY(lcChatViewController, "pellion.groupchat.screen")

using namespace GroupChatRules;

namespace {

const QString kChatConfirmTitle = QStringLiteral("温馨提示");
const QString kChatHideQunText = QStringLiteral("首页会话页面不再显示此群消息");
const QString kChatHideUserText = QStringLiteral("首页会话页面不再显示此人消息");
const QString kChatShowText = QStringLiteral("确定要显示该会话页面?");
const QString kChatNoHistoryText = QStringLiteral("当前无聊天记录");

platform::NotificationCenter& chatVcCenter() {
    return platform::NotificationCenter::defaultCenter();
}

}  // namespace

ChatViewController::ChatViewController(QObject* parent) : BaseViewController(parent) {}

// The bar's delegate and the observers are dropped first, so neither can call into a screen that
// is being destroyed. After backAnimated the observers are already gone, and stopObserving then
// does nothing.
ChatViewController::~ChatViewController() {
    if (chatToolbar_) chatToolbar_->setDelegate(nullptr);
    stopObserving();
    // A voice message of this chat must not play on after the chat has closed.
    ChatVoicePlayer::instance().stopAudio();
}

ChatViewController* ChatViewController::openQunChat(const QString& qid) {
    const auto qun = CD_QunManager::getQunByQid(qid);
    if (!qun) {
        qCInfo(lcChatViewController) << "no stored qun" << qid;
        UINotify::notifyCenterWithText(ChatHandler::kMissingQun);
        return nullptr;
    }
    // The object and the kind go in before the push, since viewDidLoad works out the conversation
    // id from the two together. A caller gets null, and the user a notice, when the qun is not
    // stored.
    auto* chat = new ChatViewController;
    chat->setNowObject(qun);
    chat->setCommunicateType(kKindQun);
    pushViewController(chat, true);
    return chat;
}

ChatViewController* ChatViewController::openActivityChat(const QString& activityId) {
    const auto activity = CD_ActivityManager::getActivityByActivityId(activityId);
    if (!activity) {
        // Without the record there is no lifetime to judge and nothing to show.
        UINotify::notifyCenterWithText(kNoActivityText);
        return nullptr;
    }
    auto* chat = new ChatViewController;
    chat->setNowObject(activity);
    chat->setCommunicateType(kKindActivity);
    pushViewController(chat, true);
    return chat;
}

// The hooks return nothing, so code that opens a chat through them does not learn whether the
// record was found; the user sees the notice from the open functions instead.
void ChatViewController::installEntryPoints() {
    ChatHandlerHooks::update([](ChatHandlerHooks& h) {
        h.gotoQunChatVC = [](const QString& qid) { openQunChat(qid); };
        h.gotoActivityChatVC = [](const QString& activityId) { openActivityChat(activityId); };
    });
}

// Each overload fills its own slot and leaves the kind alone. The caller has to set a matching
// kind as well, because getNowObjectOptId reads just the slot that belongs to communicateType_.
void ChatViewController::setNowObject(std::shared_ptr<CD_Qun> qun) { qun_ = std::move(qun); }
void ChatViewController::setNowObject(std::shared_ptr<CD_Activity> activity) {
    activity_ = std::move(activity);
}
void ChatViewController::setNowObject(std::shared_ptr<CD_Organization> organization) {
    organization_ = std::move(organization);
}
void ChatViewController::setNowObject(std::shared_ptr<CD_User_Protocol> user) {
    user_ = std::move(user);
}

platform::Button* ChatViewController::moreRemarkButton() const { return moreRemarkButton_; }

// Gives an empty string for an unknown kind and for a kind whose object was never set. viewDidLoad
// takes an empty id as a reason to skip the unread reset and the first page.
QString ChatViewController::getNowObjectOptId() const {
    switch (communicateType_) {
    case kKindUser:
        return user_ ? user_->uid() : QString();
    case kKindOrganization:
        return organization_ ? organization_->org_id() : QString();
    case kKindQun:
        return qun_ ? qun_->qid() : QString();
    case kKindActivity:
        return activity_ ? activity_->activity_id() : QString();
    default:
        return {};
    }
}

// The order matters throughout: the id comes first, then table, cover and bar, then the header
// that shifts the table, then the model, the observers and at last the first page. Each step uses
// what the earlier ones have made.
void ChatViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // A style sheet background would win over the palette, so the sheet is emptied before the
    // window colour is set.
    view()->setStyleSheet(QString());
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_chat_bg()));
    view()->setPalette(pal);
    // An embedded chat gets no navigation buttons and no pop gesture from here; it only takes the
    // size its host gave it.
    if (!isEmbedded()) {
        setPopInteractive(true);
        attachLeftBackButton();
        if (communicateType_ == kKindOrganization) {
            attachRightDetailButtonWithTarget([this] { _onMenuClickEvent(); });
        } else {
            attachRightMenuButtonWithTarget([this] { _onMenuClickEvent(); });
        }
    } else {
        view()->resize(chatFrame().size().toSize());
    }

    toId_ = getNowObjectOptId();
    const QString myUid = StorageSession::myUid();
    // The second argument is true when the conversation id is the signed-in uid, as in a chat with
    // oneself. The result supplies the mask of bar buttons to hide, and says whether the kind is
    // known at all.
    const ChatKind kind = chatKind(communicateType_, toId_ == myUid);

    chatTable_ = new MsgBubbleTableView(chatFrame(), view());
    chatTable_->setShowUsersName(true);
    chatTable_->setBubbleDataSource(this);
    chatTable_->setLoadMoreDelegate(this);
    chatTable_->show();

    // The cover starts hidden and is handed to the bar layout together with the table in
    // chatToolbarDidHeight. A tap on it does nothing but close the bar.
    bgButton_ = new platform::Button(platform::Button::Type::Custom, view());
    bgButton_->setGeometry(chatFrame().toRect());
    bgButton_->hide();
    bgButton_->onTouchUpInside([this] {
        if (chatToolbar_) chatToolbar_->close();
    });

    // The factory may give no bar, which is why later code tests for it. The bar gets its bottom
    // edge and hidden buttons before the table is fitted, so that the table is measured against a
    // bar that is already in place.
    chatToolbar_ = UIChatToolbarBase::make();
    if (chatToolbar_) {
        chatToolbar_->setDelegate(this);
        chatToolbar_->setParent(view());
        chatToolbar_->setBottomY(chatFrame().height());
        chatToolbar_->setHideButtonType(quint64(kind.hideMask));
        chatToolbar_->show();
        ChatTableBarLayout::fitTableAboveBar(chatTable_, chatToolbar_, chatFrame().height());
    }

    // The title and any header depend on the kind. enterInfo_ is made for the organisation, qun
    // and activity kinds but not for a user chat, and the table receives it after the switch for
    // that reason.
    switch (communicateType_) {
    case kKindUser:
        setTitle(user_ ? user_->displayName() : QString());
        buildRemarkRows();
        break;
    case kKindOrganization:
        setTitle(organization_ ? organization_->org_name() : QString());
        enterInfo_ = std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, toId_);
        // An embedded organisation chat stops at its plain title. The title view with icons, the
        // bar's disabled text that is set along with it, and the announcement board belong to the
        // full screen.
        if (isEmbedded()) break;
        setOrganizationOrQunTitle();
        if (QWidget* board = GroupChatSeams::current().makeAnnouncementBoard(int(viewWidth()), toId_,
                                                                             view())) {
            annBoardView_ = board;
            board->show();
        }
        break;
    case kKindQun:
        setTitle(qun_ ? qun_->qun_name() : QString());
        enterInfo_ = std::make_shared<PNEnterInfo>(PNEnterInfo::Qun, toId_);
        break;
    case kKindActivity:
        setTitle(activity_ ? activity_->title() : QString());
        enterInfo_ = std::make_shared<PNEnterInfo>(PNEnterInfo::Activity, toId_);
        buildActivityHeader();
        break;
    default:
        break;
    }
    chatTable_->setEnterInfo(enterInfo_);

    // The model is given no table or view and drives the screen through these callbacks alone.
    // They must be filled before the model is made, because they are moved into it.
    GroupChatModel::Events events;
    events.reload = [this](bool all, bool keep) { reloadTable(all, keep); };
    events.scrollToBottom = [this](bool animated) { scrollToBottom(animated); };
    // An empty table counts as showing its last bubble. Without a table, or when the last bubble
    // has no row, the answer is false.
    events.lastBubbleVisible = [this] {
        if (!chatTable_) return false;
        const MsgBubbleDataPtr last = chatTable_->lastBubbleData();
        if (!last) return true;
        const auto ip = chatTable_->indexPathForBubbleData(last);
        return ip && chatTable_->indexPathsForVisibleRows().contains(*ip);
    };
    events.headerLoading = [this] { return chatTable_ && chatTable_->headerViewState() == 2; };
    // The loading view is made further down, after the model, so the test lets an earlier call
    // pass without effect.
    events.showLoading = [this](bool on) {
        if (loadingView_) loadingView_->setVisible(on);
    };
    events.takeFromBackground = [] { return ChatHandlerHooks::current().takeFromBackground(); };
    model_ = std::make_unique<GroupChatModel>(communicateType_, toId_, myUid, std::move(events));
    if (kind.known && !toId_.isEmpty()) model_->resetUnread();
    // Observing starts once the model exists and before the first page is asked for, so a page
    // notice posted at once during loading is still heard.
    observe();

    loadingView_ = new SDProgressView(QRectF(QPointF(0, 0), view()->size()), kLoadingTitle, view());
    loadingView_->hide();
    // The loading view was added last and would lie on top, so the cover and the bar are raised
    // over it. The cover goes first: in the other order it would lie over the bar and take its
    // taps when shown.
    if (bgButton_) bgButton_->raise();
    if (chatToolbar_) chatToolbar_->raise();

    if (!toId_.isEmpty()) model_->loadFirstPage();
    scrollToBottom(true);
    // Comes last, so that the alert about an expired activity appears over a finished screen.
    removeInvalidActivity();
}

// Takes the bar back after viewWillDisappear has let it go; without this the bar would stay mute
// when the user returns from another screen. The board is refreshed at the same time, as its
// content may have changed meanwhile.
void ChatViewController::viewWillAppear(bool animated) {
    if (chatToolbar_) chatToolbar_->setDelegate(this);
    if (annBoardView_) GroupChatSeams::current().refreshAnnouncementBoard(annBoardView_);
    BaseViewController::viewWillAppear(animated);
}

// While another screen is in front, the bar reports to nobody, so its height and text changes do
// not move this chat's table.
void ChatViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (chatToolbar_) chatToolbar_->setDelegate(nullptr);
}

void ChatViewController::observe() {
    // The flag keeps a second call from registering everything twice, which would hand each live
    // message to the model two times.
    if (observing_) return;
    observing_ = true;
    auto& center = chatVcCenter();
    // Builds one handler for each of the three live notices; the number tells the model which
    // notice brought the message. If the notification carries some other type, value() yields a
    // null MessagePtr, and that is what the model receives.
    const auto liveObserver = [this](int type) {
        return [this, type](const platform::Notification& n) {
            if (model_) model_->takeLiveMessage(n.object.value<MessagePtr>(), type);
        };
    };
    center.addObserver(this, GroupChatModel::kPageNotice, [this](const platform::Notification& n) {
        if (model_) model_->takePage(n.object, n.userInfo);
    });
    center.addObserver(this, GroupChatModel::kNoneNotice, liveObserver(0));
    center.addObserver(this, GroupChatModel::kSendedNotice, liveObserver(1));
    center.addObserver(this, GroupChatModel::kReceivedNotice, liveObserver(2));
    center.addObserver(this, GroupChatModel::kDeleteOneNotice, [this](const platform::Notification& n) {
        if (model_) model_->deleteOne(n.object.toString());
    });
    center.addObserver(this, GroupChatModel::kDeleteAllNotice, [this](const platform::Notification& n) {
        // Another chat's clearing is not ours.
        if (model_) model_->takeDeleteAll(n.object, n.userInfo);
    });
    // A qun chat's title follows a rename, made here or by any member elsewhere.
    if (communicateType_ == kKindQun) {
        center.addObserver(this, GetData::kPostContactRefreshQunAll, [this](const platform::Notification&) {
            // The notice itself is not read. The stored qun is looked up again, and if it is no
            // longer there the old object and title stay.
            if (const auto stored = CD_QunManager::getQunByQid(toId_)) {
                qun_ = stored;
                setTitle(stored->qun_name());
            }
        });
    }
    // An embedded organisation chat's host follows the organisation's changes.
    if (communicateType_ != kKindOrganization || isEmbedded()) return;
    center.addObserver(this, OrgManageNotice::kName,
                       [this](const platform::Notification& n) {
                           // Another organisation's change is not this chat's.
                           if (!OrgManageNotice::concerns(n.userInfo, toId_)) return;
                           // The notice's text decides the effect: redrawing the bubbles,
                           // rebuilding the title with its speaking rights, both or neither.
                           const ManageChangeEffect effect = manageChangeEffect(n.object.toString());
                           if (effect.redraw) redrawBubbles();
                           if (effect.retitle) setOrganizationOrQunTitle();
                       });
    center.addObserver(this, QStringLiteral("postOrganizationUserStatusChanged"),
                       [this](const platform::Notification& n) {
                           const auto row = n.object.value<std::shared_ptr<CD_OrganizationUser>>();
                           // Only the signed-in user's own row can change the title icons or the
                           // right to write, so other members' changes are passed over. myself_ is
                           // the row read by the last setOrganizationOrQunTitle; without one
                           // nothing happens.
                           if (row && myself_ && row->uid() == myself_->uid()) setOrganizationOrQunTitle();
                       });
}

// May be called repeatedly: backAnimated calls it on leaving and the destructor calls it again for
// a screen that went another way.
void ChatViewController::stopObserving() {
    if (!observing_) return;
    observing_ = false;
    chatVcCenter().removeObserver(this);
}

// An embedded chat counts from the origin of its own view, whatever place the host gives that
// view. The bar's bottom and the cover are laid out from this same frame.
QRectF ChatViewController::chatFrame() const {
    return embeddedSize_ ? QRectF(QPointF(0, 0), *embeddedSize_) : viewFrame();
}

// --- table ---

int ChatViewController::rowsForBubbleTable(MsgBubbleTableView*) { return int(bubbles_.size()); }

// A row outside the list gives null instead of reading past the vector. The sign is tested before
// the cast to size_t, which would turn -1 into a huge index.
MsgBubbleDataPtr ChatViewController::bubbleTableViewDataForRow(MsgBubbleTableView*, int row) {
    return row >= 0 && row < int(bubbles_.size()) ? bubbles_[size_t(row)] : nullptr;
}

// Rebuilds bubbles_ in the model's order before the table is told to reload, because the table
// reads the rows back from it. Bubbles are found by the address of their message: if A and B are
// shown and C arrives, A and B keep theirs and C gets a new one. A message that yields no bubble
// is skipped, so there can be fewer rows than messages.
void ChatViewController::reloadTable(bool allLoaded, bool keepPosition) {
    // One bubble per shown message, made once and kept while the message is shown.
    QHash<const Message*, MsgBubbleDataPtr> kept;
    bubbles_.clear();
    if (model_) {
        for (const MessagePtr& m : model_->messages()) {
            MsgBubbleDataPtr b = bubbleOf_.value(m.get());
            if (!b) b = MsgBubbleData::initWithMessage(m);
            if (!b) continue;
            kept.insert(m.get(), b);
            bubbles_.push_back(b);
        }
    }
    // Replacing the map, instead of adding to it, lets go of the bubbles whose messages the model
    // no longer holds.
    bubbleOf_ = kept;
    if (chatTable_) chatTable_->reloadData(allLoaded, keepPosition);
}

// With content 1000 high in a table of 600 the offset becomes 400, which puts the last row at the
// bottom edge. Content that fits is left alone, since the difference would be zero or negative.
void ChatViewController::scrollToBottom(bool animated) {
    if (!chatTable_) return;
    const double contentHeight = chatTable_->contentSize().height();
    const double height = chatTable_->height();
    if (contentHeight > height) chatTable_->setContentOffset(QPointF(0, contentHeight - height), animated);
}

void ChatViewController::loadMoreData() {
    if (model_) model_->loadMoreData();
}

void ChatViewController::bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView*,
                                                               MsgBubbleTableViewCell* cell) {
    if (!cell || !cell->nameLabel() || !chatToolbar_) return;
    const QString name = cell->nameLabel()->text();
    if (name.isEmpty()) return;
    // The current text length as location and a length of 0 mean that the name is added at the end
    // and nothing is replaced.
    addUserNamesToMessageToolbar({name}, int(chatToolbar_->text().size()), 0);
}

// --- bar ---

void ChatViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    // A text over the chat bound is refused and stays in the bar, so nothing typed is lost.
    const bool keepText = bar && GetData::chatTextTooLong(bar->text());
    ChatToolbarActions::didClickedType(this, this, bar, type, ChatToolbarActions::Options());
    // The bar is emptied after the text has been handed on, and only for the send button, so
    // opening a picture or voice composer leaves a half-written message in place.
    if (type == UIChatToolbarButtonSend && bar && !keepText) bar->setText(QString());
}

void ChatViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    barLayout_.didHeight(chatTable_, bar, bgButton_, height);
}

void ChatViewController::chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text,
                                               PNRange range) {
    // An "@" typed in an organisation chat closes the bar and opens the member chooser; in the
    // other kinds it stays plain text. The typed range is remembered until the chooser answers,
    // and the chosen names then take its place. The guard drops the answer if the screen has gone
    // by then.
    if (text != QLatin1String("@") || communicateType_ != kKindOrganization || !bar) return;
    bar->close();
    const int loc = int(range.location);
    const int len = int(range.length);
    GroupChatSeams::current().chooseOrganizationMembers(
        toId_, StorageSession::myUid(), platform::guard(this, [this, loc, len](const QStringList& names) {
            addUserNamesToMessageToolbar(names, loc, len);
        }));
}

void ChatViewController::chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text,
                                               PNRange range) {
    if (!bar) return;
    // The mentions decide whether the deletion touches one of the names inserted earlier. An empty
    // result means that the bar's text needs no change from here.
    const auto replaced =
        mentions_.textAfterDeletion(bar->text(), text, int(range.location), int(range.length));
    if (replaced) bar->setText(*replaced);
}

// Names from the member chooser and from a long press on an avatar both arrive here. They go in
// through the same mentions_ object that chatToolbarDeleteText asks later, so text set on the bar
// by another way would not be known to it as a mention.
void ChatViewController::addUserNamesToMessageToolbar(const QStringList& names, int loc, int len) {
    if (!chatToolbar_) return;
    const QString before = chatToolbar_->text();
    const QString after = mentions_.insertNames(before, loc, len, names);
    chatToolbar_->setText(after);
    // The caret goes right after the inserted mentions, where the person goes on typing
    // (setting the text alone leaves it at the start).
    const int start = qBound(0, loc, int(before.size()));
    // Both values are clamped to the old text, as it may have become shorter while the chooser was
    // open. For "ab@cd" with loc 2 and len 1, start is 2, one character is replaced and the tail
    // is 2, so the caret lands two characters before the end, in front of "cd".
    const int replaced = qBound(0, len, int(before.size()) - start);
    const int tail = int(before.size()) - start - replaced;
    // Only UIChatToolbar offers the text view whose caret can be placed; another bar still gets
    // the new text and, if it is a widget, the focus.
    if (auto* bar = qobject_cast<UIChatToolbar*>(chatToolbar_.data()))
        bar->textView()->setSelectedRange(int(after.size()) - tail, 0);
    if (auto* bar = qobject_cast<QWidget*>(chatToolbar_.data())) bar->setFocus();
}

// The one way out for all content types. Activity messages take their own seam, which wants the
// text a second time as a description and an empty description for media; the other kinds go
// through the shared chat services.
void ChatViewController::send(quint64 contentType, const QString& textOrName) {
    if (communicateType_ == kKindActivity) {
        const QString description = contentType == Message::kContentText ? textOrName : QString();
        GroupChatSeams::current().sendActivityMessage(toId_, contentType, description, QString(),
                                                      textOrName, kKindActivity);
        return;
    }
    ChatScreenServices::shared().sendMessage(toId_, contentType, textOrName, communicateType_);
}

// Refuses empty and overlong text with an alert. The length test is the one
// chatToolbarDidClickedType uses to keep the text in the bar, so the two must stay the same, or a
// refused text would be cleared.
void ChatViewController::sendTextWithContent(const QString& text) {
    if (text.isEmpty()) {
        ShareMethods::showAlertBy(kEmptyText);
        return;
    }
    if (GetData::chatTextTooLong(text)) {
        ShareMethods::showAlertBy(GetData::kChatTextTooLongText);
        return;
    }
    send(Message::kContentText, text);
}

// The picture, voice and video hooks differ only in the content type they pass on; their second
// argument is not used.
void ChatViewController::sendImageWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentPicture, fileName);
}

void ChatViewController::sendAudioWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentVoice, fileName);
}

void ChatViewController::sendVideoWithVideoName(const QString& videoName, const QString&) {
    send(Message::kContentVideo, videoName);
}

void ChatViewController::sendFileWithFileName(const QString& filePath, const QString&) {
    if (communicateType_ == kKindActivity) return;  // activities carry no files
    send(Message::kContentFile, filePath);
}

// --- organisation title and speaking rights ---

void ChatViewController::setOrganizationOrQunTitle() {
    // Other kinds keep the plain title from viewDidLoad. The member row and the organisation are
    // read afresh on each call, since this also runs after changes were announced. Without a
    // member row a default standing is judged, and an organisation that is not stored counts as
    // chat mode 0.
    if (communicateType_ != kKindOrganization) return;
    myself_ = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), toId_);
    MemberStanding me;
    if (myself_) {
        // The values are matched by position, so their order has to follow the fields of
        // MemberStanding.
        me = {myself_->org_user_visible(), myself_->org_black_msg(), myself_->org_no_disturb(),
              int(myself_->org_user_level())};
    }
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(toId_);
    const SpeakingRights rights = speakingRights(me, org ? int(org->chat_mode()) : 0);
    // An empty text is passed on when speaking is allowed, so a bar that was disabled earlier
    // becomes usable again once the rights return.
    applyDisabledText(rights.enabled ? QString() : rights.disabledText);
    titleIconCount_ = int(rights.icons.size());

    navigationItem()->setTitleView(makeOrganizationTitleView(title(), rights.icons));
}

void ChatViewController::applyDisabledText(const QString& text) {
    if (auto* bar = qobject_cast<UIChatToolbar*>(chatToolbar_.data())) bar->setDisabledText(text, text.isEmpty());
}

// Draws the existing bubbles again without asking the model, unlike reloadTable; it serves changes
// that alter how messages look but not which ones are shown.
void ChatViewController::redrawBubbles() {
    if (chatTable_) chatTable_->reloadData();
}

// Lays the name and its icons side by side by hand. A name 100 wide with two icons puts these at x
// 100 and 122 and makes the view 144 wide; the y of 11 centres a 22 high icon in the height of 44.
// The width limit depends on the icon count, and a longer name is cut to it.
QWidget* ChatViewController::makeOrganizationTitleView(const QString& name, const QStringList& icons) {
    const int iconCount = int(icons.size());
    auto* titleView = new QWidget;
    auto* label = new QLabel(name, titleView);
    // Names come from users, so plain text keeps any markup in them from being interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    const int limit = int(titleWidthLimit(iconCount));
    const int labelWidth = qMin(QFontMetrics(font).horizontalAdvance(name), limit);
    label->setGeometry(0, 0, labelWidth, 44);
    const QString iconColor = PNColor::c()->pn_navbar_icon_n();
    for (int i = 0; i < iconCount; ++i) {
        auto* icon = new platform::ImageView(titleView);
        icon->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(icons[i], iconColor, 16)));
        icon->setGeometry(labelWidth + 22 * i, 11, 22, 22);
    }
    titleView->resize(labelWidth + 22 * iconCount, 44);
    return titleView;
}

// --- activity header and validity ---

void ChatViewController::buildActivityHeader() {
    headerBottomSide_ = kActivityHeaderHeight;
    const double width = viewWidth();
    // The strip and its label are separate children of the view, not nested, which is why
    // refreshActivityHeaderText has to resize both.
    headerBackground_ = new QWidget(view());
    headerBackground_->setGeometry(0, 0, int(width), int(kActivityHeaderHeight));
    headerBackground_->setAutoFillBackground(true);
    QPalette pal = headerBackground_->palette();
    pal.setColor(QPalette::Window, QColor(229, 229, 234));
    headerBackground_->setPalette(pal);
    headerBackground_->show();
    headerLabel_ = new QLabel(view());
    headerLabel_->setTextFormat(Qt::PlainText);
    headerLabel_->setWordWrap(true);
    QFont font = headerLabel_->font();
    font.setPixelSize(12);
    headerLabel_->setFont(font);
    headerLabel_->setGeometry(5, 0, int(width - 10), int(kActivityHeaderHeight));
    headerLabel_->show();
    if (activity_) {
        // The creator's name is taken from the members of the stored activity: the first one whose
        // uid matches create_uid. If none matches, the header is built without a name being set
        // here.
        const auto stored = CD_ActivityManager::getActivityByActivityId(activity_->activity_id());
        if (stored) {
            for (const auto& member : stored->users()) {
                if (member && member->uid() == stored->create_uid()) {
                    headerCreatorName_ = member->displayName();
                    break;
                }
            }
        }
        const QString orgId = activity_->create_org_id();
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
            headerOrgName_ = org->org_name();
        } else if (!orgId.isEmpty()) {
            // Not stored: the server names it, and the header takes the name when it comes.
            // Made here, checked on the main thread where the name is taken.
            const auto showName = platform::guard(this, [this](const QString& name) {
                headerOrgName_ = name;
                refreshActivityHeaderText();
            });
            GroupChatSeams::current().getOrgNameByOrgID(orgId, [showName](const QString& name) {
                platform::runOnMainOrNow([showName, name] {
                    // An empty answer is dropped, so the header keeps the text it already has.
                    if (!name.isEmpty()) showName(name);
                });
            });
        }
    }
    // The header is filled at once with what is known locally; a name that arrives from the server
    // later leads to a second pass through the same method.
    refreshActivityHeaderText();
    if (chatTable_) {
        // The table runs from below the strip to the top of the bar, or to the bottom of the view
        // when there is no bar. The lower bound of 0 prevents a negative height in a very low
        // view.
        const double bottom = chatToolbar_ ? chatToolbar_->y() : viewHeight();
        chatTable_->setGeometry(0, int(kActivityHeaderHeight), int(width),
                                int(qMax(0.0, bottom - kActivityHeaderHeight)));
    }
}

void ChatViewController::refreshActivityHeaderText() {
    if (!headerLabel_ || !activity_) return;
    // Validity is judged against the current time on each call, so a header refreshed after the
    // lifetime has run out switches to the expired text.
    const bool valid = activityIsValid(activity_->create_time(), activity_->lifecycle(),
                                       platform::nowMs());
    headerLabel_->setText(valid ? activityHeaderText(activity_->create_time(), activity_->lifecycle(),
                                                     headerOrgName_, headerCreatorName_)
                                : kActivityExpiredHeader);
    // A text taller than the strip grows the label and its background, keeping the table.
    const int needed = headerLabel_->heightForWidth(headerLabel_->width());
    // If the label is 40 high and the wrapped text needs 52, label and background both become 57.
    // They grow but do not shrink again for a shorter text.
    if (needed > headerLabel_->height()) {
        headerLabel_->resize(headerLabel_->width(), needed + 5);
        if (headerBackground_) headerBackground_->resize(headerBackground_->width(), needed + 5);
    }
}

void ChatViewController::removeInvalidActivity() {
    if (communicateType_ != kKindActivity || !activity_) return;
    if (activityIsValid(activity_->create_time(), activity_->lifecycle(), platform::nowMs())) return;
    // The id is copied because the confirm handler can run after this object has been destroyed.
    const QString activityId = activity_->activity_id();
    // Only a real lifetime that has run out removes the activity; a record without one is
    // left as it is and the screen just closes.
    const bool expired = activity_->lifecycle() > 0 && !activityId.isEmpty();
    AlertView_Alert* alert = AlertView_Alert::alertWithTitle(kChatConfirmTitle, kActivityExpiredAlert);
    // The expired activity goes even when the screen is gone.
    const auto leave = platform::guard(this, [this] { BaseViewController::backAnimated(true); });
    alert->setConfirmHandler([leave, activityId, expired] {
        if (expired) {
            const int category = chatKind(kKindActivity).categoryId;
            // The stored conversation is removed before the reload is posted, so that a list
            // reading the store again no longer finds it. In the same way, the activity and its
            // chat rows go before the contacts are told to refresh.
            if (!MessageManage_New::deleteModelByMessOptId(activityId, category))
                qCWarning(lcChatViewController) << "the expired activity's conversation stays listed";
            chatVcCenter().post(GroupChatModel::kConversationReload, conversationReloadNaming(activityId, category));
            const auto seams = GroupChatSeams::current();
            seams.deleteActivity(activityId);
            seams.deleteActivityChatRows(activityId);
            chatVcCenter().post(QStringLiteral("kPostContactRefreshActivityAll"));
        }
        leave();
    });
}

// --- the partner's remark rows ---

void ChatViewController::buildRemarkRows() {
    // Collects one pair of organisation name and remark for each stored organisation that has a
    // member row for the partner. remarkRows then picks the entries to show, with the title as its
    // second input; if none are left, no strip is built.
    QList<QPair<QString, QString>> all;
    for (const auto& org : CD_OrganizationManager::getAllOrganizations()) {
        if (!org) continue;
        const auto row = CD_OrganizationUserManager::getOrganizationUserByUid(toId_, org->org_id());
        if (row) all.append({org->org_name(), row->org_remark()});
    }
    const RemarkRows rows = remarkRows(all, title());
    remarks_ = rows.entries;
    if (remarks_.isEmpty()) return;
    remarksTable_ = new QWidget(view());
    remarksTable_->setAutoFillBackground(true);
    QPalette pal = remarksTable_->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    remarksTable_->setPalette(pal);
    // Lines are made for the expanded state. Collapsing later only shrinks the parent widget,
    // which clips the lines beyond its height, so no label has to be hidden or rebuilt.
    for (int i = 0; i < rows.rowsExpanded; ++i) {
        auto* line = new QLabel(remarksTable_);
        line->setTextFormat(Qt::PlainText);
        QFont font = line->font();
        font.setPixelSize(11);
        line->setFont(font);
        // For organisation "X" and remark "Ann" the first line reads "备注名:Ann  X". Later lines
        // leave out the label and start at 62 instead of 25, in line with the names above.
        line->setText((i == 0 ? QStringLiteral("备注名:") : QString()) + remarks_[i].second +
                      QStringLiteral("  ") + remarks_[i].first);
        line->setGeometry(i == 0 ? 25 : 62, i * kRemarkRowHeight, int(viewWidth()) - 30,
                          kRemarkRowHeight);
    }
    remarksTable_->setGeometry(0, 0, int(viewWidth()), rows.rowsExpanded * kRemarkRowHeight);
    remarksTable_->show();
    headerBottomSide_ = rows.rowsExpanded * kRemarkRowHeight;
    if (!rows.hasArrow) return;
    moreRemarkButton_ = new platform::Button(platform::Button::Type::Custom, remarksTable_);
    moreRemarkButton_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        QString(QChar(char16_t(0xE864))), PNColor::c()->pn_common(), 20)));
    moreRemarkButton_->onTouchUpInside([this] { showMoreRemark(); });
    moreRemarkButton_->show();
    // Run once to place the arrow and move the table below the strip. As it flips
    // remarksExpanded_, the strip opens in the state opposite to the flag's starting value.
    showMoreRemark();
}

void ChatViewController::showMoreRemark() {
    if (!remarksTable_) return;
    remarksExpanded_ = !remarksExpanded_;
    // The entries were already chosen in buildRemarkRows, so this call with an empty title serves
    // to get the two row counts again.
    const RemarkRows rows = remarkRows(remarks_, QString());
    const int shown = remarksExpanded_ ? rows.rowsExpanded : rows.rowsCollapsed;
    headerBottomSide_ = shown * kRemarkRowHeight;
    remarksTable_->resize(remarksTable_->width(), int(headerBottomSide_));
    if (moreRemarkButton_) {
        moreRemarkButton_->setSelected(remarksExpanded_);
        // The 30 by 30 arrow sits 5 from the right edge and on the strip's lower end: in a view
        // 320 wide it covers x 285 to 315. It is placed after the strip is resized and so moves
        // with it.
        moreRemarkButton_->setGeometry(int(viewWidth()) - 35, int(headerBottomSide_) - 30, 30, 30);
    }
    if (chatTable_) {
        const double bottom = chatToolbar_ ? chatToolbar_->y() : viewHeight();
        chatTable_->setGeometry(0, int(headerBottomSide_), int(viewWidth()),
                                int(qMax(0.0, bottom - headerBottomSide_)));
    }
}

// --- menus ---

void ChatViewController::_onMenuClickEvent() {
    const auto seams = GroupChatSeams::current();
    // An organisation has no menu here; the button opens its detail screen, after the user's own
    // member row has been read again.
    if (communicateType_ == kKindOrganization) {
        myself_ = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), toId_);
        seams.openOrganizationDetail(toId_);
        return;
    }
    MenuContext context;
    context.communicateType = communicateType_;
    context.hidden = ShareMethods::getStateForHideConversation(toId_);
    context.canRenameOrQuit = seams.canRenameOrQuitQun();
    const QString me = StorageSession::myUid();
    // Ownership and wallet of a qun come from the stored record, so a change since the chat was
    // opened counts. For an activity, ownership is read from the object the screen holds.
    if (communicateType_ == kKindQun) {
        const auto stored = CD_QunManager::getQunByQid(toId_);
        context.isOwner = stored && stored->uid() == me;
        context.hasWallet = stored && stored->has_wallet();
    } else if (communicateType_ == kKindActivity) {
        context.isOwner = activity_ && activity_->create_uid() == me;
    }
    AlertActions items;
    for (MenuItem item : menuEntries(context))
        items.append({menuItemText(item), [this, item] { menuItemChosen(item); }});
    // With no entry to offer, the tap on the menu button has no effect.
    if (items.isEmpty()) return;
    AlertView_Choose::alertWithTitle(title(), items, this);
}

void ChatViewController::menuItemChosen(MenuItem item) {
    const auto seams = GroupChatSeams::current();
    // The id and kind are copied so that the confirm handlers below need not capture this screen;
    // an alert can be answered after the chat has gone.
    const QString id = toId_;
    const int kind = communicateType_;
    // A user chat names just the affected uid, whereas the other kinds send the complete list of
    // stored quns under the key "3".
    const auto postContactsRefresh = [kind, id] {
        if (kind == kKindUser) {
            chatVcCenter().post(QStringLiteral("blackMessageedPost"), id);
        } else {
            QVariantList quns;
            for (const auto& q : CD_QunManager::getAllQuns()) quns.append(QVariant::fromValue(q));
            chatVcCenter().post(QStringLiteral("postAddressBookSectionsListByType"),
                                QVariantMap{{QStringLiteral("3"), quns}});
        }
    };
    if (item == MenuItem::Profile) {
        seams.openUserDetail(user_);
    } else if (item == MenuItem::Show) {
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle(kChatConfirmTitle, kChatShowText);
        a->setConfirmHandler([id, postContactsRefresh] {
            // The state is saved before the posts, so listeners that look it up during a notice
            // already see the new value.
            ShareMethods::saveStateForHideConversation(false, id);
            postContactsRefresh();
            chatVcCenter().post(GroupChatModel::kConversationReload);
        });
    } else if (item == MenuItem::Hide) {
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle(
            kChatConfirmTitle, kind == kKindUser ? kChatHideUserText : kChatHideQunText);
        a->setConfirmHandler([id, kind, postContactsRefresh] {
            ShareMethods::saveStateForHideConversation(true, id);
            postContactsRefresh();
            // Only the id and the category are filled in, to name the one conversation to take off
            // the list. Showing it again posts a general reload instead.
            MessageModel_New row;
            row.opt_id = id;
            row.categoryId = chatKind(kind).categoryId;
            chatVcCenter().post(QStringLiteral("kNotificationConversationRemove"),
                                QVariant::fromValue(row));
        });
    } else if (item == MenuItem::DeleteAll) {
        // Without a shown message there is nothing to confirm, so a note takes the place of the
        // question.
        if (!model_ || model_->messages().isEmpty()) {
            AlertView_Alert::alertWithTitle(QString(), kChatNoHistoryText);
            return;
        }
        const QString message = kind == kKindUser  ? QStringLiteral("确定删除当前聊天记录")
                                : kind == kKindQun ? QStringLiteral("将删除该群的所有聊天记录")
                                                   : QStringLiteral("将删除该活动的所有聊天记录");
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle(kChatConfirmTitle, message);
        a->setConfirmHandler([kind, id] {
            const auto s = GroupChatSeams::current();
            // The newest message id is looked up when the user confirms, not when the question
            // opens, so messages that arrived in between are covered too. It stays empty if the
            // store has none. The table is not touched here; the model clears it on
            // kDeleteAllNotice.
            QString newest;
            if (kind == kKindUser)
                newest = UserChat::getTheUserLastMessage(id).value("messageId").toString();
            if (kind == kKindQun)
                newest = QunMemberChat::getTheQunLastMessage(id).value("messageId").toString();
            if (kind == kKindActivity)
                newest = s.getTheActivityLastMessage(id).value("msg_id").toString();
            ChatScreenServices::shared().deleteAllMessage(
                QStringLiteral("api.msgHandler.delete_normal_msg_all"),
                {{QStringLiteral("my_uid"), StorageSession::myUid()},
                 {QStringLiteral("catagory"), deleteCategoryText(kind)},
                 {QStringLiteral("msg_id"), newest}},
                id);
        });
    } else if (item == MenuItem::ManageQun) {
        seams.openQunMembers(id);
    } else if (item == MenuItem::Rename) {
        AlertView_Input* a = AlertView_Input::alertYNWithTitle(QStringLiteral("重命名群名"),
                                                              qun_ ? qun_->qun_name() : QString(), 20);
        // A weak pointer is used because the handler belongs to the alert it reads from, and the
        // alert may be gone when it runs.
        QPointer<AlertView_Input> weak(a);
        a->setConfirmHandler([weak, id] {
            if (!weak) return;
            const QString name = weak->firstText();
            if (name.isEmpty()) {
                AlertView_Alert::alertWithTitle(QString(), QStringLiteral("群名不能为空！"));
                return;
            }
            const auto s = GroupChatSeams::current();
            // The hook may not be installed, so it is tested before the call. The 2 asks for a
            // rename, and quitting uses the same hook with 1. The title is not set here; it
            // follows when the qun refresh notice arrives.
            if (s.quitOrRenamOrDeleteQun) {
                s.quitOrRenamOrDeleteQun({{QStringLiteral("qid"), id}, {QStringLiteral("qun_name"), name}}, 2);
            }
        });
    } else if (item == MenuItem::Quit) {
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle(
            qun_ ? qun_->qun_name() : QString(), QStringLiteral("您确定要退出该群吗？"));
        a->setConfirmHandler([id] {
            const auto s = GroupChatSeams::current();
            if (s.quitOrRenamOrDeleteQun)
                s.quitOrRenamOrDeleteQun({{QStringLiteral("qid"), id}}, 1);
        });
    } else if (item == MenuItem::Wallet) {
        seams.openQunWallet(id);
    } else if (item == MenuItem::Disband) {
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle(
            kChatConfirmTitle,
            QStringLiteral("确定解散【%1】活动").arg(activity_ ? activity_->title() : QString()));
        // The disbanded activity goes even when the screen is gone.
        const auto leave = platform::guard(this, [this] { backAnimated(true); });
        a->setConfirmHandler([leave, id] {
            // The local record is deleted only after the disbanding is reported as done. On
            // failure the activity and the screen stay as they are and the user is told.
            GroupChatSeams::current().disbandActivity(id, [leave, id](bool done) {
                if (!done) {
                    AlertView_Alert::alertWithTitle(QString(), QStringLiteral("删除失败"));
                    return;
                }
                GroupChatSeams::current().deleteActivity(id);
                chatVcCenter().post(QStringLiteral("kPostContactRefreshActivityAll"));
                leave();
            });
        });
    }
}

// --- leaving ---

void ChatViewController::setConversationRecordeReaded() {
    // The id is taken from the object rather than toId_, so this also works if viewDidLoad has not
    // run. With an id and a known kind, the count is zeroed and the reload names that
    // conversation; otherwise a general reload is posted.
    const QString id = getNowObjectOptId();
    if (!id.isEmpty() && chatKind(communicateType_).known) {
        const int category = chatKind(communicateType_).categoryId;
        // A failed reset is logged by the store; the list then shows the count still stored.
        static_cast<void>(MessageManage_New::updateUnreadCount(0, id, category));
        chatVcCenter().postOnMain(GroupChatModel::kConversationReload, conversationReloadNaming(id, category));
        return;
    }
    chatVcCenter().postOnMain(GroupChatModel::kConversationReload);
}

// The observers stop before the base class leaves the screen, so a live message that comes in
// during the closing no longer reaches the model.
void ChatViewController::backAnimated(bool animated) {
    setConversationRecordeReaded();
    stopObserving();
    BaseViewController::backAnimated(animated);
}
