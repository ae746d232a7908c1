#pragma once
// The base of the screens a member reaches from an organisation's detail page. It carries the
// walk through the organisation hierarchy: who acts (uid), for which of his organisations
// (orgId), about which organisation (opt_org_id), how many steps away from his own (level) and
// in which direction the last step went (direct: 0 none, 1 up, -1 down). Set before the push.
#include "basescreens/BaseViewController.h"

class Organization_BaseViewController : public BaseViewController {
    Q_OBJECT
public:
    using BaseViewController::BaseViewController;

    QString uid() const { return uid_; }
    void setUid(const QString& uid) { uid_ = uid; }
    QString orgId() const { return orgId_; }
    void setOrgId(const QString& orgId) { orgId_ = orgId; }
    QString opt_org_id() const { return optOrgId_; }
    void setOpt_org_id(const QString& id) { optOrgId_ = id; }
    qint32 level() const { return level_; }
    void setLevel(qint32 level) { level_ = level; }
    qint32 direct() const { return direct_; }
    void setDirect(qint32 direct) { direct_ = direct; }

private:
    QString uid_;
    QString orgId_;
    QString optOrgId_;
    qint32 level_ = 0;
    qint32 direct_ = 0;
};
