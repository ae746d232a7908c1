#pragma once
// The body of the creator-authorisation requests (granting, listing, revoking): sent as the
// dictionary of its own fields, texts only when set, the four numbers and flags always.
#include <QtCore/QString>

#include "foundation/AbsuluteModel.h"

class LicenseModel : public AbsuluteModelOf<LicenseModel> {
    Q_GADGET
    Q_PROPERTY(QString my_uid MEMBER my_uid)
    Q_PROPERTY(QString opt_uid MEMBER opt_uid)
    Q_PROPERTY(QString mobile MEMBER mobile)
    Q_PROPERTY(QString industry_id MEMBER industry_id)
    Q_PROPERTY(qint64 max_org_limit MEMBER max_org_limit)
    Q_PROPERTY(qint64 max_authrize_limit MEMBER max_authrize_limit)
    Q_PROPERTY(bool is_transmit_authrize MEMBER is_transmit_authrize)
    Q_PROPERTY(bool is_create MEMBER is_create)
public:
    QString my_uid;
    QString opt_uid;
    QString mobile;
    // Empty (or unset) for the public scope.
    QString industry_id;
    qint64 max_org_limit = 0;
    qint64 max_authrize_limit = 0;
    bool is_transmit_authrize = false;
    bool is_create = false;

    bool isIndustry() const { return !industry_id.isEmpty(); }
};
