#include "Entity.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "ObjectStore.h"
#include "StorePrivate.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"

namespace platform::store {

namespace {


// A number made from a double: whole values stay integers, as the platform keeps them.
QVariant numberFromDouble(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return qint64(d);
    return d;
}

bool isContainer(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QVariantList || t == QMetaType::QVariantMap ||
           t == QMetaType::QVariantHash || t == QMetaType::QStringList;
}

// The value itself when the variant holds a T, read without QVariant's conversions.
template <class T>
const T* heldAs(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(v.constData()) : nullptr;
}

// A number as the store reads it back: integers, flags and whole doubles as integers (1),
// other doubles as doubles (2); 0 for what is not a number.
int numberOf(const QVariant& v, qint64* whole, double* real) {
    switch (v.typeId()) {
    case QMetaType::LongLong: *whole = *static_cast<const qlonglong*>(v.constData()); return 1;
    case QMetaType::Int: *whole = *static_cast<const int*>(v.constData()); return 1;
    case QMetaType::Bool: *whole = *static_cast<const bool*>(v.constData()) ? 1 : 0; return 1;
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(v.constData());
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            *whole = qint64(d);
            return 1;
        }
        *real = d;
        return 2;
    }
    default: return 0;
    }
}

// Whether a new value is the one held, as the file would give it back: a text the same (in a
// text attribute a null text and an empty one alike, as the file keeps both as ''; elsewhere
// null or not as before), a number of the same value whatever its kind (the file keeps a whole
// double, a flag and an integer alike). Lists and dictionaries never count as the same, as
// comparing them would cost what writing them does.
bool sameValue(const QVariant& held, const QVariant& v, Kind kind) {
    if (held.metaType() == v.metaType() && v.typeId() == QMetaType::QString) {
        const auto* a = static_cast<const QString*>(held.constData());
        const auto* b = static_cast<const QString*>(v.constData());
        return (kind == Kind::Text || a->isNull() == b->isNull()) && *a == *b;
    }
    if (!held.isValid() || !v.isValid()) return !held.isValid() && !v.isValid();
    qint64 wholeA = 0, wholeB = 0;
    double realA = 0, realB = 0;
    const int kindA = numberOf(held, &wholeA, &realA);
    if (kindA == 0 || kindA != numberOf(v, &wholeB, &realB)) return false;
    return kindA == 1 ? wholeA == wholeB : std::memcmp(&realA, &realB, sizeof(double)) == 0;
}

// Whether two texts differ only in being null or empty, which the file does not keep apart.
bool nullTextSwapped(const QVariant& a, const QVariant& b) {
    const QString* x = heldAs<QString>(a);
    const QString* y = heldAs<QString>(b);
    return x && y && x->isNull() != y->isNull();
}

// The values a record held before the change under way in ManagedObject::changeAsOne, each
// field's first; one journal at a time is open on a thread.
struct ChangeJournal {
    const ManagedObject* owner;
    std::vector<std::pair<int, QVariant>> before;
    bool textSwapped = false;  // a text set null over empty or the reverse (see setValue)
    void note(int field, const QVariant& held) {
        for (const auto& entry : before)
            if (entry.first == field) return;
        before.emplace_back(field, held);
    }
};
thread_local ChangeJournal* gChangeJournal = nullptr;

// One value of the fill walk, set on `target` (a record or the values of one). Links are never
// taken from a server dictionary: a key named like a link would hand it a raw value.
template <class Target>
void fillField(Target& target, const EntityInfo& e, int f, const QVariant& v, bool asText) {
    if (isNullValue(v) || !e.isAttribute(f)) return;
    const Kind kind = e.fields[size_t(f)].kind;
    if (asText) {
        target.setValue(f, textOf(v));
        return;
    }
    if (TextValue::isText(v)) {
        target.setValue(f, numberFromDouble(TextValue::doubleValue(v.toString())));
        return;
    }
    // A number field keeps numbers only: an array or dictionary there would not be a number
    // the callers can read.
    if ((kind == Kind::Int || kind == Kind::Double || kind == Kind::Bool) && !TextValue::isNumber(v))
        return;
    target.setValue(f, v);
}

