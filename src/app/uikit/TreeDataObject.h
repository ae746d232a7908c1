#pragma once
// One item of a tree: a name, an object id and child items (the record behind tree pickers).
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class TreeDataObject {
public:
    using Ptr = std::shared_ptr<TreeDataObject>;

    TreeDataObject() = default;
    // objId stays empty.
    TreeDataObject(const QString& name, const QList<Ptr>& children) : name_(name), children_(children) {}
    static Ptr dataObjectWithName(const QString& name, const QList<Ptr>& children) {
        return std::make_shared<TreeDataObject>(name, children);
    }

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString objId() const { return objId_; }
    void setObjId(const QString& objId) { objId_ = objId; }
    QList<Ptr> children() const { return children_; }
    void setChildren(const QList<Ptr>& children) { children_ = children; }

private:
    QString name_;
    QString objId_;
    QList<Ptr> children_;
};
