#include "ScoreUserModel.h"

#include "features/Vote/Logic/PollValues.h"

ScoreUserModel::ScoreUserModel(const QVariantMap& dictionary)
    : org_name(pollvalues::textOf(dictionary, "org_name")),
      org_remark(pollvalues::textOf(dictionary, "org_remark")),
      score_number(pollvalues::textOf(dictionary, "score_number")),
      ct(dictionary.value(QStringLiteral("ct")).toDouble()) {}
