// Settings in the driver, through the screens a person touches: the "more" tab's entries, the
// do-not-disturb switches, the nickname typed into the personal settings' editor, the password
// form, the feedback form, the skin chooser and the logout confirmation.
//   settings-disturb                  "更多", "免打扰"; the switches once the server's settings came
//   settings-disturb-tap <row>        taps the switch of that row (0 to 4) on the screen shown
//   settings-rename <name>            "更多", "个人设置", "昵称", the name typed, done; back on the
//                                     settings once the server stored it
//   settings-install                  before the login: the tag lists the login brings are
//                                     stored, as the app's start sets up
//   settings-personal                 "更多", "个人设置": the nickname and the hobby row's text
//   settings-password <old> <new>     "更多", "个人设置", "修改密码", the three fields typed, done
//   settings-avatar <path>            "更多", "个人设置", the avatar tapped, the menu's album item
//                                     and that file chosen in the dialog; once the server stored it
//   settings-feedback <count>         "更多", "关于Pellion", "反馈信息", that many spaces typed, "提  交"
//   settings-skin [index]             "更多", "通用设置", "更换主题"; with an index, taps that
//                                     skin's picture
//   settings-logout                   "更多", "注销", "确定" (the login screen under the tabs, as
//                                     in the app)
//   settings-friend-names             the contacts tab's friend rows, every group opened
// Events: settings_disturb {rows: [{title, on}]}; settings_personal {nickname, hobbies (only for
// settings-personal)}; settings_avatar {menu, stored, shown} (the source menu's title, the stored and
// the shown address); settings_password
// {top, toasts}; settings_feedback {top}; settings_skin {style, name, marked}; settings_logout {top,
// logged_in}; settings_friends {names}.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

#include "DriverCore.h"
#include "foundation/PNColor.h"
#include "features/Account/Login_VC.h"
#include "features/Contacts/ContactFriend_View.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Contact_View.h"
#include "features/Home/HomeViewController.h"
#include "uikit/SNPageBar.h"
#include "features/Setting/AboutUs_VC.h"
#include "features/Setting/ChangeSkin_VC.h"
#include "features/Setting/DisturbSetting_ViewController.h"
#include "features/Setting/FeedbackViewController.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Setting/GeneralSetting_ViewController.h"
#include "features/Setting/InputViewController.h"
#include "features/Setting/ModifyPassword_ViewController.h"
#include "features/Setting/PersonalSetting_VC.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/Tag/PersonalSetting_TagCell.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "features/Picture/PicturePicker.h"
#include "ui/FilePicker.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNSwitch.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitEvent;

const QString kSettingsMoreTab = QStringLiteral("更多");

// The toasts shown since the last password step.
QStringList& settingsToasts() {
    static QStringList toasts;
    return toasts;
}

template <typename T>
T* settingsTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

void settingsSettle() {
    e2e::screenNavigation().finishTransition();
    QApplication::processEvents();
}

// The "more" tab's screen, shown by a finger on its tab, with the entry tapped.
bool settingsOpenEntry(const QString& entry) {
    auto* more = qobject_cast<Gengduo_VC*>(e2e::tapHomeTab(kSettingsMoreTab));
    if (!more) return false;
    if (!e2e::tapRowShowing(more->tableView(), entry)) {
        e2e::emitError(QStringLiteral("no entry ") + entry);
        return false;
    }
    settingsSettle();
    return true;
}

void settingsReportDisturb() {
    auto* screen = settingsTop<DisturbSetting_ViewController>();
    if (!screen) return e2e::emitError(QStringLiteral("no do-not-disturb screen on top"));
    QVariantList rows;
    for (int row = 0; row < DisturbSetting_ViewController::kRowCount; ++row) {
        PNSwitch* s = screen->switchForRow(row);
        rows << QVariantMap{{QStringLiteral("title"), DisturbSetting_ViewController::settingArray().at(row).title},
                            {QStringLiteral("on"), s && s->isOn()}};
    }
    emitEvent(QStringLiteral("settings_disturb"), {{QStringLiteral("rows"), rows}});
}

