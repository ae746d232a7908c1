/*
 * Builds the app's folder paths from one data root and checks names, ids and paths that come from
 * outside. The folder functions append a fixed subfolder to root() and create it on the way. The
 * environment is read again at every call, so a changed PELLION_HOME applies from the next lookup.
 * cacheFileName() builds on safeFileName(), while isInside() asks the file system, so its answer
 * depends on what exists at that moment.
 */
#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include "Digest.h"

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
        // Separators become '_' before the dots are handled: "../x" turns into ".._x", then loses
        // its leading dots and ends as "_x".
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0)) {
            out += u'_';
        } else {
            out += c;
        }
    }
    // Each step can expose what an earlier one removed (" .x" trims to ".x"), so repeat them
    // until the name no longer changes; every step shortens it, so this ends.
    for (QString before; before != out;) {
        before = out;
        out = out.trimmed();
        while (out.startsWith(u'.')) out.remove(0, 1);
        out.replace(QStringLiteral(".."), QStringLiteral("_"));
    }
    return out;
}

QString cacheFileName(const QString& name) {
    // Most file systems stop at 255 bytes a name.
    constexpr int kMaxNameBytes = 200;
    QString base = safeFileName(name);
    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300
    // and get the hash.
    if (base.isEmpty() || base.toUtf8().size() > kMaxNameBytes) base = Digest::md5Hex(name);
    return base;
}

bool isInside(const QString& dir, const QString& path) {
    const QString root = QFileInfo(dir).canonicalFilePath();
    const QFileInfo info(path);
    // A missing dir has an empty canonical path; without this test the prefix below would be "/"
    // and match any absolute path.
    if (root.isEmpty() || info.fileName().isEmpty() || info.fileName() == QStringLiteral(".."))
        return false;
    const QString resolved =
        info.exists() ? info.canonicalFilePath()
                      : QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
    // The added slash keeps "/data/ab" from counting as inside "/data/a", and leaves out dir
    // itself.
    return resolved.startsWith(root + u'/');
}

bool isSafeId(const QString& id) {
    if (id.isEmpty()) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace platform::Paths
