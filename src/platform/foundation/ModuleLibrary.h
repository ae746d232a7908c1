#pragma once
// The libraries the program loads on first use (media, web engine, code reader, keyring): each
// is looked for next to the program, then on the library path, and stays loaded for the life of
// the program once one of its entry points was found.
#include <QtCore/QLoggingCategory>
#include <QtCore/QtGlobal>

#include <functional>

namespace platform {

// The entry point `symbol` of the library `libraryName` (without prefix and suffix), or null
// when no such library loads or it lacks that entry point. `accept` (when given) is asked of
// each entry point found and may turn it down (a library that cannot serve), in which case the
// next place is tried.
QFunctionPointer loadModuleEntry(const char* libraryName, const char* symbol,
                                 const std::function<bool(QFunctionPointer entry)>& accept = {});

// The table of functions a module library hands out through its entry point `symbol` (an
// `Entry`: no arguments, answers a `const Module*`), or null when no library serves one; then
// `missing` (what the user goes without) is logged in `category`.
template <typename Module, typename Entry>
const Module* loadModuleTable(const char* libraryName, const char* symbol, const QLoggingCategory& (*category)(),
                              const char* missing) {
    const Module* module = nullptr;
    loadModuleEntry(libraryName, symbol, [&module](QFunctionPointer entry) {
        module = reinterpret_cast<Entry>(entry)();
        return module != nullptr;
    });
    if (!module) qCWarning(category) << missing;
    return module;
}

}  // namespace platform
