/*
 * Carries the app's SIP lines into the library's log and the library's lines back out to a Qt
 * logging category. log() and logc() turn a severity into a level, make sure the callback is
 * installed, and hand the text to the logging service. Lines the service reports then reach
 * onLibraryLine(), which feeds the test sink and the category. Two small mappings translate
 * between this class's level bits and the library's, for masks one way and single levels the
 * other.
 */
#include "client/Linphone/Utils/LinphoneLogger.h"

#include <bctoolbox/logging.h>
#include <linphone/core.h>
#include <linphone/logging.h>

#include <cstdarg>
#include <cstdio>
#include <vector>


namespace {

// Null means no sink. The context is handed back to the sink as given and is not owned here.
LinphoneLogger::Sink g_sink = nullptr;
void* g_sinkContext = nullptr;

// The library's own log levels put a trace level between debug and message; the levels this
// code speaks are debug 1, message 2, warning 4, error 8, fatal 16.
unsigned toServiceMask(unsigned mask) {
    unsigned out = 0;
    // The debug bit opens trace as well, so a mask of 9 (debug and error) becomes the library's
    // debug, trace and error bits.
    if (mask & LinphoneLogger::LevelDebug) out |= LinphoneLogLevelDebug | LinphoneLogLevelTrace;
    if (mask & LinphoneLogger::LevelMessage) out |= LinphoneLogLevelMessage;
    if (mask & LinphoneLogger::LevelWarning) out |= LinphoneLogLevelWarning;
    if (mask & LinphoneLogger::LevelError) out |= LinphoneLogLevelError;
    if (mask & LinphoneLogger::LevelFatal) out |= LinphoneLogLevelFatal;
    return out;
}

int fromServiceLevel(int level) {
    switch (level) {
    case LinphoneLogLevelDebug:
    case LinphoneLogLevelTrace: return LinphoneLogger::LevelDebug;
    case LinphoneLogLevelMessage: return LinphoneLogger::LevelMessage;
    case LinphoneLogLevelWarning: return LinphoneLogger::LevelWarning;
    case LinphoneLogLevelError: return LinphoneLogger::LevelError;
    default: return LinphoneLogger::LevelFatal;
    }
}

void writeAt(int level, const char* text) {
    LinphoneLoggingService* service = linphone_logging_service_get();
    switch (level) {
    case LinphoneLogger::LevelDebug: linphone_logging_service_debug(service, text); break;
    case LinphoneLogger::LevelWarning: linphone_logging_service_warning(service, text); break;
    case LinphoneLogger::LevelError: linphone_logging_service_error(service, text); break;
    // The library aborts the process after a fatal line; ours are reports, written as errors.
    case LinphoneLogger::LevelFatal:
        // The joined byte array is a temporary that lives until the call returns, so its pointer
        // must not be kept past this statement.
        linphone_logging_service_error(service, (QByteArrayLiteral("[fatal] ") + text).constData());
        break;
    default: break;
    }
}

void onLibraryLine(LinphoneLoggingService*, const char* domain, LinphoneLogLevel level,
                   const char* message) {
    // The sink runs before the category's own filtering. A line logged as fatal arrives here as
    // LevelError with its "[fatal] " prefix.
    if (g_sink) g_sink(fromServiceLevel(int(level)), message, g_sinkContext);
    const QString text = QString::fromUtf8(message);
    switch (level) {
    case LinphoneLogLevelError:
    // Library levels land one step lower in Qt's: errors become warnings, warnings become info,
    // the rest debug.
    case LinphoneLogLevelFatal: qCWarning(lcSip).noquote() << domain << text; break;
    case LinphoneLogLevelWarning: qCInfo(lcSip).noquote() << domain << text; break;
    default: qCDebug(lcSip).noquote() << domain << text; break;
    }
}

}  // namespace

int LinphoneLogger::levelForLog(int severity) {
    switch (severity) {
    case Warning: return LevelWarning;
    case Error: return LevelError;
    case Fatal: return LevelFatal;
    default: return 0;
    }
}

int LinphoneLogger::levelForLogc(int severity) {
    switch (severity) {
    case Log:
    case Debug: return LevelDebug;
    case Warning: return LevelWarning;
    case Error: return LevelError;
    case Fatal: return LevelFatal;
    default: return 0;
    }
}

void LinphoneLogger::log(int severity, const QString& text) {
    const int level = levelForLog(severity);
    // A dropped severity returns before the library is touched.
    if (level == 0) return;
    installHandler();
    writeAt(level, text.toUtf8().constData());
}

void LinphoneLogger::logc(int severity, const char* format, ...) {
    const int level = levelForLogc(severity);
    if (level == 0 || !format) return;
    installHandler();
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It consumes its argument list, hence the copy: "%d" with 42 gives
    // 2, so the buffer gets 3 bytes. A negative result counts as 0.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> buffer(size_t(n > 0 ? n : 0) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    writeAt(level, buffer.data());
}

void LinphoneLogger::installHandler() {
    static bool installed = false;
    if (installed) return;
    // Set before the work below, because setLevelMask() calls back into this function and would
    // otherwise recurse without end.
    installed = true;
    LinphoneLoggingService* service = linphone_logging_service_get();
    LinphoneLoggingServiceCbs* cbs = linphone_factory_create_logging_service_cbs(linphone_factory_get());
    linphone_logging_service_cbs_set_log_message_written(cbs, onLibraryLine);
    linphone_logging_service_add_callbacks(service, cbs);
    linphone_logging_service_cbs_unref(cbs);
    // Errors and fatal errors until the settings ask for more.
    // Our lines are the library's own: one domain, one mask.
    linphone_logging_service_set_domain(service, "liblinphone");
    setLevelMask(LevelError | LevelFatal);
}

void LinphoneLogger::setLevelMask(unsigned mask) {
    // Installing sets the default mask, so it has to come first; a later first install would
    // overwrite the caller's mask.
    installHandler();
    // The library's components (SIP stack, media) log in domains of their own.
    bctbx_set_log_level_mask(nullptr, toServiceMask(mask));
    linphone_logging_service_set_log_level_mask(linphone_logging_service_get(), toServiceMask(mask));
}

unsigned LinphoneLogger::levelMask() {
    const unsigned m = linphone_logging_service_get_log_level_mask(linphone_logging_service_get());
    unsigned out = 0;
    // Trace is left out because toServiceMask() sets it together with debug, so a mask of 9 reads
    // back as 9.
    for (int level : {LinphoneLogLevelDebug, LinphoneLogLevelMessage, LinphoneLogLevelWarning, LinphoneLogLevelError,
                      LinphoneLogLevelFatal})
        if (m & unsigned(level)) out |= unsigned(fromServiceLevel(level));
    return out;
}

void LinphoneLogger::setSinkForTesting(Sink sink, void* context) {
    installHandler();
    g_sink = sink;
    g_sinkContext = context;
}
