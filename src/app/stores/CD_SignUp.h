#pragma once
// A sign-up (registration) of an announcement as the server last sent it, with the current
// user's own state, and the button and result rules of its detail screen.
#include "store/Entity.h"

#define CD_SignUp_FIELDS(F)                                             \
    F(Text, signup_id, Signup_id)                                       \
    F(Text, signup_title, Signup_title)                                 \
    F(Text, signup_content, Signup_content)                             \
    F(Text, signup_title_color, Signup_title_color)                     \
    F(Text, signup_content_color, Signup_content_color)                 \
    F(Text, signup_top_pic_url, Signup_top_pic_url)                     \
    F(Text, signup_top_pic_sid, Signup_top_pic_sid)                     \
    F(Text, signup_top_pic_filename, Signup_top_pic_filename)           \
    F(Int, signup_close_time, Signup_close_time)                        \
    F(Bool, is_close, Is_close)                                         \
    F(Int, signup_usercount_limit, Signup_usercount_limit)              \
    F(Int, signupusercount, Signupusercount)                            \
    F(Bool, is_signup, Is_signup)                                       \
    F(Bool, is_set_reconfirm, Is_set_reconfirm)                         \
    F(Int, signup_result_visible_type, Signup_result_visible_type)      \
    F(Bool, is_full, Is_full)                                           \
    F(Int, create_time, Create_time)                                    \
    F(Int, modify_time, Modify_time)

class CD_SignUp : public platform::store::ManagedObject {
    PN_ENTITY(CD_SignUp, CD_SignUp_FIELDS)
public:
    // The detail screen's button: "我已报名" once signed up, else "报名已结束" when closed,
    // else "我要报名" while there is room (a limit below 1 means none), else "报名已满员".
    // The server says when it is full: the count it sends may be hidden from this member.
    QString signUpButtonTitle() const;
    // Only "我要报名" can be pressed.
    bool signUpButtonEnabled() const;
    // Whether lists show who signed up: somebody has, and the rule allows it (everyone;
    // or a member once he has signed up himself).
    bool resultVisible() const;
};
