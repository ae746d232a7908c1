// Announcements published through the composer screens by user 1 (head of the head
// organisation) to his own organisation, and what user 2 (a co-manager there) receives: every
// plain kind with its media byte for byte, a video's uploaded main picture, and an SMS
// announcement refused for a wallet too low to pay, with the top-up offered and nothing kept.
#include <QtCore/QFile>
#include <QtGui/QImage>

#include "E2eFixture.h"
#include "voice/VoiceTestSupport.h"

namespace {

using e2e::DriverProcess;

class EndToEndComposerTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {}
    // Publishes one announcement through the screens; answers the "composed" event.
    static QVariantMap compose(DriverProcess& d, const QString& args, bool expectPublished = true) {
        const int before = d.count(QStringLiteral("composed"));
        d.command(QStringLiteral("compose ") + args);
        const QVariantMap done = d.waitForNth(QStringLiteral("composed"), before, 25000).value_or(QVariantMap());
        if (expectPublished && !done.value(QStringLiteral("ok")).toBool())
            ADD_FAILURE_AT(__FILE__, __LINE__) << "not published: " << done.value(QStringLiteral("alert")).toString().toStdString();
        return done;
    }
    static QVariantMap lastOf(DriverProcess& d, const QString& event) {
        const int n = d.count(event);
        return n ? d.waitForNth(event, n - 1).value_or(QVariantMap()) : QVariantMap();
    }
    // The copies of a type user `d` stored once `want` of them are there.
    static QVariantList received(DriverProcess& d, int type, int want) {
        return e2e::answerOf(d, QStringLiteral("compose-received %1").arg(type), QStringLiteral("compose_received"),
                             [want](const QVariantMap& e) { return e.value(QStringLiteral("rows")).toList().size() >= want; })
            .value(QStringLiteral("rows"))
            .toList();
    }
};

}  // namespace

TEST_F(EndToEndComposerTest, EveryPlainKindReachesTheMembers) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& head = *drivers[0];
    DriverProcess& member = *drivers[1];
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(homes.filePath("photo.png")));
    voicetest::writeFile(homes.filePath("mic.wav"), voicetest::toneWav8k(8000 * 10, 12000));
    QFile doc(homes.filePath("议程.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("第一项：总结\n第二项：计划\n");
    doc.close();

    EXPECT_TRUE(compose(head, "text 1 周会通知 - 周五下午三点开会").value("ok").toBool());
    EXPECT_EQ(received(member, 1, 1).value(0).toMap().value("title"), "周会通知");

    struct Media {
        int type;
        QString args;
    };
    const Media media[] = {{2, "picture 1 合影 " + homes.filePath("photo.png")},
                           {3, "voice 1 讲话 " + homes.filePath("mic.wav")},
                           {6, "file 1 议程 " + homes.filePath("议程.txt")}};
    for (const Media& m : media) {
        SCOPED_TRACE(m.type);
        const int sent = head.count("compose_sent");
        ASSERT_TRUE(compose(head, m.args).value("ok").toBool());
        const auto mine = head.waitForNth("compose_sent", sent);
        ASSERT_TRUE(mine);
        const QVariantMap copy = received(member, m.type, 1).value(0).toMap();
        EXPECT_FALSE(copy.value("url").toString().isEmpty());
        EXPECT_EQ(copy.value("sha1"), mine->value("sha1"));
    }

    // A video link with a main picture that got its resource id first.
    const int sids = head.count("compose_sid");
    ASSERT_TRUE(compose(head, "video 1 直播 HTTPS://Live.Example/Room/A1," + homes.filePath("photo.png")).value("ok").toBool());
    const auto sid = head.waitForNth("compose_sid", sids);
    ASSERT_TRUE(sid);
    EXPECT_FALSE(sid->value("sid").toString().isEmpty());
    const QVariantMap video = received(member, 4, 1).value(0).toMap();
    EXPECT_EQ(video.value("video_url"), "https://live.example/Room/A1");
    EXPECT_TRUE(video.value("top_pic_url").toString().startsWith("http://127.0.0.1:"));

    // An SMS announcement with the free wallet: published after the deduction.
    EXPECT_TRUE(compose(head, "sms 1 停电通知 - 明早八点停电").value("ok").toBool());
    EXPECT_EQ(received(member, 5, 1).value(0).toMap().value("title"), "停电通知");
}

TEST_F(EndToEndComposerTest, ShortWalletOffersTopUpAndKeepsNothing) {
    ASSERT_TRUE(server.start({"--wallet", "short"})) << server.output().toStdString();
    auto drivers = loggedInTogether({1});
    DriverProcess& head = *drivers[0];
    const QVariantMap result = compose(head, "sms 1 缴费通知 - 请按时缴费", false);
    EXPECT_FALSE(result.value("ok").toBool());
    EXPECT_EQ(result.value("alert"), "余额不足，发送失败，请先充值");
    const auto charge = head.waitFor("charge_opened");
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->value("org"), "1");
    EXPECT_EQ(charge->value("type").toInt(), 2);
    const auto rows = head.ask("compose-rows 5", "compose_rows");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->value("count").toInt(), 0);
}
