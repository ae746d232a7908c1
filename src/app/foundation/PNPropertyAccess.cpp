/*
 * Keeps one table of own properties per Qt class and turns loosely typed values into the type a
 * property expects. Both lookups go through tableOf, which fills a shared cache under a
 * reader-writer lock and returns references into it; they stay valid because a stored table is not
 * changed or removed here. convert does not use the cache: it refuses nulls, sorts the value into
 * number, text or other, and passes numeric targets to integerOf, doubleOf or boolOf.
 */
#include "foundation/PNPropertyAccess.h"

#include <QtCore/QHash>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "foundation/TextValue.h"

namespace PNPropertyAccess {
namespace {

// byName holds positions in fields rather than pointers, so the vector may grow during the build
// without leaving anything dangling.
struct Table {
    std::vector<Field> fields;
    QHash<QString, int> byName;
};

std::shared_mutex gTablesMutex;
// Keyed by the meta-object's address. The shared_ptr keeps each Table in place when the hash grows
// and moves its entries, which the references given out by tableOf depend on.
QHash<const QMetaObject*, std::shared_ptr<const Table>> gTables;

std::shared_ptr<const Table> buildTable(const QMetaObject& mo) {
    auto table = std::make_shared<Table>();
    // Starting at propertyOffset leaves out inherited properties: with an offset of 3 and a count
    // of 5, properties 3 and 4 become fields 0 and 1.
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        // The size before the push_back is the index the new field will get, so the name must be
        // inserted first.
        table->byName.insert(QString::fromLatin1(p.name()), int(table->fields.size()));
        table->fields.push_back(Field{QString::fromLatin1(p.name()), p, p.metaType().id()});
    }
    return table;
}

const Table& tableOf(const QMetaObject& mo) {
    {
        std::shared_lock lock(gTablesMutex);
        const auto it = gTables.constFind(&mo);
        if (it != gTables.constEnd()) return **it;
    }
    // Built with no lock held, so two threads may build the same table at once. The test on the
    // slot keeps the first one stored and drops the other; replacing it would free a table that a
    // caller may already refer to.
    auto built = buildTable(mo);
    std::unique_lock lock(gTablesMutex);
    auto& slot = gTables[&mo];
    if (!slot) slot = std::move(built);
    return *slot;
}

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

// A number as the platform's NSNumber answers integer reads: doubles are cut toward zero,
// and values beyond the target's range are held at its bounds.
template <typename Int>
Int integerOf(const QVariant& v) {
    using Lim = std::numeric_limits<Int>;
    // Text is parsed as qint64 and then held to the target's range, so a parsed -5 gives 0 for
    // uint but stays -5 for int.
    if (platform::TextValue::isText(v)) {
        const qint64 n = platform::TextValue::integerValue(v.toString());
        if constexpr (std::is_unsigned_v<Int>) {
            if (n < 0) return 0;
            return quint64(n) > quint64(Lim::max()) ? Lim::max() : Int(n);
        } else {
            return Int(std::clamp<qint64>(n, qint64(Lim::min()), qint64(Lim::max())));
        }
    }
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            // The NaN and range tests must come before the cast, which is undefined for values
            // that do not fit. As a double, the qint64 maximum rounds up to 2^63, and >= catches
            // exactly that value. In range, 3.9 gives 3 and -3.9 gives -3.
            const double d = std::trunc(v.toDouble());
            if (std::isnan(d)) return 0;
            if (d <= double(Lim::min())) return Lim::min();
            if (d >= double(Lim::max())) return Lim::max();
            return Int(d);
        }
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::UInt: {
            // Read as unsigned because the upper half of the quint64 range does not fit a qint64.
            // 4294967295 read for an int is held at 2147483647.
            const quint64 u = v.toULongLong();
            return u > quint64(Lim::max()) ? Lim::max() : Int(u);
        }
        default: {
            const qint64 n = v.toLongLong();
            if constexpr (std::is_unsigned_v<Int>) {
                // Tested before the cast to quint64, where -1 would wrap to the largest value and
                // be held at the maximum instead of 0.
                if (n < 0) return 0;
                return quint64(n) > quint64(Lim::max()) ? Lim::max() : Int(n);
            } else {
                return Int(std::clamp<qint64>(n, qint64(Lim::min()), qint64(Lim::max())));
            }
        }
    }
}

