#pragma once
// The desktop's sound and camera devices. They are Qt Multimedia's, which lives in the media
// library (MediaModule.h) with its sound server and codec libraries, so that the program starts
// without them: the library is loaded when a sound first plays, a recording or playback first
// starts or a camera is first looked for. Without the library there is no sound and no camera,
// as on a desktop without the devices.
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <memory>

namespace platform {

class AudioInputDevice;
class AudioOutputDevice;
class AudioStreamOutput;

// A short sound loaded once and played on demand (main thread).
class SoundEffect {
public:
    virtual ~SoundEffect() = default;
    virtual void play() = 0;
};

// The camera's pictures, handed to the frame handler on the main thread while started. No
// picture reaches the handler once the camera is destroyed.
class CameraFeed {
public:
    using FrameHandler = std::function<void(const QImage&)>;
    virtual ~CameraFeed() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// What the media library offers the program; every call on the main thread.
struct MediaDevicesModule {
    bool (*hasAudioInput)();
    bool (*hasAudioOutput)();
    bool (*hasCamera)();
    AudioInputDevice* (*makeAudioInput)();
    AudioOutputDevice* (*makeAudioOutput)();
    AudioStreamOutput* (*makeAudioStreamOutput)();
    // nullptr when the file cannot be read as a sound.
    SoundEffect* (*makeSoundEffect)(const QString& wavPath);
    // The default camera; nullptr without one.
    CameraFeed* (*makeCamera)(CameraFeed::FrameHandler frames);
};

// The devices of the loaded media library; nullptr when it cannot be loaded.
const MediaDevicesModule* mediaDevices();

// Whether the desktop has a camera.
bool hasCamera();
// The default camera; nullptr without one.
std::unique_ptr<CameraFeed> openCamera(CameraFeed::FrameHandler frames);
// A sound effect of a WAV file; nullptr without the library.
std::unique_ptr<SoundEffect> makeSoundEffect(const QString& wavPath);

}  // namespace platform
