// The video announcement screen in the driver, through the screens a person touches: the
// announcement page of an organisation chat, a tap on a card's video box, the screen's player
// and its comment bar with the all-comments tab under it.
//   vs-publish <org> <url> <title>   publishes a video announcement of that address to the
//                                    organisation itself, every level (as its leader's app does);
//                                    one "vs_published" event: code, id
//   vs-open <org name> <title>       the organisation's chat from its header on the contacts tab,
//                                    its announcement tab, the card showing the title once there
//                                    and a tap on its video box; the video screen opens and its
//                                    player prepares and plays
//   vs-comment <text>                types the text into the screen's bar key by key and taps send; answers
//                                    once the all-comments tab shows it (or after 30 s)
//   vs-pull                          pulls the all-comments tab up for newer comments; answers
//                                    once the pull has ended or the screen has gone
//   vs-like                          taps the header's like button; answers once it shows the
//                                    like taken (or after 5 s: a second tap only tells the user)
//   vs-chat-video <name> <link>      opens the chat from the person's member row on the contacts
//                                    tab (the head organisation's section), taps its bar's video
//                                    button, types the link into the video composer and taps its
//                                    send button; one "vs_chat_video" event {sent (whether the
//                                    composer took it and left), top, alerts}
//   vs-chat-play <name>              opens the chat from the conversation list's row showing the
//                                    sender's name, waits for its newest
//                                    video bubble and taps its picture; answers once the video
//                                    plays on the screen that opened, or an alert shows: one
//                                    "vs_chat_play" event {screen (the chat video player on top),
//                                    ready, playing, duration_ms, url, pictures, alerts}
//   vs-wait closed|gone|comments <n> answers once the comment bar is closed, once the video
//                                    screen has left, or once the header counts n comments (or
//                                    after 30 s)
//   vs-state                         one "vs_state" event
// Events: vs_state {screen (whether the video screen is on top), ready, playing, duration_ms,
// url (the player's address), comments (the all-comments tab's rows on screen as they read,
// "name：text", top to bottom), comment_count, like_count (the header's figures as shown),
// liked, bar (the comment bar's text), bar_editable, alerts}, also as the answer of vs-open, vs-comment, vs-pull and vs-like; vs_toast
// {text} for each toast once a video screen was opened.
#include <QtCore/QPointer>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "DriverCore.h"
#include "TestHelpers.h"
#include "basescreens/ChatToolbarSeam.h"
#include "foundation/RtData.h"
#include "features/Chat/MsgBubbleData.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Home/Conversation_VC.h"
#include "stores/Message.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Video/AnnmentVideoComment_Cell.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "features/Video/AnnmentVideo_AllView.h"
#include "features/Video/AnnouncementVideo_VC.h"
#include "features/Video/SendVideoViewController.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/Video/VideoScreens.h"
#include "features/Video/VideoView_New.h"
#include "stores/AnnouncementModel.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UINotify.h"
#include "uikit/SNPageBar.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Reachability.h"
#include "media/VideoPlayer.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace {

using e2e::emitEvent;

constexpr int kVsStepMs = 30000;
// The organisation chat's page bar: its second tab, the announcements.
constexpr int kVsAnnouncementTab = 1;

AnnouncementVideo_VC* vsScreen() {
    return qobject_cast<AnnouncementVideo_VC*>(e2e::screenNavigation().topViewController());
}

// A press and release at the middle of the widget, as a finger's tap reaches it.
void vsTap(QWidget* w) { testsupport::tap(w); }

// The texts of the all-comments tab's rows on screen, top to bottom.
QStringList vsComments() {
    AnnouncementVideo_VC* screen = vsScreen();
    if (!screen || !screen->allView() || !screen->allView()->tableView()) return {};
    QList<AnnmentVideoComment_Cell*> cells;
    for (platform::TableViewCell* c : screen->allView()->tableView()->tableView()->visibleCells())
        if (auto* cell = qobject_cast<AnnmentVideoComment_Cell*>(c); cell && cell->isVisible()) cells << cell;
    std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QStringList out;
    for (AnnmentVideoComment_Cell* cell : cells)
        if (cell->commenLbl()) out << cell->commenLbl()->text();
    return out;
}

// What every video screen's report says of its player, and the alerts shown ("title/message").
QVariantMap vsPlayerState(bool screen, VideoView_New* v) {
    QStringList alerts;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) alerts << alert->title() + "/" + alert->message();
    return {{QStringLiteral("screen"), screen},
            {QStringLiteral("ready"), v && v->isReady()},
            {QStringLiteral("playing"), v && v->isPlaying()},
            {QStringLiteral("duration_ms"), v && v->player() ? v->player()->duration() : -1},
            {QStringLiteral("url"), v ? v->videoUrl() : QString()},
            {QStringLiteral("alerts"), alerts}};
}

