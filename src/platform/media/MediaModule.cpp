#include "media/MediaModule.h"

#include <QtCore/QLoggingCategory>

#include <atomic>
#include <mutex>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcMediaModule, "pellion.media.module")

namespace platform {

namespace {

std::mutex mediaModuleMutex;
std::atomic<bool> mediaModuleLoaded{false};
std::atomic<const MediaModule*> mediaModuleLoadedValue{nullptr};

}  // namespace

const MediaModule* mediaModule() {
    // Voice conversions run on worker threads, so the first load may race the main thread's.
    if (mediaModuleLoaded.load()) return mediaModuleLoadedValue.load();
    std::lock_guard lock(mediaModuleMutex);
    if (!mediaModuleLoaded.load()) {
        mediaModuleLoadedValue = loadModuleTable<MediaModule, MediaModuleEntry>(
            kMediaModuleLibraryName, kMediaModuleEntryName, lcMediaModule,
            "the media library cannot be loaded: videos and voice files do not play");
        mediaModuleLoaded = true;
    }
    return mediaModuleLoadedValue.load();
}

const MediaModule* replaceMediaModule(const MediaModule* module) {
    mediaModule();
    return mediaModuleLoadedValue.exchange(module);
}

}  // namespace platform
