#pragma once
// What every part of the end-to-end driver shares: the event line writer, the command table and
// the app session. Each area of the driver (DriverChat.cxx, ...) adds its verbs with a
// DriverCommand at namespace scope, so areas never edit one another's files.
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>
#include <optional>

class ChatViewController;
class Contact_View;
class GetData;
class HomeViewController;
class QWidget;
class UIChatToolbar;
class UserChatEx_VC;
class UserDetail_VC;
namespace platform {
class NavigationController;
class ScrollView;
class TableView;
class ViewController;
struct IndexPath;
}

namespace e2e {

// One JSON object per line on stdout, with "event": name.
void emitEvent(const QString& name, QVariantMap fields = {});
// An "error" event with this text.
void emitError(const QString& text);

// The app's session (GetData::data()).
GetData& session();

// A command line split on blanks: word(line, 0) is the verb; rest(line, 2) is everything after the
// second word, blanks kept (a text to send).
QString word(const QString& line, int index);
QString rest(const QString& line, int index);

// The driver's phone window (375 x 667, offscreen) with a root navigation controller, made on
// first use: the app's screens push onto it as they would in the app. The chat input bar's
// maker is installed with it; an area installs any other screen hooks it needs.
platform::NavigationController& screenNavigation();
// The home tabs a login leaves on the screen, with whatever was opened over them taken away:
// pushed over the root screen the first time, as the app's start does, and kept from then on.
HomeViewController& home();
// home(), then a finger on the tab of the bottom bar titled `title`: the tab's screen now shown,
// or nullptr with an "error" event when the bar has no such tab or the tap did not show it.
platform::ViewController* tapHomeTab(const QString& title);

// tapHomeTab("通讯录"), then a finger on the friends' page in its page bar and on the header of
// every group that is closed: the friends' list with every group open, or nullptr with an
// "error" event.
Contact_View* openFriendsPage();

// A qun's chat as a finger reaches it: tapHomeTab("通讯录"), its "群组" page, and the chat button
// of the qun's header once the page lists it. then(the chat on top), or then(nullptr) after an
// "error" event when a step finds nothing to touch.
void openQunChat(const QString& qid, std::function<void(ChatViewController*)> then);

// A friend's chat as a finger reaches it: openFriendsPage, then the row showing `name`; nullptr
// with an "error" event when a step finds nothing to touch.
UserChatEx_VC* openFriendChat(const QString& name);
// A person's page as a finger reaches it: openFriendChat, the chat's menu and "查看资料". The page is as it is first drawn, from the local
// tables alone (it asks the server for the person once the event loop runs); nullptr with an
// "error" event when a step finds nothing to touch.
UserDetail_VC* openPersonPage(const QString& name);

// A finger's tap on a row of the table, scrolled into sight first: the table selects it as it
// would for the person. False when the table has no such row.
bool tapRow(platform::TableView* table, const platform::IndexPath& row);
// The first row whose cell shows a label reading exactly `text` (each row scrolled into sight
// to be read); nothing when no row shows it.
std::optional<platform::IndexPath> rowShowing(platform::TableView* table, const QString& text);
// tapRow on rowShowing. False when no row shows it.
bool tapRowShowing(platform::TableView* table, const QString& text);
// Typed into the focused field, one key press and release per character carrying its text (any
// script), so that the field's own input rule sees each key.
void typeKeys(QWidget* field, const QString& text);
// typeKeys into the chat bar's text field, then a finger on its send button. False, with an
// "error" event, when the bar takes no text or shows no send button.
bool sayThroughBar(UIChatToolbar* bar, const QString& text);
// Once the table shows a row reading `text` (looked for every 50 ms, as whenReady does), a
// finger on it and then(true); then(false) when no such row came within `ms` or the table went.
void tapRowWhenShown(platform::TableView* table, const QString& text, std::function<void(bool)> then, int ms = 15000);
// A finger's tap on the control (a button, ...), pressed and let go at its centre: it does what it
// does for the person, nothing when it takes no touches. False when it is not on the screen.
bool tapControl(QWidget* control);
// tapControl, with an "error" event naming the control when it is not on the screen.
bool tapShown(QWidget* control);
// A finger at the widget's middle as the window has it there: the press goes to whatever is on
// top at that point. False, with an "error" event naming what covers it, when that is not the
// widget or one of its children.
bool tapOnWindow(QWidget* widget);
// The same at `point` of the widget (its own coordinates).
bool tapAt(QWidget* widget, const QPoint& point);
// A right click at the widget's middle, the desktop's long press, as the window hands it on.
void longPress(QWidget* widget);
// A finger on the screen's menu button (its navigation bar's right item), then on `item` in the
// menu that opens. False, with an "error" event, when the button or the item is not there.
bool chooseMenuItem(platform::ViewController* screen, const QString& item);
// A finger's drag on the list from its middle by `dy` points (positive: the content follows the
// finger down), in steps, then let go: the list scrolls, bounces past its ends and tells its
// delegate as it does for the person.
void dragList(platform::ScrollView* list, int dy);

// Runs `then(true)` once `ready` holds, looking every 50 ms, or `then(false)` after `ms`.
void whenReady(std::function<bool()> ready, std::function<void(bool)> then, int ms = 15000);

// Runs a command line as if it had come on stdin (a verb that times another verb).
void runCommand(const QString& line);

using CommandHandler = std::function<void(const QString& line)>;
// Registers a verb; `usage` is listed by the "help" command.
struct DriverCommand {
    DriverCommand(const QString& verb, const QString& usage, CommandHandler handler);
};

}  // namespace e2e

