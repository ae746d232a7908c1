// WAV files handed to the encoder, and AMR files handed to the file decoder. What must hold: a
// conversion that reports no frame leaves no file; one that reports n frames wrote exactly n
// whole frames (within the cap); and the files stay inside the fuzzer's own folder.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "FuzzSupport.h"
#include "client/Media/AudioConverter.h"
#include "media/Audio.h"

FUZZ_INIT

namespace {
qint64 fileSize(const QString& path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : -1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace voicefile;
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString dir = fuzzsupport::home();
    const QString input = dir + QStringLiteral("/in.bin");
    const QString amr = dir + QStringLiteral("/out.amr");
    const QString wav = dir + QStringLiteral("/out.wav");
    QFile::remove(amr);
    QFile::remove(wav);
    {
        QFile f(input);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(in);
    }

    const int encoded = wavFileToAmrFile(input, amr, 1, 16);
    FUZZ_CHECK(encoded >= 0 && encoded <= kMaxFrames);
    FUZZ_CHECK(encoded == 0 ? fileSize(amr) == -1 : fileSize(amr) == 6 + 32 * qint64(encoded));

    const int decoded = amrFileToWavFile(input, wav);
    FUZZ_CHECK(decoded >= 0 && decoded <= kMaxFrames);
    FUZZ_CHECK(decoded == 0 ? fileSize(wav) == -1
                            : fileSize(wav) == kWavHeaderSize + kPcmBytesPerFrame * qint64(decoded));

    QByteArray pcm;
    int rate = 0, channels = 0;
    if (platform::parsePcmWav(in, &pcm, &rate, &channels)) {
        FUZZ_CHECK(!pcm.isEmpty() && pcm.size() <= in.size() && pcm.size() % (2 * channels) == 0);
    }
    return 0;
}