double doubleOf(const QVariant& v) {
    return platform::TextValue::isText(v) ? platform::TextValue::doubleValue(v.toString())
                                          : v.toDouble();
}

bool boolOf(const QVariant& v) {
    if (platform::TextValue::isText(v)) return platform::TextValue::boolValue(v.toString());
    // Compared as a double because an integer read would turn 0.4 into 0 and so into false.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0 || v.toULongLong() != 0;
}

}  // namespace

const std::vector<Field>& ownFields(const QMetaObject& mo) { return tableOf(mo).fields; }

const Field* findField(const QMetaObject& mo, const QString& name) {
    const Table& t = tableOf(mo);
    const auto it = t.byName.constFind(name);
    return it == t.byName.constEnd() ? nullptr : &t.fields[size_t(*it)];
}

bool convert(const QVariant& value, int typeId, QVariant& out) {
    if (isNullValue(value)) return false;
    // Comes after the null test, so even a QVariant property is not given a null.
    if (typeId == QMetaType::QVariant) {
        out = value;
        return true;
    }
    const bool number = platform::TextValue::isNumber(value);
    const bool text = platform::TextValue::isText(value);
    switch (typeId) {
        case QMetaType::Int:
            if (!number && !text) return false;
            out = QVariant(integerOf<int>(value));
            return true;
        case QMetaType::UInt:
            if (!number && !text) return false;
            out = QVariant(integerOf<uint>(value));
            return true;
        case QMetaType::LongLong:
            if (!number && !text) return false;
            out = QVariant(integerOf<qint64>(value));
            return true;
        case QMetaType::Long:
            if (!number && !text) return false;
            // QVariant has no constructor for long; fromValue keeps the Long type id.
            out = QVariant::fromValue(integerOf<long>(value));
            return true;
        case QMetaType::ULongLong:
            if (!number && !text) return false;
            out = QVariant(integerOf<quint64>(value));
            return true;
        case QMetaType::ULong:
            if (!number && !text) return false;
            out = QVariant::fromValue(integerOf<ulong>(value));
            return true;
        case QMetaType::Short:
            if (!number && !text) return false;
            out = QVariant::fromValue(integerOf<short>(value));
            return true;
        case QMetaType::UShort:
            if (!number && !text) return false;
            out = QVariant::fromValue(integerOf<ushort>(value));
            return true;
        case QMetaType::Double:
            if (!number && !text) return false;
            out = QVariant(doubleOf(value));
            return true;
        case QMetaType::Float:
            if (!number && !text) return false;
            out = QVariant(float(doubleOf(value)));
            return true;
        case QMetaType::Bool:
            if (!number && !text) return false;
            out = QVariant(boolOf(value));
            return true;
        case QMetaType::QString:
            if (text) out = value;
            else if (number) out = QVariant(platform::TextValue::numberText(value));
            else return false;
            return true;
        case QMetaType::QVariantList:
            if (value.typeId() != QMetaType::QVariantList &&
                value.typeId() != QMetaType::QStringList)
                return false;
            out = QVariant(value.toList());
            return true;
        case QMetaType::QStringList: {
            if (value.typeId() == QMetaType::QStringList) {
                out = value;
                return true;
            }
            if (value.typeId() != QMetaType::QVariantList) return false;
            const QVariantList list = value.toList();
            // Gathered in a local list so that out stays untouched when a later element is
            // refused. One element that is not text fails the whole list.
            QStringList texts;
            texts.reserve(list.size());
            for (const QVariant& e : list) {
                if (!platform::TextValue::isText(e)) return false;
                texts.append(e.toString());
            }
            out = QVariant(texts);
            return true;
        }
        case QMetaType::QVariantMap:
            if (value.typeId() != QMetaType::QVariantMap) return false;
            out = value;
            return true;
        default:
            if (value.typeId() != typeId) return false;
            out = value;
            return true;
    }
}

QVariant emptyValue(int typeId) {
    if (typeId == QMetaType::QVariant) return QVariant();
    // With a null data pointer QVariant default-constructs the type, giving a valid 0 for Int.
    return QVariant(QMetaType(typeId), nullptr);
}

}  // namespace PNPropertyAccess
