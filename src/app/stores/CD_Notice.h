#pragma once
// One entry of the notice list: a request or event addressed to the user (friend requests,
// qun invitations, organisation, activity, map-attention, wallet, system and sign-up events).
#include "store/Entity.h"

#define CD_Notice_FIELDS(F)                \
    F(Text, msg_id, Msg_id)                \
    F(Int, msg_type, Msg_type)             \
    F(Text, my_uid, My_uid)                \
    F(Text, belong_id, Belong_id)          \
    F(Text, opt_id, Opt_id)                \
    F(Text, title, Title)                  \
    F(Text, content, Content)              \
    F(Text, icon_url, Icon_url)            \
    F(Bool, is_need_verify, Is_need_verify) \
    F(Text, apply_reason, Apply_reason)    \
    F(Text, url_title, Url_title)          \
    F(Text, url_content, Url_content)      \
    F(Double, time, Time)                  \
    F(Int, is_read, Is_read)

class CD_Notice : public platform::store::ManagedObject {
    PN_ENTITY(CD_Notice, CD_Notice_FIELDS)
public:
    // The content, followed by "，申请理由：<reason>" when the entry carries a reason.
    QString describe() const;
};
