// The own-tags area of the end-to-end driver: the signed-in user's tag management screen and
// the do-not-disturb and volunteer switches, on the driver's phone window, through the
// widgets a finger would touch (clicks on the field's button, the chips, the remove button
// and its confirmation; a right-click is the desktop's long press).
//   owntags-open                 "更多", "个人设置" and the hobby row: the tag management screen
//   owntags-report               what the current page shows
//   owntags-type <text...>       types the text into the new-tag field (what was there goes)
//   owntags-add                  taps "新增"
//   owntags-recommended <name>   taps the recommended chip
//   owntags-hold <name>          long-presses the own chip: remove mode
//   owntags-remove <name>        taps the own chip's remove button and confirms
//   owntags-dismiss              closes the alerts on screen with "确定"
//   owntags-disturb <type>       the hobbies' (1) switch from the hobby map's menu,
//                                "防打扰设置"; the other types' switch screen pushed (no
//                                screen opens it)
//   owntags-volunteer            the volunteer switch from the volunteer map's menu
//   owntags-flip                 taps the switch of the switch screen on top
//   owntags-switch               reports that switch
// Events: owntags_page (own, recommended: chip names in order; field; placeholder; removing:
// chips in remove mode; alerts: messages of the alerts on screen; animating); owntags_switch
// (on, stored); alert {text} for centre toasts; error.
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "features/Setting/Gengduo_VC.h"
#include "features/Setting/PersonalSetting_VC.h"
#include "features/Tag/PersonalSetting_TagCell.h"
#include "features/Tag/TagDisturb_ViewController.h"
#include "features/Tag/TagManager_InputView.h"
#include "features/Tag/TagManager_TagView.h"
#include "features/Tag/TagManager_ViewController.h"
#include "features/Tag/TagMap_ViewController.h"
#include "foundation/TagKind.h"
#include "features/Tag/TagVolunteer_ViewController.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNSwitch.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"
#include "TestHelpers.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

// Centre toasts (the tag requests' refusals) become "alert" events, as the session's alerts do.
void reportToasts() {
    static const bool installed = [] {
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("alert"), {{QStringLiteral("text"), r.text}});
        });
        return true;
    }();
    Q_UNUSED(installed);
}

void click(QWidget* w, QPoint at = QPoint(-1, -1)) {
    if (w) testsupport::tap(w, at);
}

template <typename T>
T* top() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

TagManager_TagView* currentPage() {
    auto* screen = top<TagManager_ViewController>();
    return screen ? screen->_tagViewForCurrent() : nullptr;
}

TagButton* chipNamed(const QList<QPointer<TagButton>>& chips, const QString& name) {
    for (const auto& c : chips)
        if (c && c->model() && c->model()->strTagName == name) return c;
    return nullptr;
}

QStringList names(const QList<QPointer<TagButton>>& chips) {
    QStringList out;
    for (const auto& c : chips)
        if (c && c->model()) out << c->model()->strTagName;
    return out;
}

void showScreen(platform::ViewController* vc) {
    reportToasts();
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.popToRootViewController(false);
    nav.finishTransition();
    nav.pushViewController(vc, false);
    nav.finishTransition();
}

void report() {
    TagManager_TagView* page = currentPage();
    if (!page) return emitError(QStringLiteral("no tag management page"));
    QStringList removing, alerts;
    for (const auto& c : page->myButtons())
        if (c && c->removeStatus()) removing << c->model()->strTagName;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) alerts << alert->message();
    emitEvent(QStringLiteral("owntags_page"),
              {{QStringLiteral("own"), names(page->myButtons())},
               {QStringLiteral("recommended"), names(page->recommendButtons())},
               {QStringLiteral("field"), page->tagInputView()->tagTextFiled()->text()},
               {QStringLiteral("placeholder"), page->placeholderLabel() && page->placeholderLabel()->isVisible()},
               {QStringLiteral("removing"), removing},
               {QStringLiteral("alerts"), alerts},
               {QStringLiteral("animating"), page->isAnimating()}});
}

