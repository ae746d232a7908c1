#pragma once
// The plain rules of the poll result screens: the vote pie's slices and the grouping of
// answers (and of signed-up members) by organisation.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace pollresult {

// One slice of the vote's pie: "选项N" or "其它", its share (0 to 1) and colour.
struct PieSlice {
    QString title;
    double value = 0;
    QString colour;
};
struct RankedOption {
    qint64 seq = 0;
    double share = 0;
    QString colour;
};
// The slices for options in share order: the first four with a share above 0, then one
// "其它" holding the rest in the fifth option's colour when a fifth has votes.
QList<PieSlice> pieSlices(const QList<RankedOption>& byShare);

// The answers grouped by organisation name, groups in the order first seen, rows (indexes
// into the given list) in fetch order.
struct AnswerGroup {
    QString name;
    QList<int> rows;
};
QList<AnswerGroup> groupByOrg(const QStringList& orgNames);
// The same over `count` rows whose organisation `orgAt` names.
QList<AnswerGroup> groupByOrg(qsizetype count, const std::function<const QString&(qsizetype)>& orgAt);

}  // namespace pollresult
