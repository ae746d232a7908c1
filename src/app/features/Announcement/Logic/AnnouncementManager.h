#pragma once
// The announcement service: turns every announcement that comes from the server (a list page,
// the newest of an organisation, a detail, a push, the offline box) into a stored copy,
// tells the screens that an organisation's announcements changed, keeps the organisation's
// announcement entry of the conversation list in step with its newest copy, and turns a copy
// into a chat message for forwarding. One instance; main thread only.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "stores/ConversationCategory.h"
#include "stores/AnnouncementModel.h"

class AnnouncementDetailModel;
class Message;
class RtData;
struct AnnmentSubmitData;

class AnnouncementManager {
public:
    static inline const QString kListRoute =
        QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
    static inline const QString kDetailRoute =
        QStringLiteral("api.noticeBoardHandler.get_org_notice_board_detail_40");
    static inline const QString kPostReceiveNewAnnouncement =
        QStringLiteral("postReceiveNewAnnouncement");
    static inline const QString kPostSendNewAnnouncement =
        QStringLiteral("postSendNewAnnouncement");
    // A stored copy's praise, comment or reader counts were written (object: its receiving
    // organisation's id): the cards showing it redraw from the store.
    static inline const QString kPostAnnouncementCountersChanged =
        QStringLiteral("postAnnouncementCountersChanged");
    static inline const QString kUnsupportedKindText = QStringLiteral("当前版本不支持该消息类型");
    // Conversation categories of the announcement entry and of the organisation chat.
    static constexpr int kAnnouncementCategory = categoryValue(ConversationCategory::Announcement);
    static constexpr int kOrganizationCategory = categoryValue(ConversationCategory::Organization);

    static AnnouncementManager& shareInstance();

    // Installs the service behind the server client's hooks: pushed, fetched and offline
    // announcements, and the older announcement table. The app shell calls it at start-up.
    static void installHooks();

    // The local kind of a server type code; 0 for a code outside the table.
    static int localKindOfServerType(int serverType);
    // The notice route of a local kind; empty outside 1 to 9.
    static QString routeOfKind(int kind);

    // Stores the dictionary as the copy (id, "to_org_id"), replacing a stored one, and answers
    // the record. A dictionary without an id or a receiving organisation is not stored.
    AnnouncementModel resolveDictionaryToModel(const QVariantMap& dict);
    // Where a file announcement's download is kept: by the copy's id and the file's name.
    static QString localFilePath(const AnnouncementModel& model);

    // A page (5 copies) of the organisation from the server. A successful page 0 first drops
    // the organisation's copies that came from the server (own ones still sending or failed
    // stay). The callback gets the reply on the main thread, failures included.
    void getListFromByNet(const QString& orgId, int pageIndex,
                          std::function<void(const RtData&)> callback);
    // The newest announcement of the organisation; the callback gets whether one came. A
    // call without a callback is refused (nothing is asked).
    void getLastNoticeBoardByOrgID(const QString& orgId, std::function<void(bool)> callback);
    // The detail of a copy: refreshes only the detail fields of the stored copy (storing it
    // when missing) and hands the detail model on the main thread, on success only; a
    // failure shows kDetailFailedText.
    void getAnnouncementDetailByID(const QString& id, const QString& orgId,
                                   std::function<void(const AnnouncementDetailModel&)> callback);
    // As above, but a failure is handed to `failed` (on the main thread) instead of shown.
    void getAnnouncementDetailByID(const QString& id, const QString& orgId,
                                   std::function<void(const AnnouncementDetailModel&)> callback,
                                   std::function<void()> failed);
    static inline const QString kDetailFailedText = QStringLiteral("获取公告详情失败");
    static void alertDetailFailed();
    // The offline box's messages: texts, voices, pictures, videos and files are stored; one
    // sound and one "postReceiveNewAnnouncement" follow when any was. Stops at once when a
    // logout asked the fetches to stop.
    void getAnnouncementOfficeInfo(const QVariantList& list);

    void refreshAnnouncementForSend(const QString& orgId, bool playAudio);
    void refreshAnnouncementForRecieve(const QString& orgId, bool playAudio);
    // Rebuilds the organisation's announcement entry from its newest copy, or removes it when
    // no copy is left. Only an organisation that has an entry or a chat row gets one.
    void postAnnouncementToConversation(const QString& orgId);

    std::shared_ptr<Message> messageFromAnnounceModel(const AnnouncementModel& model) const;
    static QString getAnnAllDesc(const AnnouncementModel& model);
    int getUnReadCount(const QString& orgId) const;
    bool setUnReadForRead(const QString& orgId) const;

