// Voice files: WAV and AMR layouts byte for byte, the resynchronising readers, 3GP repacking,
// hostile inputs, the cache names, and a cross-check of our AMR against ffmpeg's own decoder.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>

#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "media/MediaModule.h"

namespace {

using namespace voicefile;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A WAV as our recorder writes it, holding `samples` of a 440 Hz tone.
QByteArray toneWav(int samples) {
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    QByteArray wav;
    appendWavHeader(wav, 0);
    // The header's sizes are for whole frames; the reader only looks for the data chunk.
    return wav + pcm;
}

quint32 le32At(const QByteArray& d, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
}

class VoiceFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // An AMR file of the tone, encoded by us.
    QByteArray encodedTone(int samples) {
        writeAll(path("in.wav"), toneWav(samples));
        EXPECT_TRUE(AudioConverter::wavToAmr(path("in.wav"), path("out.amr")));
        return readAll(path("out.amr"));
    }
};

TEST_F(VoiceFileTest, RecordingRoundTripHasTheExactLayout) {
    // 1000 samples make six whole frames; the last 40 samples are dropped.
    const QByteArray amr = encodedTone(1000);
    ASSERT_EQ(amr.size(), 6 + 6 * 32);
    EXPECT_TRUE(amr.startsWith("#!AMR\n"));
    for (int f = 0; f < 6; ++f) EXPECT_EQ(uchar(amr[6 + 32 * f]), 0x3C) << "frame " << f;

    const QByteArray wav = AudioConverter::getWAVEDataFrom(amr);
    ASSERT_EQ(wav.size(), 1968);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(le32At(wav, 4), 1960u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32At(wav, 16), 20u);
    EXPECT_EQ(le32At(wav, 24), 8000u);
    EXPECT_EQ(le32At(wav, 28), 16000u);
    EXPECT_EQ(le32At(wav, 36), 0u);
    EXPECT_EQ(wav.mid(40, 4), "data");
    EXPECT_EQ(le32At(wav, 44), 1920u);

    // The file path gives the same bytes as the in-memory decoder.
    ASSERT_TRUE(AudioConverter::amrToWav(path("out.amr"), path("back.wav")));
    EXPECT_EQ(readAll(path("back.wav")), wav);
}

TEST_F(VoiceFileTest, FrameSizesByHeaderType) {
    const struct {
        uint8_t header;
        int size;
    } cases[] = {{0x04, 13}, {0x0C, 14}, {0x14, 16}, {0x1C, 18}, {0x24, 20}, {0x2C, 21},
                 {0x34, 27}, {0x3C, 32}, {0x44, 0},  {0x74, 0},  {0x7C, 1}};
    for (const auto& c : cases) EXPECT_EQ(amrFrameSize(c.header), c.size) << int(c.header);
}

TEST_F(VoiceFileTest, ReadersSkipGarbageAndIgnoreCutFrames) {
    const QByteArray amr = encodedTone(1000);
    // Garbage (no 0x3C byte in it) between the second and third frame.
    QByteArray noisy = amr;
    noisy.insert(6 + 2 * 32, QByteArray("\x01\x02garbage\xff", 11));
    EXPECT_EQ(AudioConverter::getWAVEDataFrom(noisy).size(), 48 + 6 * 320);
    writeAll(path("noisy.amr"), noisy);
    EXPECT_EQ(amrFileToWavFile(path("noisy.amr"), path("noisy.wav")), 6);

    // A transfer cut in the middle of the fourth frame plays the three whole ones.
    const QByteArray cut = amr.left(6 + 3 * 32 + 10);
    EXPECT_EQ(AudioConverter::getWAVEDataFrom(cut).size(), 48 + 3 * 320);
    writeAll(path("cut.amr"), cut);
    EXPECT_EQ(amrFileToWavFile(path("cut.amr"), path("cut.wav")), 3);
}

TEST_F(VoiceFileTest, InputsWithoutAWholeFrameDecodeToNothing) {
    const QByteArray magic("#!AMR\n");
    // In memory: no frame means the data comes back as it was (players then refuse it), and
    // data that is neither AMR nor 3GP gives nothing.
    const struct {
        const char* name;
        QByteArray data;
        QByteArray expected;
    } memoryCases[] = {
        {"empty", {}, {}},
        {"magic only", magic, magic},
        {"magic and one byte", magic + "\x3C", magic + "\x3C"},
        {"reserved frame type", magic + QByteArray(40, '\x44'), magic + QByteArray(40, '\x44')},
        {"html error page", "<html><body>404 Not Found</body></html>", {}},
    };
    for (const auto& c : memoryCases) EXPECT_EQ(amrDataToWavData(c.data), c.expected) << c.name;

    // On disk: a magic-only file makes no WAV of silence, and no file is left behind.
    writeAll(path("magic.amr"), magic);
    EXPECT_FALSE(AudioConverter::amrToWav(path("magic.amr"), path("magic.wav")));
    EXPECT_FALSE(QFile::exists(path("magic.wav")));
    EXPECT_FALSE(AudioConverter::amrToWav(path("missing.amr"), path("missing.wav")));
    EXPECT_FALSE(QFile::exists(path("missing.wav")));
}

