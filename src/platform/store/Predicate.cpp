/*
 * Builds conditions as trees of shared nodes that stay unchanged once a Predicate holds them. Each
 * operator puts its operands under a new node, so they remain usable. && and || settle empty
 * conditions before combine() runs.
 */
#include "Predicate.h"

namespace platform::store {

namespace {
std::shared_ptr<const Predicate::Node> trueNode() {
    static const auto node = std::make_shared<const Predicate::Node>();
    return node;
}

Predicate combine(Op op, const Predicate& a, const Predicate& b) {
    auto n = std::make_shared<Predicate::Node>();
    n->op = op;
    // Flatten runs of the same operator so long chains stay shallow.
    for (const Predicate* p : {&a, &b}) {
        // (a && b) && c becomes one And over a, b, c; an Or operand stays a single child, which
        // keeps its grouping.
        if (p->node().op == op) n->children += p->node().children;
        else n->children << *p;
    }
    return Predicate(std::move(n));
}
}  // namespace

Predicate::Predicate() : node_(trueNode()) {}

bool Predicate::matchesAll() const { return node_->op == Op::True; }

Predicate Predicate::operator&&(const Predicate& other) const {
    if (matchesAll()) return other;
    if (other.matchesAll()) return *this;
    return combine(Op::And, *this, other);
}

Predicate Predicate::operator||(const Predicate& other) const {
    // A side matching everything decides the result here, whereas && just drops it.
    if (matchesAll() || other.matchesAll()) return Predicate();
    return combine(Op::Or, *this, other);
}

// Negating the empty condition gives Not over True, for which matchesAll() is false.
Predicate Predicate::operator!() const {
    auto n = std::make_shared<Node>();
    n->op = Op::Not;
    n->children << *this;
    return Predicate(std::move(n));
}

Predicate Attr::make(Op op, const QVariant& v) const {
    auto n = std::make_shared<Predicate::Node>();
    n->op = op;
    n->key = key_;
    n->value = v;
    return Predicate(std::move(n));
}

Predicate any(const QString& toMany, const Predicate& condition) {
    auto n = std::make_shared<Predicate::Node>();
    n->op = Op::Any;
    n->key = toMany;
    n->children << condition;
    return Predicate(std::move(n));
}

}  // namespace platform::store