// The fill of every attribute named in the dictionary (see
// ManagedObject::setCoreDataValueWithDictionary).
template <class Target>
void fillWithDictionary(Target& target, const EntityInfo& e, const QVariantMap& dic) {
    if (dic.isEmpty()) return;
    // Walk the smaller side: the dictionary's keys against the field index, or the fields.
    if (dic.size() < int(e.fields.size())) {
        for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
            const int f = e.fieldIndex(it.key());
            if (f >= 0) fillField(target, e, f, it.value(), e.fields[size_t(f)].kind == Kind::Text);
        }
        return;
    }
    for (int f = 0; f < int(e.fields.size()); ++f) {
        if (!e.isAttribute(f)) continue;
        const auto it = dic.constFind(e.fieldNames[f]);
        if (it != dic.constEnd()) fillField(target, e, f, it.value(), e.fields[size_t(f)].kind == Kind::Text);
    }
}

}  // namespace

QString textOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return v.toString();
    if (TextValue::isNumber(v)) return TextValue::numberText(v);
    if (isContainer(v)) return Json::toText(v);
    return v.toString();
}

// ---------------------------------------------------------------- EntityInfo

int EntityInfo::fieldIndex(QStringView name) const {
    const auto length = size_t(name.size());
    if (length >= byLength_.size()) return -1;
    for (const int f : byLength_[length])
        if (QStringView(fieldNames[f]) == name) return f;
    return -1;
}

EntityInfo::EntityInfo(const char* entityName, std::initializer_list<FieldInfo> fieldList,
                       std::initializer_list<const char*> indexList, ObjectPtr (*maker)())
    : name(QString::fromUtf8(entityName)), fields(fieldList), make(maker) {
    for (int i = 0; i < int(fields.size()); ++i) {
        fieldNames << QString::fromUtf8(fields[size_t(i)].name);
        const auto length = size_t(fieldNames.last().size());
        if (byLength_.size() <= length) byLength_.resize(length + 1);
        // A name declared twice answers its last field.
        byLength_[length].insert(byLength_[length].begin(), i);
    }
    for (const char* ix : indexList) indexes << QString::fromUtf8(ix);
    flagBits_.assign(fields.size(), 0);
    linkSlots_.assign(fields.size(), -1);
    qint8 links = 0;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].kind == Kind::ToOne) linkSlots_[i] = links++;
}

EntityInfo::~EntityInfo() { closeStoreAtExit(); }

// Every link set, added or followed asks for its inverse, many times per record in a large
// save: the name is looked up on the target once per thread, not made into a text and hashed
// each time. Worked out on first use, as a target's description may not exist yet while this
// one is built.
int EntityInfo::inverseIndex(int field) const {
    const FieldInfo& s = fields[size_t(field)];
    if (!s.target || !s.inverse || !*s.inverse) return -1;
    thread_local std::unordered_map<const FieldInfo*, int> known;
    const auto [it, added] = known.try_emplace(&s, -1);
    int& index = it->second;  // stays valid should the map grow meanwhile
    if (added) index = s.target().fieldIndex(QString::fromUtf8(s.inverse));
    return index;
}

bool EntityInfo::isInverseToMany(int field) const {
    if (fields[size_t(field)].kind != Kind::ToMany) return false;
    const int inv = inverseIndex(field);
    return inv >= 0 && target(field).fields[size_t(inv)].kind == Kind::ToOne;
}

QString typeText(const EntityInfo& e, int field) {
    switch (e.fields[size_t(field)].kind) {
    case Kind::Text: return QStringLiteral("NSString");
    case Kind::Int:
    case Kind::Double:
    case Kind::Bool: return QStringLiteral("NSNumber");
    case Kind::List: return QStringLiteral("NSArray");
    case Kind::Map: return QStringLiteral("NSDictionary");
    case Kind::ToOne: return e.target(field).name;
    case Kind::ToMany: return QStringLiteral("NSSet");
    }
    return {};
}

// ---------------------------------------------------------------- ManagedObject

ManagedObject::~ManagedObject() {
    std::destroy_n(values_, valueCount_);
    ::operator delete(values_);
}

void ManagedObject::bindSlots(quint8* valueAt, std::weak_ptr<ManagedObject>* links, int fieldCount) {
    valueAt_ = valueAt;
    links_ = links;
    fieldCount_ = quint8(fieldCount);
    std::memset(valueAt_, kNoValue, size_t(fieldCount));
}

const QVariant& ManagedObject::noValue() {
    static const QVariant none;
    return none;
}