TEST_F(VoiceFileTest, WavWithoutSamplesMakesNoAmrFile) {
    QByteArray noData = toneWav(1000);
    noData.replace(40, 4, "junk");  // the data chunk is gone; its size now skips to the end
    writeAll(path("nodata.wav"), noData);
    EXPECT_FALSE(AudioConverter::wavToAmr(path("nodata.wav"), path("nodata.amr")));
    EXPECT_FALSE(QFile::exists(path("nodata.amr")));

    writeAll(path("short.wav"), toneWav(159));  // less than one frame
    EXPECT_FALSE(AudioConverter::wavToAmr(path("short.wav"), path("short.amr")));
    EXPECT_FALSE(QFile::exists(path("short.amr")));
}

TEST_F(VoiceFileTest, WithoutTheMediaLibraryConversionsFailLikeABadFile) {
    const QByteArray amr = encodedTone(1600);
    writeAll(path("in.amr"), amr);
    const platform::MediaModule* loaded = platform::replaceMediaModule(nullptr);
    EXPECT_FALSE(AudioConverter::wavToAmr(path("in.wav"), path("again.amr")));
    EXPECT_FALSE(AudioConverter::amrToWav(path("in.amr"), path("back.wav")));
    EXPECT_TRUE(AudioConverter::getWAVEDataFrom(amr).isEmpty());
    platform::replaceMediaModule(loaded);
    EXPECT_FALSE(QFile::exists(path("again.amr")));
    EXPECT_FALSE(QFile::exists(path("back.wav")));
    EXPECT_EQ(AudioConverter::getWAVEDataFrom(amr).size(), 48 + 10 * 320);
}

QByteArray box(const char* type, const QByteArray& body, quint32 sizeOverride = 0) {
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(sizeOverride ? sizeOverride : quint32(8 + body.size()), b.data());
    return b + type + body;
}

TEST_F(VoiceFileTest, ThreeGpRecordingsAreRepacked) {
    const QByteArray frames = encodedTone(1000).mid(6);
    // A 28-byte file-type box: the frames are in the box at offset 28.
    const QByteArray ftyp = box("ftyp", QByteArray("3gp4\0\0\0\0" "3gp4isom", 16) + QByteArray(4, 0));
    ASSERT_EQ(ftyp.size(), 28);
    const QByteArray phone = ftyp + box("mdat", frames);
    EXPECT_EQ(threeGpToAmrData(phone), "#!AMR\n" + frames);
    EXPECT_EQ(amrDataToWavData(phone).size(), 48 + 6 * 320);

    // Padding and the movie box before the media, as remuxers write it.
    const QByteArray remuxed = ftyp + box("free", QByteArray(8, 0)) +
                               box("moov", QByteArray(30, 'm')) + box("mdat", frames);
    EXPECT_EQ(threeGpToAmrData(remuxed), "#!AMR\n" + frames);

    // A media box that claims more than the file holds is cut at the end of the data.
    const QByteArray lying = ftyp + box("mdat", frames, 0x7fffffff);
    EXPECT_EQ(threeGpToAmrData(lying), "#!AMR\n" + frames);
    // A file-type box that claims to run past the data gives nothing to decode.
    QByteArray hugeFtyp = phone;
    qToBigEndian<quint32>(0xfffffff0u, hugeFtyp.data());
    EXPECT_TRUE(amrDataToWavData(hugeFtyp).isEmpty());
    // Too short to be a recording: returned as it was.
    EXPECT_EQ(threeGpToAmrData(ftyp), ftyp);
}

