/*
 * Formats log entries and adds them to a text file in the documents folder. The public append
 * methods choose a section name and its lines, then go through _appendWithName, which stamps the
 * time and writes under one mutex shared by all log objects.
 */
#include "foundation/ExtensionLog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <execinfo.h>

#include <cstdlib>
#include <mutex>

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "foundation/WholeFile.h"

namespace {
std::mutex gAppendMutex;
constexpr int kMaxFrames = 64;
}  // namespace

ExtensionLog& ExtensionLog::shared() {
    static ExtensionLog log(QStringLiteral("PNExtensionLog.txt"));
    return log;
}

ExtensionLog::ExtensionLog(const QString& fileName) : fileName_(fileName) {}

QString ExtensionLog::filePath() const {
    return QDir(_appDocumentsDirectory()).filePath(fileName_);
}

QString ExtensionLog::_appDocumentsDirectory() { return platform::Paths::documents(); }

QStringList ExtensionLog::callStack(int skip) {
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    // Frame 0 is callStack itself; `skip` more leave out the log's own operations.
    for (int i = 1 + skip; i < n; ++i)
        lines.append(symbols ? QString::fromLocal8Bit(symbols[i])
                             : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16));
    // The array and its texts are one malloc block, so a single free releases both; it also
    // accepts the null of a failed call.
    std::free(symbols);
    return lines;
}

void ExtensionLog::appendExceptionError() {
    // Skipping one frame leaves out this method, so the first line is its caller; a helper put in
    // between would need 2.
    _appendWithName(QStringLiteral("ExecptionError"), callStack(1));
}

void ExtensionLog::appendExceptionWorning() {
    _appendWithName(QStringLiteral("ExecptionWorning"), callStack(1));
}

void ExtensionLog::appendError(const QString& text) {
    _appendWithName(QStringLiteral("Error"), {text});
}

void ExtensionLog::appendWorning(const QString& text) {
    _appendWithName(QStringLiteral("Worning"), {text});
}

void ExtensionLog::_appendWithName(const QString& name, const QStringList& logs) {
    const QDateTime now = platform::now();
    // Milliseconds are cut to hundredths and padded: 57 gives "05", 987 gives "98".
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:")) +
                         QStringLiteral("%1").arg(now.time().msec() / 10, 2, 10, QLatin1Char('0'));
    QString entry = QStringLiteral("\n%1: %2{").arg(name, time);
    for (const QString& line : logs) entry += QStringLiteral("\n\t") + line;
    entry += QStringLiteral("\n}");

    // Taken before the existence check, so two threads cannot both find the file missing and each
    // write it as new.
    std::lock_guard lock(gAppendMutex);
    QFile file(filePath());
    if (file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(entry.toUtf8());
        return;
    }
    platform::WholeFile::write(filePath(), entry.toUtf8());
}
