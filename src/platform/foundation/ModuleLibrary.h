#pragma once
// The libraries the program loads on first use (media, web engine, code reader, keyring): each
// is looked for next to the program, then on the library path, and stays loaded for the life of
// the program once one of its entry points was found.
#include <QtCore/QtGlobal>

#include <functional>

namespace platform {

// The entry point `symbol` of the library `libraryName` (without prefix and suffix), or null
// when no such library loads or it lacks that entry point. `accept` (when given) is asked of
// each entry point found and may turn it down (a library that cannot serve), in which case the
// next place is tried.
QFunctionPointer loadModuleEntry(const char* libraryName, const char* symbol,
                                 const std::function<bool(QFunctionPointer entry)>& accept = {});

}  // namespace platform
