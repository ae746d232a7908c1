// The SIP manager against SIPp as registrar and peer on 127.0.0.1: registration with the
// login hash, the account's life across restarts, the files it keeps, what the settings store
// changes, and calls placed, taken and refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mediastreamer2/msfileplayer.h>
#include <mediastreamer2/msfilter.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include "AlertChecks.h"
#include "SipTestSupport.h"
#include "client/GetData/GetData.h"
#include "foundation/Paths.h"

namespace {

using siptest::kLoginHash;
using siptest::SipTest;
using testsupport::SippProcess;

QStringList registrarSets(const QString& user, const QString& pass) {
    return {QStringLiteral("user"), user, QStringLiteral("pass"), pass, QStringLiteral("realm"), QStringLiteral("127.0.0.1")};
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(SipTest, RegistersWithTheLoginHashAndIsRefusedWithAWrongOne) {
    const struct {
        const char* password;
        int outcome;
        const char* lastReply;
    } cases[] = {{"right", LinphoneManager::RegOk, "SIP/2.0 200 OK"},
                 {"wrong", LinphoneManager::RegFailed, "SIP/2.0 403 Forbidden"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        LinphoneManager::resetInstanceForTesting();
        registrations.clear();
        SippProcess registrar;
        ASSERT_TRUE(registrar.start(QStringLiteral("register.xml"), registrarSets(QStringLiteral("1001"), kLoginHash)));
        ASSERT_TRUE(startCore());
        setAccount(QStringLiteral("1001"), registrar.hostPort(),
                   QLatin1String(c.password) == QLatin1String("right") ? kLoginHash : QStringLiteral("0000"));
        ASSERT_TRUE(waitRegistration(c.outcome)) << registrations.size();
        EXPECT_FALSE(registrations.contains(c.outcome == LinphoneManager::RegOk ? LinphoneManager::RegFailed
                                                                                : LinphoneManager::RegOk));
        const QStringList lines = registrar.firstLines();
        ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("REGISTER sip:127.0.0.1")));
        EXPECT_EQ(lines[1], QStringLiteral("SIP/2.0 401 Unauthorized"));
        EXPECT_TRUE(lines[2].startsWith(QLatin1String("REGISTER")));
        EXPECT_EQ(lines[3], QLatin1String(c.lastReply));
        EXPECT_TRUE(registrar.messages().contains(QLatin1String("transport=tcp")) ||
                    registrar.messages().contains(QLatin1String("SIP/2.0/TCP")));
        EXPECT_TRUE(registrar.messages().contains(QLatin1String("User-Agent: vodorer")));
    }
}

TEST_F(SipTest, TheCoreFileKeepsOnlyTheHa1AndOnlyForItsOwner) {
    // A home folder of its own: the core must write nothing there, only under the data root.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    SippProcess registrar;
    ASSERT_TRUE(registrar.start(QStringLiteral("register.xml"), registrarSets(QStringLiteral("1001"), kLoginHash)));
    ASSERT_TRUE(startCore());
    setAccount(QStringLiteral("1001"), registrar.hostPort(), kLoginHash);
    ASSERT_TRUE(waitRegistration(LinphoneManager::RegOk));
    LinphoneManager::instance().destroyLibLinphone();

    const QString rc = LinphoneManager::documentFile(QStringLiteral(".linphonerc"));
    const QString content = readFile(rc);
    EXPECT_TRUE(content.contains(
        QStringLiteral("ha1=") + LinphoneCoreSettingsStore::ha1(QStringLiteral("1001"), QStringLiteral("127.0.0.1"), kLoginHash)));
    EXPECT_FALSE(content.contains(kLoginHash));
    EXPECT_FALSE(content.contains(QLatin1String("passwd=")));
    struct stat st {};
    ASSERT_EQ(::stat(rc.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No log line carries the password either.
    EXPECT_FALSE(readFile(platform::Paths::documents() + QStringLiteral("/console.log")).contains(kLoginHash));

    // Every file the core made is under the data root.
    qputenv("HOME", oldHome);
    QDirIterator outside(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList strays;
    // The sound server's client library keeps its own runtime link there; that is not ours.
    while (outside.hasNext()) {
        const QString path = outside.next();
        if (!path.contains(QLatin1String("/.config"))) strays << path;
        else if (!path.endsWith(QLatin1String("/.config")) && !path.contains(QLatin1String("/.config/pulse"))) strays << path;
    }
    EXPECT_TRUE(strays.isEmpty()) << strays.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(platform::Paths::documents() + QStringLiteral("/.linphonerc")));
    // ... and in the documents folder, not beside it under a name glued to the folder's.
    const QStringList beside = QDir(platform::Paths::root()).entryList({QStringLiteral("Documents?*")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(beside.isEmpty()) << beside.join(QLatin1Char(' ')).toStdString();
}

// The core rings, rings back and plays hold from the app's own sound files: the machine has none
// of the SIP library's, and a sound the core cannot open is silence.
TEST_F(SipTest, TheCoreRingsAndRingsBackWithTheAppsOwnSounds) {
    ASSERT_TRUE(startCore());
    LinphoneCore* lc = LinphoneManager::getLc();
    // Hold music is the core's only while it plays to a sound device (this machine may have none).
    const struct {
        const char* file;
        const char* (*inCore)(const LinphoneCore*);
    } sounds[] = {{"sip/ring.wav", linphone_core_get_ring},
                  {"sip/ringback.wav", linphone_core_get_ringback},
                  {"sip/hold.wav", nullptr}};
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.file);
        const QString path = LinphoneManager::bundleFile(QLatin1String(s.file));
        ASSERT_FALSE(path.isEmpty()) << "not among the resources";
        EXPECT_TRUE(path.startsWith(platform::Paths::resources() + QLatin1Char('/')));
        if (s.inCore) {
            EXPECT_EQ(QString::fromUtf8(s.inCore(lc)), path);
        }
        // The core's own file player opens it and finds sound in it.
        MSFilter* player = ms_factory_create_filter(linphone_core_get_ms_factory(lc), MS_FILE_PLAYER_ID);
        ASSERT_NE(player, nullptr);
        const QByteArray file = path.toUtf8();
        EXPECT_EQ(ms_filter_call_method(player, MS_FILE_PLAYER_OPEN, const_cast<char*>(file.constData())), 0);
        int rate = 0, durationMs = 0;
        ms_filter_call_method(player, MS_FILTER_GET_SAMPLE_RATE, &rate);
        ms_filter_call_method(player, MS_PLAYER_GET_DURATION, &durationMs);
        EXPECT_GE(rate, 8000);
        EXPECT_GE(durationMs, 1000);
        ms_filter_call_method_noarg(player, MS_FILE_PLAYER_CLOSE);
        ms_filter_destroy(player);
    }
}

TEST_F(SipTest, SigningOutClearsTheAccountFromTheFileAlsoWithoutACore) {
    ASSERT_TRUE(startCore());
    setAccount(QStringLiteral("1001"), QStringLiteral("127.0.0.1:9"), kLoginHash);
    // The after-call delay ended the core: only the file holds the account now.
    LinphoneManager::instance().destroyLibLinphone();
    const QString rc = LinphoneManager::documentFile(QStringLiteral(".linphonerc"));
    const QString ha1 = LinphoneCoreSettingsStore::ha1(QStringLiteral("1001"), QStringLiteral("127.0.0.1"), kLoginHash);
    ASSERT_TRUE(readFile(rc).contains(ha1));

    GetData::data().removeCallAccount();
    const QString after = readFile(rc);
    EXPECT_FALSE(after.contains(ha1));
    EXPECT_FALSE(after.contains(QLatin1String("sip:1001@")));
    // A core started later (the next user's first call) finds no account.
    ASSERT_TRUE(startCore());
    EXPECT_EQ(linphone_core_get_default_account(LinphoneManager::getLc()), nullptr);
    EXPECT_EQ(linphone_core_get_auth_info_list(LinphoneManager::getLc()), nullptr);
}

TEST_F(SipTest, AnAccountSurvivesARestartAndTwoStartsMakeOneCore) {
    SippProcess registrar;
    ASSERT_TRUE(registrar.start(QStringLiteral("register.xml"), registrarSets(QStringLiteral("1001"), kLoginHash), 2));
    ASSERT_TRUE(startCore());
    LinphoneCore* first = LinphoneManager::getLc();
    LinphoneManager::instance().startLibLinphone();
    EXPECT_EQ(LinphoneManager::getLc(), first) << "a second start makes no second core";
    // An unanswered incoming call rings as long as the caller waits for it.
    EXPECT_GE(linphone_core_get_inc_timeout(first), 60);
    setAccount(QStringLiteral("1001"), registrar.hostPort(), kLoginHash);
    ASSERT_TRUE(waitRegistration(LinphoneManager::RegOk));

    LinphoneManager::instance().destroyLibLinphone();
    EXPECT_FALSE(LinphoneManager::isLcReady());
    EXPECT_THROW(LinphoneManager::getLc(), LinphoneCoreException);
    EXPECT_EQ(coreUpdates.last(), quintptr(0));

    // A new manager (a new run) reads the account back from the file and registers again.
    LinphoneManager::resetInstanceForTesting();
    registrations.clear();
    ASSERT_TRUE(startCore());
    LinphoneCoreSettingsStore store;
    EXPECT_EQ(store.stringForKey(QStringLiteral("username_preference")), QStringLiteral("1001"));
    EXPECT_EQ(store.stringForKey(QStringLiteral("domain_preference")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(store.stringForKey(QStringLiteral("proxy_preference")), registrar.hostPort());
    EXPECT_EQ(store.stringForKey(QStringLiteral("transport_preference")), QStringLiteral("tcp"));
    EXPECT_TRUE(store.boolForKey(QStringLiteral("outbound_proxy_preference")));
    EXPECT_TRUE(store.stringForKey(QStringLiteral("password_preference")).isEmpty());
    EXPECT_TRUE(waitRegistration(LinphoneManager::RegOk));
}

TEST_F(SipTest, NothingIsSentWhileTheNetworkIsUnreachable) {
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::NotReachable);
    SippProcess registrar;
    ASSERT_TRUE(registrar.start(QStringLiteral("register.xml"), registrarSets(QStringLiteral("1001"), kLoginHash)));
    ASSERT_TRUE(startCore());
    setAccount(QStringLiteral("1001"), registrar.hostPort(), kLoginHash);
    EXPECT_FALSE(linphone_core_is_network_reachable(LinphoneManager::getLc()));
    // Fifty turns of the core (a second of its timer) without a registration attempt.
    int turns = 0;
    auto counter = platform::Timer::schedule(LinphoneManager::kIterateIntervalMs, true, [&] { ++turns; });
    testsupport::waitUntil([&] { return turns >= 50; }, 10000);
    counter->invalidate();
    EXPECT_TRUE(registrations.isEmpty());
    EXPECT_TRUE(registrar.firstLines().isEmpty());
    EXPECT_EQ(LinphoneManager::instance().connectivity(), LinphoneManager::NoNetwork);

    // The placed call is refused with the network alert, in the app's language.
    LinphoneManager::instance().call(QStringLiteral("1002"), QString(), false);
    EXPECT_EQ(shownAlerts(), QStringList{QStringLiteral("网络错误: 当前没有可用的网络连接，请连接网络后再拨打电话 [确定]")});

    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    EXPECT_TRUE(waitRegistration(LinphoneManager::RegOk));
    EXPECT_EQ(LinphoneManager::instance().connectivity(), LinphoneManager::Wifi);
}

TEST_F(SipTest, SettingsStoreChangesOnlyWhatItsKeysSay) {
    ASSERT_TRUE(startCore());
    LinphoneCore* lc = LinphoneManager::getLc();
    {
        LinphoneCoreSettingsStore store;
        for (const QString& key : store.dictionary().keys()) EXPECT_FALSE(store.valueChangedForKey(key)) << key.toStdString();
        // A host:port proxy over TCP with the outbound proxy: server address and route alike.
        store.setObject(QStringLiteral("1001"), QStringLiteral("username_preference"));
        store.setObject(QStringLiteral("127.0.0.1"), QStringLiteral("domain_preference"));
        store.setObject(QStringLiteral("127.0.0.1:5999"), QStringLiteral("proxy_preference"));
        store.setObject(QStringLiteral("tcp"), QStringLiteral("transport_preference"));
        store.setObject(1, QStringLiteral("outbound_proxy_preference"));
        store.setObject(QStringLiteral("x"), QStringLiteral("password_preference"));
        EXPECT_TRUE(store.valueChangedForKey(QStringLiteral("proxy_preference")));
        store.setObject(2, QStringLiteral("video_preferred_size_preference"));
        store.setObject(4000, QStringLiteral("upload_bandwidth_preference"));
        store.setObject(QStringLiteral("20000-10000"), QStringLiteral("audio_port_preference"));
        ASSERT_TRUE(store.synchronize());
        EXPECT_FALSE(store.valueChangedForKey(QStringLiteral("proxy_preference")));
        EXPECT_EQ(store.integerForKey(QStringLiteral("upload_bandwidth_preference")), 380);
        EXPECT_EQ(store.integerForKey(QStringLiteral("download_bandwidth_preference")), 380);
        EXPECT_GT(store.integerForKey(QStringLiteral("port_preference")), 0) << "the random port the core took";
    }
    LinphoneAccount* account = linphone_core_get_default_account(lc);
    ASSERT_NE(account, nullptr);
    const LinphoneAccountParams* p = linphone_account_get_params(account);
    EXPECT_STREQ(linphone_account_params_get_server_addr(p), "<sip:127.0.0.1:5999;transport=tcp>");
    const bctbx_list_t* routes = linphone_account_params_get_routes_addresses(p);
    ASSERT_NE(routes, nullptr);
    char* route = linphone_address_as_string(static_cast<const LinphoneAddress*>(bctbx_list_get_data(routes)));
    EXPECT_STREQ(route, "<sip:127.0.0.1:5999;transport=tcp>");
    bctbx_free(route);
    EXPECT_EQ(linphone_core_get_upload_bandwidth(lc), 380);
    LinphoneRange* range = linphone_core_get_audio_ports_range(lc);
    EXPECT_EQ(linphone_range_get_min(range), 10000);
    EXPECT_EQ(linphone_range_get_max(range), 10000);
    linphone_range_unref(range);

    // GSM alone: the codec turns on, the account and its credential stay as they are.
    const LinphoneAuthInfo* before = static_cast<const LinphoneAuthInfo*>(bctbx_list_get_data(linphone_core_get_auth_info_list(lc)));
    const std::string ha1Before = linphone_auth_info_get_ha1(before);
    {
        LinphoneCoreSettingsStore store;
        EXPECT_FALSE(store.boolForKey(QStringLiteral("gsm_preference")));
        store.setObject(1, QStringLiteral("gsm_preference"));
        store.setObject(QStringLiteral("a-b"), QStringLiteral("video_port_preference"));
        ASSERT_TRUE(store.synchronize());
    }
    EXPECT_EQ(linphone_core_get_default_account(lc), account);
    EXPECT_EQ(linphone_account_get_params(account), p) << "the account was not rewritten";
    EXPECT_EQ(linphone_auth_info_get_ha1(static_cast<const LinphoneAuthInfo*>(
                  bctbx_list_get_data(linphone_core_get_auth_info_list(lc)))),
              ha1Before);
    LinphoneCoreSettingsStore after;
    EXPECT_TRUE(after.boolForKey(QStringLiteral("gsm_preference")));

    // Bad account data: an alert names it and the account keeps what it had.
    {
        LinphoneCoreSettingsStore store;
        store.setObject(QStringLiteral("1001"), QStringLiteral("username_preference"));
        store.setObject(QStringLiteral("bad domain<>"), QStringLiteral("domain_preference"));
        store.synchronize();
    }
    EXPECT_EQ(accountErrors.size(), 1);
    EXPECT_STREQ(linphone_account_params_get_server_addr(linphone_account_get_params(account)),
                 "<sip:127.0.0.1:5999;transport=tcp>");
}

TEST_F(SipTest, PlacedCallsRefuseBadAddressesAndAPhoneCallInTheAppsLanguage) {
    ASSERT_TRUE(startCore());
    // The core's start says nothing over the screen, whatever sound devices the machine has: a
    // missing microphone is told when a call starts (the call layer's alert).
    EXPECT_TRUE(shownAlerts().isEmpty()) << shownAlerts().join('|').toStdString();
    LinphoneManager& m = LinphoneManager::instance();
    const struct {
        const char* address;
        bool phoneCall;
        const char* shown;  // empty: nothing
    } cases[] = {
        {"", false, ""},
        {"王建国", false, "无效的通话地址: 通话地址只能由英文字母、数字和符号组成 [确定]"},
        {"1002", true, "无法拨打电话: 请先结束正在进行的系统电话 [确定]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        AlertView_Manager::shared().removeAllAlertViews();
        GetData::data().setIsSystemPhoneCalling(c.phoneCall);
        m.call(QString::fromUtf8(c.address), QString(), false);
        GetData::data().setIsSystemPhoneCalling(false);
        EXPECT_EQ(shownAlerts(), *c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList());
    }
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
