// Opening the call log, best of turns: the log screen pushed and shown (its first page of
// records read newest first, the read flags set, the first screen's rows made with their
// titles and descriptions) against a bare prepared SELECT of the same page by key, newest
// first, with the first screen's titles and descriptions formatted. The screen is timed over
// 1,000 records and again over 10,000: its first screen should not grow with the log.
// Prints both ratios; the aims are within 2x of the bare read and within 1.2x from 1,000 to
// 10,000 records.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <sqlite3.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ScreenBench.h"
#include "basescreens/BaseViewController.h"
#include "features/Call/CallLogListViewController.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "ui/NavigationController.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
constexpr int kSmallLog = 1000;
constexpr int kRecords = 10000;
constexpr int kPeers = 50;
constexpr int kFirstScreenRows = 13;  // 667 points of 53-point rows

QString peer(int n) { return QString::number(20000 + n % kPeers); }

// Records from..to-1 of the log (one a minute); the peers are stored with the first ones.
bool fillLog(int from, int to) {
    if (from == 0)
        for (int p = 0; p < kPeers; ++p)
            CD_UserManager::saveWithDictionary({{QStringLiteral("uid"), peer(p)},
                                                {QStringLiteral("nickname"), QStringLiteral("通话人%1").arg(p)}});
    const auto access = DBDataAccess::shareInstance();
    if (!access->UseTransaction()) return false;
    for (int i = from; i < to; ++i) {
        if (!CallLog::insertCallLogIntoDBByUid(peer(i), 1 + i % 14, 0, i % 400, 1.7e12 + i * 60000.0, false,
                                               QString(), QStringLiteral("{}")))
            return false;
    }
    return access->Commit();
}

struct BareRow {
    qint64 id;
    QString uid;
    int type, kind, seconds;
    double time;
    bool read;
    QString reserve, enter;
};

struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* all = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return sqlite3_prepare_v2(db,
                                  "SELECT callLogId, uid, callLogType, callType, callSecond, callTimestamp, isRead, "
                                  "reserve, enterInfo FROM CallLog WHERE myUid = ? "
                                  "ORDER BY callTimestamp DESC, callLogId DESC LIMIT ?",
                                  -1, &all, nullptr) == SQLITE_OK;
    }
    static QString text(sqlite3_stmt* s, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    }
    // The first page newest first, and the first screen's titles and descriptions.
    qsizetype open(const QByteArray& me, const QHash<QString, QString>& names, QStringList& texts) {
        QList<BareRow> rows;
        sqlite3_bind_text(all, 1, me.constData(), int(me.size()), SQLITE_STATIC);
        sqlite3_bind_int(all, 2, CallLogListViewController::kPageSize);
        while (sqlite3_step(all) == SQLITE_ROW)
            rows.append({sqlite3_column_int64(all, 0), text(all, 1), sqlite3_column_int(all, 2),
                         sqlite3_column_int(all, 3), sqlite3_column_int(all, 4), sqlite3_column_double(all, 5),
                         sqlite3_column_int(all, 6) != 0, text(all, 7), text(all, 8)});
        sqlite3_reset(all);
        for (int i = 0; i < kFirstScreenRows && i < rows.size(); ++i) {
            const BareRow& r = rows[i];
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(r.time)).toLocalTime();
            texts << QStringLiteral("%1 - %2").arg(names.value(r.uid, r.uid), QStringLiteral("Pellion电话"))
                  << QStringLiteral("%1月%2日 %3 呼出%4秒")
                         .arg(at.date().month())
                         .arg(at.date().day())
                         .arg(at.time().toString(QStringLiteral("HH:mm")))
                         .arg(r.seconds);
        }
        return rows.size();
    }
};

void BM_CallLogOpen(benchmark::State& state) {
    if (!fillLog(0, kSmallLog)) return state.SkipWithError("the log could not be filled");
    Bare bare;
    if (!bare.open(DBDataAccess::shareInstance()->database()->path()))
        return state.SkipWithError("the bare connection did not open");
    benchsupport::NavigationWindow screens(QSize(375, 667));
    platform::NavigationController* nav = screens.nav;
    BaseViewController::setRootNavControllerSource([nav] { return nav; });
    QHash<QString, QString> names;
    for (int p = 0; p < kPeers; ++p) names.insert(peer(p), QStringLiteral("通话人%1").arg(p));

    qsizetype screenRows = 0, bareRows = 0;
    QStringList screenTexts, bareTexts;
    const auto viaScreen = [&] {
        QElapsedTimer t;
        t.start();
        auto* log = new CallLogListViewController;
        nav->pushViewController(log, false);
        nav->finishTransition();
        screenTexts.clear();
        for (int i = 0; i < kFirstScreenRows; ++i) screenTexts << log->titleTextAt(i) << log->descriptionTextAt(i);
        screenRows = log->logs().size();
        const qint64 took = t.nsecsElapsed();
        nav->popViewController(false);
        nav->finishTransition();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return took;
    };
    const auto viaBare = [&] {
        // The screen's turn wrote the read flags through its own connection, which empties this
        // connection's page cache; it is filled again untimed, as the screen's is warm.
        bare.open(kBenchMe.toUtf8(), names, bareTexts);
        QElapsedTimer t;
        t.start();
        bareTexts.clear();
        bareRows = bare.open(kBenchMe.toUtf8(), names, bareTexts);
        return t.nsecsElapsed();
    };
    for (auto _ : state) {
        const qint64 small = bestInTurns(10, viaScreen, viaBare).first;
        if (!fillLog(kSmallLog, kRecords)) return state.SkipWithError("the log could not be filled");
        const auto [screen, plain] = bestInTurns(10, viaScreen, viaBare);
        if (screenRows != CallLogListViewController::kPageSize || bareRows != screenRows)
            return state.SkipWithError("the two reads differ");
        state.counters["ratio"] = double(screen) / double(plain);
        state.counters["growth"] = double(screen) / double(small);
        std::printf("call log of %d records opened: screen %.2f ms vs bare SELECT of the page %.2f ms: %.2fx "
                    "(aim 2x); over %d records %.2f ms: %.2fx from %d to %d (aim 1.2x, flat); load %s\n",
                    kRecords, screen / 1e6, plain / 1e6, double(screen) / double(plain), kSmallLog, small / 1e6,
                    double(screen) / double(small), kSmallLog, kRecords, qPrintable(machineLoad()));
    }
    BaseViewController::setRootNavControllerSource(nullptr);
}
BENCHMARK(BM_CallLogOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kBenchMe);
    if (!home.openStore()) return 1;
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
