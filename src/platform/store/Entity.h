#pragma once
// The object-graph store's model: entity descriptions and the managed object base.
//
// An entity is a class derived from ManagedObject whose stored fields are listed once, in a
// field table macro, in declaration order:
//
//   #define CD_Thing_FIELDS(F)        (each line ends in a backslash)
//       F(Text, thing_id, Thing_id)
//       F(Int, create_time, Create_time)
//       F(Double, money, Money)
//       F(Bool, is_delete, Is_delete)
//       F(List, item_ids, Item_ids)
//       F(ToOne, owner, Owner, CD_Owner, things)
//       F(OwnsOne, detail, Detail, CD_ThingDetail, thing)
//       F(ToMany, parts, Parts, CD_Part, thing)
//
//   class CD_Thing : public platform::store::ManagedObject {
//       PN_ENTITY(CD_Thing, CD_Thing_FIELDS)
//   public:
//       ...operations of the entity...
//   };
//
// and in CD_Thing.cpp (which includes the headers of CD_Owner and CD_Part):
//
//   PN_ENTITY_IMPL(CD_Thing, CD_Thing_FIELDS, "thing_id")   // then the indexed columns
//
// Each field gets a getter named as the field and a setter named "set" + the third argument
// (`thing_id()`, `setThing_id()`); a to-one gets `owner()` / `setOwner()`, a to-many `parts()`,
// `addPartsObject()` and `removePartsObject()`. The fourth and fifth arguments of a
// relationship name the target entity and the inverse relationship on it (may be empty).
// An OwnsOne is a to-one whose target is a part of the record: it is stored and read as a
// ToOne, and when the record is deleted the part goes with it in the same save, unless another
// record of the entity still links it through the same field.
//
// Kinds: Text (text), Int / Double / Bool (numbers: one stored kind, the getter converts),
// List / Map (arrays and dictionaries, stored as JSON text), ToOne (stored as the target's
// key), ToMany (with a to-one inverse: read through that inverse's key; without one: a link
// table). Every model object lives in the store's one context, on the main thread.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform::store {

class Context;
class ManagedObject;
struct ContextHandle;
using ObjectPtr = std::shared_ptr<ManagedObject>;

enum class Kind : quint8 { Text, Int, Double, Bool, List, Map, ToOne, ToMany };

struct EntityInfo;
using EntityInfoFn = const EntityInfo& (*)();

struct FieldInfo {
    const char* name;
    Kind kind;
    EntityInfoFn target = nullptr;  // relationships only
    const char* inverse = "";       // relationships only; "" for none
    bool owned = false;             // a to-one whose target is deleted with the record
};

// The description of one entity: its name, fields in declaration order and indexes. Built
// once per entity class and shared by every context.
struct EntityInfo {
    EntityInfo(const char* name, std::initializer_list<FieldInfo> fields,
               std::initializer_list<const char*> indexes, ObjectPtr (*make)());
    // The descriptions live until the program exits; a store still open then is closed by
    // the first of them to go, while the store's tables still refer to living ones.
    ~EntityInfo();
    EntityInfo(const EntityInfo&) = delete;
    EntityInfo& operator=(const EntityInfo&) = delete;

    QString name;
    std::vector<FieldInfo> fields;
    QStringList fieldNames;
    QStringList indexes;  // each a column or a comma-separated list of columns
    ObjectPtr (*make)();

    int fieldIndex(QStringView name) const;  // -1: none
    int fieldIndex(const QString& name) const { return fieldIndex(QStringView(name)); }
    bool isAttribute(int field) const { return fields[size_t(field)].kind < Kind::ToOne; }
    bool isStored(int field) const { return fields[size_t(field)].kind != Kind::ToMany; }
    const EntityInfo& target(int field) const { return fields[size_t(field)].target(); }
    // The index of the inverse relationship on the target, or -1.
    int inverseIndex(int field) const;
    // A to-many read through its inverse to-one key (no link table of its own).
    bool isInverseToMany(int field) const;
    // The field's bit in the open store's flag index of the entity (see Context::flagIndex);
    // 0 when the field is in none.
    quint8 flagBit(int field) const { return flagBits_[size_t(field)]; }
    // The place of a to-one field among the entity's to-ones, in declaration order (where a
    // record remembers the target it last read); -1 for any other field.
    int linkSlot(int field) const { return linkSlots_[size_t(field)]; }

private:
    friend class ContextPrivate;
    friend class ManagedObject;
    // The fields of each name length, latest declared first: a look-up compares the few names
    // of its length rather than hashing, as every record's fill looks up each of its keys.
    std::vector<std::vector<int>> byLength_;
    mutable std::vector<quint8> flagBits_;
    std::vector<qint8> linkSlots_;
    // How many values a record of the entity came to hold: a new record's values take this
    // much room at once, as records made by one fill hold the same fields (see
    // ManagedObject::slotFor).
    mutable std::atomic<int> valuesHint_{0};
};

