/*
 * Reads one entry of a reply's list into a row holding a person's id, state and organisation
 * names, and copies such rows.
 */
#include "SignUpUserModel.h"

#include "features/Vote/Logic/PollValues.h"

// The state is read through text, so 2 and "2" both give 2; a missing or non-numeric value gives
// 0.
SignUpUserModel::SignUpUserModel(const QVariantMap& dictionary)
    : my_uid(pollvalues::textOf(dictionary, "my_uid")),
      reconfirm_status(dictionary.value(QStringLiteral("reconfirm_status")).toString().toInt()),
      org_name(pollvalues::textOf(dictionary, "org_name")),
      org_remark(pollvalues::textOf(dictionary, "org_remark")) {}

SignUpUserModel SignUpUserModel::newWithModel(const SignUpUserModel& other) {
    SignUpUserModel row;
    row.my_uid = other.my_uid;
    row.reconfirm_status = other.reconfirm_status;
    row.org_name = other.org_name;
    row.org_remark = other.org_remark;
    return row;
}
