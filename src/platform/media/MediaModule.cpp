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

const MediaModule* loadMediaModule() {
    const MediaModule* module = nullptr;
    loadModuleEntry(kMediaModuleLibraryName, kMediaModuleEntryName, [&](QFunctionPointer entry) {
        module = reinterpret_cast<MediaModuleEntry>(entry)();
        return module != nullptr;
    });
    if (!module) qCWarning(lcMediaModule) << "the media library cannot be loaded: videos and voice files do not play";
    return module;
}

}  // namespace

const MediaModule* mediaModule() {
    // Voice conversions run on worker threads, so the first load may race the main thread's.
    if (mediaModuleLoaded.load()) return mediaModuleLoadedValue.load();
    std::lock_guard lock(mediaModuleMutex);
    if (!mediaModuleLoaded.load()) {
        mediaModuleLoadedValue = loadMediaModule();
        mediaModuleLoaded = true;
    }
    return mediaModuleLoadedValue.load();
}

const MediaModule* replaceMediaModule(const MediaModule* module) {
    mediaModule();
    return mediaModuleLoadedValue.exchange(module);
}

}  // namespace platform
