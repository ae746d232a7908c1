/*
 * Puts a handler in front of Qt's message output that blanks credentials, appends a dated line to
 * the console log and passes the blanked message on to the handler that was there before.
 * gLogMutex covers trimming, appending and clear, while redact works without it and can be called
 * alone.
 */
#include "Log.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <mutex>

#include "Paths.h"

Q_LOGGING_CATEGORY(lcFoundation, "pellion.foundation")

namespace platform::Log {
namespace {
std::mutex gLogMutex;
QtMessageHandler gPrevious = nullptr;
std::once_flag gLogInstalled;

// Keeps the newest kKeptBytes of the file, starting at a line start (called under the lock).
void keepNewestPart(QFile& f) {
    // The file must be longer than kKeptBytes, or the seek would go below zero; handler calls this
    // only past kMaxFileBytes. With 5 MiB on disk it reads from 3 MiB on, drops everything through
    // the first newline and moves the rest to the front.
    if (!f.open(QIODevice::ReadWrite)) return;
    const qint64 size = f.size();
    f.seek(size - kKeptBytes);
    QByteArray tail = f.read(kKeptBytes);
    const qsizetype firstLine = tail.indexOf('\n');
    tail = firstLine < 0 ? QByteArray() : tail.mid(firstLine + 1);
    f.seek(0);
    f.write(tail);
    // Without this the old bytes behind the moved part would stay.
    f.resize(tail.size());
    f.close();
}

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& rawMessage) {
    const QString msg = redact(rawMessage);
    {
        std::lock_guard lock(gLogMutex);
        QFile f(filePath());
        if (f.size() > kMaxFileBytes) keepNewestPart(f);  // keeps the upload small
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            // In the order of QtMsgType, where info has the value 4; the min below keeps a higher
            // value inside the table.
            static const char* kinds[] = {"D", "W", "C", "F", "I"};
            const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                          QLatin1String(kinds[std::min<int>(type, 4)]),
                                          QLatin1String(ctx.category ? ctx.category : "default"), msg);
            f.write(line.toUtf8());
        }
    }
    // Called with the lock released, so that slow output there does not hold up other threads'
    // lines.
    if (gPrevious) gPrevious(type, ctx, msg);
}
}  // namespace

void install() {
    std::call_once(gLogInstalled, [] { gPrevious = qInstallMessageHandler(handler); });
}

QString filePath() { return Paths::documents() + QStringLiteral("/console.log"); }

bool clear() {
    // Keeps the removal from falling between a message's size check and its append.
    std::lock_guard lock(gLogMutex);
    return QFile::remove(filePath());
}

QString redact(const QString& message) {
    // A key is any word containing one of the credential words ("user_password",
    // "x-access-token", "mobile_no"); its value is a quoted text or runs to the next
    // separator.
    static const QRegularExpression kAssigned(QStringLiteral(
        R"((["']?[\w-]*(?:password|token|username|mobile|phone)[\w-]*["']?\s*[:=]\s*)("[^"]*"|'[^']*'|[^\s,;&}\])]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kQtDebugForm(QStringLiteral(
        R"((["'][\w-]*(?:password|token|username|mobile|phone)[\w-]*["']\s*,\s*QVariant\(\w+,\s*)("[^"]*"|[^)]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = message;
    // ("access_token", QVariant(QString, "abc")) keeps its shape with "***" for "abc". kAssigned
    // needs a colon or an equals sign after the key and would pass over this form.
    out.replace(kQtDebugForm, QStringLiteral("\\1\"***\""));
    // For example, user_password: "a b", n=1 becomes user_password: ***, n=1.
    out.replace(kAssigned, QStringLiteral("\\1***"));
    return out;
}

}  // namespace platform::Log