class ContactHView_Base;
class Contact_VC;
namespace e2e {
// tapHomeTab("通讯录") and a finger on the page titled `title` in its page bar; then(the tab)
// once the page has slid in and put its menu button on the bar, then(nullptr) after an "error"
// event.
void whenContactsPageShown(const QString& title, std::function<void(Contact_VC*)> then);
// tapHomeTab("通讯录") and a finger on its "组织" page; once the page lists the header of an
// organisation showing `name` (looked for as whenReady does), then(that header); then(nullptr)
// after an "error" event when the page or the header does not come.
void whenOrgHeaderShown(const QString& name, std::function<void(ContactHView_Base*)> then);
}  // namespace e2e

// --- The notice list and an organisation's menu, as a finger reaches them ---
class ContactHView_Org;
class NotificationList_VC;
namespace e2e {
// The conversation list's row of the notices.
inline const QString kNoticeListRowTitle = QStringLiteral("通知");
// tapHomeTab("会话"), then the row showing kNoticeListRowTitle once listed: then(the notice list
// on top), or then(nullptr) after an "error" event.
void openNoticeList(std::function<void(NotificationList_VC*)> then);
// openNoticeList, then once a row shows `line`, a finger on its verify button and on `answer`
// in the alert that opens ("接受", "拒绝", ...); an "error" event when a step finds nothing.
void answerNotice(const QString& line, const QString& answer);
// whenOrgHeaderShown for an organisation's own header, with the hooks its chat button needs.
void findOrganizationHeader(const QString& orgName, std::function<void(ContactHView_Org*)> then);
// findOrganizationHeader, a finger held on the header, then on `item` in the menu that opens:
// then(true), or then(false) after an "error" event.
void chooseOrganizationMenuItem(const QString& orgName, const QString& item, std::function<void(bool)> then);
// findOrganizationHeader, its section opened by a finger on the header when closed, then the
// member's row showing `name`: then(the chat on top), or then(nullptr) after an "error" event.
void openMemberChat(const QString& orgName, const QString& name, std::function<void(UserChatEx_VC*)> then);
}  // namespace e2e

namespace e2e {

// The organisation's two-page screen through its entry point (what its conversation row calls),
// with a finger on its "公告" page: then(the screen) once the page bar has slid to the page (its
// menu button now the announcement page's), or then(nullptr) after an "error" event.
void openAnnouncementPage(const QString& orgId, std::function<void(platform::ViewController*)> then);
// openAnnouncementPage, then, once the page shows it, a finger on the card whose title reads
// `title`: then(true) with what the card opens on top, or then(false) after an "error" event when
// a step finds nothing to touch.
void openAnnouncementCard(const QString& orgId, const QString& title, std::function<void(bool)> then);
// openAnnouncementPage, a finger on its menu's "发布公告", and once the kind chooser is on top, on
// its tile titled `tile`: then(true) once tapped (the tile's screen, or its picker, follows), or
// then(false) after an "error" event when a step finds nothing to touch.
void openAnnouncementKind(const QString& orgId, const QString& tile, std::function<void(bool)> then);

}  // namespace e2e

// --- Announcement cards on an organisation's announcement page ---
namespace e2e {
// openAnnouncementPage, then, once the page shows it, then(the title of the card reading `title`,
// the card in sight), or then(nullptr) after an "error" event naming the cards shown.
void whenAnnouncementCardShown(const QString& orgId, const QString& title, std::function<void(QWidget*)> then);
// Whether the announcement page is on the screen and shows no card titled `title`.
bool announcementCardGone(const QString& title);
// One "annlist_state" event for the announcement page as it is now.
void reportAnnouncementList();
}  // namespace e2e

namespace e2e {

// --- The menu and the confirmation on top, as a finger answers them ---
// A finger on `item` in the menu on top (one a long press or a menu button opened): false, with
// an "error" event, when no menu is on top or it does not offer the item.
bool tapMenuItem(const QString& item);
// Once a confirmation with "确定" is on top and nothing fades, a finger on its "确定", then
// then(true); then(false) after an "error" event when none comes within the wait.
void confirmWhenShown(std::function<void(bool)> then = {});

}  // namespace e2e
