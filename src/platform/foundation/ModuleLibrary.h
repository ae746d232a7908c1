#pragma once
// The libraries the program loads on first use (media, network, web engine, code reader,
// keyring): each is looked for next to the program, then on the library path, and stays loaded
// for the life of the program once one of its entry points was found.
#include <QtCore/QLoggingCategory>
#include <QtCore/QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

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

// A module table loaded on the first ask, from any thread (the first asks may race), that tests
// may replace (nullptr: as if the library were missing).
template <typename Module, typename Entry>
class LoadedModule {
public:
    constexpr LoadedModule(const char* libraryName, const char* symbol, const QLoggingCategory& (*category)(),
                           const char* missing)
        : libraryName_(libraryName), symbol_(symbol), category_(category), missing_(missing) {}

    const Module* get() {
        if (looked_.load()) return value_.load();
        std::lock_guard lock(mutex_);
        if (!looked_.load()) {
            value_ = loadModuleTable<Module, Entry>(libraryName_, symbol_, category_, missing_);
            looked_ = true;
        }
        return value_.load();
    }
    // Whether the library was looked for already.
    bool looked() const { return looked_.load(); }
    // Answers `module` from now on and gives back what was answered before.
    const Module* replace(const Module* module) {
        get();
        return value_.exchange(module);
    }

private:
    const char* libraryName_;
    const char* symbol_;
    const QLoggingCategory& (*category_)();
    const char* missing_;
    std::mutex mutex_;
    std::atomic<bool> looked_{false};
    std::atomic<const Module*> value_{nullptr};
};

}  // namespace platform
