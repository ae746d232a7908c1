#pragma once
// A dictionary that keeps its keys in the order they were first stored or inserted, and a
// key-value pair.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class QLocale;

class PNOrderedDictionary {
public:
    PNOrderedDictionary() = default;
    explicit PNOrderedDictionary(qsizetype capacity);

    // A new key goes last; an existing key keeps its place and takes the new value. An
    // invalid (nil) value stores nothing, so the order never holds a key without a value.
    void setObject(const QVariant& object, const QString& key);
    void removeObjectForKey(const QString& key);
    qsizetype count() const { return dictionary_.size(); }
    // An invalid QVariant when the key is not stored.
    QVariant objectForKey(const QString& key) const { return dictionary_.value(key); }
    bool contains(const QString& key) const { return dictionary_.contains(key); }

    QStringList keyEnumerator() const { return array_; }
    QStringList reverseKeyEnumerator() const;
    // A null QString past the end (logged as misuse).
    QString keyAtIndex(qsizetype index) const;

    // Removes an existing entry of the key, then inserts it at the index (counted after that
    // removal; an index past the end appends) with the value.
    void insertObject(const QVariant& object, const QString& key, qsizetype index);
    // Sorted insertion: the key goes before the first key it compares below or equal to
    // (compare(key, other) <= 0), or last. The default compares texts.
    void insertObject(const QVariant& object, const QString& key,
                      const std::function<int(const QString&, const QString&)>& compare);
    void insertObjectSorted(const QVariant& object, const QString& key);

    // A plain dictionary with the same entries and no order.
    QVariantMap copy() const;
    // "{\n    key = value;\n}\n" with four blanks per indent level before every line.
    QString descriptionWithLocale(const QLocale& locale, quint32 level) const;
    QString description() const;

    const QStringList& array() const { return array_; }
    void setArray(const QStringList& keys) { array_ = keys; }
    const QHash<QString, QVariant>& dictionary() const { return dictionary_; }
    void setDictionary(const QHash<QString, QVariant>& d) { dictionary_ = d; }

    // Range-for walks the keys in order.
    QStringList::const_iterator begin() const { return array_.cbegin(); }
    QStringList::const_iterator end() const { return array_.cend(); }

private:
    QHash<QString, QVariant> dictionary_;
    QStringList array_;
};

Q_DECLARE_METATYPE(PNOrderedDictionary)

class PNPair {
public:
    PNPair() = default;
    PNPair(QVariant key, QVariant value) : key_(std::move(key)), value_(std::move(value)) {}
    static PNPair pairWithKey(const QVariant& key, const QVariant& value) { return {key, value}; }

    const QVariant& key() const { return key_; }
    void setKey(const QVariant& key) { key_ = key; }
    const QVariant& value() const { return value_; }
    void setValue(const QVariant& value) { value_ = value; }

    // The descriptions of key and value ("7" for the number 7); a null QString for nil.
    QString keyString() const;
    QString valueString() const;

private:
    QVariant key_;
    QVariant value_;
};

Q_DECLARE_METATYPE(PNPair)
