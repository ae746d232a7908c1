#pragma once
// How long a statement waits for another connection's lock on its file (or, on a connection
// shared by threads, for another thread's transaction). A lock held for long (another program
// holding the file in a transaction, a writer that hangs) cost the main thread the whole wait
// at every call: seconds of a frozen window per look-up or save. On the main thread only the
// first wait that runs out is the whole one; while the lock stays, the main thread's later
// waits are short, and the whole wait comes back once a wait or a write has got the lock, or
// kFullAgainMs after the last wait that ran out. Other threads always wait the whole time. A statement that still meets the lock fails with SQLITE_BUSY as before, and its caller
// keeps or reports the write as it does for any lock.
#include <QtCore/QtGlobal>

#include <functional>

struct sqlite3;

namespace platform::store {

class LockWait {
public:
    static constexpr qint64 kShortWaitMs = 100;
    static constexpr qint64 kFullAgainMs = 30000;

    // `fullMs` answers the whole wait, read at each wait (a setting tests change).
    explicit LockWait(std::function<int()> fullMs) : fullMs_(std::move(fullMs)) {}
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Becomes the busy handler of `db`; must outlive the connection. SQLite calls it under the
    // connection's own lock, which guards its state.
    void install(sqlite3* db);
    // A write got through: the lock is gone, and the next wait is whole again. Called under
    // the connection's lock as well.
    void lockGot() { ranOutAtMs_ = -1; mainWaiting_ = false; }

    // For a wait of the caller's own (not SQLite's busy handler): starts it and answers how
    // long it may last; the caller then tells how it ended through lockGot() or ranOut().
    qint64 startWait();
    void ranOut();

private:
    static int onBusy(void* self, int count);

    std::function<int()> fullMs_;
    qint64 startMs_ = 0;
    qint64 budgetMs_ = 0;
    qint64 ranOutAtMs_ = -1;     // when a main-thread wait last ran out; -1 once one got the lock
    bool mainWaiting_ = false;   // a main-thread wait is under way and has not run out
};

}  // namespace platform::store