void vsReport() {
    AnnouncementVideo_VC* screen = vsScreen();
    QVariantMap state = vsPlayerState(screen != nullptr, screen ? screen->videoView() : nullptr);
    state.insert(QVariantMap{{QStringLiteral("comments"), vsComments()},
               {QStringLiteral("comment_count"),
                screen && screen->header() && screen->header()->msgLbl() ? screen->header()->msgLbl()->text() : QString()},
               {QStringLiteral("like_count"),
                screen && screen->header() && screen->header()->goodLbl() ? screen->header()->goodLbl()->text() : QString()},
               {QStringLiteral("liked"), screen && screen->header() && screen->header()->isGood()},
               {QStringLiteral("bar"), screen && screen->toolBar() ? screen->toolBar()->text() : QString()},
               {QStringLiteral("bar_editable"),
                screen && screen->toolBar() && screen->toolBar()->textView()->isEditable()}});
    emitEvent(QStringLiteral("vs_state"), state);
}

// The card showing that title on the organisation's announcement page, if it is on screen.
AnnouncementList_Cell* vsCardTitled(const QPointer<OrganizationChat_VC>& chat, const QString& title) {
    auto* page = chat ? qobject_cast<AnnouncementList_View*>(chat->viewAnn()) : nullptr;
    if (!page) return nullptr;
    for (AnnouncementList_Cell* cell : page->visibleCells())
        for (PNEmotionView* text : cell->findChildren<PNEmotionView*>())
            if (text->isVisibleTo(cell) && text->shownText() == title) return cell;
    return nullptr;
}

// The organisation chat's announcement page: the chat from the organisation's header on the
// contacts tab, then its page bar's announcement tab.
void vsOpenAnnouncements(const QString& orgName, std::function<void(OrganizationChat_VC*)> then) {
    e2e::findOrganizationHeader(orgName, [then](ContactHView_Org* header) {
        if (!header || !e2e::tapShown(header->chatBtn())) return then(nullptr);
        e2e::screenNavigation().finishTransition();
        auto* chat = qobject_cast<OrganizationChat_VC*>(e2e::screenNavigation().topViewController());
        if (!chat) {
            e2e::emitError(QStringLiteral("the header's chat button opened no organisation chat"));
            return then(nullptr);
        }
        if (!chat->pageBar() || !e2e::tapShown(chat->pageBar()->buttonAt(kVsAnnouncementTab))) return then(nullptr);
        then(chat);
    });
}

const e2e::DriverCommand vsPublishCommand(
    QStringLiteral("vs-publish"), QStringLiteral("vs-publish <org> <url> <title>"), [](const QString& line) {
        AnnmentSubmitData d;
        d.oid = e2e::word(line, 1);
        d.org_notice_create_type = 3;
        d.is_contain_this_org = 1;
        d.toLevels = {400, 300, 200, 100};
        d.msgType = AnnouncementModel::kVideo;
        d.annResourceName = e2e::word(line, 2);
        d.annTitle = e2e::rest(line, 3);
        AnnouncementManager::shareInstance().submitAnnmentWithData(d, [](const RtData& r) {
            emitEvent(QStringLiteral("vs_published"),
                      {{QStringLiteral("code"), r.code()},
                       {QStringLiteral("id"), r.data().toMap().value(QStringLiteral("org_notice_board_id"))}});
        });
    });

const e2e::DriverCommand vsOpenCommand(
    QStringLiteral("vs-open"), QStringLiteral("vs-open <org name> <title>"), [](const QString& line) {
        // As the app's start installs them; the driver's network is the machine's own.
        VideoScreens::install();
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("vs_toast"), {{QStringLiteral("text"), r.text}});
        });
        platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
        const QString title = e2e::rest(line, 2);
        vsOpenAnnouncements(e2e::word(line, 1), [title](OrganizationChat_VC* opened) {
            if (!opened) return;
            QPointer<OrganizationChat_VC> chat(opened);
            e2e::whenReady(
                [chat, title] { return vsCardTitled(chat, title) != nullptr; },
                [chat, title](bool found) {
                    AnnouncementList_Cell* card = found ? vsCardTitled(chat, title) : nullptr;
                    QWidget* box = card ? card->findChild<QWidget*>(QStringLiteral("videoBox")) : nullptr;
                    if (!box) return e2e::emitError(QStringLiteral("no video card titled ") + title);
                    vsTap(box);
                    e2e::whenReady(
                        [] {
                            AnnouncementVideo_VC* screen = vsScreen();
                            VideoView_New* v = screen ? screen->videoView() : nullptr;
                            return v && v->isReady() && v->isPlaying();
                        },
                        [](bool) { vsReport(); }, kVsStepMs);
                },
                kVsStepMs);
        });
    });

