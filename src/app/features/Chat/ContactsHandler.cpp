/*
 * Maps a conversation kind number to its delete route word through one shared, stateless object;
 * kinds 1 and 4 both give "o2o".
 */
#include "features/Chat/ContactsHandler.h"

ContactsHandler& ContactsHandler::shared() {
    static ContactsHandler handler;
    return handler;
}

QString ContactsHandler::getDeleteMessageType(int communicateType) const {
    switch (communicateType) {
    case 1:
    case 4: return QStringLiteral("o2o");
    case 2: return QStringLiteral("org");
    case 3: return QStringLiteral("qun");
    case 9: return QStringLiteral("activity");
    default: return QStringLiteral("");
    }
}
