// The administrative level picker's tree: a 3,000-node division tree (34 provinces, 8 cities
// each, 10 districts each) as the server sends it, parsed and built into tree items with the
// node the current value marks found and its path written back, against the bare JSON parse of
// the same reply. The two are timed in turns, best of each.
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <cstdio>

#include "support/BestInTurns.h"
#include "features/Organization/Logic/AdministrationTree.h"

namespace {

constexpr int kProvinces = 34;
constexpr int kCities = 8;
constexpr int kDistricts = 10;
constexpr int kRounds = 25;

QByteArray divisionReply() {
    QVariantList provinces;
    for (int p = 0; p < kProvinces; ++p) {
        QVariantList cities;
        for (int c = 0; c < kCities; ++c) {
            QVariantList districts;
            for (int d = 0; d < kDistricts; ++d) {
                districts << QVariantMap{{"id", QStringLiteral("%1%2%3").arg(p, 2, 10, QLatin1Char('0')).arg(c, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'))},
                                         {"name", QStringLiteral("区%1-%2-%3").arg(p).arg(c).arg(d)}};
            }
            cities << QVariantMap{{"id", QStringLiteral("%1%2").arg(p, 2, 10, QLatin1Char('0')).arg(c, 2, 10, QLatin1Char('0'))},
                                  {"name", QStringLiteral("市%1-%2").arg(p).arg(c)},
                                  {"childs", districts}};
        }
        provinces << QVariantMap{{"id", QString::number(p)}, {"name", QStringLiteral("省%1").arg(p)}, {"childs", cities}};
    }
    const QVariantMap reply{{"code", 200}, {"data", QVariantMap{{"childs", provinces}}}};
    return QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact);
}

}  // namespace

int main() {
    const QByteArray reply = divisionReply();
    // The marked node sits deep in the last province, so the whole tree is walked.
    const QString current = QStringLiteral("省33,市33-7,区33-7-9");
    int nodes = 0;
    QString found;
    const auto [built, bare] = bestInTurns(
        kRounds,
        [&]() -> qint64 {
            QElapsedTimer t;
            t.start();
            const QVariantMap data = QJsonDocument::fromJson(reply).toVariant().toMap().value("data").toMap();
            const AdministrationTree tree = AdministrationTree::build(data, current);
            found = tree.mapStringFor(tree.expanded());
            nodes = tree.nodeCount();
            return t.nsecsElapsed();
        },
        [&]() -> qint64 {
            QElapsedTimer t;
            t.start();
            const QVariantMap data = QJsonDocument::fromJson(reply).toVariant().toMap().value("data").toMap();
            return data.isEmpty() ? -1 : t.nsecsElapsed();
        });
    if (built < 0 || found != current) {
        std::printf("the tree did not mark its node\n");
        return 1;
    }
    std::printf("administrative tree of %d nodes (%lld bytes): parse, build and path match %.2f ms; bare parse %.2f ms\n",
                nodes, static_cast<long long>(reply.size()), built / 1e6, bare / 1e6);
    std::printf("built and matched / bare JSON parse: %.2fx\n", double(built) / double(bare));
    return 0;
}
