#pragma once
// One card of an announcement's detail: a related topic or an advertisement.
#include "store/Entity.h"

#define CD_Org_Ann_OtherEnter_FIELDS(F)  \
    F(Text, id, Id)                      \
    F(Text, title, Title)                \
    F(Text, des, Des)                    \
    F(Text, pid, Pid)                    \
    F(Text, pfilename, Pfilename)        \
    F(Text, pic_url, Pic_url)            \
    F(Text, target_url, Target_url)

class CD_Org_Ann_OtherEnter : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_OtherEnter, CD_Org_Ann_OtherEnter_FIELDS)
};