const e2e::DriverCommand settingsDisturb(QStringLiteral("settings-disturb"), QStringLiteral("settings-disturb"),
                                         [](const QString&) {
    if (!settingsOpenEntry(Gengduo_VC::kDisturbTitle)) return;
    e2e::whenReady(
        [] {
            auto* screen = settingsTop<DisturbSetting_ViewController>();
            return screen && screen->settingStatusDic().has_value();
        },
        [](bool ok) {
            if (!ok) return e2e::emitError(QStringLiteral("the settings did not come"));
            settingsReportDisturb();
        });
});

const e2e::DriverCommand settingsDisturbTap(QStringLiteral("settings-disturb-tap"), QStringLiteral("settings-disturb-tap <row>"),
                                            [](const QString& line) {
    auto* screen = settingsTop<DisturbSetting_ViewController>();
    if (!screen) return e2e::emitError(QStringLiteral("no do-not-disturb screen on top"));
    PNSwitch* s = screen->switchForRow(e2e::word(line, 1).toInt());
    if (!s) return e2e::emitError(QStringLiteral("no such switch"));
    testsupport::tap(s);
    QApplication::processEvents();
    settingsReportDisturb();
});

const e2e::DriverCommand settingsRename(QStringLiteral("settings-rename"), QStringLiteral("settings-rename <name>"),
                                        [](const QString& line) {
    const QString name = e2e::rest(line, 1);
    if (!settingsOpenEntry(Gengduo_VC::kPersonalTitle)) return;
    auto* personal = settingsTop<PersonalSetting_VC>();
    if (!personal || !e2e::tapRowShowing(personal->tableView(), PersonalSetting_VC::kNicknameTitle)) return e2e::emitError(QStringLiteral("no nickname row"));
    settingsSettle();
    auto* input = settingsTop<InputViewController>();
    if (!input || !input->nickTextField()) return e2e::emitError(QStringLiteral("no nickname editor"));
    // The old name selected and typed over, key by key.
    input->nickTextField()->setFocus();
    input->nickTextField()->selectAll();
    e2e::typeKeys(input->nickTextField(), name);
    testsupport::tap(input->doneButton());
    settingsSettle();
    // Done when the settings screen is back and its nickname row shows the new name.
    e2e::whenReady(
        [name] {
            auto* shown = settingsTop<PersonalSetting_VC>();
            return shown && shown->descriptionOf(PersonalSetting_VC::kNicknameTitle) == name;
        },
        [](bool ok) {
            auto* shown = settingsTop<PersonalSetting_VC>();
            if (!ok || !shown) return e2e::emitError(QStringLiteral("the new name was not stored"));
            emitEvent(QStringLiteral("settings_personal"),
                      {{QStringLiteral("nickname"), shown->descriptionOf(PersonalSetting_VC::kNicknameTitle)}});
        });
});

const e2e::DriverCommand settingsAvatar(QStringLiteral("settings-avatar"), QStringLiteral("settings-avatar <path>"),
                                        [](const QString& line) {
    const QString path = e2e::rest(line, 1);
    if (!settingsOpenEntry(Gengduo_VC::kPersonalTitle)) return;
    QPointer<PersonalSetting_VC> personal(settingsTop<PersonalSetting_VC>());
    if (!personal || !personal->avatarView()) return e2e::emitError(QStringLiteral("no avatar on the personal settings"));
    const auto me = CD_UserManager::getUserByUid(e2e::session().myUid());
    const QString before = me ? me->avatar_url() : QString();
    if (!e2e::tapOnWindow(personal->avatarView())) return;
    // The source menu comes a moment after the tap.
    e2e::whenReady(
        [] {
            const auto alerts = AlertView_Manager::shared().alertViews();
            return !alerts.isEmpty() && qobject_cast<AlertView_Choose*>(alerts.last());
        },
        [personal, path, before](bool shown) {
            if (!shown) return e2e::emitError(QStringLiteral("the avatar tap showed no menu"));
            auto* menu = qobject_cast<AlertView_Choose*>(AlertView_Manager::shared().alertViews().last());
            const QString menuTitle = menu->title();
            platform::Button* album = menu->itemButtonWithItem(QString::fromUtf8(PicturePicker::kAlbumTitle));
            if (!album) return e2e::emitError(QStringLiteral("the avatar menu offers no album"));
            platform::FilePicker::setNextChoice(path);
            e2e::tapShown(album);
            const QString uid = e2e::session().myUid();
            e2e::whenReady(
                [uid, before] {
                    const auto now = CD_UserManager::getUserByUid(uid);
                    return now && !now->avatar_url().isEmpty() && now->avatar_url() != before;
                },
                [personal, uid, menuTitle](bool stored) {
                    if (!stored || !personal || !personal->avatarView())
                        return e2e::emitError(QStringLiteral("the new avatar was not stored"));
                    emitEvent(QStringLiteral("settings_avatar"),
                              {{QStringLiteral("menu"), menuTitle},
                               {QStringLiteral("stored"), CD_UserManager::getUserByUid(uid)->avatar_url()},
                               {QStringLiteral("shown"), personal->avatarView()->avatarPath()}});
                });
        });
});

