// Names from peers and servers that become cache files, and ids that become file names or keys.
// What must hold: the file name is a single safe component that stays inside its folder.
#include <QtCore/QDir>

#include "FuzzSupport.h"
#include "foundation/Paths.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = platform::Paths::cacheFileName(name);
    FUZZ_CHECK(!file.isEmpty());
    FUZZ_CHECK(!file.contains(u'/') && !file.contains(u'\\') && !file.contains(QChar(0)));
    FUZZ_CHECK(!file.startsWith(u'.') && !file.contains(QStringLiteral("..")));
    FUZZ_CHECK(file.toUtf8().size() <= 200);
    static const QString dir = [] {
        const QString d = fuzzsupport::home() + QStringLiteral("/cache");
        QDir().mkpath(d);
        return d;
    }();
    FUZZ_CHECK(platform::Paths::isInside(dir, dir + u'/' + file));

    if (platform::Paths::isSafeId(name)) {
        for (QChar c : name) {
            FUZZ_CHECK((c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'-');
        }
        // A safe id names its file as it is, unless it is too long for a file name.
        if (name.size() <= 200) FUZZ_CHECK(platform::Paths::cacheFileName(name) == name);
    }
    return 0;
}