PNSwitch* topSwitch(bool* stored) {
    if (auto* d = top<TagDisturb_ViewController>()) {
        *stored = TagDisturb_ViewController::storedFlag(d->tagType());
        return d->disturbSwitch();
    }
    if (auto* v = top<TagVolunteer_ViewController>()) {
        *stored = TagVolunteer_ViewController::storedVolunteer();
        return v->volunteerSwitch();
    }
    return nullptr;
}

// "更多", "个人设置" and the row of one's hobbies, as a finger opens them; reported once the
// management screen is on top.
const e2e::DriverCommand openCommand(QStringLiteral("owntags-open"), QStringLiteral("owntags-open"), [](const QString&) {
    reportToasts();
    auto* more = qobject_cast<Gengduo_VC*>(e2e::tapHomeTab(Gengduo_VC::kTitle));
    platform::NavigationController& nav = e2e::screenNavigation();
    if (!more || !e2e::tapRowShowing(more->tableView(), Gengduo_VC::kPersonalTitle))
        return emitError(QStringLiteral("no personal settings entry"));
    nav.finishTransition();
    auto* personal = top<PersonalSetting_VC>();
    if (!personal || !e2e::tapRowShowing(personal->tableView(), PersonalSetting_TagCell::kHobbyTitle))
        return emitError(QStringLiteral("no hobby row in the personal settings"));
    nav.finishTransition();
    report();
});
const e2e::DriverCommand reportCommand(QStringLiteral("owntags-report"), QStringLiteral("owntags-report"),
                                       [](const QString&) { report(); });
const e2e::DriverCommand typeCommand(QStringLiteral("owntags-type"), QStringLiteral("owntags-type <text...>"),
                                     [](const QString& line) {
                                         TagManager_TagView* page = currentPage();
                                         if (!page) return emitError(QStringLiteral("no tag management page"));
                                         UITextFieldEx* field = page->tagInputView()->tagTextFiled();
                                         // What the field holds selected and typed over, key by key.
                                         field->selectAll();
                                         e2e::typeKeys(field, e2e::rest(line, 1));
                                         report();
                                     });
const e2e::DriverCommand addCommand(QStringLiteral("owntags-add"), QStringLiteral("owntags-add"), [](const QString&) {
    TagManager_TagView* page = currentPage();
    if (!page) return emitError(QStringLiteral("no tag management page"));
    click(page->tagInputView()->tagAddButton());
    report();
});
const e2e::DriverCommand recommendedCommand(
    QStringLiteral("owntags-recommended"), QStringLiteral("owntags-recommended <name>"), [](const QString& line) {
        TagManager_TagView* page = currentPage();
        TagButton* chip = page ? chipNamed(page->recommendButtons(), e2e::rest(line, 1)) : nullptr;
        if (!chip) return emitError(QStringLiteral("no recommended chip ") + e2e::rest(line, 1));
        click(chip->backgroundButton());
        report();
    });
const e2e::DriverCommand holdCommand(QStringLiteral("owntags-hold"), QStringLiteral("owntags-hold <name>"),
                                     [](const QString& line) {
                                         TagManager_TagView* page = currentPage();
                                         TagButton* chip = page ? chipNamed(page->myButtons(), e2e::rest(line, 1)) : nullptr;
                                         if (!chip) return emitError(QStringLiteral("no own chip ") + e2e::rest(line, 1));
                                         QWidget* target = chip->backgroundButton();
                                         const QPoint at = target->rect().center();
                                         QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
                                         QApplication::sendEvent(target, &rightClick);
                                         report();
                                     });
