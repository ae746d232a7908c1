// A voice message between two app processes: recorded from a WAV file standing in for the
// microphone through the recording screen, sent to the server, fetched and played by the
// receiver's chat bubble on a counting speaker, and heard for good, across a restart.
#include "../voice/VoiceTestSupport.h"
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::phoneOf;
using e2e::uidOf;

using EndToEndVoiceTest = e2e::EndToEndFixture;

constexpr int kVoiceWaitMs = 20000;

std::optional<QVariantMap> askVoice(DriverProcess& d, const QString& verb, const QString& line) {
    const int before = d.count(verb);
    d.command(line);
    return d.waitForNth(verb, before, kVoiceWaitMs);
}

bool storedAsHeard(DriverProcess& d, const QString& msgId) {
    const auto heard = askVoice(d, QStringLiteral("heard"), QStringLiteral("heard ") + msgId);
    EXPECT_TRUE(heard && heard->value(QStringLiteral("found")).toBool()) << msgId.toStdString();
    return heard && heard->value(QStringLiteral("heard")).toBool();
}

TEST_F(EndToEndVoiceTest, RecordedVoicePlaysWholeAtTheReceiverAndStaysHeardAcrossARestart) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    const QString mic = homes.filePath(QStringLiteral("mic.wav"));
    voicetest::writeFile(mic, voicetest::toneWav8k(8000 * 5, 12000));

    a->command(QStringLiteral("record %1 %2 1.5").arg(uidOf(2), mic));
    const auto recorded = a->waitFor(QStringLiteral("voice_recorded"), {}, kVoiceWaitMs);
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(recorded->value(QStringLiteral("ok")).toBool());
    const int frames = recorded->value(QStringLiteral("frames")).toInt();
    // A second and a half of the microphone on the platform's timers, in 20 ms frames.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 110);
    const auto sent = a->waitFor(QStringLiteral("voice_sent"), {}, kVoiceWaitMs);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(sent->value(QStringLiteral("ok")).toBool());
    const QString msgId = sent->value(QStringLiteral("msg_id")).toString();
    EXPECT_NEAR(sent->value(QStringLiteral("audio_length")).toDouble(), frames * 0.02, 1e-6);

    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), e2e::withMsgId(msgId), kVoiceWaitMs));
    EXPECT_FALSE(storedAsHeard(*b, msgId));

    const QString playLine = QStringLiteral("play %1 %2").arg(uidOf(1), msgId);
    const auto played = askVoice(*b, QStringLiteral("played"), playLine);
    ASSERT_TRUE(played);
    ASSERT_TRUE(played->value(QStringLiteral("ok")).toBool()) << played->value(QStringLiteral("why")).toString().toStdString();
    EXPECT_EQ(played->value(QStringLiteral("samples")).toLongLong(), qint64(frames) * 160);
    EXPECT_EQ(played->value(QStringLiteral("length_text")).toString(), QStringLiteral("%1''").arg(frames / 50));
    EXPECT_TRUE(played->value(QStringLiteral("dot_before")).toBool());
    EXPECT_FALSE(played->value(QStringLiteral("dot_after")).toBool());
    EXPECT_TRUE(storedAsHeard(*b, msgId));

    // The same home folder: the login's catching up must not make the message unheard again.
    ASSERT_TRUE(b->start(server.httpPort()));
    ASSERT_TRUE(b->login(phoneOf(2)));
    EXPECT_TRUE(storedAsHeard(*b, msgId));
    const auto again = askVoice(*b, QStringLiteral("played"), playLine);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->value(QStringLiteral("ok")).toBool()) << again->value(QStringLiteral("why")).toString().toStdString();
    EXPECT_FALSE(again->value(QStringLiteral("dot_before")).toBool());
    EXPECT_EQ(again->value(QStringLiteral("samples")).toLongLong(), qint64(frames) * 160);
}

}  // namespace
