/*
 * Turns lists into joined texts, filtered lists or shifted ranges, each built in one pass into a
 * new value so that the input stays untouched.
 */
#include "foundation/PNArrayExtension.h"

#include <QtCore/QObject>

#include "foundation/PNObjectExtension.h"

namespace PNArray {

QString stringWithSeparator(const QVariantList& list, const QString& separator) {
    QString out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i) out += separator;
        out += PNObject::description(list.at(i));
    }
    return out;
}

QString composeString(const QVariantList& list) { return stringWithSeparator(list, QString()); }

QVariantList filteredArrayByAttribute(const QVariantList& list, const QString& attribute,
                                      const QVariant& value) {
    QVariantList out;
    for (const QVariant& e : list) {
        QVariant field;
        if (e.typeId() == QMetaType::QVariantMap) {
            field = e.toMap().value(attribute);
        } else if (e.canConvert<QObject*>()) {
            if (const QObject* o = e.value<QObject*>()) field = o->property(attribute.toUtf8());
        }
        // A missing key, an unknown property or a null object leaves the field invalid, so an
        // invalid value matches nothing.
        if (field.isValid() && field == value) out.append(e);
    }
    return out;
}

// The ranges must be ascending and must not overlap. With length 1, {2,3} and {10,4} become {2,1}
// and {8,1}, since the first replacement shortens the text by 2.
QList<PNRange> offsetRangesInArrayBy(const QList<PNRange>& ranges, qsizetype length) {
    QList<PNRange> out;
    out.reserve(ranges.size());
    qsizetype shift = 0;
    for (const PNRange& r : ranges) {
        out.append(PNRange{r.location - shift, length});
        shift += r.length - length;
    }
    return out;
}

}  // namespace PNArray
