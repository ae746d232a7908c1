// Settings across app processes, through the screens: user 2 refuses strangers' messages on
// the do-not-disturb screen (a new screen shows it, the server holds it), renames himself (user
// 3's contacts, fetched anew, show the new name; user 1's chat with him shows it as soon as the
// server tells of it, and after user 1's restart; his own page lists his hobbies), changes his password (a wrong old one
// first; afterwards only the new one logs in), sends feedback of spaces (kept as typed),
// chooses a skin (still chosen after a restart) and logs out through the confirmation; and with
// "拒绝接收Pellion电话" switched on, user 3's call to him is answered as do-not-disturb. A
// picture chosen through the avatar of the personal settings becomes his avatar.
#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cstdio>

#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;

using EndToEndSettingsTest = e2e::EndToEndFixture;
using EndToEndSettingsCallTest = e2e::EndToEndSipFixture;

// One text column of the server's file for the query and its one bound value.
QString settingsServerText(const QString& dataDir, const char* sql, const QString& value) {
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(QDir(dataDir).filePath(QStringLiteral("server.sqlite")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray v = value.toUtf8();
            sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

QString storedSetting(const QString& dataDir, const QString& uid, const QString& key) {
    const QString config = settingsServerText(dataDir, "SELECT config FROM users WHERE uid = ?", uid);
    return QJsonDocument::fromJson(config.toUtf8()).object().value(key).toVariant().toString();
}

bool rowOn(const QVariantMap& e, const QString& title) {
    for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
        if (row.toMap().value(QStringLiteral("title")) == title) return row.toMap().value(QStringLiteral("on")).toBool();
    return false;
}

TEST_F(EndToEndSettingsTest, StrangersRefusedRenamedAndTheOtherSeesTheName) {
    auto drivers = loggedInTogether({2, 3});
    DriverProcess& two = *drivers[0];
    DriverProcess& three = *drivers[1];
    const QString stranger = QStringLiteral("拒绝接收陌生人的消息");

    const auto first = e2e::answerOf(two, QStringLiteral("settings-disturb"), QStringLiteral("settings_disturb"));
    EXPECT_FALSE(rowOn(first, stranger));
    const auto tapped = e2e::answerOf(two, QStringLiteral("settings-disturb-tap 1"), QStringLiteral("settings_disturb"));
    EXPECT_TRUE(rowOn(tapped, stranger));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return storedSetting(server.dataDir(), e2e::uidOf(2), QStringLiteral("refuse_stranger_msg")) == "1"; },
        e2e::kStepMs));
    const auto again = e2e::answerOf(two, QStringLiteral("settings-disturb"), QStringLiteral("settings_disturb"));
    EXPECT_TRUE(rowOn(again, stranger));

    const auto renamed = e2e::answerOf(two, QStringLiteral("settings-rename 李新名"), QStringLiteral("settings_personal"));
    EXPECT_EQ(renamed.value(QStringLiteral("nickname")), QStringLiteral("李新名"));

    // User 3's contacts fetched anew: a session on a device of his that has none stored.
    three.command(QStringLiteral("quit"));
    DriverProcess threeAgainProcess(homes.path() + QStringLiteral("/user3-other"));
    ASSERT_TRUE(threeAgainProcess.start(server.httpPort()));
    ASSERT_TRUE(threeAgainProcess.login(e2e::phoneOf(3)));
    DriverProcess* threeAgain = &threeAgainProcess;
    const auto names = e2e::answerOf(*threeAgain, QStringLiteral("settings-friend-names"), QStringLiteral("settings_friends"));
    EXPECT_TRUE(names.value(QStringLiteral("names")).toStringList().contains(QStringLiteral("李新名")))
        << names.value(QStringLiteral("names")).toStringList().join(QLatin1Char(',')).toStdString();
}

