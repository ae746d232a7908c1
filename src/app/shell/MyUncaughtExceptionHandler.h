#pragma once
// The crash log "Exception.txt" in the documents folder: when an exception escapes to the top
// of any thread (std::terminate) or the process takes a fatal signal, one entry is appended
// before the process ends as it would have anyway. The server client uploads the file after
// the next login and deletes it once accepted.
//
// An entry: "<yyyy-MM-dd HH:mm:ss>  name:<name>,reason:<reason>,symbols:" followed by the
// stack frames, innermost first, each followed by "\r\n". For an exception the name is its
// type and the reason its what(); for a signal the name is the signal's ("SIGSEGV") and the
// reason "Signal <n> was raised.". The signal path may only use async-signal-safe calls, so
// its frames are the system's symbol lines (each ending "\n") and the entry ends with "\r\n".
//
// Appends from the exception path are serialised under a lock, so that two threads failing
// at once leave two whole entries. An exception that was logged is not logged again by the
// abort that follows it.
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>

class MyUncaughtExceptionHandler {
public:
    // Installs the terminate handler and the fatal-signal handlers (replacing any others).
    static void setDefaultHandler();
    // The terminate handler installed now (whatever it is).
    static std::terminate_handler getHandler();
    static QString applicationDocumentsDirectory();
    static QString filePath();

    // One entry as the exception path writes it.
    static QByteArray entryText(const QDateTime& time, const QString& name, const QString& reason,
                                const QStringList& symbols);
    // Appends one entry under the lock; errors are ignored.
    static void appendEntry(const QByteArray& entry);
};
