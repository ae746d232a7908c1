#pragma once
// List helpers: joining into a text, filtering by a field, moving elements, shifting text
// ranges after replacements, and removing a list's elements from a set.
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "foundation/PNRange.h"
#include "foundation/PNSafeCollections.h"

namespace PNArray {

template <class T>
bool isEmpty(const QList<T>& list) {
    return list.isEmpty();
}

// The elements' descriptions joined by the separator; "" for an empty list.
QString stringWithSeparator(const QVariantList& list, const QString& separator);
// The elements' descriptions with nothing between them.
QString composeString(const QVariantList& list);

// The elements whose field `attribute` equals the value, in order: a dictionary element by its
// key, a QObject element by its property.
QVariantList filteredArrayByAttribute(const QVariantList& list, const QString& attribute,
                                      const QVariant& value);

// Each range becomes the range of its replacement once every range before it has been
// replaced by a text of the given length.
QList<PNRange> offsetRangesInArrayBy(const QList<PNRange>& ranges, qsizetype length);

// Moves the element at `from` to `to`, counted after its removal. Indexes outside the list
// are skipped and logged as misuse.
template <class T>
void moveObjectAtIndex(QList<T>& list, qsizetype from, qsizetype to) {
    if (from < 0 || from >= list.size() || to < 0 || to > list.size() - 1) {
        PNSafe::logMisuse();
        return;
    }
    T item = list.takeAt(from);  // held here between removal and insertion
    list.insert(to, std::move(item));
}

template <class T>
void moveObjectToFirstAtIndex(QList<T>& list, qsizetype index) {
    moveObjectAtIndex(list, index, 0);
}

// Removes every element equal to the object (for pointers: the same object), then inserts it
// once at the index counted after the removal; an index past the end appends.
template <class T>
void moveObject(QList<T>& list, const T& object, qsizetype index) {
    list.removeAll(object);
    if (index < 0 || index > list.size()) {
        PNSafe::logMisuse();
        return;
    }
    list.insert(index, object);
}

template <class T>
void moveObjectToFirstWithObject(QList<T>& list, const T& object) {
    moveObject(list, object, 0);
}

template <class T>
void moveObjectToLastWithObject(QList<T>& list, const T& object) {
    list.removeAll(object);
    list.append(object);
}

template <class T>
void removeObjectsInArray(QSet<T>& set, const QList<T>& list) {
    for (const T& e : list) set.remove(e);
}

}  // namespace PNArray