// The type text of a field as the fill rules read it: "NSString", "NSNumber", "NSArray",
// "NSDictionary", or the target entity's name ("NSSet" for a to-many).
QString typeText(const EntityInfo& entity, int field);

// A value as the integer getters read it: a double truncated, a text by its number, nothing
// as 0. For values read without their record (Context::fetchValues).
qint64 integerOf(const QVariant& v);

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    enum class State : quint8 { Detached, Inserted, Persisted, Deleted };

    ManagedObject() = default;
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    virtual const EntityInfo& entity() const = 0;

    // The object's key in its entity's table; 0 for an object never inserted.
    qint64 objectId() const { return pk_; }
    State state() const { return state_; }
    bool isDeleted() const { return state_ == State::Deleted; }
    bool isInserted() const { return state_ == State::Inserted; }
    // Counts the changes of the object's values and links (saved or not) and their undoing:
    // what a caller worked out from them is current while this stays the same.
    quint32 revision() const { return revision_; }
    // The context the object lives in; nullptr once the store has been torn down, and
    // (refused: see ObjectStore) on any thread but the main thread.
    Context* context() const;

    // Raw values: a null QVariant when never set. Attributes only. A record in no context
    // remembers a field set to nothing (see Context::idsHoldingValues).
    QVariant value(int field) const;
    void setValue(int field, const QVariant& value);
    QVariant valueForKey(QStringView name) const;
    bool setValueForKey(QStringView name, const QVariant& value);

    // --- Filling from server dictionaries ---
    // The entity's stored attribute names in declaration order, and each one's type text.
    QStringList propertyNames() const;
    QVariantMap propertyNamesForAttributes() const;
    // Fills every attribute whose name is a key of the dictionary: a missing key or a null
    // value leaves it unchanged; a text attribute takes a text (numbers as their text); a
    // number attribute takes a number (a text as its double value, "abc" as 0); an array or
    // dictionary attribute takes its value (a text as its double value). Saves nothing.
    void setCoreDataValueWithDictionary(const QVariantMap& dic);
    void setCoreDataValueWithDictionary(const QVariantMap& dic, const QStringList& properties,
                                        const QVariantMap& dicAttribute);
    // Text attributes become "", number attributes 0; arrays, dictionaries and links stay.
    void clearCoreDataValue();
    // clearCoreDataValue() then setCoreDataValueWithDictionary(dic), as one change: a record that
    // ends with the values it held is not changed (its row is not written again).
    void replaceCoreDataValueWithDictionary(const QVariantMap& dic);
    // Runs `change` on the object as one change: a stored record with nothing else unsaved that
    // ends with the values it held stays unchanged (a refill that sets a value and then works
    // out the one stored, as a sort key, does not write the row again).
    void changeAsOne(const std::function<void()>& change);
    void clearCoreDataValueWithProperties(const QStringList& properties,
                                          const QVariantMap& dicAttribute);
    void setStringNotNil(const QVariant& value, const QString& key);
    void setNumberNotNil(const QVariant& value, const QString& key);
    void setStringNotNilFromDictionary(const QVariantMap& dic, const QString& key);
    void setNumberNotNilFromDictionary(const QVariantMap& dic, const QString& key);

    // Links a to-one field to the record of that key (0: to none) without reading the record
    // when it is not live: for refills that link many stored records they checked by their
    // values alone. The key must name a record of the target that was stored or made in this
    // context; one deleted since reads back as no record, as a link to a deleted record does.
    // A one-to-one inverse follows as with the record's own setter (the record is read for it);
    // a to-many inverse is read through this very key.
    void setLinkKey(int field, qint64 key);

    // --- Saving and deleting ---
    // Saves the object's context to the store and waits; the save's result (false when the
    // store is closed or the write failed, see Context::saveToPersistentStoreAndWait).
    bool save();
    // The same, and true also when the write met a full disk or another writer's lock and
    // the change set is kept for a later save (it is read back meanwhile); false when it was
    // dropped for good or no store is open. For callers that hand the record on as stored.
    bool saveOrKeep();
    // Deletes the object from its context, then save().
    bool deleteObject();
    // When the store is open: saves later on the main thread, then calls the block with a
    // null argument, or with the error's text when the save failed. Nothing when the store
    // is closed.
    void saveWithBlock(std::function<void(const QVariant&)> block);

