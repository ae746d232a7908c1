// The quns at the size of a busy account: the groups page built over 500 stored quns of 40
// members each (sections in pinyin order, each counted and put in display order) against a bare
// sorted SELECT of the same quns and members from the store file; and taking in the acceptance
// of an invitation into a 2,000-member qun (the qun, its members, the replayed answer) against
// plain SQLite storing the same qun, people and member rows (each looked up by key and written
// by prepared statements into the store file's tables, in one transaction; a person already
// stored with the same values left unwritten, as the store leaves an unchanged record; the
// notice of the answer aside), the two taken in turns, with the store's bare create-and-save of
// the same records beside them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "support/MeanTimeReporter.h"
#include "support/PlainRecords.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "store/ObjectStore.h"
#include "stores/ConversationCategory.h"

namespace {

constexpr int kPageQuns = 500;
constexpr int kPageMembers = 40;
constexpr int kBigQunMembers = 2000;
const QString kQunMe = QStringLiteral("1");
const char* const kQunSyllables[] = {"zhou", "du", "pa", "shan", "qiu", "lan", "ge", "chang", "you", "xi"};

void fillQuns() {
    for (int q = 0; q < kPageQuns; ++q) {
        const QString qid = QStringLiteral("q%1").arg(q);
        auto qun = CD_QunManager::createWithDictionary(
            {{"qid", qid}, {"qun_name", QStringLiteral("群%1").arg(q)}, {"uid", q % 5 ? QStringLiteral("7") : kQunMe}});
        qun->setPinyin(QStringLiteral("%1 %2").arg(QLatin1String(kQunSyllables[q % 10])).arg(q));
        for (int m = 0; m < kPageMembers; ++m) {
            const QString uid = m == 0 ? kQunMe : QString::number(10000 + (q * 7 + m) % 5000);
            auto member = CD_QunUserManager::createWithDictionary(
                {{"uid", uid}, {"nickname", QStringLiteral("成员%1").arg(uid)}, {"status", m % 6 == 0 ? 1 : 0}}, qid);
            qun->addUsersObject(member);
        }
    }
    platform::store::saveAndWait();
}

void BM_GroupsPage(benchmark::State& state) {
    ContactQun_View page(QRectF(0, 0, 375, 600));
    page.viewLoaded();
    for (auto _ : state) {
        page.reloadView();
        benchmark::DoNotOptimize(page.headerViews().size());
        // The app's event loop lets go of the replaced headers between two rebuilds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The page's data alone: the quns in pinyin order, each one's members in display order.
void BM_GroupsPageData(benchmark::State& state) {
    for (auto _ : state) {
        auto quns = CD_QunManager::getAllQuns();
        std::stable_sort(quns.begin(), quns.end(), [](const auto& a, const auto& b) { return a->pinyin() < b->pinyin(); });
        qsizetype n = 0;
        for (const auto& q : quns) {
            UserHelper::Rows rows;
            for (const auto& m : q->users()) rows.append(m);
            UserHelper::sortUsersWithUsers(rows, UserHelper::kSortAll);
            n += rows.size();
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_BareSortedSelect(benchmark::State& state) {
    sqlite3* db = platform::store::ObjectStore::defaultContext()->database();
    const char* sql =
        "SELECT q.qid, q.qun_name, m.uid, m.pinyin FROM \"CD_Qun\" q JOIN \"CD_QunUser\" m ON m.qid = q.qid "
        "ORDER BY q.pinyin, m.pinyin";
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        benchsupport::requireOk(sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
        std::vector<QString> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows.data());
    }
}

QVariantMap bigAcceptance(int round) {
    const QString qid = QStringLiteral("big%1").arg(round);
    QVariantList members;
    for (int m = 0; m < kBigQunMembers; ++m) {
        members.append(QVariantMap{{"uid", m == 0 ? kQunMe : QString::number(200000 + m)},
                                   {"nickname", QStringLiteral("成员%1").arg(m)},
                                   {"status", m % 9 == 0}});
    }
    return {{"qun_info", QVariantMap{{"qid", qid}, {"qun_name", QStringLiteral("大群")}, {"uid", "7"}}},
            {"qun_user_list", members},
            {"time", 1700000000000.0}};
}

// The app taking in one acceptance (a qun new to the store each round): its time in
// nanoseconds.
qint64 acceptIntoBigQun(int round) {
    const QVariantMap data = bigAcceptance(round);
    const QString qid = data.value("qun_info").toMap().value("qid").toString();
    return timedUnchecked([&] {
        GetData::data().takeInQunAcceptance(qid, data);
        platform::store::saveAndWait();
    });
}

void BM_BareCreateAndSave(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVariantMap data = bigAcceptance(100000 + round++);
        const QString qid = data.value("qun_info").toMap().value("qid").toString();
        state.ResumeTiming();
        auto qun = CD_QunManager::createWithDictionary(data.value("qun_info").toMap());
        for (const QVariant& m : data.value("qun_user_list").toList()) {
            qun->addUsersObject(CD_QunUserManager::createWithDictionary(m.toMap(), qid));
        }
        platform::store::saveAndWait();
    }
}

std::unique_ptr<plainbench::PlainStore>& qunPlain() {
    static std::unique_ptr<plainbench::PlainStore> db;
    return db;
}

// Plain SQLite storing the same acceptance (its own qun each round): its time in nanoseconds,
// or -1 when a write failed.
qint64 plainSqliteAcceptance(int round) {
    plainbench::PlainStore& db = *qunPlain();
    const QVariantMap data = bigAcceptance(200000 + round);
    QElapsedTimer t;
    t.start();
    {
        const QVariantMap qun = data.value("qun_info").toMap();
        const QString qid = qun.value("qid").toString();
        bool ok = db.begin();
        const qint64 qunPk = db.put("CD_Qun", {"qid"}, qun,
                                    {{"pinyin", CoreDataModelManagerBase::pinyinOf(qun.value("qun_name").toString())}});
        ok = qunPk >= 0 && ok;
        for (const QVariant& m : data.value("qun_user_list").toList()) {
            const QVariantMap row = m.toMap();
            // Already stored as the entry has it: nothing to write, as the store skips it.
            const QString pinyin = CoreDataModelManagerBase::pinyinOf(row.value("nickname").toString());
            qint64 person = db.find("CD_User", {"uid", "nickname", "status", "pinyin"}, row, {{"pinyin", pinyin}});
            if (person == -1) person = plainbench::putPerson(db, row, true);
            const plainbench::PlainStore::Extras links{
                {"qid", qid},
                {"qun", qunPk},
                {"user", person},
                {"pinyin", pinyin}};
            ok = person >= 0 && db.put("CD_QunUser", {"uid", "qid"}, row, links) >= 0 && ok;
        }
        if (!db.commit() || !ok) return -1;
    }
    return t.nsecsElapsed();
}

BENCHMARK(BM_GroupsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupsPageData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSortedSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCreateAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kQunMe);
    if (!home.openStore()) return 1;
    MessageModel_New notices;
    notices.categoryId = categoryValue(ConversationCategory::NoticeList);
    benchsupport::require(MessageManage_New::insertModel(notices), "storing the conversation row");
    fillQuns();
    // The plain file starts as a copy of the store's, with the same quns and people.
    qunPlain() = std::make_unique<plainbench::PlainStore>(
        home.filePath("plain.sqlite"), platform::store::ObjectStore::defaultContext()->filePath(), true);
    if (!qunPlain()->ok()) return 1;
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    if (t.count("BM_GroupsPageData") && t.count("BM_BareSortedSelect"))
        std::printf("\nthe page's data alone / bare sorted SELECT: %.2fx\n", t.at("BM_GroupsPageData") / t.at("BM_BareSortedSelect"));
    if (t.count("BM_GroupsPage") && t.count("BM_BareSortedSelect"))
        std::printf("groups page of %d quns x %d members / bare sorted SELECT: %.2fx\n", kPageQuns, kPageMembers,
                    t.at("BM_GroupsPage") / t.at("BM_BareSortedSelect"));
    // The goal's two sides in turns, each round a qun new to its file, so that neither gets the
    // quieter machine; the best of each kept.
    int round = 0;
    const auto [accepted, plainAccepted] =
        bestInTurns(7, [&] { return acceptIntoBigQun(round); }, [&] { return plainSqliteAcceptance(round++); });
    if (accepted < 0 || plainAccepted < 0) {
        std::printf("a plain write failed\n");
        return 1;
    }
    std::printf("acceptance into a %d-member qun: app %.2f ms, plain SQLite of the same rows %.2f ms, best of 7 in "
                "turns, load %s\n",
                kBigQunMembers, double(accepted) / 1e6, double(plainAccepted) / 1e6, qPrintable(machineLoad()));
    std::printf("acceptance / plain SQLite: %.2fx (goal 2x)\n", double(accepted) / double(plainAccepted));
    if (t.count("BM_BareCreateAndSave"))
        std::printf("the store's bare create-and-save: %.2f ms (/ plain SQLite %.2fx)\n", t.at("BM_BareCreateAndSave"),
                    t.at("BM_BareCreateAndSave") * 1e6 / double(plainAccepted));
    qunPlain().reset();
    platform::store::ObjectStore::cleanUp();
    DBDataAccess_New::shareInstance()->close();
    DBDataAccess::releaseInstance();
    return 0;
}
