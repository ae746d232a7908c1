#pragma once
// One person in the list of those who scored a score option: where, under which name and
// with which score.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class ScoreUserModel {
public:
    ScoreUserModel() = default;
    // The three texts from "org_name", "org_remark" and "score_number" (a number as its text
    // form, a missing key as no value); "ct" as a real number, 0 when missing.
    explicit ScoreUserModel(const QVariantMap& dictionary);

    QString org_name;
    QString org_remark;
    QString score_number;
    double ct = 0;
};