TEST_F(VoiceFileTest, CacheNamesStayInsideTheCache) {
    const QString dirPath = RecordBase::getCacheDirectory();
    EXPECT_TRUE(QFileInfo(dirPath).isDir());
    EXPECT_TRUE(dirPath.endsWith("/AudioCache"));
    const struct {
        QString name;
        QString expected;  // empty: any safe name will do; "md5": named by the digest
    } cases[] = {
        {"7_to_8_20261213120000.amr", "7_to_8_20261213120000.amr"},
        {"http://h/voice/a.amr", "http:__h_voice_a.amr"},
        {"../../x", ""},
        {".hidden", ""},
        {QString("a") + QChar(0) + "b", ""},
        {"..", "md5"},
        {"", "md5"},
        {QString(300, u'a'), "md5"},
    };
    for (const auto& c : cases) {
        const QString p = RecordBase::getPathByFileName(c.name);
        const QString file = QFileInfo(p).fileName();
        EXPECT_TRUE(RecordBase::isInsideCache(p)) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).absolutePath(), dirPath) << p.toStdString();
        EXPECT_FALSE(file.startsWith('.') || file.contains("..") || file.contains(QChar(0)))
            << file.toStdString();
        if (c.expected == "md5") {
            EXPECT_EQ(file.size(), 32) << file.toStdString();
        } else if (!c.expected.isEmpty()) {
            EXPECT_EQ(file, c.expected);
        }
    }
    EXPECT_EQ(RecordBase::getPathByFileName("a/b", "amr"), dirPath + "/a_b.amr");
    EXPECT_FALSE(RecordBase::isInsideCache(dirPath + "/../x"));
    EXPECT_FALSE(RecordBase::isInsideCache("/etc/passwd"));

    writeAll(RecordBase::getPathByFileName("a/b.amr"), "x");
    EXPECT_TRUE(RecordBase::audioFileExistsAtPath("a/b.amr"));
    EXPECT_TRUE(RecordBase::deleteFileAtPath(RecordBase::getPathByFileName("a/b.amr")));
    EXPECT_FALSE(RecordBase::audioFileExistsAtPath("a/b.amr"));
}

// ffmpeg is installed by the scripts; its AMR-NB decoder is written apart from ours.
QByteArray runFfmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// Normalised correlation of two 16-bit PCM signals, the second shifted by lag samples. Decoders
// may scale their output differently; the shape of the waveform is what must agree.
double correlation(const QByteArray& x, const QByteArray& y, int lag = 0) {
    const int n = int(qMin(x.size(), y.size()) / 2);
    const auto* a = reinterpret_cast<const qint16*>(x.constData());
    const auto* b = reinterpret_cast<const qint16*>(y.constData());
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 400; i < n - 400; ++i) {
        const int j = i + lag;
        if (j < 0 || j >= n) continue;
        sxy += double(a[i]) * b[j];
        sxx += double(a[i]) * a[i];
        syy += double(b[j]) * b[j];
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

TEST_F(VoiceFileTest, OurAmrDecodesWithAnIndependentDecoder) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg not installed";
    // Two seconds of a sine made by ffmpeg, in the recorder's format (its WAV has a 16-byte
    // format chunk and possibly a LIST chunk, which the reader skips).
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=8000:duration=2", "-ac", "1",
               "-ar", "8000", "-c:a", "pcm_s16le", path("sine.wav")});
    ASSERT_TRUE(AudioConverter::wavToAmr(path("sine.wav"), path("sine.amr")));
    const QByteArray amr = readAll(path("sine.amr"));
    const int frames = int((amr.size() - 6) / 32);
    EXPECT_EQ(frames, 100);

    const QByteArray theirs =
        runFfmpeg({"-i", path("sine.amr"), "-f", "s16le", "-ac", "1", "-ar", "8000", "-"});
    EXPECT_EQ(theirs.size(), frames * 320);
    const QByteArray ours = AudioConverter::getWAVEDataFrom(amr).mid(48);
    ASSERT_EQ(ours.size(), frames * 320);
    EXPECT_GT(correlation(theirs, ours), 0.95);
    // And the tone survives the codec: our decode follows the original, behind by the codec's
    // look-ahead of a few milliseconds.
    const QByteArray originalPcm = readAll(path("sine.wav")).right(16000);
    double best = 0;
    for (int lag = 0; lag < 120; ++lag) best = qMax(best, correlation(originalPcm, ours.right(16000), lag));
    EXPECT_GT(best, 0.95);

    // The same frames remuxed into 3GP by ffmpeg play through the repacking reader.
    runFfmpeg({"-i", path("sine.amr"), "-c:a", "copy", "-f", "3gp", path("sine.3gp")});
    const QByteArray repacked = AudioConverter::getWAVEDataFrom(readAll(path("sine.3gp")));
    EXPECT_EQ(repacked.mid(48), ours);
}

}  // namespace
