// A voice message between two app processes: recorded from a WAV file standing in for the
// microphone through the recording screen, sent to the server, fetched and played by the
// receiver's chat bubble on a counting speaker (and by the sender's own, from the copy he kept),
// and heard for good, across a restart; and what bad voice files from the server do.
#include <QtCore/QUrl>

#include "../voice/VoiceTestSupport.h"
#include "E2eFixture.h"
#include "features/Voice/VoiceFetch.h"

namespace {

using e2e::DriverProcess;
using e2e::phoneOf;
using e2e::uidOf;

constexpr int kVoiceWaitMs = 20000;

std::optional<QVariantMap> askVoice(DriverProcess& d, const QString& verb, const QString& line) {
    const int before = d.count(verb);
    d.command(line);
    return d.waitForNth(verb, before, kVoiceWaitMs);
}

// Whether the stored message comes to carry this heard mark (a push is reported as it comes in,
// before the app has stored it; a mark is stored after the tap that set it).
e2e::Waited storedAsHeard(DriverProcess& d, const QString& msgId, bool heard) {
    return d.ask(QStringLiteral("heard ") + msgId, QStringLiteral("heard"), [heard](const QVariantMap& e) {
        return e.value(QStringLiteral("found")).toBool() && e.value(QStringLiteral("heard")).toBool() == heard;
    }, kVoiceWaitMs);
}

class EndToEndVoiceTest : public e2e::EndToEndFixture {
protected:
    std::unique_ptr<DriverProcess> a, b;

    // Users 1 (A) and 2 (B) log in; A records that many seconds of a tone on the fake
    // microphone and sends it to B, who is told of it. Answers A's sent event with the
    // recording's frames added, or nothing when a step failed.
    std::optional<QVariantMap> voiceFromAToB(const char* seconds) {
        auto drivers = loggedInTogether({1, 2});
        a = std::move(drivers[0]);
        b = std::move(drivers[1]);
        const QString mic = homes.filePath(QStringLiteral("mic.wav"));
        voicetest::writeFile(mic, voicetest::toneWav8k(8000 * 3, 12000));
        a->command(QStringLiteral("record 李明 %1 %2").arg(mic, QLatin1String(seconds)));
        const auto recorded = a->waitFor(QStringLiteral("voice_recorded"), {}, kVoiceWaitMs);
        if (!recorded || !recorded->value(QStringLiteral("ok")).toBool()) return std::nullopt;
        auto sent = a->waitFor(QStringLiteral("voice_sent"), {}, kVoiceWaitMs);
        if (!sent || !sent->value(QStringLiteral("ok")).toBool()) return std::nullopt;
        sent->insert(QStringLiteral("frames"), recorded->value(QStringLiteral("frames")));
        if (!b->waitFor(QStringLiteral("push"), e2e::withMsgId(sent->value(QStringLiteral("msg_id"))), kVoiceWaitMs))
            return std::nullopt;
        return sent;
    }
};

TEST_F(EndToEndVoiceTest, RecordedVoicePlaysWholeAtTheReceiverAndStaysHeardAcrossARestart) {
    const auto sent = voiceFromAToB("1.2");
    ASSERT_TRUE(sent);
    const int frames = sent->value(QStringLiteral("frames")).toInt();
    // 1.2 s of the microphone on the platform's timers, in 20 ms frames.
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 90);
    const QString msgId = sent->value(QStringLiteral("msg_id")).toString();
    EXPECT_NEAR(sent->value(QStringLiteral("audio_length")).toDouble(), frames * 0.02, 1e-6);
    EXPECT_TRUE(storedAsHeard(*b, msgId, false));

    const QString playLine = QStringLiteral("play %1 %2").arg(uidOf(1), msgId);
    const auto played = askVoice(*b, QStringLiteral("played"), playLine);
    ASSERT_TRUE(played);
    ASSERT_TRUE(played->value(QStringLiteral("ok")).toBool()) << played->value(QStringLiteral("why")).toString().toStdString();
    EXPECT_EQ(played->value(QStringLiteral("samples")).toLongLong(), qint64(frames) * 160);
    EXPECT_EQ(played->value(QStringLiteral("length_text")).toString(), QStringLiteral("%1''").arg(frames / 50));
    EXPECT_TRUE(played->value(QStringLiteral("dot_before")).toBool());
    EXPECT_FALSE(played->value(QStringLiteral("dot_after")).toBool());
    EXPECT_TRUE(storedAsHeard(*b, msgId, true));