const e2e::DriverCommand vsCommentCommand(
    QStringLiteral("vs-comment"), QStringLiteral("vs-comment <text>"), [](const QString& line) {
        AnnouncementVideo_VC* screen = vsScreen();
        if (!screen || !screen->toolBar() || !screen->toolBar()->sendBtn())
            return e2e::emitError(QStringLiteral("no video screen bar"));
        const QString text = e2e::rest(line, 1);
        if (!e2e::sayThroughBar(screen->toolBar(), text)) return;
        // A row reads "name：text".
        e2e::whenReady(
            [text] {
                const QStringList shown = vsComments();
                return std::any_of(shown.cbegin(), shown.cend(),
                                   [&](const QString& row) { return row.endsWith(QStringLiteral("：") + text); });
            },
            [](bool) { vsReport(); }, kVsStepMs);
    });

const e2e::DriverCommand vsPullCommand(QStringLiteral("vs-pull"), QStringLiteral("vs-pull"), [](const QString&) {
    AnnouncementVideo_VC* screen = vsScreen();
    if (!screen || !screen->allView() || !screen->allView()->pullFooter())
        return e2e::emitError(QStringLiteral("no all-comments tab"));
    QPointer<AnnmentVideo_AllView> tab(screen->allView());
    platform::TableView* table = tab->tableView() ? tab->tableView()->tableView() : nullptr;
    if (!table) return e2e::emitError(QStringLiteral("no all-comments list"));
    // The finger carries the last comment up past the footer's trigger (past the end the list
    // follows at half speed) and lets go.
    const double toEnd = table->maximumContentOffset().y() - table->contentOffset().y();
    e2e::dragList(table, -int(toEnd + 2 * (PullRefreshStripView::kTriggerDistance + 10)));
    // The answer is what shows once the page came and the list came to rest after the release.
    QPointer<platform::TableView> list(table);
    e2e::whenReady(
        [tab, list] {
            return !tab || !list || !vsScreen() ||
                   (!tab->pullRefreshTableDataSourceIsLoading(tab->pullFooter()) && !list->isDecelerating());
        },
        [](bool) { vsReport(); }, kVsStepMs);
});

const e2e::DriverCommand vsLikeCommand(QStringLiteral("vs-like"), QStringLiteral("vs-like"), [](const QString&) {
    AnnouncementVideo_VC* screen = vsScreen();
    if (!screen || !screen->header() || !screen->header()->goodBtn())
        return e2e::emitError(QStringLiteral("no video screen header"));
    const bool before = screen->header()->isGood();
    e2e::tapShown(screen->header()->goodBtn());
    e2e::whenReady(
        [before] {
            AnnouncementVideo_VC* s = vsScreen();
            return !s || (!before && s->header() && s->header()->isGood());
        },
        [](bool) { vsReport(); }, before ? 5000 : kVsStepMs);
});

// The organisation whose member rows reach a person the user has not befriended.
const QString kVsMembersOrg = QStringLiteral("佩利恩总部");

// The chat's video button, the link typed into the video composer and its send button; one
// "vs_chat_video" event.
void vsSendVideoLink(UserChatEx_VC* chat, const QString& link) {
    auto* bar = qobject_cast<UIChatToolbar*>(chat->messageToolbar());
    platform::Button* video = bar ? bar->bottomButtonByType(UIChatToolbarButtonVideo) : nullptr;
    if (!video) return e2e::emitError(QStringLiteral("no chat bar with a video button"));
    e2e::tapShown(video);
    e2e::whenReady(
        [] { return qobject_cast<SendVideoViewController*>(e2e::screenNavigation().topViewController()) != nullptr; },
        [link](bool opened) {
            auto* composer = qobject_cast<SendVideoViewController*>(e2e::screenNavigation().topViewController());
            if (!opened || !composer || !composer->textLinkAddress() || !composer->toolbar()) {
                platform::ViewController* top = e2e::screenNavigation().topViewController();
                return e2e::emitError(QStringLiteral("the video composer did not open; on top: ") +
                                      QString::fromLatin1(top ? top->metaObject()->className() : "nothing"));
            }
            e2e::typeKeys(composer->textLinkAddress(), link);
            e2e::tapShown(composer->toolbar()->sendBtn());
            QPointer<SendVideoViewController> weak(composer);
            e2e::whenReady([weak] { return !weak || e2e::screenNavigation().topViewController() != weak; },
                           [](bool left) {
                               platform::ViewController* top = e2e::screenNavigation().topViewController();
                               QStringList alerts;
                               for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                                   if (auto* alert = qobject_cast<AlertView_Alert*>(a)) alerts << alert->message();
                               emitEvent(QStringLiteral("vs_chat_video"),
                                         {{QStringLiteral("sent"), left},
                                          {QStringLiteral("top"), QString::fromLatin1(top ? top->metaObject()->className() : "")},
                                          {QStringLiteral("alerts"), alerts}});
                           },
                           5000);
        },
        10000);
}

