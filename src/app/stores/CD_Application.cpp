/*
 * Combines the user's decision with the server's default: an explicit unsubscribe (2) beats a
 * default of 1.
 */
#include "CD_Application.h"

PN_ENTITY_IMPL(CD_Application, CD_Application_FIELDS, "aplication_id", "pid,level,seq")

bool CD_Application::isEnable() const {
    const qint64 decision = user_subscribe_the_aplication_already();
    return decision == kSubscribed || (decision == kSubscribeUndecided && is_default_subscriptions() == 1);
}
