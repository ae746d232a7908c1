#pragma once
// Class operations of an announcement's comments and reading: the comment lists in their
// orders, the replies of a comment, refreshing chosen comments, the four kinds of sending and
// praise, the light lists of the video views; read marks, who has read it, its read figures
// per organisation and the spreadsheet of its comments. Everything fetched is stored (people, organisations and members
// first, so that each comment links to its author); every callback runs on the main thread,
// exactly once: a reply that never comes answers as a failure after the link's time-out.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "stores/AnnouncementModel.h"

class CD_Org_Ann_Comment;
class CD_OrganizationUser;
class CD_Org_Ann_Statistics;
class RtData;

// One comment of the video views' lists, as plain values. A key the server left out leaves
// its field null; `is_praise` is never sent: it marks a like the user made on this screen.
struct VideoCommentModel {
    QString id, uid, name, oname, text, eu_count;
    bool is_praise = false;
    static VideoCommentModel fromDictionary(const QVariantMap& d);
};

// The figures of a video announcement's page; `annModel` only when the copy is stored.
struct VideoPageInfo {
    qint64 reply_user_count = 0;
    qint64 total_comment_number = 0;
    qint64 eulogize_count = 0;
    qint64 total_read_count = 0;
    qint64 watch_user_count = 0;
    std::optional<AnnouncementModel> annModel;
};
Q_DECLARE_METATYPE(VideoPageInfo)
Q_DECLARE_METATYPE(QList<VideoCommentModel>)

class AnnouncementCommentLogic {
public:
    using CommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;
    using Comments = QList<CommentPtr>;

    static inline const QString kListRoute = QStringLiteral("api.orgNoticeHandler.get_comments_by_user_org_notice_id");
    static inline const QString kByIdsRoute = QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments");
    static inline const QString kPraiseRoute = QStringLiteral("api.orgNoticeHandler.praise_comment");
    static inline const QString kVideoAllRoute =
        QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_whole_by_reflush");
    static inline const QString kVideoHotRoute =
        QStringLiteral("api.orgNoticeHandler.get_user_org_notice_hot_comments_by_reflush");
    static inline const QString kVideoMineRoute = QStringLiteral("api.orgNoticeHandler.get_my_user_org_notice_comments");
    static inline const QString kVideoFiguresRoute =
        QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush");
    // Posted (with the announcement id) when the server says the announcement is gone.
    static inline const QString kDeletedNotice = QStringLiteral("postDeletedAnnouncement");
    static constexpr int kDeletedCode = 6870;
    static constexpr int kAlreadyPraisedCode = 80904;
    static inline const QString kSendFailedText = QStringLiteral("发送公告评论失败");
    static inline const QString kMediaMissingText = QStringLiteral("文件不存在，无法发送");

    enum class Kind { Text, Picture, Voice, Video };
    static QString sendRoute(Kind kind);
    // The order a comment type code asks for ("timeasc" for anything unknown).
    static QString sortTypeOfCode(int code);

    // --- Reading ---
    // Any comment-list request: "time_condition" is added. The result's data is the stored
    // comments (QVariant of Comments) on 200; 6870 posts kDeletedNotice once and shows nothing;
    // another failure shows its "error_string" at the bottom.
    static void getAnnouncementCommentsListFromNet(const QVariantMap& request, std::function<void(const RtData&)> callback);
    static void getAnnouncementCommentsListByAnnounceId(const QString& announceId, const QString& commentId,
                                                        double timestamp, qint64 count, int commentType,
                                                        std::function<void(const RtData&)> callback);
    static void getAnnouncementImportentCommentsListByAnnounceId(const QString& announceId, const QString& commentId,
                                                                 std::function<void(const RtData&)> callback);
    // Refreshes chosen comments (their hot marks kept); nothing on a failure.
    static void getAnnouncementCommentsByCommentsIds(const QStringList& ids,
                                                     std::function<void(std::optional<Comments>)> callback);
    static CommentPtr getCommentModelFromDbByMsgId(const QString& msgId);
    // Stores a comment-list reply's "data": maps first, then each comment (with its replies);
    // the listed comments in reply order. With `isHot`, each is marked hot or not.
    static Comments handleCommentLogicData(const QVariantMap& data);
    static Comments handleCommentLogicData(const QVariantMap& data, bool isHot);

    // --- The video views: plain values, nothing stored ---
    static void getAllConmentWholeReflushByAnnId(const QString& announceId, const QString& commentId, qint64 type,
                                                 std::function<void(const RtData&)> callback);
    static void getHotConmentWholeReflushByAnnId(const QString& announceId, qint64 limit,
                                                 std::function<void(const RtData&)> callback);
    static void getMyConmentWholeReflushByAnnId(const QString& announceId, const QString& commentId,
                                                std::function<void(const RtData&)> callback);
    // The data is a VideoPageInfo; the stored copy takes the three switches.
    static void getConmentStatisticsWholeReflushByAnnId(const QString& announceId,
                                                        std::function<void(const RtData&)> callback);

    // --- Sending ---
    // `content`: the text, the picture's image-cache key, the recording's file name or the video
    // link. The stored first comment of the reply, or nothing (a centre toast
    // "发送公告评论失败"). A picture or recording that cannot be read is refused before sending.
    static void sendComment(Kind kind, const QString& orgId, int orgUserLevel, const QString& announceId,
                            const QString& commentId, bool isAnonymous, const QString& content,
                            std::function<void(CommentPtr)> callback);
    static void sendTextCommentByOrgId(const QString& orgId, int orgUserLevel, const QString& announceId,
                                       const QString& commentId, bool isAnonymous, const QString& text,
                                       std::function<void(CommentPtr)> callback) {
        sendComment(Kind::Text, orgId, orgUserLevel, announceId, commentId, isAnonymous, text, std::move(callback));
    }
    static void sendPicCommentByOrgId(const QString& orgId, int orgUserLevel, const QString& announceId,
                                      const QString& commentId, bool isAnonymous, const QString& picKey,
                                      std::function<void(CommentPtr)> callback) {
        sendComment(Kind::Picture, orgId, orgUserLevel, announceId, commentId, isAnonymous, picKey, std::move(callback));
    }
    static void sendVoiceCommentByOrgId(const QString& orgId, int orgUserLevel, const QString& announceId,
                                        const QString& commentId, bool isAnonymous, const QString& voiceFileName,
                                        std::function<void(CommentPtr)> callback) {
        sendComment(Kind::Voice, orgId, orgUserLevel, announceId, commentId, isAnonymous, voiceFileName,
                    std::move(callback));
    }
    static void sendVideoCommentByOrgId(const QString& orgId, int orgUserLevel, const QString& announceId,
                                        const QString& commentId, bool isAnonymous, const QString& link,
                                        std::function<void(CommentPtr)> callback) {
        sendComment(Kind::Video, orgId, orgUserLevel, announceId, commentId, isAnonymous, link, std::move(callback));
    }
    // What a send carries; empty with `refusal` set when the content cannot be read.
    static QVariantMap sendParams(Kind kind, const QString& orgId, int orgUserLevel, const QString& announceId,
                                  const QString& commentId, bool isAnonymous, const QString& content,
                                  QString* refusal);
    // The result's data is the stored comment on success.
    static void praiseAnnouncementCommentByAnnounceId(const QString& announceId, const QString& commentId,
                                                      std::function<void(const RtData&)> callback);

    // --- Read marks, readers, figures, export ---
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
Q_DECLARE_METATYPE(AnnouncementCommentLogic::Comments)
