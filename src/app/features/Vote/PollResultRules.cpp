#include "PollResultRules.h"

#include <algorithm>
#include <unordered_map>

namespace pollresult {

QList<PieSlice> pieSlices(const QList<RankedOption>& byShare) {
    QList<PieSlice> out;
    double sum = 0;
    for (int i = 0; i < byShare.size(); ++i) {
        const RankedOption& o = byShare[i];
        if (o.share <= 0) break;
        if (i >= 4) {
            out << PieSlice{QStringLiteral("其它"), std::max(0.0, 1.0 - sum), o.colour};
            break;
        }
        out << PieSlice{QStringLiteral("选项%1").arg(o.seq), o.share, o.colour};
        sum += o.share;
    }
    return out;
}

QList<AnswerGroup> groupByOrg(const QStringList& orgNames) {
    return groupByOrg(orgNames.size(), [&orgNames](qsizetype i) -> const QString& { return orgNames[i]; });
}

namespace {
// Organisation names are short and few: a plain FNV-1a over the UTF-16 units is far cheaper
// here than the seeded hash of QHash, and lists of thousands of members are grouped often.
struct NameHash {
    size_t operator()(const QString& s) const noexcept {
        size_t h = 1469598103934665603ull;
        for (const QChar c : s) h = (h ^ c.unicode()) * 1099511628211ull;
        return h;
    }
};
}  // namespace

QList<AnswerGroup> groupByOrg(qsizetype count, const std::function<const QString&(qsizetype)>& orgAt) {
    QList<AnswerGroup> groups;
    std::unordered_map<QString, qsizetype, NameHash> at;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& org = orgAt(i);
        const auto [it, added] = at.try_emplace(org, groups.size());
        if (added) groups << AnswerGroup{org, {}};
        groups[it->second].rows << int(i);
    }
    return groups;
}

}  // namespace pollresult