protected:
    // Hands the object the slots its class holds for it: for each field the place of its value
    // (kNoValue for none yet), and for each to-one the target last read through it. Every
    // slot is made empty.
    static constexpr quint8 kNoValue = 0xff;
    void bindSlots(quint8* valueAt, std::weak_ptr<ManagedObject>* links, int fieldCount);
    QString textAt(int field) const;
    qint64 intAt(int field) const;
    // The key of the object a to-one field links to, read without looking the object up; 0
    // for no link.
    qint64 linkKeyAt(int field) const;
    double doubleAt(int field) const;
    bool boolAt(int field) const;
    QVariantList listAt(int field) const;
    QVariantMap mapAt(int field) const;
    ObjectPtr toOneAt(int field) const;
    void setToOneAt(int field, const ObjectPtr& target);
    QList<ObjectPtr> toManyAt(int field) const;
    void addToManyAt(int field, const ObjectPtr& target);
    void removeToManyAt(int field, const ObjectPtr& target);

    template <class T>
    static QList<std::shared_ptr<T>> castList(const QList<ObjectPtr>& list) {
        QList<std::shared_ptr<T>> out;
        out.reserve(list.size());
        for (const auto& o : list) out.append(std::static_pointer_cast<T>(o));
        return out;
    }

private:
    friend class Context;
    friend class ContextPrivate;
    void markChanged();
    void noteFlag(int field, quint8 bit);

    // The values are held densely, in the order the fields were first set: only a field that
    // was set takes room. A record holds a slot for each field of its entity only as one byte
    // (valueAt_); a person and its parts set a small share of their fields, and memory touched
    // for each field of each record made the first large save of a process slow.
    // Whether the field was set (to nothing included, see setValue), as opposed to never.
    bool isGiven(int field) const { return size_t(field) < fieldCount_ && valueAt_[field] != kNoValue; }
    const QVariant& held(int field) const {
        const quint8 at = size_t(field) < fieldCount_ ? valueAt_[field] : kNoValue;
        return at == kNoValue ? noValue() : values_[at];
    }
    static const QVariant& noValue();
    // The field's value slot, made when the field has none (references to slots stay valid
    // until the next slot is made).
    QVariant& slotFor(int field);
    // Sets a field's raw value; a null value where none is held takes no room.
    void hold(int field, const QVariant& v);
    // Room for `count` values at least.
    void reserveValues(int count);
    // Takes over the values of another object of the same entity (the other gets these).
    void swapValues(ManagedObject& other);
    std::weak_ptr<ManagedObject>& linkCache(int field) const;

    quint8* valueAt_ = nullptr;
    std::weak_ptr<ManagedObject>* links_ = nullptr;
    QVariant* values_ = nullptr;
    quint8 fieldCount_ = 0;
    quint8 valueCount_ = 0;
    quint8 valueRoom_ = 0;
    std::weak_ptr<ContextHandle> context_;
    qint64 pk_ = 0;
    quint32 revision_ = 0;
    State state_ = State::Detached;
    bool dirty_ = false;
};

// The values a fill leaves on a record of the entity in no context, worked out without making
// the record: each attribute set, once, with the value such a record then holds (one set to
// nothing included, see ManagedObject::setValue). For comparing the refills of many records
// with their stored rows (StoredRow::holds), where a record made and filled for
// each would cost more than the comparison.
class FieldValues {
public:
    explicit FieldValues(const EntityInfo& entity) : entity_(&entity) {}
    const EntityInfo& entity() const { return *entity_; }
    // As on a record in no context.
    void setValue(int field, const QVariant& value);
    void setCoreDataValueWithDictionary(const QVariantMap& dic);
    // The attributes set with their values, in the order first set.
    const std::vector<std::pair<int, QVariant>>& values() const { return values_; }

private:
    const EntityInfo* entity_;
    std::vector<std::pair<int, QVariant>> values_;
};

}  // namespace platform::store

// ---- Field-table macros (see the top of this file) ----

#define PN_FIELD_ENUM(kind, name, ...) f_##name,
#define PN_LINKS_Text 0
#define PN_LINKS_Int 0
#define PN_LINKS_Double 0
#define PN_LINKS_Bool 0
#define PN_LINKS_List 0
#define PN_LINKS_Map 0
#define PN_LINKS_ToOne 1
#define PN_LINKS_OwnsOne 1
#define PN_LINKS_ToMany 0
#define PN_LINK_COUNT(kind, ...) +PN_LINKS_##kind