const e2e::DriverCommand vsChatVideoCommand(
    QStringLiteral("vs-chat-video"), QStringLiteral("vs-chat-video <name> <link>"), [](const QString& line) {
        VideoScreens::install();
        const QString link = e2e::rest(line, 2);
        e2e::openMemberChat(kVsMembersOrg, e2e::word(line, 1), [link](UserChatEx_VC* chat) {
            if (chat) vsSendVideoLink(chat, link);
        });
    });

const e2e::DriverCommand vsWaitCommand(QStringLiteral("vs-wait"), QStringLiteral("vs-wait closed|gone|comments <n>"),
                                       [](const QString& line) {
    const QString what = e2e::word(line, 1);
    const QString count = e2e::word(line, 2);
    e2e::whenReady(
        [what, count] {
            AnnouncementVideo_VC* screen = vsScreen();
            if (what == QStringLiteral("gone")) return screen == nullptr;
            if (what == QStringLiteral("comments"))
                return screen && screen->header() && screen->header()->msgLbl() &&
                       screen->header()->msgLbl()->text() == count;
            return screen && screen->toolBar() && !screen->toolBar()->textView()->isEditable();
        },
        [](bool) { vsReport(); }, kVsStepMs);
});

// The newest video bubble of the chat, scrolled into sight.
MsgBubbleDataPtr vsNewestVideoBubble(UserChatEx_VC* chat) {
    MsgBubbleTableView* table = chat ? chat->messageView() : nullptr;
    if (!table) return nullptr;
    MsgBubbleDataPtr found;
    for (const auto& section : table->bubbleSection())
        for (const MsgBubbleDataPtr& bubble : section)
            if (bubble && bubble->nowMessage() && bubble->nowMessage()->contentType == Message::kContentVideo) found = bubble;
    if (!found) return nullptr;
    if (const auto ip = table->indexPathForBubbleData(found))
        table->scrollToRow(*ip, platform::TableView::ScrollPosition::Middle, false);
    return found;
}

void vsReportChatPlay() {
    auto* screen = qobject_cast<VideoLinkPlayer_VC*>(e2e::screenNavigation().topViewController());
    VideoView_New* v = screen ? screen->videoView() : nullptr;
    QVariantMap state = vsPlayerState(screen != nullptr, v);
    state.insert(QStringLiteral("pictures"), v && v->player() ? v->player()->framesShown() : 0);
    emitEvent(QStringLiteral("vs_chat_play"), state);
}

// The newest video bubble's picture tapped; answers once the video plays on the screen that
// opened, or an alert shows.
void vsPlayNewestVideo(UserChatEx_VC* chat) {
    QPointer<UserChatEx_VC> weak(chat);
    e2e::whenReady([weak] { return vsNewestVideoBubble(weak) != nullptr; },
                   [weak](bool shown) {
                       const MsgBubbleDataPtr bubble = shown ? vsNewestVideoBubble(weak) : nullptr;
                       if (!bubble || !bubble->picView()) return e2e::emitError(QStringLiteral("no video bubble"));
                       if (!e2e::tapShown(bubble->picView())) return;
                       e2e::screenNavigation().finishTransition();
                       e2e::whenReady(
                           [] {
                               auto* s = qobject_cast<VideoLinkPlayer_VC*>(e2e::screenNavigation().topViewController());
                               VideoView_New* v = s ? s->videoView() : nullptr;
                               return !AlertView_Manager::shared().alertViews().isEmpty() ||
                                      (v && v->isReady() && v->isPlaying() && v->player()->framesShown() > 0);
                           },
                           [](bool) { vsReportChatPlay(); }, kVsStepMs);
                   },
                   kVsStepMs);
}

const e2e::DriverCommand vsChatPlayCommand(
    QStringLiteral("vs-chat-play"), QStringLiteral("vs-chat-play <name>"), [](const QString& line) {
        VideoScreens::install();
        // As the app's start wires it: a conversation row opens its chat.
        ChatHandler::installHooks();
        platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
        // The chat from the conversation list's row showing the sender's name.
        auto* list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(QStringLiteral("会话")));
        if (!list) return;
        const QString name = e2e::rest(line, 1);
        e2e::tapRowWhenShown(list->messageTable(), name, [name](bool tapped) {
            e2e::screenNavigation().finishTransition();
            auto* chat = qobject_cast<UserChatEx_VC*>(e2e::screenNavigation().topViewController());
            if (!tapped || !chat) return e2e::emitError(QStringLiteral("no conversation row opens the chat with ") + name);
            vsPlayNewestVideo(chat);
        });
    });

const e2e::DriverCommand vsStateCommand(QStringLiteral("vs-state"), QStringLiteral("vs-state"),
                                        [](const QString&) { vsReport(); });

}  // namespace