const e2e::DriverCommand removeCommand(
    QStringLiteral("owntags-remove"), QStringLiteral("owntags-remove <name>"), [](const QString& line) {
        TagManager_TagView* page = currentPage();
        TagButton* chip = page ? chipNamed(page->myButtons(), e2e::rest(line, 1)) : nullptr;
        if (!chip || !chip->removeStatus()) return emitError(QStringLiteral("no chip in remove mode ") + e2e::rest(line, 1));
        click(chip->removeButton());
        const auto shown = AlertView_Manager::shared().alertViews();
        auto* confirm = shown.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(shown.last());
        if (!confirm || confirm->message() != TagButton::kRemoveMessage || !confirm->buttonWithTitle(QStringLiteral("确定")))
            return emitError(QStringLiteral("no removal confirmation"));
        click(confirm->buttonWithTitle(QStringLiteral("确定")));
        report();
    });
const e2e::DriverCommand dismissCommand(QStringLiteral("owntags-dismiss"), QStringLiteral("owntags-dismiss"),
                                        [](const QString&) {
                                            for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                                                if (platform::Button* ok = a->buttonWithTitle(QStringLiteral("确定"))) click(ok);
                                            report();
                                        });

void reportSwitch() {
    bool stored = false;
    PNSwitch* s = topSwitch(&stored);
    if (!s) return emitError(QStringLiteral("no switch screen"));
    emitEvent(QStringLiteral("owntags_switch"), {{QStringLiteral("on"), s->isOn()}, {QStringLiteral("stored"), stored}});
}

// The switch screen of a tag map's menu: the discover tab's row of the map (through the tag map
// area's verb, with a position source that refuses: the menu needs no position), then, once the
// map is on top, its menu's "防打扰设置"; reported once the switch screen is on top.
void openSwitchFromMap(const QString& row) {
    reportToasts();
    e2e::runCommand(QStringLiteral("tagmap-discover none ") + row);
    e2e::whenReady([] { return top<TagMap_ViewController>() != nullptr; }, [row](bool shown) {
        auto* map = top<TagMap_ViewController>();
        if (!shown || !map) return emitError(QStringLiteral("the discover row opened no tag map: ") + row);
        if (!e2e::chooseMenuItem(map, TagMap_ViewController::kDisturbItem)) return;
        e2e::whenReady(
            [] {
                e2e::screenNavigation().finishTransition();
                bool stored = false;
                return topSwitch(&stored) != nullptr;
            },
            [](bool opened) {
                if (!opened) return emitError(QStringLiteral("the menu opened no switch screen"));
                reportSwitch();
            });
    });
}

const e2e::DriverCommand disturbCommand(QStringLiteral("owntags-disturb"), QStringLiteral("owntags-disturb <type>"),
                                        [](const QString& line) {
                                            const qint64 type = e2e::word(line, 1).toLongLong();
                                            // The hobby map's menu opens the hobbies' switch.
                                            if (type == tagTypeValue(TagType::Hobby)) return openSwitchFromMap(QStringLiteral("爱好地图"));
                                            // No screen opens the switch of needs and skills (the
                                            // volunteer map's menu opens the volunteer switch): pushed.
                                            auto* vc = new TagDisturb_ViewController;
                                            vc->setTagType(type);
                                            showScreen(vc);
                                            reportSwitch();
                                        });
const e2e::DriverCommand volunteerCommand(QStringLiteral("owntags-volunteer"), QStringLiteral("owntags-volunteer"),
                                          [](const QString&) { openSwitchFromMap(QStringLiteral("志愿者地图")); });
const e2e::DriverCommand flipCommand(QStringLiteral("owntags-flip"), QStringLiteral("owntags-flip"), [](const QString&) {
    bool stored = false;
    PNSwitch* s = topSwitch(&stored);
    if (!s) return emitError(QStringLiteral("no switch screen"));
    click(s);
    reportSwitch();
});
const e2e::DriverCommand switchCommand(QStringLiteral("owntags-switch"), QStringLiteral("owntags-switch"),
                                       [](const QString&) { reportSwitch(); });

}  // namespace
