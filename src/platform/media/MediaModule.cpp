#include "media/MediaModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcMediaModule, "pellion.media.module")

namespace platform {

namespace {

std::mutex mediaModuleMutex;
std::atomic<bool> mediaModuleLoaded{false};
std::atomic<const MediaModule*> mediaModuleLoadedValue{nullptr};

const MediaModule* loadMediaModule() {
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kMediaModuleLibraryName));
    for (const QString& name : {besideProgram, QString::fromLatin1(kMediaModuleLibraryName)}) {
        QLibrary library(name);
        if (!library.load()) continue;
        if (auto entry = reinterpret_cast<MediaModuleEntry>(library.resolve(kMediaModuleEntryName))) {
            if (const MediaModule* module = entry()) return module;
        }
        library.unload();
    }
    qCWarning(lcMediaModule) << "the media library cannot be loaded: videos and voice files do not play";
    return nullptr;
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
