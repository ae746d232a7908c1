#include "store_child.h"

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "stores/CD_FriendGroup.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/StorageSession.h"
#include "foundation/Dispatch.h"
#include "foundation/Paths.h"
#include "foundation/SingleInstance.h"
#include "store/ObjectStore.h"
#include "RecordSeeds.h"

namespace {

const char* const kRoleVariable = "PELLION_STORE_CHILD";
const char* const kHomeVariable = "PELLION_STORE_CHILD_HOME";
const char* const kArgsVariable = "PELLION_STORE_CHILD_ARGS";
const QChar kArgSeparator = u'\x1f';

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Waits until the parent closes our input (or it goes away).
void waitForParent() {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
}

// Holds the write lock of a database file until told to stop.
int holdWriteLock(const QStringList& args) {
    sqlite3* db = nullptr;
    if (args.isEmpty() || sqlite3_open(QFile::encodeName(args[0]).constData(), &db) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    say("held");
    waitForParent();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int acquireDataFolder() {
    QString message;
    if (platform::SingleInstance::acquire(&message)) return 0;
    say(message.toUtf8().constData());
    return StoreChild::kRefused;
}

// Saves a few rows, then a very large change set, saying when each begins.
int saveMany(const QStringList& args) {
    if (!CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001"))) return 2;
    for (int i = 0; i < 10; ++i) platform::store::create<CD_FriendGroup>()->setGid(QString::number(i));
    if (!platform::store::saveAndWait()) return 2;
    say("committed");
    const int rows = args.value(0).toInt();
    for (int i = 0; i < rows; ++i) {
        auto g = platform::store::create<CD_FriendGroup>();
        g->setGid(QStringLiteral("big-%1").arg(i));
        g->setGroup_name(QStringLiteral("a group name long enough to fill pages %1").arg(i));
    }
    say("saving");
    platform::store::saveAndWait();
    say("saved");
    waitForParent();
    return 0;
}

// A pool thread keeps saving through the hop to the main thread while the app ends, and goes
// on a while after its calls are refused, as a loop that does not look at the result would.
// With `afterTheApp`, the pool thread makes its first call only once the application is gone
// (while its destructor waits for the pool), the store still open.
int quitMidSave(bool afterTheApp) {
    if (!CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001"))) return 2;
    platform::runInPool([afterTheApp] {
        while (afterTheApp && QCoreApplication::instance()) std::this_thread::yield();
        int refused = 0;
        for (int i = 0; i < 1000000; ++i) {
            if (!CD_UserManager::saveWithDictionary({{"uid", QString::number(i % 50)}}) && ++refused == 1000)
                break;
        }
    });
    say("quitting");
    return StoreChild::kEndNormally;
}

// Stores received chat messages as the push link does, a few to a commit, and says which
// batch is stored after each commit (the moment the server would be acknowledged), until killed.
int storeMessagesUntilKilled() {
    StorageSession::setMyUidProvider([] { return QStringLiteral("1001"); });
    const std::shared_ptr<DBDataAccess> db = DBDataAccess::shareInstance();
    constexpr int kPerCommit = 3;
    for (int batch = 0; batch < 1000000; ++batch) {
        if (!db->UseTransaction()) return 2;
        for (int i = 0; i < kPerCommit; ++i) {
            const int n = batch * kPerCommit + i;
            MessagePtr m = testsupport::MessageSeed{.messageId = QStringLiteral("m%1").arg(n),
                                                    .messageSeq = n + 1,
                                                    .conversationId = QStringLiteral("1002"),
                                                    .textContent = QStringLiteral("message %1").arg(n),
                                                    .msgTimestamp = 1.7e12 + n,
                                                    .isRead = false}.make();
            m->communicateType = Message::kCommunicateUser;
            if (!UserChat::insertMessage(*m)) return 2;
        }
        if (!db->Commit()) return 2;
        say(QStringLiteral("stored %1").arg((batch + 1) * kPerCommit).toUtf8().constData());
    }
    return 0;
}

// Leaves the store open, with a flag index, for the program's exit to meet.
int exitWithStoreOpen() {
    if (!CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001"))) return 2;
    if (!CD_UserManager::saveWithDictionary({{"uid", "1"}, {"status", 1}})) return 2;
    auto* context = platform::store::ObjectStore::defaultContext();
    if (!context->flagIndex(CD_User::staticEntity(), {QStringLiteral("status"), QStringLiteral("connect_time")}))
        return 2;
    say("open");
    return StoreChild::kEndNormally;
}

}  // namespace

StoreChild::StoreChild(const QString& role, const QStringList& args)
    : process_(std::make_unique<QProcess>()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRoleVariable), role);
    env.insert(QString::fromLatin1(kHomeVariable), platform::Paths::root());
    env.insert(QString::fromLatin1(kArgsVariable), args.join(kArgSeparator));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoreChildProcess.Run")});
    process_->waitForStarted();
}

StoreChild::~StoreChild() {
    if (process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished();
        }
    }
}

QString StoreChild::output() {
    output_ += QString::fromUtf8(process_->readAll());
    return output_;
}

bool StoreChild::waitForLine(const QString& line, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!output().split(u'\n').contains(line)) {
        if (t.elapsed() > timeoutMs || process_->state() == QProcess::NotRunning) return false;
        process_->waitForReadyRead(100);
    }
    return true;
}

bool StoreChild::finish(int timeoutMs) {
    process_->closeWriteChannel();
    return process_->waitForFinished(timeoutMs);
}

int StoreChild::exitCode(int timeoutMs) {
    if (!process_->waitForFinished(timeoutMs) && process_->state() != QProcess::NotRunning)
        return -1;
    output();
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

qint64 StoreChild::processId() const { return process_->processId(); }

bool StoreChild::isChild() { return !qEnvironmentVariableIsEmpty(kRoleVariable); }

int StoreChild::runRole() {
    qputenv("PELLION_HOME", qgetenv(kHomeVariable));
    const QString role = qEnvironmentVariable(kRoleVariable);
    const QStringList args =
        qEnvironmentVariable(kArgsVariable).split(kArgSeparator, Qt::SkipEmptyParts);
    if (role == QLatin1String("hold-write-lock")) return holdWriteLock(args);
    if (role == QLatin1String("acquire-data-folder")) return acquireDataFolder();
    if (role == QLatin1String("save-many")) return saveMany(args);
    if (role == QLatin1String("store-messages-until-killed")) return storeMessagesUntilKilled();
    if (role == QLatin1String("quit-mid-save")) return quitMidSave(false);
    if (role == QLatin1String("call-after-the-app")) return quitMidSave(true);
    if (role == QLatin1String("exit-with-store-open")) return exitWithStoreOpen();
    return 2;
}
