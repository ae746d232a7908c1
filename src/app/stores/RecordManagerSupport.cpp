/*
 * Filters server lists down to their dictionaries and turns a result bar's rank into a theme
 * colour.
 */
#include "RecordManagerSupport.h"

#include "foundation/PNColor.h"

namespace RecordManagerSupport {

QList<QVariantMap> dictionaryEntries(const QVariant& list) {
    QList<QVariantMap> out;
    // The type must match exactly: a QStringList gives an empty result, though Qt could convert
    // it.
    if (list.typeId() != QMetaType::QVariantList) return out;
    for (const QVariant& entry : list.toList())
        if (entry.typeId() == QMetaType::QVariantMap) out.append(entry.toMap());
    return out;
}

QString itemPercentColor(qint64 position) {
    const auto theme = PNColor::c();
    switch (position) {
    case 0: return theme->pn_vote_item_0();
    case 1: return theme->pn_vote_item_1();
    case 2: return theme->pn_vote_item_2();
    case 3: return theme->pn_vote_item_3();
    // Negative positions end here too.
    default: return theme->pn_vote_item_4();
    }
}

}  // namespace RecordManagerSupport
