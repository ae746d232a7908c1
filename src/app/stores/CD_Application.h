#pragma once
// One application entry of the discover tab: a server-defined feature in a tree of entries
// (pid names the parent, level the depth), subscribable by the user.
#include "store/Entity.h"

#define CD_Application_FIELDS(F)                                                          \
    F(Text, aplication_id, Aplication_id)                                                 \
    F(Text, aplication_title, Aplication_title)                                           \
    F(Text, app_description, App_description)                                             \
    F(Text, aplication_icon_url, Aplication_icon_url)                                     \
    F(Int, aplication_type, Aplication_type)                                              \
    F(Text, pid, Pid)                                                                     \
    F(Int, level, Level)                                                                  \
    F(Int, seq, Seq)                                                                      \
    F(Int, is_default_subscriptions, Is_default_subscriptions)                            \
    F(Int, user_subscribe_the_aplication_already, User_subscribe_the_aplication_already)  \
    F(Int, is_push_subscriptions, Is_push_subscriptions)                                  \
    F(Int, is_delete, Is_delete)                                                          \
    F(Text, industry_id, Industry_id)                                                     \
    F(Int, create_time, Create_time)                                                      \
    F(Int, modify_time, Modify_time)                                                      \
    F(Int, subscribe_time, Subscribe_time)

class CD_Application : public platform::store::ManagedObject {
    PN_ENTITY(CD_Application, CD_Application_FIELDS)
public:
    // The user's decision (user_subscribe_the_aplication_already).
    static constexpr qint64 kSubscribeUndecided = 0;
    static constexpr qint64 kSubscribed = 1;
    static constexpr qint64 kUnsubscribed = 2;

    // Subscribed by the user's decision, or by default while he has not decided.
    bool isEnable() const;
};
