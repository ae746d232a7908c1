// The app's side of a spreadsheet export: the reply's Base64 decoded strictly and written
// whole into the file cache (aside, synced to the disk, then moved into place), beside the same
// work done plainly: a strict decode and the C library writing a file aside, syncing it and
// renaming it over the name. Prints the ratio (goal: within 1.2x).
#include <benchmark/benchmark.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "features/Vote/Logic/PollRequest.h"
#include "client/GetData/GetData.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    GetData::data().setMyUid(QStringLiteral("1001"));
    benchsupport::runBenchmarks(argc, argv);

    // About what 20,000 voters make: a spreadsheet of a few megabytes.
    QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    const QString barePath = QDir(home.path()).filePath(QStringLiteral("bare.xlsx"));

    auto exportWrite = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        const QString path = pollrequest::writeExportFile(QStringLiteral("投票详情.xlsx"), base64);
        return path.isEmpty() ? -1 : t.nsecsElapsed();
    };
    // What any program that must not leave half a file pays: written aside, synced, renamed.
    auto bareWrite = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        const auto decoded =
            QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return -1;
        const QByteArray target = QFile::encodeName(barePath);
        const QByteArray aside = target + ".part";
        const int fd = ::open(aside.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        const bool good = ::write(fd, decoded.decoded.constData(), size_t(decoded.decoded.size())) ==
                              decoded.decoded.size() &&
                          ::fsync(fd) == 0;
        ::close(fd);
        return good && ::rename(aside.constData(), target.constData()) == 0 ? t.nsecsElapsed() : -1;
    };
    const auto [written, bare] = bestInTurns(15, exportWrite, bareWrite);
    if (written < 0 || bare < 0) {
        std::printf("a round failed\n");
        return 1;
    }
    std::printf("export file of %lld bytes, strict decode and atomic write: %.2f ms\n", qint64(bytes.size()),
                double(written) / 1e6);
    std::printf("strict decode, plain write aside, sync and rename: %.2f ms\n", double(bare) / 1e6);
    std::printf("write ratio: %.2f (goal 1.2 or less), load %s\n", double(written) / double(bare),
                qPrintable(machineLoad()));
    return 0;
}
