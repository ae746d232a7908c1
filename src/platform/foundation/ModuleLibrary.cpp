/*
 * Tries a library beside the program first and by its bare name second, and answers the first
 * entry point that accept does not turn down.
 */
#include "foundation/ModuleLibrary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

namespace platform {

QFunctionPointer loadModuleEntry(const char* libraryName, const char* symbol,
                                 const std::function<bool(QFunctionPointer)>& accept) {
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(libraryName));
    for (const QString& name : {besideProgram, QString::fromLatin1(libraryName)}) {
        QLibrary library(name);
        if (!library.load()) continue;
        // Returning leaves the library loaded, since a QLibrary does not unload when it is
        // destroyed; the entry point depends on that.
        if (const QFunctionPointer entry = library.resolve(symbol); entry && (!accept || accept(entry))) return entry;
        library.unload();
    }
    return nullptr;
}

}  // namespace platform
