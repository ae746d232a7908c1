// The subordinate organisations screen taking a statistics reply of 2,000 direct subordinates
// (storing them, sorting them by pinyin and making their rows) against plain SQLite and Qt doing
// the same job in the same run: each organisation with its parts looked up and written by
// prepared statements into the store file's tables in one transaction, then the rows sorted by
// pinyin. Prints the ratio (goal: within 2x), and the object store's bare save beside it.
#include <benchmark/benchmark.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/PlainRecords.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "features/Organization/Organization_LowerList_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

constexpr int kLowerOrgs = 2000;
const QString kLowerBenchMe = QStringLiteral("10001");

// The reply's subordinates, in the server's order (not the pinyin order), ids prefixed so that
// the two cases store organisations of their own.
QVariantList lowerOrgs(const QString& prefix) {
    QVariantList out;
    out.reserve(kLowerOrgs);
    for (int i = 0; i < kLowerOrgs; ++i) {
        const int n = (i * 7919) % kLowerOrgs;
        out.append(QVariantMap{{"org_id", QStringLiteral("%1%2").arg(prefix).arg(i)},
                               {"org_name", QStringLiteral("第%1办事处").arg(n)},
                               {"pinyin", QStringLiteral("%1di%2banshichu").arg(n % 2 ? "D" : "d").arg(n)},
                               {"org_user_count_all", 20 + i % 30},
                               {"lower_org_count_all", i % 4},
                               {"org_administration_name", "区县级"},
                               {"org_authority", QVariantMap{{"see_org_info", 1}}}});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kLowerBenchMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }

    benchsupport::runBenchmarks(argc, argv);

    platform::Window window;
    auto* screen = new Organization_LowerList_VC;
    screen->setUid(kLowerBenchMe);
    screen->setOrgId(QStringLiteral("top"));
    screen->setOpt_org_id(QStringLiteral("top"));
    auto* nav = new platform::NavigationController(screen);
    window.setRootViewController(nav);
    window.show();
    QCoreApplication::processEvents();

    const QVariantMap reply{{"org_user_count_all", 60000}, {"lower_org_count_all", 2500},
                            {"lower_org_user_count_all", 59000}, {"lower_org_count", kLowerOrgs},
                            {"lower_org_user_count", 50000}, {"direct_lower_orgs", lowerOrgs(QStringLiteral("s"))}};
    const QVariantList bare = lowerOrgs(QStringLiteral("b"));
    // Held between rounds as the screen holds its rows, so that both save into the same state.
    QList<CD_OrganizationManager::OrganizationPtr> kept;

    // The store file holds the organisation tables once the screen has taken a reply.
    screen->takeStatistics(reply);
    QCoreApplication::processEvents();
    plainbench::PlainStore plain(home.filePath(QStringLiteral("plain.sqlite")),
                                 platform::store::ObjectStore::defaultContext()->filePath());
    if (!plain.ok()) return 1;
    const QVariantList plainOrgs = reply.value(QStringLiteral("direct_lower_orgs")).toList();
    struct PlainRow {
        qint64 pk;
        QString pinyin, name;
        qint64 members;
    };
    std::vector<PlainRow> plainRows;

    // The screen taking the reply, to its rows shown.
    const auto timeShown = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        screen->takeStatistics(reply);
        QCoreApplication::processEvents();
        const qint64 ns = t.nsecsElapsed();
        return screen->rows().size() == kLowerOrgs ? ns : -1;
    };
    const auto [shown, plainTime] = bestInTurns(
        7,
        timeShown,
        [&]() -> qint64 {
            QElapsedTimer t;
            t.start();
            plainRows.clear();
            plainRows.reserve(size_t(plainOrgs.size()));
            bool ok = plain.begin();
            for (const QVariant& entry : plainOrgs) {
                const QVariantMap org = entry.toMap();
                const qint64 pk = plainbench::putOrganisation(plain, org, true);
                ok = pk >= 0 && ok;
                plainRows.push_back({pk, org.value(QStringLiteral("pinyin")).toString(),
                                     org.value(QStringLiteral("org_name")).toString(),
                                     org.value(QStringLiteral("org_user_count_all")).toLongLong()});
            }
            ok = plain.commit() && ok;
            std::stable_sort(plainRows.begin(), plainRows.end(), [](const PlainRow& a, const PlainRow& b) {
                return QString::compare(a.pinyin, b.pinyin, Qt::CaseInsensitive) < 0;
            });
            const qint64 ns = t.nsecsElapsed();
            return ok && plainRows.size() == size_t(kLowerOrgs) ? ns : -1;
        });
    const auto [shownAgain, saved] = bestInTurns(
        7,
        timeShown,
        [&]() -> qint64 {
            QElapsedTimer t;
            t.start();
            kept = CD_OrganizationManager::saveWithDictionaries(bare);
            const qint64 ns = t.nsecsElapsed();
            return kept.size() == kLowerOrgs ? ns : -1;
        });
    if (shown < 0 || plainTime < 0 || shownAgain < 0 || saved < 0) {
        std::printf("the screen, the plain side or the save lost organisations\n");
        return 1;
    }
    std::printf("subordinates screen, %d direct subordinates (store, sort, rows): %.2f ms\n", kLowerOrgs,
                double(shown) / 1e6);
    std::printf("plain SQLite and sort of the same %d organisations: %.2f ms\n", kLowerOrgs,
                double(plainTime) / 1e6);
    std::printf("ratio screen / plain: %.2f (goal 2 or less)\n", double(shown) / double(plainTime));
    std::printf("object store's bare save of the same organisations: %.2f ms (screen / save %.2f)\n",
                double(saved) / 1e6, double(shownAgain) / double(saved));
    return 0;
}
