// The media library's entry point: the video engine, the opencore AMR-NB codec and the desktop's
// sound and camera devices.
#include <QtCore/QtGlobal>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

#include "media/MediaDevices.h"
#include "media/MediaModule.h"

namespace platform {

// Gathers the FFmpeg engine factory, thin wrappers over opencore-amrnb and the device table into
// one constant MediaModule, whose address a C-linkage function hands out. The wrappers fill in the
// codec's fixed arguments. Codec state travels as an opaque pointer, which the New functions make
// and the matching Free functions release.
VideoEngine* makeFfmpegVideoEngine(const QString& url, VideoEngine::Events events, qint64 (*now)());
const MediaDevicesModule* qtMediaDevices();

namespace {

void* amrModuleDecoderNew() { return Decoder_Interface_init(); }
void amrModuleDecode(void* decoder, const uint8_t* frame, int16_t* samples) {
    Decoder_Interface_Decode(decoder, frame, samples, 0);
}
void amrModuleDecoderFree(void* decoder) { Decoder_Interface_exit(decoder); }
void* amrModuleEncoderNew() { return Encoder_Interface_init(0); }
int amrModuleEncode(void* encoder, const int16_t* samples, uint8_t* frame) {
    // MR122 is the 12.2 kbit/s mode: each call takes 160 samples, 20 ms at 8 kHz.
    return Encoder_Interface_Encode(encoder, MR122, samples, frame, 0);
}
void amrModuleEncoderFree(void* encoder) { Encoder_Interface_exit(encoder); }

const MediaModule mediaModuleTable = {
    makeFfmpegVideoEngine,
    {amrModuleDecoderNew, amrModuleDecode, amrModuleDecoderFree, amrModuleEncoderNew, amrModuleEncode,
     amrModuleEncoderFree},
    qtMediaDevices(),
};

}  // namespace

}  // namespace platform

extern "C" Q_DECL_EXPORT const platform::MediaModule* pellion_media_module() { return &platform::mediaModuleTable; }