void ManagedObject::reserveValues(int count) {
    if (count <= valueRoom_) return;
    count = std::min(count, int(fieldCount_));
    auto* room = static_cast<QVariant*>(::operator new(sizeof(QVariant) * size_t(count)));
    std::uninitialized_move_n(values_, valueCount_, room);
    std::destroy_n(values_, valueCount_);
    ::operator delete(values_);
    values_ = room;
    valueRoom_ = quint8(count);
}

QVariant& ManagedObject::slotFor(int field) {
    quint8& at = valueAt_[field];
    if (at != kNoValue) return values_[at];
    if (valueCount_ == valueRoom_) {
        // The first value takes the room the entity's records came to need; later growth
        // doubles it. What a record came to need is what the next ones are given.
        std::atomic<int>& hint = entity().valuesHint_;
        const int needed = valueCount_ + 1;
        if (hint.load(std::memory_order_relaxed) < needed) hint.store(needed, std::memory_order_relaxed);
        reserveValues(valueRoom_ ? std::max(needed, 2 * valueRoom_)
                                 : std::max(needed, hint.load(std::memory_order_relaxed)));
    }
    new (values_ + valueCount_) QVariant();
    at = valueCount_++;
    return values_[at];
}

void ManagedObject::hold(int field, const QVariant& v) {
    if (valueAt_[field] == kNoValue) {
        if (!v.isValid()) return;
        // `v` may be another of this record's values, which making a slot may move.
        if (&v >= values_ && &v < values_ + valueCount_) {
            const QVariant copy = v;
            slotFor(field) = copy;
            return;
        }
    }
    slotFor(field) = v;
}

void ManagedObject::swapValues(ManagedObject& other) {
    std::swap(values_, other.values_);
    std::swap(valueCount_, other.valueCount_);
    std::swap(valueRoom_, other.valueRoom_);
    const size_t n = std::min(fieldCount_, other.fieldCount_);
    for (size_t i = 0; i < n; ++i) std::swap(valueAt_[i], other.valueAt_[i]);
}

std::weak_ptr<ManagedObject>& ManagedObject::linkCache(int field) const {
    return links_[entity().linkSlot(field)];
}

Context* ManagedObject::context() const {
    auto h = context_.lock();
    return h && h->context && storeThreadOk("a record's store access") ? h->context : nullptr;
}

QVariant ManagedObject::value(int field) const {
    return held(field);
}

void ManagedObject::setValue(int field, const QVariant& v) {
    if (field < 0 || field >= fieldCount_ || !entity().isAttribute(field)) return;
    // Setting the value already held changes nothing: the row is not written again for it
    // (refills from the server mostly bring what is stored). A null text over an empty one, or
    // the reverse, is held as given, for callers that tell them apart, but leaves the row as it
    // is: a record read back from the file holds '' where a fill sets null text.
    const QVariant& was = held(field);
    if (sameValue(was, v, entity().fields[size_t(field)].kind)) {
        // A record in no context is the values a refill would leave: one it sets to nothing
        // is told from one it leaves alone.
        if (state_ == State::Detached && !isGiven(field)) slotFor(field) = v;
        if (nullTextSwapped(was, v)) {
            if (gChangeJournal && gChangeJournal->owner == this) gChangeJournal->textSwapped = true;
            hold(field, v);
            ++revision_;
        }
        return;
    }
    if (gChangeJournal && gChangeJournal->owner == this) gChangeJournal->note(field, was);
    hold(field, v);
    ++revision_;
    if (const quint8 bit = entity().flagBit(field)) noteFlag(field, bit);
    markChanged();
}

// ---------------------------------------------------------------- FieldValues

void FieldValues::setValue(int field, const QVariant& v) {
    if (field < 0 || field >= int(entity_->fields.size()) || !entity_->isAttribute(field)) return;
    for (auto& [f, held] : values_) {
        if (f != field) continue;
        // The value held stays when the new one is the same, but for a null text over an
        // empty one or the reverse, as on a record.
        if (!sameValue(held, v, entity_->fields[size_t(field)].kind) || nullTextSwapped(held, v)) held = v;
        return;
    }
    // Most records set a handful of attributes: room for them at the first.
    if (values_.empty()) values_.reserve(8);
    values_.emplace_back(field, v);
}

