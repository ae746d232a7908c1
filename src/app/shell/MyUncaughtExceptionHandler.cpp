#include "shell/MyUncaughtExceptionHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QtCore/QDir>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <typeinfo>

#include "foundation/Paths.h"

namespace {

constexpr int kCrashMaxFrames = 128;
constexpr int kCrashPathCapacity = 4096;
constexpr std::array<int, 5> kCrashFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::mutex gCrashAppendMutex;
// Set by the thread whose exception was just logged, so that the SIGABRT of the abort that
// follows adds no second entry for the same failure.
thread_local volatile sig_atomic_t tCrashEntryWritten = 0;

// Everything the signal handler needs, prepared when the handler is installed: the log's path
// as a C string and the local time's offset from UTC (localtime is not async-signal-safe).
char gCrashPath[kCrashPathCapacity] = {};
std::atomic<long> gCrashUtcOffsetSeconds{0};
std::array<char, 64 * 1024> gCrashAltStack{};

QString demangledName(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return name;
}

QStringList currentStack() {
    void* frames[kCrashMaxFrames];
    const int count = backtrace(frames, kCrashMaxFrames);
    QStringList out;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return out;
    for (int i = 0; i < count; ++i) out.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return out;
}

[[noreturn]] void crashTerminateHandler() {
    QString name = QStringLiteral("std::terminate");
    QString reason = QStringLiteral("(null)");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            name = demangledName(typeid(e).name());
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            if (const std::type_info* type = abi::__cxa_current_exception_type()) {
                name = demangledName(type->name());
            }
        }
    }
    MyUncaughtExceptionHandler::appendEntry(MyUncaughtExceptionHandler::entryText(
        QDateTime::currentDateTime(), name, reason, currentStack()));
    tCrashEntryWritten = 1;
    std::abort();
}

// --- async-signal-safe helpers: no allocation, no locks, no stdio ---

size_t crashAppendText(char* buffer, size_t at, size_t capacity, const char* text) {
    while (*text && at + 1 < capacity) buffer[at++] = *text++;
    return at;
}

size_t crashAppendNumber(char* buffer, size_t at, size_t capacity, long value, int width) {
    char digits[24];
    int n = 0;
    if (value < 0) value = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < int(sizeof(digits)));
    while (n < width && n < int(sizeof(digits))) digits[n++] = '0';
    while (n > 0 && at + 1 < capacity) buffer[at++] = digits[--n];
    return at;
}

const char* crashSignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

// Civil date from days since 1970 (Howard Hinnant's algorithm): integer arithmetic only.
void crashCivilFromDays(long days, long& year, long& month, long& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void crashWriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
    }
}

void crashSignalHandler(int sig) {
    if (!tCrashEntryWritten) {
        // open(2) by the prepared path, not a descriptor kept open since start-up: the upload
        // deletes the file, and an empty file must not be created when nothing failed.
        const int fd = ::open(gCrashPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char head[256];
            size_t at = 0;
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            const long local = long(ts.tv_sec) + gCrashUtcOffsetSeconds.load();
            long days = local / 86400, secs = local % 86400;
            if (secs < 0) {
                secs += 86400;
                --days;
            }
            long year = 0, month = 0, day = 0;
            crashCivilFromDays(days, year, month, day);
            at = crashAppendNumber(head, at, sizeof head, year, 4);
            at = crashAppendText(head, at, sizeof head, "-");
            at = crashAppendNumber(head, at, sizeof head, month, 2);
            at = crashAppendText(head, at, sizeof head, "-");
            at = crashAppendNumber(head, at, sizeof head, day, 2);
            at = crashAppendText(head, at, sizeof head, " ");
            at = crashAppendNumber(head, at, sizeof head, secs / 3600, 2);
            at = crashAppendText(head, at, sizeof head, ":");
            at = crashAppendNumber(head, at, sizeof head, secs / 60 % 60, 2);
            at = crashAppendText(head, at, sizeof head, ":");
            at = crashAppendNumber(head, at, sizeof head, secs % 60, 2);
            at = crashAppendText(head, at, sizeof head, "  name:");
            at = crashAppendText(head, at, sizeof head, crashSignalName(sig));
            at = crashAppendText(head, at, sizeof head, ",reason:Signal ");
            at = crashAppendNumber(head, at, sizeof head, sig, 1);
            at = crashAppendText(head, at, sizeof head, " was raised.,symbols:");
            crashWriteAll(fd, head, at);
            void* frames[kCrashMaxFrames];
            const int count = backtrace(frames, kCrashMaxFrames);
            backtrace_symbols_fd(frames, count, fd);
            crashWriteAll(fd, "\r\n", 2);
            ::close(fd);
        }
    }
    // SA_RESETHAND restored the default action: raising again ends the process as the
    // signal would have.
    ::raise(sig);
}

}  // namespace

void MyUncaughtExceptionHandler::setDefaultHandler() {
    const QByteArray path = QDir::toNativeSeparators(filePath()).toLocal8Bit();
    std::memset(gCrashPath, 0, sizeof gCrashPath);
    std::memcpy(gCrashPath, path.constData(), std::min<size_t>(path.size(), sizeof gCrashPath - 1));
    gCrashUtcOffsetSeconds.store(QDateTime::currentDateTime().offsetFromUtc());

    // backtrace() loads its unwinder on first use, which allocates: do it here, not in a
    // signal handler.
    void* warm[1];
    backtrace(warm, 1);

    std::set_terminate(crashTerminateHandler);

    // A stack overflow leaves no stack for the handler: give it its own.
    stack_t alt{};
    alt.ss_sp = gCrashAltStack.data();
    alt.ss_size = gCrashAltStack.size();
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_handler = crashSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kCrashFatalSignals) sigaction(sig, &action, nullptr);
}

std::terminate_handler MyUncaughtExceptionHandler::getHandler() { return std::get_terminate(); }

QString MyUncaughtExceptionHandler::applicationDocumentsDirectory() {
    return platform::Paths::documents();
}

QString MyUncaughtExceptionHandler::filePath() {
    return applicationDocumentsDirectory() + QStringLiteral("/Exception.txt");
}

QByteArray MyUncaughtExceptionHandler::entryText(const QDateTime& time, const QString& name,
                                                 const QString& reason,
                                                 const QStringList& symbols) {
    QString stack;
    for (const QString& line : symbols) stack += line + QStringLiteral("\r\n");
    return QStringLiteral("%1  name:%2,reason:%3,symbols:%4")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), name, reason, stack)
        .toUtf8();
}

void MyUncaughtExceptionHandler::appendEntry(const QByteArray& entry) {
    std::lock_guard lock(gCrashAppendMutex);
    const QByteArray path = filePath().toLocal8Bit();
    // One write of the whole entry on an append-only descriptor.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    crashWriteAll(fd, entry.constData(), size_t(entry.size()));
    ::close(fd);
}
