#pragma once
// This test program run again as a helper process in one role, for the cases that are about
// processes: another writer on the same file, a second app start, a kill in mid-write, a
// quit while a pool thread waits. The child works in the parent's data folder.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QProcess;

class StoreChild {
public:
    static constexpr int kRefused = 3;
    // A role's answer for "end the way the app does": return from the test, let the
    // application's destructor run.
    static constexpr int kEndNormally = -100;

    // Starts the child; the destructor ends it (closing its input first) if still running.
    StoreChild(const QString& role, const QStringList& args);
    ~StoreChild();

    // Waits (bounded) until the child printed the line; false when it never did.
    bool waitForLine(const QString& line, int timeoutMs = 20000);
    // Closes the child's input (the sign to finish) and waits for its end; false when it
    // did not end within the time.
    bool finish(int timeoutMs = 20000);
    // Waits for the end and answers the exit code (-1 when it crashed or hung).
    int exitCode(int timeoutMs = 20000);
    // Everything the child printed so far.
    QString output();
    qint64 processId() const;
    QProcess& process() { return *process_; }

    // In the child: whether this process is one, and the role's work (its exit code).
    static bool isChild();
    static int runRole();

private:
    std::unique_ptr<QProcess> process_;
    QString output_;
};
