#pragma once
// The conversation-kind word of the server's delete routes ("o2o", "org", "qun", "activity").
#include <QtCore/QString>

class ContactsHandler {
public:
    static ContactsHandler& shared();
    // "" for a kind that has no delete route.
    QString getDeleteMessageType(int communicateType) const;
};
