// The red-dot marker file, as a damaged or hand-edited file would read, and the uid that names
// it. What must hold: a hostile uid names no file, loading never fails hard, and a save writes
// a JSON array inside the markers' own folder and nowhere else.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include "FuzzSupport.h"
#include "client/NoticeManager/UnreadConfiguration.h"

FUZZ_INIT

namespace {
QStringList filesUnderHome() {
    QStringList out;
    QDirIterator it(fuzzsupport::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    UnreadConfiguration& config = UnreadConfiguration::shared();

    // The first line doubles as a uid from outside.
    const QString uid = QString::fromUtf8(in.left(in.indexOf('\n') < 0 ? 64 : in.indexOf('\n')));
    const QStringList before = filesUnderHome();
    if (!config.loadFileWithUid(uid)) {
        FUZZ_CHECK(config.findAll().isEmpty() && config.unreadPath().isEmpty());
        FUZZ_CHECK(filesUnderHome() == before);
    }

    // The whole input as the stored file of a fixed user.
    FUZZ_CHECK(config.loadFileWithUid(QStringLiteral("12")));
    const QString path = config.unreadPath();
    FUZZ_CHECK(path.startsWith(UnreadConfiguration::folderPath() + u'/'));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(in);
    }
    FUZZ_CHECK(config.loadFileWithUid(QStringLiteral("12")));
    config.createGid();
    if (config.save()) {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly));
        FUZZ_CHECK(QJsonDocument::fromJson(f.readAll()).isArray());
    }
    for (const QString& file : filesUnderHome()) {
        FUZZ_CHECK(file.startsWith(UnreadConfiguration::folderPath() + u'/') || before.contains(file));
        // Each input starts from the same folder: the files of the uids it made are dropped, so
        // the folder does not grow with every uid the fuzzer invents.
        if (file != path && file.startsWith(UnreadConfiguration::folderPath() + u'/')) QFile::remove(file);
    }
    return 0;
}
