#pragma once
// One lower organisation of an announcement being relayed: its avatar and name, and "已下发"
// (not choosable) when it holds the announcement already.
#include <QtCore/QVariantMap>

#include "features/Contacts/OrganizationChoose_Cell.h"

class AnnouncementRelay_Cell : public OrganizationChoose_Cell {
    Q_OBJECT
public:
    explicit AnnouncementRelay_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    // An entry with "org_id", "org_name", "org_avatar_breviary_img_url" and "is_relay_already".
    const QVariantMap& info() const { return info_; }
    void setInfo(const QVariantMap& info);
    QString org_id() const { return orgId_; }
    bool is_relay_already() const { return relayAlready_; }

private:
    QVariantMap info_;
    QString orgId_;
    bool relayAlready_ = false;
};
