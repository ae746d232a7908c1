#pragma once
// An organisation activity the signed-in user takes part in: a meeting or campaign with a
// chat of its own and a lifetime in days.
#include "store/Entity.h"

class CD_ActivityUser;

#define CD_Activity_FIELDS(F)                          \
    F(Text, activity_id, Activity_id)                  \
    F(Text, title, Title)                              \
    F(Text, create_org_id, Create_org_id)              \
    F(Text, create_uid, Create_uid)                    \
    F(Int, create_time, Create_time)                   \
    F(Int, modify_time, Modify_time)                   \
    F(Int, lifecycle, Lifecycle)                       \
    F(Bool, is_notify_all_users, Is_notify_all_users)  \
    F(Text, pinyin, Pinyin)                            \
    F(ToMany, users, Users, CD_ActivityUser, activity)

class CD_Activity : public platform::store::ManagedObject {
    PN_ENTITY(CD_Activity, CD_Activity_FIELDS)
public:
    // Running while now less the creation time, both cut to whole minutes, is at most
    // `lifecycle` days. `nowMs` is milliseconds since 1970.
    bool isRunningAt(qint64 nowMs) const;
};
