/*
 * Turns the nested "childs" lists of a reply into tree items and picks the item that the current
 * comma-joined value names. build() does the work in one pass over three levels: it makes the
 * nodes, records each one's parent and depth in up_, and compares names on the way down. The
 * lookups (depthOf, pathTo, mapStringFor) only read up_, so they work for nodes of the same built
 * tree.
 */
#include "AdministrationTree.h"

#include <QtCore/QStringList>

namespace {

const QString kChilds = QStringLiteral("childs");

TreeDataObject::Ptr administrationNode(const QVariantMap& entry) {
    auto node = TreeDataObject::dataObjectWithName(entry.value(QStringLiteral("name")).toString(), {});
    node->setObjId(entry.value(QStringLiteral("id")).toString());
    return node;
}

QVariantList childsOf(const QVariantMap& entry) { return entry.value(kChilds).toList(); }

}  // namespace

AdministrationTree AdministrationTree::build(const QVariantMap& data, const QString& mapString) {
    AdministrationTree tree;
    const QVariant top = data.value(kChilds);
    // A missing or differently typed "childs" leaves the tree invalid, while an empty list gives a
    // valid tree without roots.
    if (top.typeId() != QMetaType::QVariantList) return tree;
    tree.valid_ = true;

    QString first, second, third;
    if (!mapString.isEmpty()) {
        const QStringList parts = mapString.split(QLatin1Char(','));
        first = parts.value(0);
        second = parts.value(1);
        // With two names the second also stands for the third level: "A,B" gives B, B, so a
        // third-level B below A becomes the expanded node.
        third = parts.size() > 2 ? parts.value(2) : second;
    }
    const bool matching = !mapString.isEmpty();
    // Counts a node before it is made. At the limit each enclosing loop breaks on its own next
    // call, and the nodes made so far are still attached to their parents.
    const auto room = [&tree] {
        if (tree.nodeCount_ < kMaxNodes) {
            ++tree.nodeCount_;
            return true;
        }
        tree.truncated_ = true;
        return false;
    };

    for (const QVariant& topEntry : top.toList()) {
        if (!room()) break;
        const QVariantMap topMap = topEntry.toMap();
        auto topNode = administrationNode(topMap);
        tree.up_.insert(topNode.get(), {nullptr, 0});
        bool onPath = false;
        if (matching && topNode->name() == first) {
            tree.expanded_ = topNode;
            onPath = true;
        }
        QList<TreeDataObject::Ptr> seconds;
        for (const QVariant& secondEntry : childsOf(topMap)) {
            if (!room()) break;
            const QVariantMap secondMap = secondEntry.toMap();
            auto secondNode = administrationNode(secondMap);
            tree.up_.insert(secondNode.get(), {topNode, 1});
            if (onPath && secondNode->name() == second) tree.expanded_ = secondNode;
            QList<TreeDataObject::Ptr> thirds;
            for (const QVariant& thirdEntry : childsOf(secondMap)) {
                if (!room()) break;
                auto thirdNode = administrationNode(thirdEntry.toMap());
                tree.up_.insert(thirdNode.get(), {secondNode, 2});
                if (onPath && thirdNode->name() == third) {
                    tree.expanded_ = thirdNode;
                    // Ends the matching below this top node, so a later node of the same name
                    // cannot replace the deepest match.
                    onPath = false;
                }
                thirds << thirdNode;
            }
            secondNode->setChildren(thirds);
            seconds << secondNode;
        }
        topNode->setChildren(seconds);
        tree.roots_ << topNode;
    }
    return tree;
}

int AdministrationTree::depthOf(const TreeDataObject* node) const {
    const auto it = up_.constFind(node);
    return it == up_.constEnd() ? -1 : it->second;
}

QList<TreeDataObject::Ptr> AdministrationTree::pathTo(const TreeDataObject::Ptr& node) const {
    QList<TreeDataObject::Ptr> path;
    // Climbs by parent: for C below B below A the path grows as C, then B,C, then A,B,C. A null
    // node gives an empty path.
    for (TreeDataObject::Ptr at = node; at;) {
        const auto it = up_.constFind(at.get());
        if (it == up_.constEnd()) return {};
        path.prepend(at);
        at = it->first;
    }
    return path;
}

QString AdministrationTree::mapStringFor(const TreeDataObject::Ptr& node) const {
    QStringList names;
    for (const auto& n : pathTo(node)) names << n->name();
    return names.join(QLatin1Char(','));
}
