#pragma once
// One scope in which an organisation can be created or a creator authorised: the public scope
// "公共组织", bound to the signed-in user's record (whose counts it shows), or one industry,
// bound to its industry record.
#include <QtCore/QString>

#include <memory>
#include <optional>

#include "features/Discover/Logic/IndustryModel.h"

class CD_User_Protocol;

struct SelectIndustryModel {
    static inline const QString kPublicName = QStringLiteral("公共组织");

    QString name;
    // The industry's id; null for the public scope (the authorisation screen sets it to "").
    QString industryId;
    bool pellion = false;
    std::optional<IndustryModel> model;
    std::shared_ptr<CD_User_Protocol> user;

    static SelectIndustryModel publicScope(const std::shared_ptr<CD_User_Protocol>& me) {
        SelectIndustryModel s;
        s.name = kPublicName;
        s.pellion = true;
        s.user = me;
        return s;
    }
    static SelectIndustryModel industryScope(const IndustryModel& industry) {
        SelectIndustryModel s;
        s.name = industry.name;
        s.industryId = industry.x_id;
        s.model = industry;
        return s;
    }
};
