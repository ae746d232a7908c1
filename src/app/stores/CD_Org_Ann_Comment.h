/*
 * One field list drives both the class declared here and its implementation in the source file.
 * CD_Org_Ann_CommentManager fills the plain fields from a server record first, then sets the links
 * from the ids just filled, and saves last. A reply is stored as a record of this same type, by
 * the same steps.
 */
#pragma once
// One comment or reply on an announcement: its counters and flags, its content as a message
// record, and the author's and addressee's organisation, person and membership found in the
// store.
#include "store/Entity.h"

// Forward declarations are enough for the links below; the source file includes the full types
// before it expands the field list.
class CD_Message;
class CD_Organization;
class CD_OrganizationUser;
class CD_User;

// The manager derives each link from the text ids: myOrg from org_id, myUser from my_uid,
// myOrgUser from both, and the to-side likewise. With my_uid "7" and an empty org_id, myUser is
// looked up while myOrg and myOrgUser become null. Changing an id alone does not move its link, so
// set both together. The manager writes the first reply's id to reserve only when a record brings
// replies; otherwise that step leaves it alone.
#define CD_Org_Ann_Comment_FIELDS(F)                                              \
    F(Text, msg_id, Msg_id)                                                       \
    F(Text, org_notice_comment_id, Org_notice_comment_id)                         \
    F(Text, subject_org_notice_comment_id, Subject_org_notice_comment_id)         \
    F(Text, user_org_notice_id, User_org_notice_id)                               \
    F(Text, my_uid, My_uid)                                                       \
    F(Text, org_id, Org_id)                                                       \
    F(Text, nickname, Nickname)                                                   \
    F(Text, display_name, Display_name)                                           \
    F(Text, my_org_name, My_org_name)                                             \
    F(Text, my_org_remark, My_org_remark)                                         \
    F(Int, my_org_user_level, My_org_user_level)                                  \
    F(Text, to_uid, To_uid)                                                       \
    F(Text, to_org_id, To_org_id)                                                 \
    F(Text, subject_publisher_uid, Subject_publisher_uid)                         \
    F(Bool, is_anonymous, Is_anonymous)                                           \
    F(Bool, is_hot, Is_hot)                                                       \
    F(Bool, is_praise, Is_praise)                                                 \
    F(Int, praise_count, Praise_count)                                            \
    F(Bool, is_sms_reply, Is_sms_reply)                                           \
    F(Bool, is_subject_publisher_reply, Is_subject_publisher_reply)               \
    F(Int, reply_number, Reply_number)                                            \
    F(Int, all_reply_number, All_reply_number)                                    \
    F(Int, important_reply_number, Important_reply_number)                        \
    F(Int, subject_publisher_reply_number, Subject_publisher_reply_number)        \
    F(Text, reserve, Reserve)                                                     \
    F(ToOne, message, Message, CD_Message, )                                      \
    F(ToOne, myOrg, MyOrg, CD_Organization, )                                     \
    F(ToOne, myUser, MyUser, CD_User, )                                           \
    F(ToOne, myOrgUser, MyOrgUser, CD_OrganizationUser, )                         \
    F(ToOne, toOrg, ToOrg, CD_Organization, )                                     \
    F(ToOne, toUser, ToUser, CD_User, )                                           \
    F(ToOne, toOrgUser, ToOrgUser, CD_OrganizationUser, )

// The manager looks comments up by msg_id, so saving a record with a known id updates the stored
// comment.
class CD_Org_Ann_Comment : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_Comment, CD_Org_Ann_Comment_FIELDS)
};
