#include "media/MediaModule.h"

#include <QtCore/QLoggingCategory>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcMediaModule, "pellion.media.module")

namespace platform {

namespace {

// Voice conversions run on worker threads, so the first load may race the main thread's.
constinit LoadedModule<MediaModule, MediaModuleEntry> loadedMediaModule(
    kMediaModuleLibraryName, kMediaModuleEntryName, lcMediaModule,
    "the media library cannot be loaded: videos and voice files do not play");

}  // namespace

const MediaModule* mediaModule() { return loadedMediaModule.get(); }

const MediaModule* replaceMediaModule(const MediaModule* module) { return loadedMediaModule.replace(module); }

}  // namespace platform
