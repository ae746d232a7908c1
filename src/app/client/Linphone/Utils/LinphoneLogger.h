#pragma once
// The logging bridge of the SIP code: every line goes into the SIP library's log, whose level
// mask decides what is finally written (LinphoneManager::setLogsEnabled). The library's log
// reaches the app's log through the "pellion.sip" category.
//
// Severities: 0 ordinary, 1 debug, 2 warning, 3 error, 4 fatal. The library ends the process
// after a line of its fatal level, so fatal lines go in at its error level marked "[fatal]".
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

Q_DECLARE_LOGGING_CATEGORY(lcSip)

class LinphoneLogger {
public:
    enum Severity { Log = 0, Debug = 1, Warning = 2, Error = 3, Fatal = 4 };
    // The SIP library's levels.
    enum LibraryLevel { LevelDebug = 1, LevelMessage = 2, LevelWarning = 4, LevelError = 8, LevelFatal = 16 };

    // Writes the text at severity 2, 3 or 4; 0, 1 and above 4 write nothing.
    static void log(int severity, const QString& text);
    // printf-style: severities 0 and 1 as debug, 2 warning, 3 error, 4 fatal; above 4 nothing.
    static void logc(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The library level a severity is written at by log() and logc(); 0 when dropped.
    static int levelForLog(int severity);
    static int levelForLogc(int severity);

    // Routes the library's log into the app's log (once) and sets its level mask.
    static void installHandler();
    static void setLevelMask(unsigned mask);
    static unsigned levelMask();
    // Tests see every line the library writes, with its level.
    using Sink = void (*)(int level, const char* text, void* context);
    static void setSinkForTesting(Sink sink, void* context);
};
