/*
 * Fills a voter row from a server map through pollvalues::textOf().
 */
#include "VotedUserModel.h"

#include "PollValues.h"

VotedUserModel::VotedUserModel(const QVariantMap& dictionary)
    : org_name(pollvalues::textOf(dictionary, "org_name")),
      org_remark(pollvalues::textOf(dictionary, "org_remark")) {}