void FieldValues::setCoreDataValueWithDictionary(const QVariantMap& dic) { fillWithDictionary(*this, *entity_, dic); }

void ManagedObject::noteFlag(int field, quint8 bit) {
    if (Context* c = context()) c->d()->noteFlag(*this, bit, integerOf(held(field)) != 0);
}

QVariant ManagedObject::valueForKey(QStringView name) const {
    const int f = entity().fieldIndex(name);
    return f >= 0 && entity().isAttribute(f) ? value(f) : QVariant();
}

bool ManagedObject::setValueForKey(QStringView name, const QVariant& v) {
    const int f = entity().fieldIndex(name);
    if (f < 0 || !entity().isAttribute(f)) return false;
    setValue(f, v);
    return true;
}

void ManagedObject::markChanged() {
    // Every change of a stored or new record counts, also one already waiting for its save.
    if (state_ == State::Detached) return;
    Context* c = context();
    if (!c) return;
    c->d()->noteChange();
    if (state_ != State::Persisted || dirty_) return;
    dirty_ = true;
    c->d()->noteUpdated(shared_from_this());
}

QString ManagedObject::textAt(int f) const {
    const QVariant& v = held(f);
    // The common case, read in place: long lists read a few attributes of every row.
    if (const QString* held = heldAs<QString>(v)) return *held;
    if (isNullValue(v)) return {};
    return textOf(v);
}

qint64 ManagedObject::intAt(int f) const { return integerOf(held(f)); }

qint64 integerOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong: return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::Int: return *static_cast<const int*>(v.constData());
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);  // truncates, as the platform's integer value of a number
    }
    case QMetaType::QString: return TextValue::integerValue(v.toString());
    default: return v.toLongLong();
    }
}

double ManagedObject::doubleAt(int f) const {
    const QVariant& v = held(f);
    if (isNullValue(v)) return 0.0;
    if (v.typeId() == QMetaType::QString) return TextValue::doubleValue(v.toString());
    return v.toDouble();
}

