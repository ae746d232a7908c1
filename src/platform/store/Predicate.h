#pragma once
// Fetch conditions and orders of the object store. A condition is built from attribute names
// of the entity, an operator and bound values, joined with && || and !; it is checked against
// the entity's fields and turned into SQL with bound parameters, so no text from outside
// ever becomes SQL.
//
//   using platform::store::Attr;
//   Attr("relation_id") == rid && Attr("account_type") == 2
//   Attr("modify_time") >= begin && Attr("modify_time") <= end
//   Attr("friendGroup") == group                  // a to-one compared with an object
//   Attr("user.nickname").contains(text)           // a path through to-one links
//   platform::store::any("users", Attr("uid") == myUid)   // some member of a to-many
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

#include "Entity.h"

namespace platform::store {

enum class Op : quint8 {
    Eq, Ne, Lt, Le, Gt, Ge, In, Contains, ContainsIgnoringCase, BeginsWith, EndsWith,
    And, Or, Not, Any, True
};

class Predicate {
public:
    // The empty condition: every object matches.
    Predicate();
    bool matchesAll() const;

    Predicate operator&&(const Predicate& other) const;
    Predicate operator||(const Predicate& other) const;
    Predicate operator!() const;

    struct Node {
        Op op = Op::True;
        QString key;                  // attribute path, or the to-many of Any
        QVariant value;               // bound value (a list for In)
        QList<Predicate> children;    // And, Or, Not, Any
    };
    const Node& node() const { return *node_; }
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

private:
    std::shared_ptr<const Node> node_;
};

// An attribute (or a path through to-one links, "user.nickname") of the fetched entity.
class Attr {
public:
    explicit Attr(QString key) : key_(std::move(key)) {}

    Predicate operator==(const QVariant& v) const { return make(Op::Eq, v); }
    Predicate operator!=(const QVariant& v) const { return make(Op::Ne, v); }
    Predicate operator<(const QVariant& v) const { return make(Op::Lt, v); }
    Predicate operator<=(const QVariant& v) const { return make(Op::Le, v); }
    Predicate operator>(const QVariant& v) const { return make(Op::Gt, v); }
    Predicate operator>=(const QVariant& v) const { return make(Op::Ge, v); }
    // A to-one compared with an object (null: no link).
    template <class T>
    Predicate operator==(const std::shared_ptr<T>& o) const {
        return make(Op::Eq, o ? QVariant(o->objectId()) : QVariant());
    }
    template <class T>
    Predicate operator!=(const std::shared_ptr<T>& o) const {
        return make(Op::Ne, o ? QVariant(o->objectId()) : QVariant());
    }
    Predicate operator==(std::nullptr_t) const { return make(Op::Eq, QVariant()); }
    Predicate operator!=(std::nullptr_t) const { return make(Op::Ne, QVariant()); }
    Predicate operator==(const char* text) const { return make(Op::Eq, QString::fromUtf8(text)); }
    Predicate operator!=(const char* text) const { return make(Op::Ne, QString::fromUtf8(text)); }

    Predicate in(const QVariantList& values) const { return make(Op::In, values); }
    Predicate in(const QStringList& values) const { return make(Op::In, QVariant(values).toList()); }
    Predicate contains(const QString& text) const { return make(Op::Contains, text); }
    Predicate containsIgnoringCase(const QString& text) const {
        return make(Op::ContainsIgnoringCase, text);
    }
    Predicate beginsWith(const QString& text) const { return make(Op::BeginsWith, text); }
    Predicate endsWith(const QString& text) const { return make(Op::EndsWith, text); }

private:
    Predicate make(Op op, const QVariant& v) const;
    QString key_;
};

// Some object of the to-many relationship matches the condition (on the target entity).
Predicate any(const QString& toMany, const Predicate& condition);

struct SortDescriptor {
    QString key;  // an attribute or a path through to-one links
    bool ascending = true;
};
using SortOrder = QList<SortDescriptor>;

}  // namespace platform::store
