#pragma once
// What every part of the end-to-end driver shares: the event line writer, the command table and
// the app session. Each area of the driver (DriverChat.cxx, ...) adds its verbs with a
// DriverCommand at namespace scope, so areas never edit one another's files.
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>

class GetData;
class QWidget;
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

// A finger's tap on a row of the table, scrolled into sight first: the table selects it as it
// would for the person. False when the table has no such row.
bool tapRow(platform::TableView* table, const platform::IndexPath& row);
// tapRow on the first row whose cell shows a label reading exactly `text` (each row scrolled
// into sight to be read). False when no row shows it.
bool tapRowShowing(platform::TableView* table, const QString& text);
// Typed into the focused field, one key press and release per character carrying its text (any
// script), so that the field's own input rule sees each key.
void typeKeys(QWidget* field, const QString& text);
// A finger's tap on the control (a button, ...), pressed and let go at its centre: it does what it
// does for the person, nothing when it takes no touches. False when it is not on the screen.
bool tapControl(QWidget* control);
// tapControl, with an "error" event naming the control when it is not on the screen.
bool tapShown(QWidget* control);
// A finger at the widget's middle as the window has it there: the press goes to whatever is on
// top at that point. False, with an "error" event naming what covers it, when that is not the
// widget or one of its children.
bool tapOnWindow(QWidget* widget);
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
