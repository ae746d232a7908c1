/*
 * Converts voice recordings between WAV and AMR-NB, on disk or in memory, and unpacks 3GP
 * recordings to plain AMR on the way. Encoding reads PCM and writes frames until less than a whole
 * frame of samples remains. Decoding reads one first frame, whose header byte then fixes the
 * header and the size looked for in the rest of the input. The WAV header holds the frame count,
 * so both decoding paths reserve its 48 bytes first and fill them in after the last frame. The
 * file converters delete their output when a write fails, and the AudioConverter methods at the
 * end only forward to these functions.
 */
#include "client/Media/AudioConverter.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QtEndian>

#include <cstring>
#include <memory>

#include "media/MediaModule.h"

Q_LOGGING_CATEGORY(lcVoiceFile, "pellion.voice.file")

namespace voicefile {

namespace {

// Bytes per frame, header included, for frame types 0 to 7: round(bit rate / 400) + 1.
constexpr int kAmrSizeByType[8] = {13, 14, 16, 18, 20, 21, 27, 32};
constexpr int kAmrNoDataType = 15;

// The result of fclose is dropped here, so the converters release their output file and close it
// by hand, where a late write error can still be seen.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The encoded path is a temporary that lives until fopen has returned. A failed open gives an
// empty pointer, which callers must test.
FilePtr openFile(const QString& path, const char* mode) {
    return FilePtr(std::fopen(QFile::encodeName(path).constData(), mode));
}

// The codec lives in the media library, loaded on the first conversion; without it every
// conversion fails as for a file it cannot read.
const platform::AmrCodec* amrCodec() {
    const platform::MediaModule* module = platform::mediaModule();
    return module ? &module->amr : nullptr;
}

// Owns one codec state from construction to destruction. One decoder serves a whole recording,
// because the state is handed from frame to frame.
struct AmrDecoder {
    const platform::AmrCodec* codec;
    void* state;
    explicit AmrDecoder(const platform::AmrCodec* c) : codec(c), state(c->decoderNew()) {}
    ~AmrDecoder() { codec->decoderFree(state); }
    void decode(const uint8_t* frame, int16_t* out) const { codec->decode(state, frame, out); }
};

struct AmrEncoder {
    const platform::AmrCodec* codec;
    void* state;
    explicit AmrEncoder(const platform::AmrCodec* c) : codec(c), state(c->encoderNew()) {}
    ~AmrEncoder() { codec->encoderFree(state); }
    int encode(const int16_t* samples, uint8_t* frame) const { return codec->encode(state, samples, frame); }
};

void putLe32(uint8_t* p, uint32_t v) { qToLittleEndian<quint32>(v, p); }
void putLe16(uint8_t* p, uint16_t v) { qToLittleEndian<quint16>(v, p); }

// Writes exactly 48 bytes: 12 for RIFF, 8 + 20 for the format chunk, 8 for the data chunk's head.
// Three frames give a data size of 3 * 320 = 960 and a RIFF size of 960 + 40 = 1000, which is the
// file's 1008 bytes less the first 8.
void fillWavHeader(uint8_t* h, int frameCount) {
    const uint32_t dataSize = uint32_t(frameCount) * kPcmBytesPerFrame;
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, dataSize + 40);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    // The format chunk is 20 bytes, not the usual 16; the four zero bytes written at offset 36
    // fill the difference, which puts "data" at offset 40.
    putLe32(h + 16, 20);
    putLe16(h + 20, 1);
    putLe16(h + 22, 1);
    putLe32(h + 24, 8000);
    putLe32(h + 28, 16000);
    putLe16(h + 32, 2);
    putLe16(h + 34, 16);
    putLe32(h + 36, 0);
    std::memcpy(h + 40, "data", 4);
    putLe32(h + 44, dataSize);
}

bool readExactly(FILE* file, void* out, size_t n) { return std::fread(out, 1, n, file) == n; }

bool skipBytes(FILE* file, qint64 n) {
    // fseek past the end succeeds silently, so the end is checked by reading on.
    return n >= 0 && std::fseek(file, long(n), SEEK_CUR) == 0;
}

uint32_t be32(const uint8_t* p) { return qFromBigEndian<quint32>(p); }

// One box of an ISO media file at pos: its size (0 when it does not fit) and type.
struct MediaBox {
    qsizetype headerSize = 0;
    qsizetype size = 0;
    QByteArray type;
};

// Reads the big-endian size and the type at pos. An empty box, with headerSize 0, means that no
// whole header fits there, and callers take that as the end of the walk.
MediaBox readBox(const QByteArray& data, qsizetype pos) {
    MediaBox box;
    if (pos < 0 || pos + 8 > data.size()) return box;
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData()) + pos;
    quint64 size = be32(p);
    box.type = data.mid(pos + 4, 4);
    box.headerSize = 8;
    if (size == 1) {  // a 64-bit size follows the type
        if (pos + 16 > data.size()) return {};
        size = qFromBigEndian<quint64>(p + 8);
        box.headerSize = 16;
    } else if (size == 0) {  // the box runs to the end of the data
        size = quint64(data.size() - pos);
    }
    // The size is cut to the data left: a box declaring 1000 bytes with 600 remaining gets 600, so
    // a truncated recording still yields the frames it has.
    box.size = qsizetype(qMin<quint64>(size, quint64(data.size() - pos)));
    return box;
}

}  // namespace

