// What a user meets opening the subordinate organisations screen: a new screen (the one before
// it gone, its rows let go) taking a statistics reply of 2,000 direct subordinates into the file
// (storing them, sorting them by pinyin and making their rows), until the rows are shown; on a
// first visit (none of them stored yet) and on a later one (all stored as the reply has them).
// Beside each, in turns, plain SQLite and Qt doing the same job: each organisation looked up by
// prepared statements in the store file's tables and, on a first visit, written with its parts,
// on a later one left as it is when the stored row holds the reply's values and its rights row
// the reply's whole set of rights (those it leaves out at 0), in one transaction; then the rows
// sorted by the sort key stored. Prints the ratios (goal: within 2x), and the object store's
// bare save beside them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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
#include "stores/CoreDataModelManagerBase.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Org_OrgAuthority.h"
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
    window.show();
    const auto replyOf = [](const QString& prefix) {
        return QVariantMap{{"org_user_count_all", 60000}, {"lower_org_count_all", 2500},
                           {"lower_org_user_count_all", 59000}, {"lower_org_count", kLowerOrgs},
                           {"lower_org_user_count", 50000}, {"direct_lower_orgs", lowerOrgs(prefix)}};
    };
    // A new screen opened, taking the reply, to its rows shown; the screen before it let go first.
    const auto openScreen = [&](const QVariantMap& reply) -> qint64 {
        window.setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer t;
        t.start();
        auto* screen = new Organization_LowerList_VC;
        screen->setUid(kLowerBenchMe);
        screen->setOrgId(QStringLiteral("top"));
        screen->setOpt_org_id(QStringLiteral("top"));
        window.setRootViewController(new platform::NavigationController(screen));
        screen->takeStatistics(reply);
        QCoreApplication::processEvents();
        const qint64 ns = t.nsecsElapsed();
        return screen->rowCount() == kLowerOrgs ? ns : -1;
    };

    // The store file holds the organisation tables once a screen has taken a reply; the later
    // visits' organisations are stored as their reply has them.
    const QVariantMap later = replyOf(QStringLiteral("later"));
    if (openScreen(later) < 0) return 1;
    plainbench::PlainStore plain(home.filePath(QStringLiteral("plain.sqlite")),
                                 platform::store::ObjectStore::defaultContext()->filePath());
    if (!plain.ok()) return 1;
    struct PlainRow {
        qint64 pk;
        QString pinyin, name;
        qint64 members;
    };
    // The rights a record gives are the whole set: every flag the store keeps, those the record
    // leaves out at 0.
    QStringList flags;
    for (const QString& name : CD_Org_OrgAuthority().propertyNames())
        if (name != QLatin1String("organization")) flags << name;
    const QStringList orgKeys{"org_id", "org_name", "pinyin", "org_user_count_all", "lower_org_count_all",
                              "org_administration_name"};
    // An organisation stored as the reply has it, with its rights row holding the whole set, in
    // one look-up.
    QStringList held;
    for (const QString& k : orgKeys) held << QStringLiteral("o.\"%1\" = ?").arg(k);
    for (const QString& f : std::as_const(flags)) held << QStringLiteral("a.\"%1\" = ?").arg(f);
    sqlite3_stmt* storedAsGiven = plain.prepareOwn(
        QStringLiteral("SELECT o.\"_pk\" FROM \"CD_Organization\" o CROSS JOIN \"CD_Org_OrgAuthority\" a ON a.\"_pk\" = "
                       "o.\"orgAuthority\" WHERE %1")
            .arg(held.join(QStringLiteral(" AND "))));
    if (!storedAsGiven) return 1;
    // Plain SQLite taking a reply: on a later visit an organisation whose stored row holds the
    // reply's values, and whose rights row holds the reply's set, is not written again (the store
    // leaves an unchanged record too); otherwise its row and its rights row are written, or it is
    // inserted with its parts.
    const auto plainTake = [&](const QVariantList& orgs) -> qint64 {
        QElapsedTimer t;
        t.start();
        std::vector<PlainRow> rows;
        rows.reserve(size_t(orgs.size()));
        // The whole set of the last rights given, made again only when a record gives another.
        QVariantMap givenRights, wholeSet;
        std::vector<qint64> flagValues;
        bool ok = plain.begin();
        for (const QVariant& entry : orgs) {
            const QVariantMap org = entry.toMap();
            const QString name = org.value(QStringLiteral("org_name")).toString();
            const QString pinyin = CoreDataModelManagerBase::pinyinOf(name);
            const QVariantMap rights = org.value(QStringLiteral("org_authority")).toMap();
            if (flagValues.empty() || rights != givenRights) {
                givenRights = rights;
                wholeSet = {};
                flagValues.clear();
                for (const QString& f : std::as_const(flags)) {
                    flagValues.push_back(rights.value(f, 0).toLongLong());
                    wholeSet.insert(f, flagValues.back());
                }
            }
            int place = 1;
            std::vector<QByteArray> texts;
            for (const QString& k : orgKeys) {
                const QVariant v = k == QLatin1String("pinyin") ? QVariant(pinyin) : org.value(k);
                if (v.typeId() == QMetaType::QString) {
                    texts.push_back(v.toString().toUtf8());
                    sqlite3_bind_text(storedAsGiven, place++, texts.back().constData(), int(texts.back().size()),
                                      SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(storedAsGiven, place++, v.toLongLong());
                }
            }
            for (const qint64 v : flagValues) sqlite3_bind_int64(storedAsGiven, place++, v);
            const int code = sqlite3_step(storedAsGiven);
            qint64 pk = code == SQLITE_ROW ? sqlite3_column_int64(storedAsGiven, 0) : code == SQLITE_DONE ? -1 : -2;
            sqlite3_reset(storedAsGiven);
            if (pk == -1 && (pk = plain.find(QStringLiteral("CD_Organization"), {"org_id"}, org)) >= 0) {
                // Stored otherwise: its row and its rights written.
                pk = plain.put(QStringLiteral("CD_Organization"), {"org_id"}, org, {{"pinyin", pinyin}});
                if (pk >= 0 &&
                    plain.put(QStringLiteral("CD_Org_OrgAuthority"), {"organization"}, wholeSet, {{"organization", pk}}) < 0)
                    pk = -2;
            } else if (pk == -1) {
                QVariantMap record = org;
                record.insert(wholeSet);
                pk = plainbench::putOrganisation(plain, record, false);
            }
            ok = pk >= 0 && ok;
            rows.push_back({pk, pinyin, name, org.value(QStringLiteral("org_user_count_all")).toLongLong()});
        }
        ok = plain.commit() && ok;
        std::stable_sort(rows.begin(), rows.end(), [](const PlainRow& a, const PlainRow& b) {
            return QString::compare(a.pinyin, b.pinyin, Qt::CaseInsensitive) < 0;
        });
        const qint64 ns = t.nsecsElapsed();
        return ok && rows.size() == size_t(kLowerOrgs) ? ns : -1;
    };
    const QVariantList plainLater = later.value(QStringLiteral("direct_lower_orgs")).toList();
    if (plainTake(plainLater) < 0) return 1;

    // First visits: organisations new to both files each round.
    int round = 0;
    const auto [first, plainFirst] = bestInTurns(
        7, [&] { return openScreen(replyOf(QStringLiteral("first%1-").arg(round))); },
        [&] { return plainTake(lowerOrgs(QStringLiteral("plain%1-").arg(round++))); });
    const auto [again, plainAgain] =
        bestInTurns(7, [&] { return openScreen(later); }, [&] { return plainTake(plainLater); });
    // Held between rounds as a screen holds its rows, so that each save refills the same records.
    QList<CD_OrganizationManager::OrganizationPtr> kept;
    const QVariantList bare = lowerOrgs(QStringLiteral("b"));
    const auto [againToo, saved] = bestInTurns(
        7, [&] { return openScreen(later); },
        [&]() -> qint64 {
            QElapsedTimer t;
            t.start();
            kept = CD_OrganizationManager::saveWithDictionaries(bare);
            const qint64 ns = t.nsecsElapsed();
            return kept.size() == kLowerOrgs ? ns : -1;
        });
    if (first < 0 || plainFirst < 0 || again < 0 || plainAgain < 0 || againToo < 0 || saved < 0) {
        std::printf("the screen, the plain side or the save lost organisations\n");
        return 1;
    }
    std::printf("subordinates screen opened with %d direct subordinates (store, sort, rows), best of 7 in turns, "
                "load %s\n",
                kLowerOrgs, qPrintable(machineLoad()));
    std::printf("  first visit: screen %.2f ms, plain SQLite and sort %.2f ms, ratio %.2f (goal 2 or less)\n",
                double(first) / 1e6, double(plainFirst) / 1e6, double(first) / double(plainFirst));
    std::printf("  later visit: screen %.2f ms, plain SQLite and sort %.2f ms, ratio %.2f (goal 2 or less)\n",
                double(again) / 1e6, double(plainAgain) / 1e6, double(again) / double(plainAgain));
    std::printf("object store's bare save of the same organisations: %.2f ms (later visit / save %.2f)\n",
                double(saved) / 1e6, double(againToo) / double(saved));
    sqlite3_finalize(storedAsGiven);
    window.setRootViewController(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