// A new name reaches those who show the person: 2 (李明) renames himself while 1 has their chat
// open; 1's chat opened again shows the new name, and still does after 1's app starts again.
// 2's own page lists the hobbies he was given (篮球, 摄影).
TEST_F(EndToEndSettingsTest, ANewNameReachesTheOtherWindowAlsoAfterItsRestart) {
    auto first = loggedIn(1);
    DriverProcess& one = *first;
    DriverProcess two(homes.path() + QStringLiteral("/user2"));
    ASSERT_TRUE(two.start(server.httpPort()));
    two.command(QStringLiteral("settings-install"));
    ASSERT_TRUE(two.login(e2e::phoneOf(2)));
    const auto titleOf = [](DriverProcess& d, const QString& expected) {
        // From the friend's row, which shows the name the chat is to show.
        EXPECT_TRUE(d.ask(QStringLiteral("chat-open ") + expected, QStringLiteral("chat_opened")));
        return e2e::answerOf(d, QStringLiteral("chat-report"), QStringLiteral("chat_report"),
                             [expected](const QVariantMap& e) { return e.value(QStringLiteral("title")) == expected; })
            .value(QStringLiteral("title"))
            .toString();
    };
    EXPECT_EQ(titleOf(one, QStringLiteral("李明")), QStringLiteral("李明"));

    const auto renamed = e2e::answerOf(two, QStringLiteral("settings-rename 李明明"), QStringLiteral("settings_personal"));
    EXPECT_EQ(renamed.value(QStringLiteral("nickname")), QStringLiteral("李明明"));
    EXPECT_TRUE(one.waitFor(QStringLiteral("push"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("type")) == QLatin1String("notify_user_info");
    }));
    EXPECT_EQ(titleOf(one, QStringLiteral("李明明")), QStringLiteral("李明明"));

    one.command(QStringLiteral("quit"));
    first.reset();
    DriverProcess again(homes.path() + QStringLiteral("/user1"));
    ASSERT_TRUE(again.start(server.httpPort()));
    ASSERT_TRUE(again.login(e2e::phoneOf(1)));
    EXPECT_EQ(titleOf(again, QStringLiteral("李明明")), QStringLiteral("李明明"));

    const auto page = e2e::answerOf(two, QStringLiteral("settings-personal"), QStringLiteral("settings_personal"));
    EXPECT_EQ(page.value(QStringLiteral("hobbies")).toString(), QStringLiteral("篮球、摄影"));
}

// The conversation row of the uid as conv-rows lists it; empty when it is not listed.
QVariantMap listedRow(const QVariantMap& e, const QString& uid) {
    for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
        if (row.toMap().value(QStringLiteral("opt_id")) == uid && row.toMap().value(QStringLiteral("category")).toInt() == 2)
            return row.toMap();
    return {};
}

// Whether the row names the person so, in its record and in its cell when that is on screen,
// and (when given) shows the avatar of that address.
auto rowShows(const QString& uid, const QString& name, const QString& avatar = QString()) {
    return [uid, name, avatar](const QVariantMap& e) {
        const QVariantMap row = listedRow(e, uid);
        if (row.value(QStringLiteral("title")) != name) return false;
        if (row.contains(QStringLiteral("name")) && row.value(QStringLiteral("name")) != name) return false;
        return avatar.isEmpty() || (row.value(QStringLiteral("avatar")) == avatar);
    };
}

// Whether every bubble of the other side on screen shows the avatar of that address.
auto othersBubblesShow(const QString& avatar) {
    return [avatar](const QVariantMap& e) {
        int seen = 0;
        for (const QVariant& row : e.value(QStringLiteral("rows")).toList()) {
            const QVariantMap r = row.toMap();
            if (r.value(QStringLiteral("mine")).toBool() || r.value(QStringLiteral("y")).toInt() < 0) continue;
            if (r.value(QStringLiteral("avatar")) != avatar) return false;
            ++seen;
        }
        return seen > 0;
    };
}

// A new name and avatar reach every place that shows them, through one notice: 2 (李明) has
// written to 1, whose 会话 row lists him and whose chat with him is open. 2 renames himself in
// his personal settings: 1's open chat is retitled in place and his row shows the new name; 2's
// own home title shows it. 2 then takes a new avatar: 1's open chat shows it on
// 2's bubbles and his row shows it. 1's app started again still lists the row so.
TEST_F(EndToEndSettingsTest, ANewNameAndAvatarReachEveryPlaceThatShowsThem) {
    const auto listShown = [this](const QString& home) {
        auto d = std::make_unique<DriverProcess>(home);
        EXPECT_TRUE(d->start(server.httpPort()));
        d->command(QStringLiteral("conv-show"));
        EXPECT_TRUE(d->waitFor(QStringLiteral("conv_list")));
        EXPECT_TRUE(d->login(e2e::phoneOf(1)));
        return d;
    };
    auto first = listShown(homes.path() + QStringLiteral("/user1"));
    DriverProcess& one = *first;
    auto second = loggedIn(2);
    DriverProcess& two = *second;
    const QString twoUid = e2e::uidOf(2);

    ASSERT_TRUE(send(two, e2e::uidOf(1), QStringLiteral("你好")).isValid());
    EXPECT_TRUE(one.ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), rowShows(twoUid, QStringLiteral("李明"))));
    ASSERT_TRUE(one.ask(QStringLiteral("chat-open 李明"), QStringLiteral("chat_opened")));

    const QString renamed = QStringLiteral("李明明");
    EXPECT_EQ(e2e::answerOf(two, QStringLiteral("settings-rename ") + renamed, QStringLiteral("settings_personal"))
                  .value(QStringLiteral("nickname")),
              renamed);
    // Read while it stays open, never opened again.
    EXPECT_TRUE(one.ask(QStringLiteral("chat-report"), QStringLiteral("chat_report"),
                        [renamed](const QVariantMap& e) { return e.value(QStringLiteral("title")) == renamed; }));
    EXPECT_TRUE(one.ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), rowShows(twoUid, renamed)));
    const auto own = e2e::answerOf(two, QStringLiteral("conv-titles"), QStringLiteral("conv_titles"),
                                   [renamed](const QVariantMap& e) { return e.value(QStringLiteral("home")) == renamed; });
    EXPECT_EQ(own.value(QStringLiteral("home")), renamed);

    QTemporaryDir dir;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    const QString path = dir.filePath(QStringLiteral("new.png"));
    ASSERT_TRUE(picture.save(path));
    const QString stored = e2e::answerOf(two, QStringLiteral("settings-avatar ") + path, QStringLiteral("settings_avatar"))
                               .value(QStringLiteral("stored"))
                               .toString();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(one.ask(QStringLiteral("chat-report"), QStringLiteral("chat_report"), othersBubblesShow(stored)));
    EXPECT_TRUE(one.ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), rowShows(twoUid, renamed, stored)));

    one.command(QStringLiteral("quit"));
    first.reset();
    auto again = listShown(homes.path() + QStringLiteral("/user1"));
    EXPECT_TRUE(again->ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), rowShows(twoUid, renamed, stored)));
}

