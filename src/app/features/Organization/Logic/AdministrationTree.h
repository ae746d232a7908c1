#pragma once
// The administrative division tree as the server sends it (three levels of {"id", "name",
// "childs"} under "data"."childs"), made into tree items, with the node that matches a current
// value ("A,B,C": names from the top down) and the way back from any node to the top.
#include <QtCore/QHash>
#include <QtCore/QVariantMap>

#include "uikit/TreeDataObject.h"

class AdministrationTree {
public:
    // Far above any real division tree (a country's three levels hold a few thousand); the
    // rest of a larger answer is left out.
    static constexpr int kMaxNodes = 20000;
    static constexpr int kLevels = 3;

    // `data` is the reply's "data". A data without a "childs" list gives an invalid tree.
    static AdministrationTree build(const QVariantMap& data, const QString& mapString);

    bool isValid() const { return valid_; }
    // Nodes were left out past kMaxNodes.
    bool isTruncated() const { return truncated_; }
    int nodeCount() const { return nodeCount_; }
    const QList<TreeDataObject::Ptr>& roots() const { return roots_; }
    // The deepest node on the path the current value names; null when the top name matches
    // nothing.
    TreeDataObject::Ptr expanded() const { return expanded_; }

    // The node's depth (0 at the top), -1 for a node not in this tree.
    int depthOf(const TreeDataObject* node) const;
    // The nodes from the top down to this one (empty for a node not in this tree).
    QList<TreeDataObject::Ptr> pathTo(const TreeDataObject::Ptr& node) const;
    // The names of pathTo joined by ",".
    QString mapStringFor(const TreeDataObject::Ptr& node) const;

private:
    QList<TreeDataObject::Ptr> roots_;
    TreeDataObject::Ptr expanded_;
    // Each node's parent (null at the top) and depth.
    QHash<const TreeDataObject*, std::pair<TreeDataObject::Ptr, int>> up_;
    bool valid_ = false;
    bool truncated_ = false;
    int nodeCount_ = 0;
};
