#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace platform::Paths {
namespace {
QString ensure(const QString& path) {
    QDir().mkpath(path);
    return path;
}
}  // namespace

QString root() {
    const QByteArray env = qgetenv("PELLION_HOME");
    if (!env.isEmpty()) return ensure(QDir::cleanPath(QString::fromLocal8Bit(env)));
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share/Pellion");
    return ensure(base);
}

QString documents() { return ensure(root() + QStringLiteral("/Documents")); }
QString library() { return ensure(root() + QStringLiteral("/Library")); }
QString caches() { return ensure(root() + QStringLiteral("/Library/Caches")); }
QString applicationSupport() { return ensure(root() + QStringLiteral("/Library/Application Support")); }
QString preferences() { return ensure(root() + QStringLiteral("/Library/Preferences")); }
QString temporary() { return ensure(root() + QStringLiteral("/tmp")); }

QString safeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0)) {
            out += u'_';
        } else {
            out += c;
        }
    }
    while (out.startsWith(u'.')) out.remove(0, 1);
    out.replace(QStringLiteral(".."), QStringLiteral("_"));
    return out.trimmed();
}

}  // namespace platform::Paths
