// The local server's side of the SIP registrar: the login reply names the registrar given with
// --sip, and --sip-dir keeps the registrar's credential table (username = uid, ha1 of the login
// hash for the SIP host as realm) current, whole and private. The registrar itself relays no
// request within a call it did not set up.
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

#include "KamailioProcess.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "SippProcess.h"
#include "TestHelpers.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

namespace {

using namespace servertest;

QString md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The subscriber row of a uid: its ha1 column, empty when there is no row.
QString ha1Of(const QString& table, const QString& uid) {
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        const QStringList cols = line.split(QLatin1Char(':'));
        if (cols.size() == 6 && cols[1] == uid) return cols[4];
    }
    return QString();
}

TEST(SipRegistrar, LoginNamesTheRegistrarAndTheTableFollowsPasswords) {
    QTemporaryDir sipDir;
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--sip"), QStringLiteral("127.0.0.1:5070"), QStringLiteral("--sip-dir"),
                              sipDir.path()}))
        << server.output().toStdString();

    const QVariantMap data = login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    EXPECT_EQ(data.value(QStringLiteral("sip_host")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(data.value(QStringLiteral("sip_port")).toInt(), 5070);

    const QString path = sipDir.filePath(QStringLiteral("subscriber"));
    const QString table = readAll(path);
    EXPECT_TRUE(table.startsWith(QLatin1String("id(int,auto) username(string) domain(string)")));
    // HA1 = md5(uid:realm:sha1hex(password)), lower case, for every demo user.
    const QString hash = sha1(QStringLiteral("123456"));
    EXPECT_EQ(ha1Of(table, QStringLiteral("1001")), md5(QStringLiteral("1001:127.0.0.1:") + hash));
    EXPECT_EQ(ha1Of(table, QStringLiteral("1002")), md5(QStringLiteral("1002:127.0.0.1:") + hash));
    EXPECT_FALSE(table.contains(hash)) << "the login hash itself is never written";
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto firstMtime = st.st_mtime;
    EXPECT_TRUE(QFile::exists(sipDir.filePath(QStringLiteral("version"))));

    // A password change rewrites the row, with a modification time past the last one.
    auto user = signInDemoUser(server.httpPort(), server.wsPort(), 1);
    ASSERT_FALSE(user.uid.isEmpty());
    const auto changed = user.link->request(
        QStringLiteral("api.userHandler.modify_password_safe"),
        {{QStringLiteral("my_uid"), user.uid},
         {QStringLiteral("old_pwd"), hash},
         {QStringLiteral("new_pwd"), scrambled(QStringLiteral("abc999"))}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    const QString expected = md5(QStringLiteral("1001:127.0.0.1:") + sha1(QStringLiteral("abc999")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return ha1Of(readAll(path), QStringLiteral("1001")) == expected; }));
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_GT(st.st_mtime, firstMtime);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ha1Of(readAll(path), QStringLiteral("1002")), md5(QStringLiteral("1002:127.0.0.1:") + hash));
}

TEST(SipRegistrar, WithoutTheSwitchTheLoginNamesNoneAndBadValuesStopTheStart) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QVariantMap data = login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    EXPECT_EQ(data.value(QStringLiteral("uid")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(data.value(QStringLiteral("sip_host")).toString(), QString());
    EXPECT_EQ(data.value(QStringLiteral("sip_port")).toInt(), 0);
    server.stop();

    for (const char* bad : {"127.0.0.1:70000", "a-b", "", "127.0.0.1:", "主机:5070", "127.0.0.1:0", "x y:5060"}) {
        testsupport::ServerProcess refused;
        EXPECT_FALSE(refused.start({QStringLiteral("--sip"), QString::fromUtf8(bad)})) << bad;
        EXPECT_TRUE(refused.output().isEmpty() || !refused.running()) << bad;
    }
}

TEST(SipRegistrar, RelaysNoRequestWithinACallItDidNotSetUp) {
    ASSERT_FALSE(testsupport::KamailioProcess::program().isEmpty()) << "kamailio is not installed";
    testsupport::KamailioProcess registrar;
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--sip"), registrar.hostPort(), QStringLiteral("--sip-dir"), registrar.dbDir()}))
        << server.output().toStdString();
    ASSERT_TRUE(registrar.start()) << registrar.output().toStdString();
    // A phone the stray request names as its destination.
    testsupport::SippProcess phone;
    ASSERT_TRUE(phone.start(QStringLiteral("bye_answerer.xml")));
    // Anybody can write a To tag and a Route through the registrar: refused, not relayed.
    testsupport::SippProcess stranger;
    ASSERT_TRUE(stranger.startClient(QStringLiteral("stray_bye.xml"), registrar.hostPort(),
                                     {QStringLiteral("target"), QStringLiteral("1002"), QStringLiteral("targetport"),
                                      QString::number(phone.port())}));
    EXPECT_EQ(stranger.waitForExit(), 0) << stranger.messages().toStdString() << registrar.output().toStdString();
    EXPECT_FALSE(phone.messages().contains(QLatin1String("BYE"))) << phone.messages().toStdString();
}

}  // namespace
