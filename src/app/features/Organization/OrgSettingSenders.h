#pragma once
// The requests behind the member's own organisation settings. Each stores what a successful
// reply carries and tells the screens itself; `done` runs exactly once with whether the server
// took the change. Until the organisation requests are installed each answers a failure.
#include <QtCore/QStringList>

#include <functional>

struct OrgSettingSenders {
    using Done = std::function<void(bool ok)>;
    // "api.orgHandler.set_invisible_in_org": invisible true hides the member.
    std::function<void(const QString& orgId, bool invisible, Done done)> setInvisible;
    // "api.orgHandler.set_black_msg_in_org": black true blocks the organisation's messages.
    std::function<void(const QString& orgId, bool black, Done done)> setBlackMsg;
    // "api.orgSysHandler.set_my_org_user_status" for several organisations at once.
    std::function<void(const QStringList& orgIds, bool ring, Done done)> setRing;
    std::function<void(const QStringList& orgIds, bool vibration, Done done)> setVibration;
    // "api.orgHandler.change_org_user_remark": the member's remark in the organisation.
    std::function<void(const QString& orgId, const QString& uid, const QString& remark, Done done)> setRemark;

    static void install(const OrgSettingSenders& senders);
    // A copy with every member callable.
    static OrgSettingSenders current();
};
