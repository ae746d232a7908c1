#pragma once
// Class operations of an announcement's comments and reading: read marks, who has read it,
// its read figures per organisation and the spreadsheet of its comments. Every callback runs
// on the main thread.
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "Storage/AnnouncementModel.h"

class CD_OrganizationUser;
class CD_Org_Ann_Statistics;
class RtData;

class AnnouncementCommentLogic {
public:
    using StatisticsPtr = std::shared_ptr<CD_Org_Ann_Statistics>;
    using MemberPtr = std::shared_ptr<CD_OrganizationUser>;
    struct Readers {
        QList<MemberPtr> read;
        QList<MemberPtr> unread;
    };

    static inline const QString kReadRoute = QStringLiteral("api.orgNoticeHandler.read_org_notice_board");
    static inline const QString kReadersRoute = QStringLiteral("api.orgNoticeHandler.get_org_users_by_notice_read");
    static inline const QString kStatisticsRoute = QStringLiteral("api.orgNoticeHandler.get_org_notice_statistics");
    static inline const QString kStatisticsDirectRoute =
        QStringLiteral("api.orgNoticeHandler.get_org_notice_statistics_contain_direct");
    static inline const QString kExportRoute =
        QStringLiteral("api.orgNoticeHandler.export_org_notice_comments_to_excel");
    static inline const QString kReadFailedText = QStringLiteral("设置公告已读失败");
    static inline const QString kReadersFailedText = QStringLiteral("获取人员列表失败");
    static inline const QString kStatisticsFailedText = QStringLiteral("获取公告统计信息失败");

    // Tells the server the member has read the announcement (`announceId`: the id it was first
    // published under) in the organisation. On success the stored copy `localId` (the copy's
    // own id; the announcement id when empty) of that organisation turns read and the callback
    // gets it, or nothing when it is not stored; a failure shows "设置公告已读失败" and does
    // not call back.
    static void setAnnouncementReadedByOrgId(const QString& orgId, const QString& announceId,
                                             std::function<void(std::optional<AnnouncementModel>)> callback,
                                             const QString& localId = {});
    // The organisation's addressed members, read and unread, each in reply order and stored;
    // a failure shows "获取人员列表失败" and does not call back.
    static void getOrgUsersByAnnounceId(const QString& announceId, const QString& orgId,
                                        std::function<void(const Readers&)> callback);
    // The organisation's read figures, stored (with the named organisations) and handed on;
    // the second form also stores each direct subordinate's. A failure shows
    // "获取公告统计信息失败" and does not call back.
    static void getAnnouncementStatisticsByOrgId(const QString& orgId, const QString& announceId,
                                                 std::function<void(StatisticsPtr)> callback);
    static void getAnnouncementStatisticsContainDirectByOrgId(const QString& orgId, const QString& announceId,
                                                              std::function<void(StatisticsPtr)> callback);
    // The stored figures only; nothing is asked.
    static StatisticsPtr getStatisticsModelFromDbByAnnounceId(const QString& announceId, const QString& orgId);
    // Asks the server for the spreadsheet of every comment and saves it in the file cache under
    // the server's name (made safe). The callback gets, exactly once, a result whose data is
    // the saved path on success; a reply without a name or data, bad data or a failed write is
    // a failure. Progress reports fractions of the reply and ends with 1 in every case.
    static void exportAnnouncementCommentByAnnounceId(const QString& announceId,
                                                      std::function<void(const RtData&)> callback,
                                                      std::function<void(double)> progress);

    // Installs the server side of the announcement record's read marks (the shell calls it).
    static void installReadMarkReporter();
};