bool ManagedObject::boolAt(int f) const {
    const QVariant& v = held(f);
    if (isNullValue(v)) return false;
    if (v.typeId() == QMetaType::QString) return TextValue::boolValue(v.toString());
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

QVariantList ManagedObject::listAt(int f) const {
    const QVariant& v = held(f);
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList
               ? v.toList()
               : QVariantList();
}

QVariantMap ManagedObject::mapAt(int f) const {
    const QVariant& v = held(f);
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash
               ? v.toMap()
               : QVariantMap();
}

qint64 ManagedObject::linkKeyAt(int f) const {
    const QVariant& v = held(f);
    if (const qlonglong* heldPk = heldAs<qlonglong>(v)) return *heldPk;
    return isNullValue(v) ? 0 : v.toLongLong();
}

ObjectPtr ManagedObject::toOneAt(int f) const {
    const QVariant& v = held(f);
    const qlonglong* heldPk = heldAs<qlonglong>(v);
    if (!heldPk && isNullValue(v)) return nullptr;
    const qint64 pk = heldPk ? *heldPk : v.toLongLong();
    std::weak_ptr<ManagedObject>& cache = linkCache(f);
    if (ObjectPtr cached = cache.lock(); cached && cached->pk_ == pk)
        return cached->isDeleted() ? nullptr : cached;
    Context* c = context();
    if (!c) return nullptr;
    TableState* t = c->d()->table(entity().target(f));
    ObjectPtr o = t ? c->d()->objectWithId(*t, pk) : nullptr;
    cache = o;
    return o;
}

// Sets a to-one link; a one-to-one inverse follows (a to-many inverse is read through this
// very key, so it follows by itself).
void ManagedObject::setToOneAt(int f, const ObjectPtr& target) {
    if (f < 0 || f >= fieldCount_ || entity().fields[size_t(f)].kind != Kind::ToOne) return;
    // The target is remembered for the next read (a read checks that it still has the key).
    const auto remember = [&] { linkCache(f) = target; };
    const int inv = entity().inverseIndex(f);
    const bool oneToOne = inv >= 0 && entity().target(f).fields[size_t(inv)].kind == Kind::ToOne;
    ObjectPtr old = oneToOne ? toOneAt(f) : nullptr;
    if (old == target && (target || isNullValue(held(f)))) return;
    // A link whose inverse is a list is its key alone: the same target again changes nothing
    // (refills set the links they read).
    if (!oneToOne && target && target->pk_ && linkKeyAt(f) == target->pk_) {
        remember();
        return;
    }
    hold(f, target ? QVariant(target->pk_) : QVariant());
    ++revision_;
    remember();
    markChanged();
    if (!oneToOne) return;
    ObjectPtr self = shared_from_this();
    if (old && old.get() != target.get() && old->toOneAt(inv) == self) old->setToOneAt(inv, nullptr);
    if (target && target->toOneAt(inv) != self) target->setToOneAt(inv, self);
}

void ManagedObject::setLinkKey(int f, qint64 key) {
    if (f < 0 || f >= fieldCount_ || entity().fields[size_t(f)].kind != Kind::ToOne) return;
    if (key <= 0) {
        setToOneAt(f, nullptr);
        return;
    }
    Context* c = context();
    TableState* t = c ? c->d()->table(entity().target(f)) : nullptr;
    // A live target (an unsaved one, one deleted since) is linked as itself; a one-to-one
    // link reads its target, which must follow.
    if (t) {
        if (auto it = t->live.find(key); it != t->live.end()) {
            if (ObjectPtr live = it.value().lock()) {
                setToOneAt(f, live);
                return;
            }
        }
        const int inv = entity().inverseIndex(f);
        if (inv >= 0 && entity().target(f).fields[size_t(inv)].kind == Kind::ToOne) {
            setToOneAt(f, c->d()->objectWithId(*t, key));
            return;
        }
    }
    if (linkKeyAt(f) == key) return;
    hold(f, QVariant(key));
    ++revision_;
    linkCache(f).reset();
    markChanged();
}

QList<ObjectPtr> ManagedObject::toManyAt(int f) const {
    Context* c = context();
    if (!c || state_ == State::Deleted || state_ == State::Detached) return {};
    const EntityInfo& e = entity();
    if (e.isInverseToMany(f)) {
        const int inv = e.inverseIndex(f);
        return c->fetch(e.target(f), Attr(e.target(f).fieldNames[inv]) == QVariant(pk_));
    }
    QList<ObjectPtr> out;
    TableState* t = c->d()->table(e.target(f));
    if (!t) return out;
    for (qint64 pk : c->d()->linkTargets(e, f, pk_))
        if (ObjectPtr o = c->d()->objectWithId(*t, pk)) out.append(o);
    return out;
}

void ManagedObject::addToManyAt(int f, const ObjectPtr& target) {
    if (!target || entity().fields[size_t(f)].kind != Kind::ToMany) return;
    const EntityInfo& e = entity();
    const int inv = e.inverseIndex(f);
    if (e.isInverseToMany(f)) {
        target->setToOneAt(inv, shared_from_this());
        return;
    }
    Context* c = context();
    if (!c) return;
    c->d()->noteLink({&e, f, pk_, target->pk_, true});
    if (inv >= 0) c->d()->noteLink({&e.target(f), inv, target->pk_, pk_, true});
}

void ManagedObject::removeToManyAt(int f, const ObjectPtr& target) {
    if (!target || entity().fields[size_t(f)].kind != Kind::ToMany) return;
    const EntityInfo& e = entity();
    const int inv = e.inverseIndex(f);
    if (e.isInverseToMany(f)) {
        if (target->value(inv).toLongLong() == pk_ && !isNullValue(target->held(inv)))
            target->setToOneAt(inv, nullptr);
        return;
    }
    Context* c = context();
    if (!c) return;
    c->d()->noteLink({&e, f, pk_, target->pk_, false});
    if (inv >= 0) c->d()->noteLink({&e.target(f), inv, target->pk_, pk_, false});
}

// ---- Filling ----

QStringList ManagedObject::propertyNames() const { return entity().fieldNames; }

QVariantMap ManagedObject::propertyNamesForAttributes() const {
    QVariantMap out;
    const EntityInfo& e = entity();
    for (int f = 0; f < int(e.fields.size()); ++f) out.insert(e.fieldNames[f], typeText(e, f));
    return out;
}

void ManagedObject::setCoreDataValueWithDictionary(const QVariantMap& dic) { fillWithDictionary(*this, entity(), dic); }

void ManagedObject::setCoreDataValueWithDictionary(const QVariantMap& dic,
                                                   const QStringList& properties,
                                                   const QVariantMap& dicAttribute) {
    const EntityInfo& e = entity();
    for (const QString& name : properties) {
        const auto it = dic.constFind(name);
        if (it == dic.constEnd()) continue;
        const int f = e.fieldIndex(name);
        if (f < 0) continue;
        fillField(*this, e, f, it.value(), dicAttribute.value(name).toString().contains(u"NSString"));
    }
}

void ManagedObject::clearCoreDataValue() {
    const EntityInfo& e = entity();
    for (int f = 0; f < int(e.fields.size()); ++f) {
        switch (e.fields[size_t(f)].kind) {
        case Kind::Text: setValue(f, QString(u""_qs)); break;
        case Kind::Int:
        case Kind::Double:
        case Kind::Bool: setValue(f, qint64(0)); break;
        default: break;
        }
    }
}

void ManagedObject::changeAsOne(const std::function<void()>& change) {
    // A record already unsaved, or not stored yet, is written whatever the change.
    if (dirty_ || state_ != State::Persisted) {
        change();
        return;
    }
    const quint32 wasRevision = revision_;
    ChangeJournal journal{this, {}, false};
    {
        struct Open {
            ChangeJournal* outer;
            ~Open() { gChangeJournal = outer; }
        } open{std::exchange(gChangeJournal, &journal)};
        change();
    }
    if (!dirty_ || state_ != State::Persisted) return;
    bool asBefore = !journal.textSwapped;
    for (const auto& [field, was] : journal.before) {
        const QVariant& now = held(field);
        if (!sameValue(was, now, entity().fields[size_t(field)].kind)) return;
        asBefore = asBefore && !nullTextSwapped(was, now);
    }
    // Back on the values held: unchanged. The flags followed each step and end on them too;
    // a text back as null where it was empty (or the reverse) still counts for the revision.
    dirty_ = false;
    if (asBefore) revision_ = wasRevision;
}

void ManagedObject::replaceCoreDataValueWithDictionary(const QVariantMap& dic) {
    changeAsOne([&] {
        clearCoreDataValue();
        setCoreDataValueWithDictionary(dic);
    });
}

void ManagedObject::clearCoreDataValueWithProperties(const QStringList& properties,
                                                     const QVariantMap& dicAttribute) {
    const EntityInfo& e = entity();
    for (const QString& name : properties) {
        const int f = e.fieldIndex(name);
        if (f < 0 || !e.isAttribute(f)) continue;
        const QString type = dicAttribute.value(name).toString();
        if (type.contains(u"NSString")) setValue(f, QString(u""_qs));
        else if (type.contains(u"NSNumber")) setValue(f, qint64(0));
    }
}

void ManagedObject::setStringNotNil(const QVariant& v, const QString& key) {
    if (isNullValue(v)) return;
    setValueForKey(key, textOf(v));
}

void ManagedObject::setNumberNotNil(const QVariant& v, const QString& key) {
    if (isNullValue(v)) return;
    const double d = TextValue::isText(v) ? TextValue::doubleValue(v.toString()) : v.toDouble();
    setValueForKey(key, numberFromDouble(d));
}

void ManagedObject::setStringNotNilFromDictionary(const QVariantMap& dic, const QString& key) {
    setStringNotNil(dic.value(key), key);
}

void ManagedObject::setNumberNotNilFromDictionary(const QVariantMap& dic, const QString& key) {
    setNumberNotNil(dic.value(key), key);
}

// ---- Saving ----

bool ManagedObject::save() {
    Context* c = context();
    return c && c->saveToPersistentStoreAndWait();
}

bool ManagedObject::saveOrKeep() {
    Context* c = context();
    return c && (c->saveToPersistentStoreAndWait() || c->d()->keptAfterFailure());
}

bool ManagedObject::deleteObject() {
    Context* c = context();
    if (!c) return false;
    c->deleteObject(shared_from_this());
    return c->saveToPersistentStoreAndWait();
}

void ManagedObject::saveWithBlock(std::function<void(const QVariant&)> block) {
    Context* c = context();
    if (!c) return;
    c->saveOnlySelf([block = std::move(block), h = context_](bool ok) {
        if (!block) return;
        if (ok) {
            block(QVariant());
            return;
        }
        auto handle = h.lock();
        block(handle && handle->context ? handle->context->lastError()
                                        : QStringLiteral("the store was closed"));
    });
}

}  // namespace platform::store
