#pragma once
// Voice files: WAV as the recorder writes it, AMR-NB (the storage format of RFC 4867) as it is
// sent and stored, and 3GP voice recordings from other devices repacked to AMR. Conversion goes
// through the opencore AMR-NB codec one 20 ms frame (160 samples) at a time; the codec is in the
// media library (platform/media/MediaModule.h), and without it every conversion fails.
//
// Everything here reads outside input (downloaded voice files), so every reader is bounded by
// its data: a frame is used only when it lies wholly inside the data, frame types outside the
// codec's table end the reading, and a file never yields more than a recording's maximum.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>

namespace voicefile {

constexpr int kSamplesPerFrame = 160;
constexpr int kPcmBytesPerFrame = kSamplesPerFrame * 2;
constexpr int kWavHeaderSize = 48;
constexpr int kMaxAmrFrameSize = 32;
// Five minutes of 20 ms frames: the longest recording the app makes. Larger inputs are cut there,
// which bounds what a hostile file can make the decoder produce.
constexpr int kMaxFrames = 15000;
inline const QByteArray kAmrMagic = QByteArrayLiteral("#!AMR\n");

// Size in bytes, header byte included, of an AMR-NB storage frame of the given header byte;
// 0 for frame types that carry no speech mode the codec knows (8 to 14). Type 15 (no data) is a
// single byte.
int amrFrameSize(uint8_t header);

// Positions an open WAV file at its first sample; false when no "data" chunk is found before the
// end of the file.
bool skipWavHeader(FILE* file);
// Reads 160 samples; answers 160, or 0 when fewer remained.
int readMonoFrame(FILE* file, int16_t* out);
// Number of frames written, 0 on failure (nothing is left at amrPath then).
int wavFileToAmrFile(const QString& wavPath, const QString& amrPath, int channels, int bits);
// Writes the 48-byte header for frameCount frames at the file's current position.
void writeWavHeader(FILE* file, int frameCount);
void appendWavHeader(QByteArray& data, int frameCount);

bool readFirstAmrFrameFromFile(FILE* file, uint8_t* frame, int* size, uint8_t* header);
bool readNextAmrFrameFromFile(FILE* file, uint8_t* frame, int size, uint8_t header);
// Number of frames written, 0 on failure (no magic, no whole frame, unwritable target).
int amrFileToWavFile(const QString& amrPath, const QString& wavPath);

// AMR data for a 3GP recording, or the data unchanged when it is not one.
QByteArray threeGpToAmrData(const QByteArray& data);
// The first frame at pos: its size, or 0 when there is no whole frame there.
int readFirstAmrFrameFromData(const uint8_t* bytes, qsizetype pos, qsizetype end, uint8_t* frame,
                              int* size, uint8_t* header);
// Bytes consumed from pos (skipped plus the frame), or 0 when no frame with the header fits.
qsizetype readNextAmrFrameFromData(const uint8_t* bytes, qsizetype pos, qsizetype end,
                                   uint8_t* frame, int size, uint8_t header);
// WAV data; the (possibly repacked) data unchanged when no first frame can be read; empty when
// the data is neither AMR nor a 3GP recording.
QByteArray amrDataToWavData(const QByteArray& data);

}  // namespace voicefile

class AudioConverter {
public:
    static bool wavToAmr(const QString& wavPath, const QString& amrSavePath);
    static bool amrToWav(const QString& amrPath, const QString& wavSavePath);
    static QByteArray getWAVEDataFrom(const QByteArray& data);
};
