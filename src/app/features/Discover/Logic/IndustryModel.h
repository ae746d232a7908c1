#pragma once
// One industry as one user sees it: the industry's own texts and the user's quotas in it. A
// row of the per-user "IndustryModel" table, one per (x_id, uid).
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "foundation/AbsuluteModel.h"

class IndustryModel : public AbsuluteModelOf<IndustryModel> {
    Q_GADGET
    Q_PROPERTY(QString x_id MEMBER x_id)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString sms_reg_number MEMBER sms_reg_number)
    Q_PROPERTY(QString industry_detail MEMBER industry_detail)
    Q_PROPERTY(double create_time MEMBER create_time)
    Q_PROPERTY(double modify_time MEMBER modify_time)
    Q_PROPERTY(qint64 org_count MEMBER org_count)
    Q_PROPERTY(qint64 max_org_count MEMBER max_org_count)
    Q_PROPERTY(qint64 authorize_normal_manager_count MEMBER authorize_normal_manager_count)
    Q_PROPERTY(qint64 max_authorize_normal_manager_count MEMBER max_authorize_normal_manager_count)
    Q_PROPERTY(qint64 authorize_normal_manager_level MEMBER authorize_normal_manager_level)
    Q_PROPERTY(QString authorize_uid MEMBER authorize_uid)
    Q_PROPERTY(QString industry_remark MEMBER industry_remark)
    Q_PROPERTY(QString create_uid MEMBER create_uid)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString snname MEMBER snname)
    Q_PROPERTY(bool has_map MEMBER has_map)
    Q_PROPERTY(bool has_web MEMBER has_web)
    Q_PROPERTY(qint64 web_login_type MEMBER web_login_type)
public:
    static inline const QString kDefaultLogo = QStringLiteral("industry_icon.png");

    QString x_id, logo, name, sms_reg_number, industry_detail;
    double create_time = 0, modify_time = 0;
    qint64 org_count = 0, max_org_count = 0, authorize_normal_manager_count = 0,
           max_authorize_normal_manager_count = 0, authorize_normal_manager_level = 0;
    QString authorize_uid, industry_remark, create_uid, uid, snname;
    bool has_map = false, has_web = false;
    qint64 web_login_type = 0;

    // A server industry: its fields, the user's quotas of "user_industry_manage_info" over
    // them, x_id from "_id", and the shipped logo when none is given.
    static IndustryModel initModelWithDictionaryFromNet(const QVariantMap& dict);
    // A table row (column name -> value).
    static IndustryModel initModelWithDictionaryFromDB(const QVariantMap& row);
    // The record's fields by name, as the object-store look-ups hand them out.
    QVariantMap toDictionary() const;
};