// The type is bits 3 to 6 of the header. 0x3C shifted right by 3 is 7, which gives 32 bytes, the
// largest frame and the reason kMaxAmrFrameSize is 32.
int amrFrameSize(uint8_t header) {
    const int type = (header >> 3) & 15;
    if (type < 8) return kAmrSizeByType[type];
    return type == kAmrNoDataType ? 1 : 0;
}

bool skipWavHeader(FILE* file) {
    if (!skipBytes(file, 12)) return false;
    uint8_t chunk[8];
    if (!readExactly(file, chunk, 8)) return false;
    const int32_t fmtSize = qFromLittleEndian<qint32>(chunk + 4);
    if (!skipBytes(file, fmtSize <= 16 ? 16 : 20)) return false;
    // Each other chunk is stepped over by its declared size. The loop ends at the first chunk
    // header that cannot be read whole, since the seek itself does not notice the end of the file.
    while (readExactly(file, chunk, 8)) {
        if (std::memcmp(chunk, "data", 4) == 0) return true;
        const int32_t size = qFromLittleEndian<qint32>(chunk + 4);
        if (size < 0 || !skipBytes(file, size)) return false;
    }
    return false;
}

// A tail shorter than a frame is dropped rather than padded: 1000 samples give six frames, and the
// last 40 samples are lost.
int readMonoFrame(FILE* file, int16_t* out) {
    uint8_t raw[kPcmBytesPerFrame];
    if (!readExactly(file, raw, sizeof raw)) return 0;
    for (int i = 0; i < kSamplesPerFrame; ++i) out[i] = qFromLittleEndian<qint16>(raw + 2 * i);
    return kSamplesPerFrame;
}

int wavFileToAmrFile(const QString& wavPath, const QString& amrPath, int channels, int bits) {
    // The recorder writes mono 16-bit samples; nothing else is taken for them.
    if (channels != 1 || bits != 16) return 0;
    const platform::AmrCodec* codec = amrCodec();
    if (!codec) return 0;
    FilePtr wav = openFile(wavPath, "rb");
    if (!wav || !skipWavHeader(wav.get())) return 0;
    // Opened only after the source has passed its checks, because "wb" empties a file already at
    // this path.
    FilePtr amr = openFile(amrPath, "wb");
    if (!amr) return 0;
    bool ok = std::fwrite(kAmrMagic.constData(), 1, 6, amr.get()) == 6;
    AmrEncoder encoder(codec);
    int16_t samples[kSamplesPerFrame];
    uint8_t frame[64];
    int count = 0;
    while (ok && count < kMaxFrames && readMonoFrame(wav.get(), samples) == kSamplesPerFrame) {
        const int n = encoder.encode(samples, frame);
        ok = n > 0 && std::fwrite(frame, 1, size_t(n), amr.get()) == size_t(n);
        if (ok) ++count;
    }
    // Buffered bytes may reach the disk only at the close, so its result counts as a write. fclose
    // stands first in the expression so that it runs even when ok is already false, and release
    // keeps FilePtr from closing the file twice.
    ok = std::fclose(amr.release()) == 0 && ok;
    if (!ok || count == 0) {
        // A file of no frames, or one cut by a failed write, is not a voice message.
        QFile::remove(amrPath);
        return 0;
    }
    return count;
}

void writeWavHeader(FILE* file, int frameCount) {
    uint8_t header[kWavHeaderSize];
    fillWavHeader(header, frameCount);
    std::fwrite(header, 1, sizeof header, file);
}