    // --- Publishing (AnnouncementManager_Publish.cpp) ---
    static inline const QString kPostRefreshWithoutScroll =
        QStringLiteral("refresh.announcement.withOutScroll");
    static inline const QString kPostResendDone =
        QStringLiteral("refresh.resendAnnouncement.success");
    // Media travel inside the request: a picture, recording or file above this is refused.
    static constexpr qint64 kMaxMediaBytes = 10LL * 1024 * 1024;
    static inline const QString kMissingMediaText = QStringLiteral("附件已不存在，无法发送");
    static inline const QString kMediaTooLargeText = QStringLiteral("附件超过10MB，无法发送");
    static inline const QString kLinkDownText = QStringLiteral("网络连接已断开，公告发送失败");

    // A video address as it is published: trimmed, its scheme and host in lower case and the
    // rest as typed; empty unless it is a whole http, https, rtmp or rtsp address with a host.
    static QString normalizedVideoAddress(const QString& text);
    // The request a publish of the record sends (media read and encoded), or an empty map with
    // the reason in `refusal` when its media is missing or too large.
    static QVariantMap publishRequestOf(const AnnmentSubmitData& data, QString* refusal);
    // The route of a local kind's publish; HTTP routes begin "api2.".
    static QString publishRouteOfKind(int kind);
    static bool publishGoesOverHttp(int kind);

    // Stores a provisional own copy (status 0, or 1 at once when the push link is down) and
    // sends the publish. The callback (main thread) is answered exactly once: the reply, a
    // failure when the link is down or the media is missing or too large (then nothing is
    // stored or sent), or a failure after the link's time-out.
    void submitAnnmentWithData(const AnnmentSubmitData& data,
                               std::function<void(const RtData&)> callback);
    void submitSMSAnnmentWithData(const AnnmentSubmitData& data, const QString& orderId,
                                  std::function<void(const RtData&)> callback);
    void setAllAnnouncementSendingStatusByOrgID(const QString& orgId);
    // Sends a failed own copy again with every value it stores; "refresh.resendAnnouncement.
    // success" (object: the resent id) follows every outcome but a link that is down.
    void addAgainAnnouncementById(const QString& id, const QString& orgId);

    // --- Actions on published announcements (AnnouncementManager_Actions.cpp) ---
    static inline const QString kAlreadyPraisedText = QStringLiteral("您已赞过");
    // The refusal of a praise the user had already given.
    static constexpr int kAlreadyPraisedCode = 461;
    static int serverTypeOfKind(int kind);
    void deleteAnnouncementByAnnounceId(const QString& id, std::function<void(const RtData&)> callback);
    void deleteFromAnnouncementID(const QString& id);
    void modifyAnnouncementByAnnId(const QString& id, const AnnmentSubmitData& data,
                                   std::function<void(const RtData&)> callback);
    void eulogizeAnnouncementByAnnId(const QString& id, const QString& orgId,
                                     std::function<void(const RtData&)> callback);
    // Calls back once: a result of status true when the server took the relay, else the
    // refusal's code and text (code 0 when no reply came or the link was down).
    void relayAnnouncement(const QString& orgId, const QString& announcementId, int createType,
                           const QString& subordinateIds, int containThisOrg, double overdueTime,
                           const QList<int>& levels, std::function<void(const RtData&)> callback);
    // A relay every chosen organisation already held; its reply carries the text to show.
    static constexpr int kAlreadyRelayedCode = 409;
    // What a relay screen shows for a failed relay: the server's reason for a repeated relay,
    // otherwise `failedText`.
    static QString relayFailureText(const RtData& result, const QString& failedText);
    void setRelayFlag(const QString& id, bool relayFlag, int createType,
                      const QString& subordinateIds, int containThisOrg);
    void getAnnmentDeductInfoWithData(const AnnmentSubmitData& data,
                                      std::function<void(const RtData&)> callback);
    void getSMSAnnmentDeductInfoWithData(const AnnmentSubmitData& data,
                                         std::function<void(const RtData&)> callback);
    // The counters of the copy, asked by the first-published id when it has one; they are
    // written into this copy (its own id and receiving organisation). The callback gets the
    // updated copy, or nothing on a failure. `withLoadingView` false: asked in the background
    // (the cards' live counts), showing nothing.
    void getAnnouncementStatisticsInfo(const AnnouncementModel& copy,
                                       std::function<void(std::optional<AnnouncementModel>)> callback,
                                       bool withLoadingView = true);
    void lookedVideo(const QString& id);
    void getAnnDecodeCMCCUrlByAnnModel(const AnnouncementModel& model,
                                       std::function<void(const RtData&)> callback);

    // The deduction order of the SMS announcement being published.
    QString smsOrderId;

private:
    AnnouncementManager() = default;
};
