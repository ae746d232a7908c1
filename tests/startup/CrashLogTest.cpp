// The crash log: a process that fails leaves exactly one whole entry in "Exception.txt", and
// later failures append after it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <csignal>
#include <stdexcept>

#include "shell/MyUncaughtExceptionHandler.h"

namespace {

enum class Failure { Exception, Segfault };

void throwDiskOnFire() { throw std::runtime_error("disk on fire"); }

// Runs a child process that installs the handler and fails; answers how it ended.
int failInChild(Failure failure) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        MyUncaughtExceptionHandler::setDefaultHandler();
        if (failure == Failure::Exception) {
            // Escapes a noexcept function: std::terminate, as an exception that reaches the
            // top of a thread.
            void (*volatile fail)() = throwDiskOnFire;
            [&]() noexcept { fail(); }();
        } else {
            std::raise(SIGSEGV);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

QString crashLog() {
    QFile file(MyUncaughtExceptionHandler::filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

const QRegularExpression kEntryStart(QStringLiteral(R"((?:^|\r\n)(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  name:)"));

int entryCount(const QString& log) {
    int n = 0;
    for (auto it = kEntryStart.globalMatch(log); it.hasNext(); it.next()) ++n;
    return n;
}

}  // namespace

TEST(CrashLog, EachFailingProcessAppendsOneWholeEntry) {
    EXPECT_FALSE(QFile::exists(MyUncaughtExceptionHandler::filePath()));

    int status = failInChild(Failure::Exception);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);  // the process still ends as it would have
    QString log = crashLog();
    EXPECT_EQ(entryCount(log), 1) << log.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  name:std::runtime_error,reason:disk on fire,symbols:\S.*\r\n$)"),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    // Every stack line ends in CR LF.
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_GT(lines.size(), 2);
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();

    status = failInChild(Failure::Exception);
    ASSERT_TRUE(WIFSIGNALED(status));
    log = crashLog();
    EXPECT_EQ(entryCount(log), 2) << log.toStdString();

    status = failInChild(Failure::Segfault);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    log = crashLog();
    EXPECT_EQ(entryCount(log), 3) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("  name:SIGSEGV,reason:Signal 11 was raised.,symbols:")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n")));

    // After an accepted upload the file is gone; the next failure creates it anew.
    QFile::remove(MyUncaughtExceptionHandler::filePath());
    failInChild(Failure::Segfault);
    EXPECT_EQ(entryCount(crashLog()), 1);
}

TEST(CrashLog, EntryFormatKeepsItsPartsInOrder) {
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(MyUncaughtExceptionHandler::entryText(at, "E", "why", {"#0 a", "#1 b"}),
              QByteArray("2026-03-04 05:06:07  name:E,reason:why,symbols:#0 a\r\n#1 b\r\n"));
    EXPECT_EQ(MyUncaughtExceptionHandler::entryText(at, "E", "(null)", {}),
              QByteArray("2026-03-04 05:06:07  name:E,reason:(null),symbols:"));
}
