#pragma once
// Stand-ins for the chat screens, found by class name and read through their properties.
// Namespaced, so that they stand beside the app's own chat screens; screens are matched by
// the class name after the namespace.
#include <QtCore/QObject>

#include "ui/ViewController.h"

namespace helperstandin {

class ChatViewController : public platform::ViewController {
    Q_OBJECT
    Q_PROPERTY(int communicateType MEMBER communicateType)
    Q_PROPERTY(QString nowObjectOptId MEMBER nowObjectOptId)
public:
    ChatViewController(int type, const QString& id) : communicateType(type), nowObjectOptId(id) {}
    int communicateType = 0;
    QString nowObjectOptId;
};

class OrganizationChat_VC : public platform::ViewController {
    Q_OBJECT
    Q_PROPERTY(QString org_id MEMBER org_id)
public:
    explicit OrganizationChat_VC(const QString& id) : org_id(id) {}
    QString org_id;
};

class PlainScreen : public platform::ViewController {
    Q_OBJECT
};

}  // namespace helperstandin
