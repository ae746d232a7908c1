#pragma once
// One signed-up person in the sign-up lists: his uid, where he stands in the reconfirmation
// (0 signed up, 1 not yet confirmed, 2 confirmed, 3 declined), where and under which name he
// signed up, and whether the lists screen has him ticked.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class SignUpUserModel {
public:
    SignUpUserModel() = default;
    // Each value from its same-named key, a number or a text converted; other keys ignored.
    explicit SignUpUserModel(const QVariantMap& dictionary);
    // A new row with the first four values of another; not ticked.
    static SignUpUserModel newWithModel(const SignUpUserModel& other);

    QString my_uid;
    int reconfirm_status = 0;
    QString org_name;
    QString org_remark;
    bool chosen = false;
};
