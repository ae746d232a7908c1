#pragma once
// The requests of the organisation hierarchy and of a few organisation services: one
// organisation as the member sees it, its direct superiors and subordinates and the searches
// for them, applications to become a direct subordinate and their answers, statistics, the
// member list and phones, introduction and avatar, management information, the rights on
// opening an announcement, and the member's ring and vibration choices. Each stores what a
// code-200 reply carries and calls back at most once, on the main thread; a nil callback is
// never called. What a failure (a refusal, no link, no reply in time) does is said at each:
// where nothing is said, the callback is not called and nothing is shown.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class CD_Organization;
class CD_OrganizationUser;
class RtData;

class OrganizationNetManage {
public:
    using OrgPtr = std::shared_ptr<CD_Organization>;
    using OrgCallback = std::function<void(const OrgPtr&)>;
    using OrgListCallback = std::function<void(const QList<OrgPtr>&)>;
    using MemberListCallback = std::function<void(const QList<std::shared_ptr<CD_OrganizationUser>>&)>;
    using ReplyCallback = std::function<void(const QVariantMap&)>;
    using DataCallback = std::function<void(const QVariant&)>;
    using RtCallback = std::function<void(const RtData&)>;

    // The notice type of an application to become a direct subordinate.
    static constexpr int kApplySubordinateNoticeType = 45;
    // The acceptance code that means the application is gone: its notice goes too.
    static constexpr int kApplicationGoneCode = 686;

    // A refusal shows the server's text in an alert.
    static void getOrgInfo(const QString& myOrgId, const QString& optOrgId, const QString& uid,
                           OrgCallback callback);
    static void getDirectorSuperior(const QString& myOrgId, const QString& uid, OrgListCallback callback);
    static void getDirectorSubordinate(const QString& myOrgId, const QString& uid, OrgListCallback callback);
    // The searches call `failed` (optional) instead when they fail.
    static void searchDirectorSubordinate(const QString& myOrgId, const QString& searchValue,
                                          OrgListCallback callback, std::function<void()> failed = {});
    // The caller's pages count from 1, the server's from 0.
    static void searchSuperiorOrganization(const QString& uid, const QString& orgId,
                                           const QString& searchValue, int pageIndex, int pageSize,
                                           OrgListCallback callback, std::function<void()> failed = {});
    // Answers every request, failures included (code 0 when no reply came).
    static void applySubordinateOrganization(const QString& uid, const QString& orgId,
                                             const QString& optOrgId, const QString& reason,
                                             RtCallback callback);
    // A failure: a centre toast with the server's text, else "操作失败"; the refusal that says
    // the application is gone also drops its notice.
    static void agreeApplySubordinate(const QString& uid, const QString& applyUid, const QString& orgId,
                                      const QString& optOrgId, double applyTime, ReplyCallback callback);
    static void refuseApplySubordinate(const QString& uid, const QString& applyUid, const QString& orgId,
                                       const QString& optOrgId, double applyTime, const QString& reason,
                                       ReplyCallback callback);
    // Answers every request, failures included, so that the page can wait for it.
    static void dismissSubordinateOrganiztion(const QString& uid, const QString& orgId,
                                              const QString& optOrgId, RtCallback callback);
    static void requestStatisticsByUid(const QString& uid, const QString& orgId, DataCallback callback);
    static void getDirectorOrgListAndStatistics(const QString& uid, const QString& orgId,
                                                DataCallback callback);
    static void getDirectorOrgListAndStatisticsNoRepeatByOrgId(const QString& orgId, DataCallback callback);
    // The phones of "org_user_phones" are stored always; the members only with a callback.
    static void searchOrganizationMemebers(const QString& uid, const QString& optUid, const QString& orgId,
                                           MemberListCallback callback);
    static void syncOrganizationUserPhoneWithOrgId(const QString& orgId);
    // A failure: a centre toast with the server's text, else "操作失败".
    static void modifyOrganizationIntroduce(const QString& orgId, const QString& uid,
                                            const QString& introduce, ReplyCallback callback);
    // The callback is answered exactly once: the stored organisation, or null when the upload
    // failed.
    static void modifyOrganizationAvator(const QString& orgId, const QString& uid, const QString& imageName,
                                         const QString& base64, OrgCallback callback);
    // Stores the organisation with the member's rights in one batch off the caller's path.
    static void getOrgManageInfo(const QString& orgId, OrgCallback callback);
    static void enterAnnouncementGetOrgManageInfo(const QString& orgId, const QString& announceId,
                                                  OrgCallback callback);
    // Answer every request: a failure shows the alert "设置铃声开关失败" first.
    static void setOrgWillBeRing(const QStringList& orgIds, bool isRing, RtCallback callback);
    static void setOrgWillBeVibration(const QStringList& orgIds, bool isVibration, RtCallback callback);

    static inline const QString kModifiedOrganizationAvator = QStringLiteral("kModifiedOrganizationAvator");
};