const e2e::DriverCommand settingsInstall(QStringLiteral("settings-install"), QStringLiteral("settings-install"),
                                         [](const QString&) { TagHooks::install(); });

const e2e::DriverCommand settingsPersonal(QStringLiteral("settings-personal"), QStringLiteral("settings-personal"),
                                          [](const QString&) {
    if (!settingsOpenEntry(Gengduo_VC::kPersonalTitle)) return;
    auto* personal = settingsTop<PersonalSetting_VC>();
    if (!personal) return e2e::emitError(QStringLiteral("no personal settings"));
    auto* tags = personal->view()->findChild<PersonalSetting_TagCell*>();
    emitEvent(QStringLiteral("settings_personal"),
              {{QStringLiteral("nickname"), personal->descriptionOf(PersonalSetting_VC::kNicknameTitle)},
               {QStringLiteral("hobbies"), tags && tags->tagsLbl() ? tags->tagsLbl()->text() : QString()}});
});

const e2e::DriverCommand settingsPassword(QStringLiteral("settings-password"), QStringLiteral("settings-password <old> <new>"),
                                          [](const QString& line) {
    settingsToasts().clear();
    UINotify::setRecorder([](const UINotifyRecord& r) { settingsToasts() << r.text; });
    if (!settingsOpenEntry(Gengduo_VC::kPersonalTitle)) return;
    auto* personal = settingsTop<PersonalSetting_VC>();
    if (!personal || !e2e::tapRowShowing(personal->tableView(), PersonalSetting_VC::kPasswordTitle)) return e2e::emitError(QStringLiteral("no password row"));
    settingsSettle();
    auto* form = settingsTop<ModifyPassword_ViewController>();
    if (!form || !form->originalPWText()) return e2e::emitError(QStringLiteral("no password form"));
    e2e::typeKeys(form->originalPWText(), e2e::word(line, 1));
    e2e::typeKeys(form->newPWText(), e2e::word(line, 2));
    e2e::typeKeys(form->confirmNewPWText(), e2e::word(line, 2));
    testsupport::tap(form->doneButton());
    QPointer<ModifyPassword_ViewController> weak(form);
    // Answered by a toast (an "alert" event); the form leaves after a success.
    e2e::whenReady([weak] { return !weak || weak->doneButton()->isEnabled(); },
                   [](bool) {
                       settingsSettle();
                       platform::ViewController* top = e2e::screenNavigation().topViewController();
                       emitEvent(QStringLiteral("settings_password"),
                                 {{QStringLiteral("top"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()},
                                  {QStringLiteral("toasts"), settingsToasts()}});
                   });
});

const e2e::DriverCommand settingsFeedback(QStringLiteral("settings-feedback"), QStringLiteral("settings-feedback <count>"),
                                          [](const QString& line) {
    if (!settingsOpenEntry(Gengduo_VC::kAboutTitle)) return;
    auto* about = settingsTop<AboutUs_VC>();
    if (!about || !e2e::tapRowShowing(about->tableView(), AboutUs_VC::kFeedbackTitle)) return e2e::emitError(QStringLiteral("no feedback entry"));
    settingsSettle();
    auto* form = settingsTop<FeedbackViewController>();
    if (!form || !form->feedbackText()) return e2e::emitError(QStringLiteral("no feedback form"));
    QTest::keyClicks(form->feedbackText(), QString(e2e::word(line, 1).toInt(), QLatin1Char(' ')));
    testsupport::tap(form->commitButton());
    e2e::whenReady([] { return settingsTop<AboutUs_VC>() != nullptr; },
                   [](bool) {
                       platform::ViewController* top = e2e::screenNavigation().topViewController();
                       emitEvent(QStringLiteral("settings_feedback"),
                                 {{QStringLiteral("top"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()}});
                   });
});

const e2e::DriverCommand settingsSkin(QStringLiteral("settings-skin"), QStringLiteral("settings-skin [index]"),
                                      [](const QString& line) {
    if (!settingsOpenEntry(Gengduo_VC::kGeneralTitle)) return;
    auto* general = settingsTop<GeneralSetting_ViewController>();
    if (!general) return e2e::emitError(QStringLiteral("no general settings"));
    if (!e2e::tapRowShowing(general->tableView(), GeneralSetting_ViewController::kThemeTitle))
        return e2e::emitError(QStringLiteral("no theme row"));
    settingsSettle();
    auto* chooser = settingsTop<ChangeSkin_VC>();
    if (!chooser) return e2e::emitError(QStringLiteral("no skin chooser"));
    const QString index = e2e::word(line, 1);
    if (!index.isEmpty()) {
        const auto cells = chooser->cells();
        const int i = index.toInt();
        if (i < 0 || i >= cells.size()) return e2e::emitError(QStringLiteral("no such skin"));
        testsupport::tap(cells.at(i)->button());
        QApplication::processEvents();
    }
    int marked = -1;
    const auto cells = chooser->cells();
    for (int i = 0; i < cells.size(); ++i)
        if (!cells.at(i)->selectedIcon()->isHidden()) marked = i;
    emitEvent(QStringLiteral("settings_skin"), {{QStringLiteral("style"), qint64(PNColor::c()->style())},
                                                {QStringLiteral("name"), PNColor::c()->styleName()},
                                                {QStringLiteral("marked"), marked}});
});

const e2e::DriverCommand settingsLogout(QStringLiteral("settings-logout"), QStringLiteral("settings-logout"),
                                        [](const QString&) {
    platform::NavigationController& nav = e2e::screenNavigation();
    // As in the app after a login: the login screen at the bottom, the tabs over it.
    nav.setViewControllers({new Login_VC, new HomeViewController}, false);
    settingsSettle();
    auto* more = qobject_cast<Gengduo_VC*>(e2e::tapHomeTab(kSettingsMoreTab));
    if (!more) return;
    if (!e2e::tapRowShowing(more->tableView(), Gengduo_VC::kLogoutTitle)) return e2e::emitError(QStringLiteral("no logout entry"));
    auto* confirm = qobject_cast<AlertView_Alert*>(more->actionSheet());
    if (!confirm || !confirm->buttonWithTitle(Gengduo_VC::kLogoutConfirmButton))
        return e2e::emitError(QStringLiteral("no confirmation"));
    testsupport::tap(confirm->buttonWithTitle(Gengduo_VC::kLogoutConfirmButton));
    e2e::whenReady([] { return settingsTop<Login_VC>() != nullptr; },
                   [](bool) {
                       settingsSettle();
                       platform::ViewController* top = e2e::screenNavigation().topViewController();
                       emitEvent(QStringLiteral("settings_logout"),
                                 {{QStringLiteral("top"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()},
                                  {QStringLiteral("logged_in"), e2e::session().isLogined()}});
                   });
});

const e2e::DriverCommand settingsFriendNames(QStringLiteral("settings-friend-names"), QStringLiteral("settings-friend-names"),
                                             [](const QString&) {
    Contact_View* friends = e2e::openFriendsPage();
    if (!friends) return;
    QStringList names;
    for (QLabel* label : friends->tableView()->findChildren<QLabel*>())
        if (label->isVisibleTo(friends->tableView()) && !label->text().isEmpty()) names << label->text();
    emitEvent(QStringLiteral("settings_friends"), {{QStringLiteral("names"), names}});
});

}  // namespace