TEST_F(EndToEndSettingsTest, PasswordFeedbackSkinAndLogout) {
    auto two = loggedIn(2);

    // A wrong old password is refused on the device.
    const auto refused =
        e2e::answerOf(*two, QStringLiteral("settings-password 654321 abc789"), QStringLiteral("settings_password"));
    EXPECT_EQ(refused.value(QStringLiteral("toasts")).toStringList(), QStringList{QStringLiteral("原密码错误")});
    EXPECT_EQ(refused.value(QStringLiteral("top")), QStringLiteral("ModifyPassword_ViewController"));
    const auto changed =
        e2e::answerOf(*two, QStringLiteral("settings-password 123456 abc789"), QStringLiteral("settings_password"));
    EXPECT_EQ(changed.value(QStringLiteral("toasts")).toStringList(), QStringList{QStringLiteral("更改密码成功!")});
    EXPECT_NE(changed.value(QStringLiteral("top")), QStringLiteral("ModifyPassword_ViewController"));

    // Feedback of spaces only reaches the server as typed.
    const auto sent = e2e::answerOf(*two, QStringLiteral("settings-feedback 3"), QStringLiteral("settings_feedback"));
    EXPECT_EQ(sent.value(QStringLiteral("top")), QStringLiteral("AboutUs_VC"));
    EXPECT_EQ(settingsServerText(server.dataDir(), "SELECT text FROM feedback WHERE uid = ? ORDER BY rowid DESC LIMIT 1",
                                 e2e::uidOf(2)),
              QStringLiteral("   "));

    // A chosen skin is still chosen after the app starts again, logged in with the new password.
    const auto chosen = e2e::answerOf(*two, QStringLiteral("settings-skin 3"), QStringLiteral("settings_skin"));
    EXPECT_EQ(chosen.value(QStringLiteral("style")).toInt(), 3);
    EXPECT_EQ(chosen.value(QStringLiteral("marked")).toInt(), 3);
    two->command(QStringLiteral("quit"));
    two.reset();
    auto restarted = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user2"));
    ASSERT_TRUE(restarted->start(server.httpPort()));
    ASSERT_TRUE(restarted->login(e2e::phoneOf(2), QStringLiteral("abc789")));
    const auto kept = e2e::answerOf(*restarted, QStringLiteral("settings-skin"), QStringLiteral("settings_skin"));
    EXPECT_EQ(kept.value(QStringLiteral("style")).toInt(), 3);
    EXPECT_EQ(kept.value(QStringLiteral("marked")).toInt(), 3);

    // "注销", "确定": the login screen.
    const auto out = e2e::answerOf(*restarted, QStringLiteral("settings-logout"), QStringLiteral("settings_logout"));
    EXPECT_EQ(out.value(QStringLiteral("top")), QStringLiteral("Login_VC"));
    EXPECT_FALSE(out.value(QStringLiteral("logged_in")).toBool());

    // The old password no longer logs in anywhere.
    DriverProcess other(homes.path() + QStringLiteral("/user2-other"));
    ASSERT_TRUE(other.start(server.httpPort()));
    other.command(QStringLiteral("login %1 123456").arg(e2e::phoneOf(2)));
    EXPECT_TRUE(other.waitFor(QStringLiteral("login_failed"), {}, e2e::kStepMs));
    EXPECT_EQ(other.count(QStringLiteral("connected")), 0);
}