#define PN_DECL_Text(name, Cap)                                \
    QString name() const { return textAt(f_##name); }          \
    void set##Cap(const QString& v) { setValue(f_##name, v); }
#define PN_DECL_Int(name, Cap)                                 \
    qint64 name() const { return intAt(f_##name); }            \
    void set##Cap(qint64 v) { setValue(f_##name, v); }
#define PN_DECL_Double(name, Cap)                              \
    double name() const { return doubleAt(f_##name); }         \
    void set##Cap(double v) { setValue(f_##name, v); }
#define PN_DECL_Bool(name, Cap)                                \
    bool name() const { return boolAt(f_##name); }             \
    void set##Cap(bool v) { setValue(f_##name, v); }
#define PN_DECL_List(name, Cap)                                \
    QVariantList name() const { return listAt(f_##name); }     \
    void set##Cap(const QVariantList& v) { setValue(f_##name, v); }
#define PN_DECL_Map(name, Cap)                                 \
    QVariantMap name() const { return mapAt(f_##name); }       \
    void set##Cap(const QVariantMap& v) { setValue(f_##name, v); }
// Relationship accessors are templates so that a header may name its targets by a forward
// declaration; they are instantiated where the caller has the target's header.
#define PN_DECL_ToOne(name, Cap, Target, Inverse)                          \
    template <class T = Target>                                            \
    std::shared_ptr<T> name() const {                                      \
        return std::static_pointer_cast<T>(toOneAt(f_##name));             \
    }                                                                      \
    template <class T = Target>                                            \
    void set##Cap(const std::shared_ptr<T>& v) {                           \
        setToOneAt(f_##name, v);                                           \
    }                                                                      \
    void set##Cap(std::nullptr_t) { setToOneAt(f_##name, nullptr); }
#define PN_DECL_ToMany(name, Cap, Target, Inverse)                         \
    template <class T = Target>                                            \
    QList<std::shared_ptr<T>> name() const {                               \
        return castList<T>(toManyAt(f_##name));                            \
    }                                                                      \
    template <class T = Target>                                            \
    void add##Cap##Object(const std::shared_ptr<T>& v) {                   \
        addToManyAt(f_##name, v);                                          \
    }                                                                      \
    template <class T = Target>                                            \
    void remove##Cap##Object(const std::shared_ptr<T>& v) {                \
        removeToManyAt(f_##name, v);                                       \
    }
#define PN_DECL_OwnsOne(name, Cap, Target, Inverse) PN_DECL_ToOne(name, Cap, Target, Inverse)
#define PN_FIELD_DECL(kind, ...) PN_DECL_##kind(__VA_ARGS__)

#define PN_ENTITY(Class, FIELDS)                                                  \
public:                                                                           \
    enum Field { FIELDS(PN_FIELD_ENUM) kFieldCount };                             \
    static constexpr int kLinkCount = 0 FIELDS(PN_LINK_COUNT);                    \
    static_assert(kFieldCount < kNoValue, "too many fields for a record's slots"); \
    using Ptr = std::shared_ptr<Class>;                                           \
    Class() { bindSlots(pnValueAt_.data(), pnLinks_.data(), kFieldCount); }       \
    static const ::platform::store::EntityInfo& staticEntity();                   \
    const ::platform::store::EntityInfo& entity() const override { return staticEntity(); } \
    FIELDS(PN_FIELD_DECL)                                                         \
                                                                                  \
private:                                                                          \
    std::array<quint8, kFieldCount> pnValueAt_;                                   \
    std::array<std::weak_ptr<::platform::store::ManagedObject>, kLinkCount> pnLinks_;         \
                                                                                  \
private:

#define PN_SPEC_Text(name, Cap) {#name, ::platform::store::Kind::Text},
#define PN_SPEC_Int(name, Cap) {#name, ::platform::store::Kind::Int},
#define PN_SPEC_Double(name, Cap) {#name, ::platform::store::Kind::Double},
#define PN_SPEC_Bool(name, Cap) {#name, ::platform::store::Kind::Bool},
#define PN_SPEC_List(name, Cap) {#name, ::platform::store::Kind::List},
#define PN_SPEC_Map(name, Cap) {#name, ::platform::store::Kind::Map},
#define PN_SPEC_ToOne(name, Cap, Target, Inverse) \
    {#name, ::platform::store::Kind::ToOne, &Target::staticEntity, #Inverse},
#define PN_SPEC_OwnsOne(name, Cap, Target, Inverse) \
    {#name, ::platform::store::Kind::ToOne, &Target::staticEntity, #Inverse, true},
#define PN_SPEC_ToMany(name, Cap, Target, Inverse) \
    {#name, ::platform::store::Kind::ToMany, &Target::staticEntity, #Inverse},
#define PN_FIELD_SPEC(kind, ...) PN_SPEC_##kind(__VA_ARGS__)

// Defines the description of an entity, in its .cpp (which includes the headers of the
// relationship targets). The extra arguments name the columns, or comma-separated column
// lists, to index: the entity's keys and the attributes its look-ups compare.
#define PN_ENTITY_IMPL(Class, FIELDS, ...)                                                \
    const ::platform::store::EntityInfo& Class::staticEntity() {                          \
        static const ::platform::store::EntityInfo info(                                  \
            #Class, {FIELDS(PN_FIELD_SPEC)}, {__VA_ARGS__},                               \
            []() -> ::platform::store::ObjectPtr { return std::make_shared<Class>(); });  \
        return info;                                                                      \
    }
