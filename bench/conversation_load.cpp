// The conversation list's load (read, choose, fold organisations, sort, total) of 5,000 stored
// rows against a bare SELECT of the same rows in the same run, and the offline counts of a
// push box for 5,000 listed rows against 500 (the work should grow about linearly).
#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

#include "MainViews/Home/Conversation_VC.h"
#include "MeanTimeReporter.h"
#include "Storage/DBDataAccess_New.h"
#include "Storage/MessageManage_New.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"
#include "foundation/UserDefaults.h"

namespace {

constexpr int kConversationRows = 5000;
const QString kBenchMe = QStringLiteral("1");
const QString kUndeleted = QStringLiteral("SELECT * FROM Message WHERE deleted=0 ORDER BY time DESC");

// Every fifth row an organisation (chat and announcement rows), then one-to-one, qun and
// activity rows; every row unread.
void fillConversations() {
    static const int categories[] = {2, 8, 4, 128, 32};
    QList<DBStatement> inserts;
    inserts.reserve(kConversationRows);
    for (int i = 0; i < kConversationRows; ++i) {
        const int category = categories[i % 5];
        // The two rows of an organisation share its id.
        const int idNumber = (category == 128) ? i - 1 : i;
        inserts.append({QStringLiteral("INSERT INTO Message (opt_id, image_url, title, content, time, type, "
                                       "categoryId, isread, deleted, unreadCount, reserved) "
                                       "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                        {QString::number(100000 + idNumber), QStringLiteral("http://127.0.0.1/a.png"),
                         QStringLiteral("会话%1").arg(i), QStringLiteral("最后一条消息 %1").arg(i),
                         1.7e12 + i * 1000.0, 2, category, 0, 0, 1, QStringLiteral("")}});
    }
    DBDataAccess_New::shareInstance()->ExecuteUpdateUseTransaction(inserts);
    DBDataAccess_New::shareInstance()->waitForQueuedWork();
}

// Lists only the first `rows` stored rows.
void listFirst(int rows) {
    DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE Message SET deleted = (mid > ?)"), {rows});
}

QVariantMap boxFor(int rows) {
    static const char* groups[] = {"o2o", "group", "org", "org_notice_board", "activity"};
    static const char* keys[] = {"my_uid", "qid", "org_id", "org_id", "activity_id"};
    QVariantMap box;
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 5;
        const int idNumber = kind == 3 ? i - 1 : i;
        QVariantMap group = box.value(QLatin1String(groups[kind])).toMap();
        group.insert(QString::number(i),
                     QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{QLatin1String(keys[kind]),
                                                                                      QString::number(100000 + idNumber)}}}}},
                                 {"unread_count", 1}});
        box.insert(QLatin1String(groups[kind]), group);
    }
    return box;
}

void BM_ConversationLoadAndSort(benchmark::State& state) {
    listFirst(kConversationRows);
    Conversation_VC list;
    for (auto _ : state) {
        list.initLoadMessage();
        benchmark::DoNotOptimize(list.messageArray().size());
    }
    state.counters["listed"] = double(list.messageArray().size());
}

void BM_BareSelectOfTheSameRows(benchmark::State& state) {
    listFirst(kConversationRows);
    for (auto _ : state) {
        const QVariantList rows = DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(kUndeleted, {});
        benchmark::DoNotOptimize(rows.size());
    }
}

void offlineCollection(benchmark::State& state, int rows) {
    listFirst(rows);
    Conversation_VC list;
    list.initLoadMessage();
    const QVariantMap box = boxFor(rows);
    for (auto _ : state) list.excuteOfflineUnreadCount(box);
    state.counters["listed"] = double(list.messageArray().size());
}

void BM_OfflineCollection500(benchmark::State& state) { offlineCollection(state, 500); }
void BM_OfflineCollection5000(benchmark::State& state) { offlineCollection(state, kConversationRows); }

}  // namespace

// Alternating rounds, so that neither side always runs on a colder cache.
BENCHMARK(BM_ConversationLoadAndSort)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSelectOfTheSameRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationLoadAndSort)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSelectOfTheSameRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineCollection500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineCollection5000)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    platform::UserDefaults::reloadStandard();
    StorageSession::setMyUidProvider([] { return kBenchMe; });
    GetData::data().setMyUid(kBenchMe);
    fillConversations();
    benchmark::Initialize(&argc, argv);
    MeanTimeReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    const auto& t = summary.timePerRun;
    // The later round of each pair, measured side by side.
    if (t.count("BM_ConversationLoadAndSort") && t.count("BM_BareSelectOfTheSameRows"))
        std::printf("\nload and sort of %d rows / bare select of the same rows: %.2fx\n", kConversationRows,
                    t.at("BM_ConversationLoadAndSort") / t.at("BM_BareSelectOfTheSameRows"));
    if (t.count("BM_OfflineCollection500") && t.count("BM_OfflineCollection5000"))
        std::printf("offline counts of %d rows / of 500 rows: %.2fx\n", kConversationRows,
                    t.at("BM_OfflineCollection5000") / t.at("BM_OfflineCollection500"));
    DBDataAccess_New::shareInstance()->close();
    return 0;
}
