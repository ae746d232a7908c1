#pragma once
// Shared pieces of the voice tests: voice files made by our own encoder, the fake speaker and
// microphone installed for a test, and what the alerts showed.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>

#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "media/Audio.h"

namespace voicetest {

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A standard 44-byte-header 8 kHz mono WAV of a 440 Hz tone.
inline QByteArray toneWav8k(int samples, double amplitude = 8000) {
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(amplitude * std::sin(2 * M_PI * 440 * i / 8000.0)), pcm.data() + 2 * i);
    QByteArray h(44, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + pcm.size(), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(8000, p + 24);
    qToLittleEndian<quint32>(16000, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(pcm.size(), p + 40);
    return h + pcm;
}

// AMR of `frames` 20 ms frames of the tone, made by our encoder.
inline QByteArray toneAmr(int frames) {
    QTemporaryDir dir;
    writeFile(dir.filePath("t.wav"), toneWav8k(frames * 160));
    EXPECT_TRUE(AudioConverter::wavToAmr(dir.filePath("t.wav"), dir.filePath("t.amr")));
    return readFile(dir.filePath("t.amr"));
}

inline QStringList shownAlerts() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->message();
    return out;
}

// The counting speaker (and, when given, a WAV file as the microphone) for one test.
class FakeAudio {
public:
    FakeAudio() {
        platform::CountingAudioOutput::resetTotal();
        platform::AudioDevices::setOutputFactory([] { return std::make_unique<platform::CountingAudioOutput>(); });
    }
    ~FakeAudio() {
        platform::AudioDevices::setInputFactory({});
        platform::AudioDevices::setOutputFactory({});
        AlertView_Manager::shared().removeAllAlertViews();
    }
    void useMicrophone(const QString& wavPath) {
        platform::AudioDevices::setInputFactory(
            [wavPath] { return std::make_unique<platform::FileAudioInput>(wavPath); });
    }
};

}  // namespace voicetest