void appendWavHeader(QByteArray& data, int frameCount) {
    uint8_t header[kWavHeaderSize];
    fillWavHeader(header, frameCount);
    data.append(reinterpret_cast<const char*>(header), kWavHeaderSize);
}

// Types 8 to 15 are refused through the size test, so a recording must open with a speech frame.
// The size and header set here are what readNextAmrFrameFromFile has to be given.
bool readFirstAmrFrameFromFile(FILE* file, uint8_t* frame, int* size, uint8_t* header) {
    std::memset(frame, 0, kMaxAmrFrameSize);
    if (!readExactly(file, header, 1)) return false;
    *size = amrFrameSize(*header);
    if (*size <= 1) return false;
    frame[0] = *header;
    return readExactly(file, frame + 1, size_t(*size - 1));
}

// Scans byte by byte for the first frame's header and skips whatever differs, including frames of
// another mode. On false the frame may be partly overwritten and must not be decoded.
bool readNextAmrFrameFromFile(FILE* file, uint8_t* frame, int size, uint8_t header) {
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (uint8_t(c) == header) {
            frame[0] = header;
            return readExactly(file, frame + 1, size_t(size - 1));
        }
    }
    return false;
}

int amrFileToWavFile(const QString& amrPath, const QString& wavPath) {
    const platform::AmrCodec* codec = amrCodec();
    if (!codec) return 0;
    FilePtr amr = openFile(amrPath, "rb");
    if (!amr) return 0;
    char magic[6];
    if (!readExactly(amr.get(), magic, 6) || QByteArray(magic, 6) != kAmrMagic) return 0;
    uint8_t frame[kMaxAmrFrameSize];
    int size = 0;
    uint8_t header = 0;
    // Without one whole frame there is nothing to decode: no WAV of silence is made.
    if (!readFirstAmrFrameFromFile(amr.get(), frame, &size, &header)) return 0;
    FilePtr wav = openFile(wavPath, "wb");
    if (!wav) return 0;
    // A placeholder that keeps the samples at offset 48; it is overwritten with the real count
    // once that is known.
    writeWavHeader(wav.get(), 0);
    AmrDecoder decoder(codec);
    int16_t samples[kSamplesPerFrame];
    uint8_t pcm[kPcmBytesPerFrame];
    int count = 0;
    bool ok = true;
    // The first frame is already in the buffer, so decoding comes before reading. The cap is
    // tested before the next read.
    do {
        decoder.decode(frame, samples);
        for (int i = 0; i < kSamplesPerFrame; ++i) qToLittleEndian<qint16>(samples[i], pcm + 2 * i);
        ok = std::fwrite(pcm, 1, sizeof pcm, wav.get()) == sizeof pcm;
        ++count;
    } while (ok && count < kMaxFrames && readNextAmrFrameFromFile(amr.get(), frame, size, header));
    if (ok) {
        ok = std::fseek(wav.get(), 0, SEEK_SET) == 0;
        if (ok) writeWavHeader(wav.get(), count);
    }
    ok = std::fclose(wav.release()) == 0 && ok;
    if (!ok) {
        QFile::remove(wavPath);
        return 0;
    }
    return count;
}

