#include "Log.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>

#include <mutex>

#include "Paths.h"

Q_LOGGING_CATEGORY(lcFoundation, "pellion.foundation")

namespace platform::Log {
namespace {
std::mutex gLogMutex;
QtMessageHandler gPrevious = nullptr;
constexpr qint64 kMaxLogBytes = 4 * 1024 * 1024;

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    {
        std::lock_guard lock(gLogMutex);
        QFile f(filePath());
        if (f.size() > kMaxLogBytes) f.resize(0);  // keep the upload small; the tail matters
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            static const char* kinds[] = {"D", "W", "C", "F", "I"};
            const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                          QLatin1String(kinds[std::min<int>(type, 4)]),
                                          QLatin1String(ctx.category ? ctx.category : "default"), msg);
            f.write(line.toUtf8());
        }
    }
    if (gPrevious) gPrevious(type, ctx, msg);
}
}  // namespace

void install() { gPrevious = qInstallMessageHandler(handler); }

QString filePath() { return Paths::caches() + QStringLiteral("/pellion.log"); }

void clear() {
    std::lock_guard lock(gLogMutex);
    QFile::remove(filePath());
}

}  // namespace platform::Log