// Milliseconds, by the driver's clock, from "登  录" tapped on the login screen on top until
// the session is on its screens with what the login fetched, or -1.
qint64 settingsLoginByHandMs(DriverProcess& d, int n) {
    const int connected = d.count(QStringLiteral("connected"));
    const int typed = d.count(QStringLiteral("login_form"));
    d.command(QStringLiteral("login-form %1 123456").arg(e2e::phoneOf(n)));
    const auto tapped = d.waitForNth(QStringLiteral("login_form"), typed, e2e::kStepMs);
    const auto ready = d.waitForNth(QStringLiteral("connected"), connected, e2e::kStepMs);
    if (!tapped || !ready) return -1;
    return ready->value(QStringLiteral("at")).toLongLong() - tapped->value(QStringLiteral("at")).toLongLong();
}

// A login after "注销" fetches what a first login fetches, with nothing left of the logout to
// wait for: it is on the screens about as soon. The first login of a process also loads what
// the process had not loaded yet, so the bound is generous; a login held up by a timer, the
// logout's deletions or the link's backoff takes seconds longer.
TEST_F(EndToEndSettingsTest, ALoginAfterALogoutIsOnTheScreensAboutAsSoonAsAFirstLogin) {
    DriverProcess two(homes.path() + QStringLiteral("/user2"));
    ASSERT_TRUE(two.start(server.httpPort()));
    const auto shown = e2e::answerOf(two, QStringLiteral("login-screen"), QStringLiteral("login_screen"));
    ASSERT_EQ(shown.value(QStringLiteral("top")).toString(), QStringLiteral("Login_VC"));
    const qint64 first = settingsLoginByHandMs(two, 2);
    ASSERT_GE(first, 0);

    const auto out = e2e::answerOf(two, QStringLiteral("settings-logout"), QStringLiteral("settings_logout"));
    ASSERT_EQ(out.value(QStringLiteral("top")).toString(), QStringLiteral("Login_VC"));
    const qint64 again = settingsLoginByHandMs(two, 2);
    ASSERT_GE(again, 0);
    std::printf("first login %lld ms, login after the logout %lld ms\n", static_cast<long long>(first),
                static_cast<long long>(again));
    EXPECT_LE(double(again), 1.5 * double(first) + 250) << "first " << first << " ms, again " << again << " ms";
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndSettingsTest, TheAvatarOfThePersonalSettingsTakesAChosenPicture) {
    auto two = loggedIn(2);
    QTemporaryDir dir;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("me.png"));
    ASSERT_TRUE(picture.save(path));
    const auto changed = e2e::answerOf(*two, QStringLiteral("settings-avatar ") + path, QStringLiteral("settings_avatar"));
    EXPECT_EQ(changed.value(QStringLiteral("menu")), QStringLiteral("修改头像"));
    const QString stored = changed.value(QStringLiteral("stored")).toString();
    EXPECT_EQ(settingsServerText(server.dataDir(), "SELECT avatar_url FROM users WHERE uid = ?", e2e::uidOf(2)), stored);
    EXPECT_EQ(changed.value(QStringLiteral("shown")).toString(), stored);
}

TEST_F(EndToEndSettingsCallTest, RefusingCallsOnTheScreenAnswersACallAsDoNotDisturb) {
    auto drivers = loggedInTogether({2, 3});
    DriverProcess& two = *drivers[0];
    DriverProcess& three = *drivers[1];
    for (const auto& d : drivers) ASSERT_TRUE(d->ask(QStringLiteral("call-watch"), QStringLiteral("call_watching")));
    const QString calls = QStringLiteral("拒绝接收Pellion电话");

    e2e::answerOf(two, QStringLiteral("settings-disturb"), QStringLiteral("settings_disturb"));
    const auto tapped = e2e::answerOf(two, QStringLiteral("settings-disturb-tap 4"), QStringLiteral("settings_disturb"));
    EXPECT_TRUE(rowOn(tapped, calls));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return storedSetting(server.dataDir(), e2e::uidOf(2), QStringLiteral("refuse_call_status")) == "1"; },
        e2e::kStepMs));

    three.command(QStringLiteral("call-chat 李明"));
    EXPECT_TRUE(three.waitFor(QStringLiteral("call_screen"),
                              [](const QVariantMap& e) {
                                  return e.value(QStringLiteral("status")).toString() == QStringLiteral("对方设为免打扰状态!");
                              },
                              30000));
    EXPECT_EQ(two.count(QStringLiteral("call_alert")), 0);
}

}  // namespace