QByteArray threeGpToAmrData(const QByteArray& data) {
    if (data.size() < 50 || data.mid(4, 4) != "ftyp") {
        qCInfo(lcVoiceFile) << "not android 3gp";
        return data;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // Start of the box after the file-type box: its size rounded down to a multiple of 4, but at
    // least 16. A size of 24 gives a = 8 and first = 24; a size of 0 gives a = -16 and first = 16.
    // The 64-bit subtraction keeps small sizes negative instead of wrapping.
    const qint64 a = qint64(be32(bytes)) - 16;
    const qsizetype first = a < 4 ? 16 : qsizetype(16 + 4 * (a / 4));
    // The frames live in the media box; recorders put them right after the file-type box,
    // remuxers may put padding or the movie box first. Walk the boxes for it, and fall back to
    // the box after the file-type box, where phones put the frames.
    MediaBox media = readBox(data, first);
    qsizetype mediaPos = first;
    for (qsizetype pos = first; media.type != "mdat";) {
        const MediaBox box = readBox(data, pos);
        // A box smaller than its own header would leave pos inside that header or, at size 0, on
        // the same spot forever. The second test ends the walk at the end of the data.
        if (box.size < box.headerSize || box.headerSize == 0) break;
        if (box.type == "mdat") {
            media = box;
            mediaPos = pos;
            break;
        }
        pos += box.size;
    }
    if (media.headerSize == 0) return data;
    QByteArray out = kAmrMagic;
    const qsizetype payload = media.size - media.headerSize;
    if (payload > 0) out.append(data.mid(mediaPos + media.headerSize, payload));
    return out;
}

int readFirstAmrFrameFromData(const uint8_t* bytes, qsizetype pos, qsizetype end, uint8_t* frame,
                              int* size, uint8_t* header) {
    if (pos + 1 >= end) return 0;
    *header = bytes[pos];
    *size = amrFrameSize(*header);
    if (*size <= 1 || pos + *size > end) return 0;
    std::memcpy(frame, bytes + pos, size_t(*size));
    return *size;
}

// The count returned covers skipped bytes too: with pos 38, a match at 40 and size 32 it is 34, so
// pos + 34 = 72 is just past the frame. Unlike the file reader, it leaves the frame untouched on
// failure.
qsizetype readNextAmrFrameFromData(const uint8_t* bytes, qsizetype pos, qsizetype end,
                                   uint8_t* frame, int size, uint8_t header) {
    if (pos >= end) return 0;
    const void* hit = std::memchr(bytes + pos, header, size_t(end - pos));
    if (!hit) return 0;
    const qsizetype at = static_cast<const uint8_t*>(hit) - bytes;
    if (at + size > end) return 0;
    std::memcpy(frame, bytes + at, size_t(size));
    return at - pos + size;
}

QByteArray amrDataToWavData(const QByteArray& input) {
    if (input.isEmpty()) return {};
    // Input that is not 3GP comes back unchanged from threeGpToAmrData, so the magic test on the
    // next line is what rejects it.
    const QByteArray data = input.startsWith(kAmrMagic) ? input : threeGpToAmrData(input);
    if (!data.startsWith(kAmrMagic)) return {};
    const platform::AmrCodec* codec = amrCodec();
    if (!codec) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const qsizetype end = data.size();
    uint8_t frame[kMaxAmrFrameSize] = {};
    int size = 0;
    uint8_t header = 0;
    qsizetype pos = kAmrMagic.size();
    if (readFirstAmrFrameFromData(bytes, pos, end, frame, &size, &header) == 0) return data;
    pos += size;
    // At most one frame per `size` bytes, so the output is known up to the frame cap.
    const qsizetype maxFrames = qMin<qsizetype>(kMaxFrames, 1 + (end - pos) / size);
    QByteArray samplesOut;
    samplesOut.reserve(kWavHeaderSize + maxFrames * kPcmBytesPerFrame);
    samplesOut.resize(kWavHeaderSize);
    AmrDecoder decoder(codec);
    int16_t samples[kSamplesPerFrame];
    int count = 0;
    qsizetype consumed = 0;
    do {
        decoder.decode(frame, samples);
        const qsizetype at = samplesOut.size();
        samplesOut.resize(at + kPcmBytesPerFrame);
        // Fetched again for each frame, since resize may move the buffer.
        auto* out = reinterpret_cast<uint8_t*>(samplesOut.data()) + at;
        for (int i = 0; i < kSamplesPerFrame; ++i) qToLittleEndian<qint16>(samples[i], out + 2 * i);
        ++count;
        // consumed belongs to the frame just decoded and is 0 for the first one, whose size was
        // added to pos before the loop.
        pos += consumed;
    } while (count < kMaxFrames &&
             (consumed = readNextAmrFrameFromData(bytes, pos, end, frame, size, header)) > 0);
    fillWavHeader(reinterpret_cast<uint8_t*>(samplesOut.data()), count);
    return samplesOut;
}

}  // namespace voicefile

// Mono and 16 bits match RecordBase::getAudioRecorderSettingDict; if those settings change,
// wavFileToAmrFile refuses whatever differs from them here.
bool AudioConverter::wavToAmr(const QString& wavPath, const QString& amrSavePath) {
    return voicefile::wavFileToAmrFile(wavPath, amrSavePath, 1, 16) > 0;
}

bool AudioConverter::amrToWav(const QString& amrPath, const QString& wavSavePath) {
    return voicefile::amrFileToWavFile(amrPath, wavSavePath) > 0;
}

// An unavailable codec gives an empty result just as unrecognised data does, so callers cannot
// tell the two apart.
QByteArray AudioConverter::getWAVEDataFrom(const QByteArray& data) {
    return voicefile::amrDataToWavData(data);
}
