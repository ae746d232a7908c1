// The recorder and the player over the test devices, in virtual time: what is written, what the
// meters read, what a speaker is given, and which WAV data is playable at all.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>

#include "TestHelpers.h"
#include "media/Audio.h"
#include "media/MediaDevices.h"
#include "media/MediaModule.h"
#include "media/PcmConvert.h"

namespace {

using platform::AudioDevices;
using platform::AudioPlayer;
using platform::AudioRecorder;
using platform::CountingAudioOutput;
using platform::FileAudioInput;

// A standard 44-byte-header WAV of a tone.
QByteArray toneWav(int rate, int channels, int frames, double amplitude) {
    QByteArray pcm(frames * channels * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(amplitude * std::sin(2 * M_PI * 300 * i / double(rate)));
        for (int c = 0; c < channels; ++c)
            qToLittleEndian<qint16>(v, pcm.data() + 2 * (i * channels + c));
    }
    QByteArray h(44, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + pcm.size(), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(channels, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * channels * 2, p + 28);
    qToLittleEndian<quint16>(channels * 2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(pcm.size(), p + 40);
    return h + pcm;
}

class AudioDeviceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::VirtualClock clock;

    void SetUp() override { CountingAudioOutput::resetTotal(); }
    void TearDown() override {
        AudioDevices::setInputFactory({});
        AudioDevices::setOutputFactory({});
    }
    QString microphoneFile(const QByteArray& wav) {
        const QString path = dir.filePath("mic.wav");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(wav);
        f.close();
        AudioDevices::setInputFactory([path] { return std::make_unique<FileAudioInput>(path); });
        return path;
    }
};

TEST_F(AudioDeviceTest, RecorderWritesWhatTheMicrophoneHeardWithMeters) {
    // One second of a loud tone at 16 kHz stereo: the recorder still gets 8 kHz mono.
    microphoneFile(toneWav(16000, 2, 16000, 8000));
    AudioRecorder recorder(dir.filePath("rec.wav"));
    int finished = 0;
    bool finishedOk = false;
    recorder.setFinishedHandler([&](bool ok) { ++finished, finishedOk = ok; });
    ASSERT_TRUE(recorder.record());
    EXPECT_TRUE(recorder.isRecording());

    clock.advance(500);
    recorder.updateMeters();
    // rms of a sine of amplitude 8000 is about 5657: 20·log10(5657/32768) ≈ -15.3 dB.
    EXPECT_NEAR(recorder.averagePowerForChannel(0), -15.3, 0.5);
    clock.advance(2000);  // the file ends after one second: silence follows
    recorder.updateMeters();
    EXPECT_EQ(recorder.averagePowerForChannel(0), -160.0);
    EXPECT_DOUBLE_EQ(recorder.currentTimeSeconds(), 2.5);

    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(finished, 0) << "the finished report comes on a later turn";
    testsupport::waitUntil([&] { return finished > 0; });
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(finishedOk);

    QFile f(dir.filePath("rec.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    QByteArray pcm;
    int rate = 0, channels = 0;
    ASSERT_TRUE(platform::parsePcmWav(wav, &pcm, &rate, &channels));
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(pcm.size(), 2 * 20000);
}

TEST_F(AudioDeviceTest, PlayerGivesTheSpeakerEverySampleOnce) {
    AudioDevices::setOutputFactory([] { return std::make_unique<CountingAudioOutput>(); });
    AudioPlayer player(toneWav(8000, 1, 2000, 3000));  // 0.25 s
    ASSERT_TRUE(player.isValid());
    EXPECT_DOUBLE_EQ(player.duration(), 0.25);
    int finished = 0;
    player.setFinishedHandler([&](bool) { ++finished; });

    ASSERT_TRUE(player.play());
    clock.advance(100);
    EXPECT_NEAR(player.currentTime(), 0.1, 1e-9);
    // Stopping keeps the place; playing again goes on from there.
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.play());
    clock.advance(1000);
    testsupport::waitUntil([&] { return finished > 0; });
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(CountingAudioOutput::totalFramesPlayed(), 2000);

    // A stopped sound never reports its end.
    player.setCurrentTime(0);
    ASSERT_TRUE(player.play());
    player.stop();
    clock.advance(1000);
    testsupport::spin(10);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioDeviceTest, OnlySixteenBitPcmWavIsPlayable) {
    QByteArray eightBit = toneWav(8000, 1, 100, 1000);
    qToLittleEndian<quint16>(8, eightBit.data() + 34);
    QByteArray compressed = toneWav(8000, 1, 100, 1000);
    qToLittleEndian<quint16>(6, compressed.data() + 20);
    QByteArray lyingSize = toneWav(8000, 1, 100, 1000);
    qToLittleEndian<quint32>(0x7fffffff, lyingSize.data() + 40);
    const struct {
        const char* name;
        QByteArray data;
        bool playable;
        double duration;
    } cases[] = {
        {"tone", toneWav(8000, 1, 800, 1000), true, 0.1},
        {"data size past the end", lyingSize, true, 100 / 8000.0},
        {"header only", toneWav(8000, 1, 0, 0), false, 0},
        {"8-bit", eightBit, false, 0},
        {"not PCM", compressed, false, 0},
        {"AMR bytes", QByteArray("#!AMR\n<\x01\x02"), false, 0},
        {"empty", {}, false, 0},
        {"cut header", toneWav(8000, 1, 800, 1000).left(30), false, 0},
    };
    for (const auto& c : cases) {
        AudioPlayer player(c.data);
        EXPECT_EQ(player.isValid(), c.playable) << c.name;
        EXPECT_DOUBLE_EQ(player.duration(), c.duration) << c.name;
        if (!c.playable) {
            EXPECT_FALSE(player.play()) << c.name;
        }
    }
}

// The desktop's devices live in the media library: without it there is no sound, no microphone
// and no camera, as on a desktop without them, and nothing fails harder than that.
TEST_F(AudioDeviceTest, DevicesComeFromTheMediaLibraryAndAreAbsentWithoutIt) {
    const platform::MediaModule* loaded = platform::replaceMediaModule(nullptr);
    EXPECT_FALSE(AudioDevices::hasInput());
    EXPECT_EQ(AudioDevices::makeInput(), nullptr);
    EXPECT_EQ(AudioDevices::makeOutput(), nullptr);
    EXPECT_EQ(AudioDevices::makeStreamOutput(), nullptr);
    EXPECT_FALSE(platform::hasCamera());
    EXPECT_EQ(platform::openCamera([](const QImage&) {}), nullptr);
    EXPECT_EQ(platform::makeSoundEffect(dir.filePath("chime.wav")), nullptr);
    AudioRecorder recorder(dir.filePath("rec.wav"));
    EXPECT_FALSE(recorder.record());
    AudioPlayer player(toneWav(8000, 1, 800, 1000));
    ASSERT_TRUE(player.isValid());
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.isPlaying());
    platform::replaceMediaModule(loaded);

    // With the library the same calls reach the desktop's devices (this machine may have none).
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->devices, nullptr);
    const auto chime = platform::makeSoundEffect(dir.filePath("chime.wav"));
    ASSERT_NE(chime, nullptr);
    chime->play();
    EXPECT_EQ(platform::openCamera([](const QImage&) {}) != nullptr, platform::hasCamera());
}

// Device formats to the voice format and back: every sample kind, channels mixed down, the rate
// interpolated.
TEST(PcmConvert, SampleKindsRatesAndChannels) {
    using platform::PcmFormat;
    QByteArray int16Stereo(4 * 4, '\0');  // 4 frames at 16 kHz, left 0.5 and right 0 (mean 0.25)
    QByteArray floatStereo(4 * 8, '\0');
    QByteArray uint8Mono(4, char(128 + 32));  // 0.25
    for (int i = 0; i < 4; ++i) {
        qToLittleEndian<qint16>(16384, int16Stereo.data() + 4 * i);
        qToLittleEndian<float>(0.5f, floatStereo.data() + 8 * i);
    }
    const struct {
        const char* name;
        QByteArray in;
        PcmFormat format;
    } cases[] = {
        {"int16 stereo", int16Stereo, {16000, 2, PcmFormat::Sample::Int16}},
        {"float stereo", floatStereo, {16000, 2, PcmFormat::Sample::Float}},
        {"uint8 mono", uint8Mono, {16000, 1, PcmFormat::Sample::UInt8}},
    };
    for (const auto& c : cases) {
        const QByteArray out = platform::convertToMono16(c.in, c.format, 8000);
        ASSERT_EQ(out.size(), 2 * 2) << c.name;  // half the frames at half the rate
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(qFromLittleEndian<qint16>(out.constData() + 2 * i), 8192, 2) << c.name;
    }
    const QByteArray voice = platform::convertToMono16(int16Stereo, cases[0].format, 8000);
    const QByteArray wide = platform::convertFrom16(voice, 8000, 1, {16000, 2, PcmFormat::Sample::Int32});
    ASSERT_EQ(wide.size(), 4 * 2 * 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(qFromLittleEndian<qint32>(wide.constData() + 4 * i) / 65536.0, 8192, 2) << i;
}

}  // namespace
