// AMR and 3GP voice data as it comes from a download: the in-memory decoder and the 3GP repacker.
// What must hold: WAV output is exactly a header and whole frames, within the five-minute cap,
// with sizes that agree; anything else is the input (or its repacking) unchanged, or nothing.
#include <QtCore/QtEndian>

#include "FuzzSupport.h"
#include "client/Media/AudioConverter.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace voicefile;
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));

    const QByteArray repacked = threeGpToAmrData(in);
    FUZZ_CHECK(repacked == in || (repacked.startsWith(kAmrMagic) && repacked.size() <= in.size() + 6));

    const QByteArray wav = amrDataToWavData(in);
    if (wav.startsWith("RIFF") && wav.size() >= kWavHeaderSize &&
        (in.startsWith(kAmrMagic) || repacked.startsWith(kAmrMagic)) && wav != in && wav != repacked) {
        const qsizetype body = wav.size() - kWavHeaderSize;
        FUZZ_CHECK(body > 0 && body % kPcmBytesPerFrame == 0);
        const qsizetype frames = body / kPcmBytesPerFrame;
        FUZZ_CHECK(frames <= kMaxFrames);
        const auto* h = reinterpret_cast<const uchar*>(wav.constData());
        FUZZ_CHECK(qFromLittleEndian<quint32>(h + 44) == quint32(body));
        FUZZ_CHECK(qFromLittleEndian<quint32>(h + 4) == quint32(body + 40));
    } else {
        FUZZ_CHECK(wav.isEmpty() || wav == in || wav == repacked);
    }
    return 0;
}
