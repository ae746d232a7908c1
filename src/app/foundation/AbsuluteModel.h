#pragma once
// The base of records filled from server replies and database rows.
//
// A record declares its fields as Q_PROPERTY entries of a Q_GADGET, named as the dictionary
// keys they come from; the fill walks the class's own properties in declaration order and
// sets each one whose key the dictionary holds. Declaring one:
//
//     class PaperModel : public AbsuluteModelOf<PaperModel> {
//         Q_GADGET
//         Q_PROPERTY(qint64 paper_id MEMBER paper_id)
//         Q_PROPERTY(QString title MEMBER title)
//     public:
//         qint64 paper_id = 0;
//         QString title;
//     };
//
//     PaperModel p = PaperModel::initModelWithDictionary(reply);
//
// Records are values: a copy shares its texts and lists (Qt's implicit sharing) and changing
// the copy leaves the original alone.
//
// Conversions during a fill: a number or a text given to a number field goes through the
// platform's text-to-number rules ("12abc" is 12, "abc" is 0); a number given to a text field
// becomes its text ("5", "2.5"); a QVariant field takes any value unchanged. A null value, a
// missing key, or a value of a kind the field cannot hold (a list for a number, a dictionary
// for a text) leaves the field at its initial value.
#include <QtCore/QMetaObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class AbsuluteModel {
    Q_GADGET
public:
    // The names of the class's own properties, in declaration order (superclass properties
    // are not in it).
    static QStringList propertyList(const QMetaObject& mo);

    // Fills the gadget at `gadget` (whose class is `mo`) from the dictionary by the rules
    // above. `exclude` names properties to leave out.
    static void fill(const QMetaObject& mo, void* gadget, const QVariantMap& dict,
                     const QStringList& exclude = {});

    // The same for any record type T: a new, filled T.
    template <class T>
    static T create(const QVariantMap& dict, const QStringList& exclude = {}) {
        T record;
        fill(T::staticMetaObject, &record, dict, exclude);
        return record;
    }
};

// The base that gives a record its class operations (`Record::initModelWithDictionary`).
template <class Derived>
class AbsuluteModelOf : public AbsuluteModel {
public:
    static Derived initModelWithDictionary(const QVariantMap& dict) {
        return create<Derived>(dict);
    }
    static Derived initModelWithDictionaryAndExclude(const QVariantMap& dict) {
        return create<Derived>(dict);
    }
    static Derived initModelWithDictionaryAndExclude(const QVariantMap& dict,
                                                     const QStringList& exclude) {
        return create<Derived>(dict, exclude);
    }
    QStringList getPropertyList() const { return propertyList(Derived::staticMetaObject); }
};
