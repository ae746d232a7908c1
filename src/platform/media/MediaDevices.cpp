/*
 * Forwards camera and sound effect requests to the media library's function table, turning an
 * absent table into false or an empty pointer.
 */
#include "media/MediaDevices.h"

#include "media/MediaModule.h"

namespace platform {

const MediaDevicesModule* mediaDevices() {
    const MediaModule* module = mediaModule();
    return module ? module->devices : nullptr;
}

bool hasCamera() {
    const MediaDevicesModule* devices = mediaDevices();
    return devices && devices->hasCamera();
}

std::unique_ptr<CameraFeed> openCamera(CameraFeed::FrameHandler frames) {
    const MediaDevicesModule* devices = mediaDevices();
    // The table hands back a raw pointer; the unique_ptr takes ownership at once, and may hold
    // null even with the library loaded.
    return std::unique_ptr<CameraFeed>(devices ? devices->makeCamera(std::move(frames)) : nullptr);
}

std::unique_ptr<SoundEffect> makeSoundEffect(const QString& wavPath) {
    const MediaDevicesModule* devices = mediaDevices();
    return std::unique_ptr<SoundEffect>(devices ? devices->makeSoundEffect(wavPath) : nullptr);
}

}  // namespace platform
