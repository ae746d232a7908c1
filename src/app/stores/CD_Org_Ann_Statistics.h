#pragma once
// The read figures of one announcement in one organisation, with the ids of the directly
// subordinate organisations whose figures were stored along with it.
#include "store/Entity.h"

class CD_Organization_Announcement;

#define CD_Org_Ann_Statistics_FIELDS(F)                                      \
    F(Text, user_org_notice_id, User_org_notice_id)                          \
    F(Text, org_id, Org_id)                                                  \
    F(Int, send_total_user_count, Send_total_user_count)                     \
    F(Int, had_read_total_user_count, Had_read_total_user_count)             \
    F(Int, send_my_org_user_count, Send_my_org_user_count)                   \
    F(Int, had_read_my_org_user_count, Had_read_my_org_user_count)           \
    F(Int, send_du_org_user_count, Send_du_org_user_count)                   \
    F(Int, had_read_du_org_user_count, Had_read_du_org_user_count)           \
    F(Int, direct_under_level_count, Direct_under_level_count)               \
    F(List, directly_under_level_orgs_id, Directly_under_level_orgs_id)      \
    F(Int, hot_comments_count, Hot_comments_count)                           \
    F(Int, newest_comments_count, Newest_comments_count)                     \
    F(ToOne, announcement, Announcement, CD_Organization_Announcement, )

class CD_Org_Ann_Statistics : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_Statistics, CD_Org_Ann_Statistics_FIELDS)
public:
    // "共发送%d人，已读%d人。" with the totals of this organisation and below it.
    QString totalReadText() const;
};