    // The sender keeps his recording under the server's address: his own bubble plays it
    // without a fetch, and shows no unheard dot.
    const auto own = askVoice(*a, QStringLiteral("played"), QStringLiteral("play %1 %2").arg(uidOf(2), msgId));
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->value(QStringLiteral("ok")).toBool()) << own->value(QStringLiteral("why")).toString().toStdString();
    EXPECT_TRUE(own->value(QStringLiteral("cached_before")).toBool());
    EXPECT_FALSE(own->value(QStringLiteral("dot_before")).toBool());
    EXPECT_EQ(own->value(QStringLiteral("samples")).toLongLong(), qint64(frames) * 160);

    // The same home folder: the login's catching up must not make the message unheard again.
    ASSERT_TRUE(b->start(server.httpPort()));
    ASSERT_TRUE(b->login(phoneOf(2)));
    EXPECT_TRUE(storedAsHeard(*b, msgId, true));
    const auto again = askVoice(*b, QStringLiteral("played"), playLine);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->value(QStringLiteral("ok")).toBool()) << again->value(QStringLiteral("why")).toString().toStdString();
    EXPECT_FALSE(again->value(QStringLiteral("dot_before")).toBool());
    EXPECT_TRUE(again->value(QStringLiteral("cached_before")).toBool());
    EXPECT_EQ(again->value(QStringLiteral("samples")).toLongLong(), qint64(frames) * 160);
}

// What the server hands out for the voice file, tapped again after each failure on one message:
// a failure plays nothing, tells the user, keeps nothing and leaves the message unheard, so the
// next tap fetches again; a cut file plays its whole frames.
TEST_F(EndToEndVoiceTest, BadVoiceFilesPlayNothingKeepNothingAndTheNextTapFetchesAgain) {
    const auto sent = voiceFromAToB("1.2");
    ASSERT_TRUE(sent);
    const QString msgId = sent->value(QStringLiteral("msg_id")).toString();
    const QString onServer = server.dataDir() + QStringLiteral("/media/") +
                             QUrl(sent->value(QStringLiteral("sound_url")).toString()).fileName();
    const QByteArray whole = voicetest::readFile(onServer);
    ASSERT_GT(whole.size(), 6 + 21 * 32);

    const QString failed = QString::fromUtf8(VoiceFetch::kDownloadFailedText);
    const QString unplayable = QString::fromUtf8(VoiceFetch::kUnplayableText);
    const struct {
        const char* name;
        std::optional<QByteArray> file;  // nothing: no file on the server (404)
        QString why;                     // empty: it plays
        qint64 samples;
    } cases[] = {
        {"missing", std::nullopt, failed, 0},
        {"an error page", QByteArrayLiteral("<html><body>502 Bad Gateway</body></html>"), failed, 0},
        {"magic and half a frame", QByteArrayLiteral("#!AMR\n\x3c" "0123456789"), unplayable, 0},
        {"cut inside its 21st frame", whole.left(6 + 20 * 32 + 10), QString(), 20 * 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(onServer);
        if (c.file) voicetest::writeFile(onServer, *c.file);
        const auto played = askVoice(*b, QStringLiteral("played"), QStringLiteral("play %1 %2").arg(uidOf(1), msgId));
        ASSERT_TRUE(played);
        const bool plays = c.why.isEmpty();
        EXPECT_EQ(played->value(QStringLiteral("ok")).toBool(), plays);
        EXPECT_EQ(played->value(QStringLiteral("why")).toString(), c.why);
        EXPECT_EQ(played->value(QStringLiteral("samples")).toLongLong(), c.samples);
        EXPECT_EQ(played->value(QStringLiteral("cached")).toBool(), plays);
        EXPECT_EQ(played->value(QStringLiteral("dot_after")).toBool(), !plays);
        EXPECT_TRUE(storedAsHeard(*b, msgId, plays));
    }
}

}  // namespace
