#pragma once
// One person in the list of those who chose a vote option: where and under which name he voted.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class VotedUserModel {
public:
    VotedUserModel() = default;
    // "org_name" and "org_remark" as text (a number as its text form); a missing key gives
    // no value.
    explicit VotedUserModel(const QVariantMap& dictionary);
    VotedUserModel(const QString& orgName, const QString& orgRemark)
        : org_name(orgName), org_remark(orgRemark) {}

    QString org_name;
    QString org_remark;
};
