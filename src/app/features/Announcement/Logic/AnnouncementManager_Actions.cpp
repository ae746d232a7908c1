// Operations on announcements that already exist: delete, edit, praise, relay, the two SMS
// deduction queries, counters, the video view and the carrier's video address.
#include <QtCore/QLoggingCategory>

#include "AnnmentSubmitData.h"
#include "AnnouncementManager.h"
#include "AnnouncementRequest.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"

// Each server operation here packs its arguments into a parameter map, sends it through
// annrequest::ask and hands the outcome to the caller. Edits, deletions, praise and fresh counts
// reach the stored copy only after the server has answered, so a plain failure leaves that copy as
// it was. Copies are read again by id when the reply comes, because they may have changed or gone
// while the request was under way. In the optional text fields a null string means "not given" and
// drops the key, while an empty string is sent as a real value.
Q_DECLARE_LOGGING_CATEGORY(lcAnnouncement)

namespace {

using namespace PNDictionary;

// Boxes each level as its own variant, keeping order and duplicates: levels 1 and 3 become a list
// of 1 and 3. No levels gives an empty list, so the key that carries it is still sent.
QVariantList levelList(const QList<int>& levels) {
    QVariantList out;
    for (int l : levels) out << l;
    return out;
}

// Tests for null, not for empty: a null value leaves the key out of the request, while an empty
// string goes out under its key. Callers rely on this to tell "unchanged" from "cleared".
void putIfPresent(QVariantMap& p, const QString& key, const QString& value) {
    if (!value.isNull()) p.insert(key, value);
}

// Sends through the session's request base (loading view): `onSuccess` with the reply of code
// 200, else `onFailure` carried out; once, on the main thread.
void askRoute(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
              FailurePolicy onFailure) {
    annrequest::ask(route, params, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

// The caller hears the reply of code 200 as its result.
std::function<void(const QVariantMap&)> successTo(std::function<void(const RtData&)> callback) {
    // The callback is moved into the returned function, which outlives this call. An empty
    // callback is accepted, and the reply is then dropped.
    return [callback = std::move(callback)](const QVariantMap& reply) {
        if (callback) callback(RtData::dataWithServerData(reply));
    };
}

// The scope keys the two deduction queries share.
QVariantMap deductionScope(const AnnmentSubmitData& d) {
    // The numbers and the level list are sent even when they are zero or empty; the two id texts
    // further down are left out when null. The flag for notifying all users travels as 1 or 0, not
    // as a boolean.
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                  {QStringLiteral("is_contain_this_org"), d.is_contain_this_org},
                  {QStringLiteral("org_notice_create_type"), d.org_notice_create_type},
                  {QStringLiteral("to_org_user_levels"), levelList(d.toLevels)},
                  {QStringLiteral("be_overdue_time"), d.be_overdue_time},
                  {QStringLiteral("is_notify_all_users"), d.isSmsNotifyAllUsers ? 1 : 0}};
    putIfPresent(p, QStringLiteral("org_id"), d.oid);
    putIfPresent(p, QStringLiteral("subordinate_immediate_org_ids"), d.subordinate_immediate_org_ids);
    return p;
}

}  // namespace

// Looks the kind up by position, so the order of the table must follow the kinds 1 to 9. Kind 3
// reads index 2 and gives 37; kinds 0 and 10 are out of range and give 36, the same code as kind
// 1.
int AnnouncementManager::serverTypeOfKind(int kind) {
    static constexpr int kCodes[] = {36, 38, 37, 52, 109, 89, 119, 120, 124};
    return (kind >= 1 && kind <= 9) ? kCodes[kind - 1] : 36;
}

// Asks the server first and drops the stored copy only on a reply of code 200, so a refused
// deletion keeps the announcement in the list. The reply handler captures this, so the manager has
// to be alive when the answer arrives.
void AnnouncementManager::deleteAnnouncementByAnnounceId(const QString& id,
                                                         std::function<void(const RtData&)> callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()},
                             {QStringLiteral("opt_uid"), GetData::data().myUid()},
                             {QStringLiteral("org_notice_board_id"), id}};
    askRoute(
        QStringLiteral("api.noticeBoardHandler.delete_org_notice_board"), params,
        [this, id, callback](const QVariantMap& reply) {
            // The copy goes before the caller is told, so a caller that reads the store again in
            // its callback no longer expects to find it.
            deleteFromAnnouncementID(id);
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        annrequest::resultTo(callback));
}

// Touches the store alone and sends nothing. A failure is logged and not returned, so the deletion
// above still reports the server's success.
void AnnouncementManager::deleteFromAnnouncementID(const QString& id) {
    if (!AnnouncementChatManager::deleteFromAnnouncementID(id))
        qCWarning(lcAnnouncement) << "a deleted announcement stays stored";
}

// Builds the request from the fields that are given, checks their lengths, sends it, and on
// success writes the same changes to the stored copy. The caller gets the updated model as the
// result's data, or no data when the request failed or no copy is stored.
void AnnouncementManager::modifyAnnouncementByAnnId(const QString& id, const AnnmentSubmitData& d,
                                                    std::function<void(const RtData&)> callback) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                  {QStringLiteral("org_notice_id"), id}};
    putIfPresent(p, QStringLiteral("org_id"), d.oid);
    // An edit sends only what its editor changed: the replay pair only from the replay editor,
    // which always gives a (possibly empty) address, so that a title or note edit of a video
    // leaves its replay alone.
    const bool video = d.msgType == AnnouncementModel::kVideo;
    // A new link wins over the replay pair, so one edit never sends both. With a link given, an
    // orderId of any value is ignored; with no link and an empty but not null orderId, is_replay
    // and an empty replay_url are sent.
    const bool newLink = video && !d.annResourceName.isEmpty();
    // For a video edit, orderId carries the replay address. Null means that the replay was not
    // edited, which is why the test is for null and not for empty.
    const bool replay = video && !newLink && !d.orderId.isNull();
    if (newLink) p.insert(QStringLiteral("video_url"), d.annResourceName.trimmed());
    if (replay) {
        p.insert(QStringLiteral("is_replay"), d.videoIsReplay ? 1 : 0);
        p.insert(QStringLiteral("replay_url"), d.orderId.trimmed());
    }
    putIfPresent(p, QStringLiteral("org_notice_board_title"), d.annTitle);
    putIfPresent(p, QStringLiteral("org_notice_board_content"), d.annContent);
    putIfPresent(p, QStringLiteral("org_notice_board_explain"), d.sms_content);
    // Sent with every edit, and as the server's code from serverTypeOfKind, not as the number of
    // the kind used in the model.
    p.insert(QStringLiteral("msg_type"), serverTypeOfKind(int(d.msgType)));
    putIfPresent(p, QStringLiteral("title_color"), d.annTitleColor);
    putIfPresent(p, QStringLiteral("description_color"), d.annContentColor);
    // Held to the bounds the server holds, before anything goes.
    const auto longer = [&p](const char* key, int bound) {
        // A key that was left out reads as an empty text of size 0 and passes. The size counts
        // UTF-16 units, so a character outside the basic plane, such as most emoji, counts as two.
        return p.value(QLatin1String(key)).toString().size() > bound;
    };
    // The map is measured and not the submitted data, so the addresses are judged after trimming,
    // exactly as they would be sent. A text of exactly the bound passes; one unit more refuses the
    // whole edit.
    if (longer("org_notice_board_title", FieldLimits::kAnnouncementTitle) ||
        longer("org_notice_board_content", FieldLimits::kAnnouncementText) ||
        longer("org_notice_board_explain", FieldLimits::kAnnouncementText) ||
        longer("video_url", FieldLimits::kAddress) || longer("replay_url", FieldLimits::kAddress) ||
        longer("title_color", FieldLimits::kColourCode) || longer("description_color", FieldLimits::kColourCode)) {
        if (callback) {
            // The refusal carries code -1 and no data. Neither the server nor the stored copy has
            // been touched at this point.
            platform::runOnMainOrNow(
                [callback] { callback(RtData::data(QVariant(), -1, FieldLimits::kTooLongText)); });
        }
        return;
    }
    askRoute(
        QStringLiteral("api.orgNoticeHandler.modify_org_notice"), p,
        [id, d, newLink, replay, callback](const QVariantMap& reply) {
            RtData r = RtData::dataWithServerData(reply);
            // Read again at the time of the reply, so that other changes stored while the request
            // was under way are kept and not overwritten by an older copy.
            std::optional<AnnouncementModel> m = AnnouncementChatManager::getModelByID(id, d.oid);
            if (m) {
                if (newLink) m->video_url = d.annResourceName.trimmed();
                if (replay) {
                    m->is_replay = d.videoIsReplay;
                    m->replay_url = d.orderId.trimmed();
                }
                if (!d.annTitle.isEmpty()) m->org_notice_board_title = d.annTitle;
                // A media caption may be emptied; the server was sent the empty text too.
                if (!d.annContent.isEmpty() || (!d.annContent.isNull() && m->type != AnnouncementModel::kText)) {
                    // The request sends the body under one key for every kind, but the copy keeps
                    // it in two places: a text announcement in org_notice_board_content, the other
                    // kinds as the caption in description_content.
                    if (m->type == AnnouncementModel::kText) m->org_notice_board_content = d.annContent;
                    else m->description_content = d.annContent;
                }
                if (!d.sms_content.isNull()) m->org_notice_board_explain = d.sms_content;
                if (!d.annTitleColor.isEmpty()) m->title_color = d.annTitleColor;
                if (!d.annContentColor.isEmpty()) m->description_color = d.annContentColor;
                // A failed write is only logged: the server has accepted the edit, so the caller
                // still gets success and the edited model.
                if (!AnnouncementChatManager::updateModel(*m))
                    qCWarning(lcAnnouncement) << "a modified announcement was not stored";
                r.setData(QVariant::fromValue(*m));
            } else {
                // Without a stored copy the edit still counts as done, but the raw reply data is
                // cleared so that a caller never takes it for a model.
                r.setData(QVariant());
            }
            if (callback) callback(r);
        },
        annrequest::resultTo([callback](RtData r) {
            // Failures are cleared the same way, which leaves the caller with the code and message
            // alone.
            r.setData(QVariant());
            if (callback) callback(r);
        }));
}

// Sends the praise and lets one handler judge both outcomes, since a refusal for an earlier praise
// also has to change the stored copy.
void AnnouncementManager::eulogizeAnnouncementByAnnId(const QString& id, const QString& orgId,
                                                      std::function<void(const RtData&)> callback) {
    if (id.isEmpty()) {
        // Nothing to praise: the caller still hears about it.
        if (callback) callback(RtData::data(QVariant(), 0, QString()));
        return;
    }
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                  {QStringLiteral("org_notice_id"), id},
                  {QStringLiteral("org_id"), orgId}};
    // The organisation's name, and below it the member's remark, are extras from the local
    // records. A missing record or an empty value just leaves the key out and does not stop the
    // praise.
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId); org && !org->org_name().isEmpty())
        p.insert(QStringLiteral("org_name"), org->org_name());
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
        member && !member->org_remark().isEmpty())
        p.insert(QStringLiteral("org_remark"), member->org_remark());
    // Praised (code 200) or praised before (461): the copy shows the user's praise; only a new
    // praise counts.
    const auto praised = [id, orgId, callback](RtData r) {
        // With a stored count of 5, code 200 makes it 6 and sets the flag; code 461 sets the flag
        // and leaves 5. Any other failure writes nothing.
        std::optional<AnnouncementModel> m = AnnouncementChatManager::getModelByID(id, orgId);
        const bool already = r.code() == kAlreadyPraisedCode;
        if (m && (r.status() || already)) {
            if (r.status()) m->eulogize_count += 1;
            m->setIs_my_eulogized(true);
            if (!AnnouncementChatManager::updateModel(*m))
                qCWarning(lcAnnouncement) << "a praise of an announcement was not stored";
            // Posted after the write, with the organisation's id, so that observers who read the
            // store find the new count. A repeated praise changes no count and posts nothing.
            if (r.status())
                PNNotificationCenter::postNotificationInMainName(kPostAnnouncementCountersChanged, m->to_org_id);
            r.setData(QVariant::fromValue(*m));
        } else {
            // Reached on other failures and also when no copy is stored, even if the server took
            // the praise; the caller must judge success by the status and not by the data.
            r.setData(QVariant());
        }
        if (already) r.setMsg(kAlreadyPraisedText);
        if (callback) callback(r);
    };
    askRoute(
        QStringLiteral("api.orgNoticeHandler.eulogize_to_org_notice"), p,
        [praised](const QVariantMap& reply) { praised(RtData::dataWithServerData(reply)); },
        annrequest::resultTo(praised));
}

// Passes an announcement on to the given organisations and levels, without a loading view. The
// stored copy is not marked here; setRelayFlag does that as a separate step.
void AnnouncementManager::relayAnnouncement(const QString& orgId, const QString& announcementId,
                                            int createType, const QString& subordinateIds,
                                            int containThisOrg, double overdueTime,
                                            const QList<int>& levels,
                                            std::function<void(const RtData&)> callback) {
    // Unlike the optional texts elsewhere, null subordinate ids are sent as an empty string, so
    // this request always holds the same set of keys.
    const QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                        {QStringLiteral("org_id"), orgId},
                        {QStringLiteral("org_notice_board_id"), announcementId},
                        {QStringLiteral("org_notice_create_type"), createType},
                        {QStringLiteral("subordinate_immediate_org_ids"),
                         subordinateIds.isNull() ? QStringLiteral("") : subordinateIds},
                        {QStringLiteral("is_contain_this_org"), containThisOrg},
                        {QStringLiteral("be_overdue_time"), overdueTime},
                        {QStringLiteral("to_org_user_levels"), levelList(levels)}};
    // A missing link counts as closed. In that case the callback runs before this method returns,
    // so callers must be ready for an answer during the call itself.
    const auto link = GetData::data().velaroInstance();
    if (!link || link->getSocketStatus() != Velaro::Open) {
        // The relay screen waits on its answer: a link that is down answers a failure now.
        if (callback) callback(RtData::dataWithServerData({}));
        return;
    }
    annrequest::ask(
        QStringLiteral("api.noticeBoardHandler.relay_org_notice_board_40"), p, RequestOptions{},
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        annrequest::resultTo(callback));
}

// The server's own message is shown only for the code of an earlier relay, and only if it has
// text. Every other failure gets the caller's general wording.
QString AnnouncementManager::relayFailureText(const RtData& result, const QString& failedText) {
    return result.code() == kAlreadyRelayedCode && !result.msg().isEmpty() ? result.msg() : failedText;
}

// Records the relay and its scope on the stored copy without asking the server. A failed write is
// logged and not reported to the caller.
void AnnouncementManager::setRelayFlag(const QString& id, bool relayFlag, int createType,
                                       const QString& subordinateIds, int containThisOrg) {
    if (!AnnouncementChatManager::setRelayFlag(id, relayFlag, createType, subordinateIds, containThisOrg))
        qCWarning(lcAnnouncement) << "the relay mark of an announcement was not stored";
}

// Adds the ready SMS text to the shared scope; the query below sends title and content instead.
// Neither one changes the store, and success and failure both reach the same callback.
void AnnouncementManager::getAnnmentDeductInfoWithData(const AnnmentSubmitData& d,
                                                       std::function<void(const RtData&)> callback) {
    QVariantMap p = deductionScope(d);
    putIfPresent(p, QStringLiteral("sms_content"), d.sms_content);
    askRoute(QStringLiteral("api.msgHandler.get_notice_sms_deduct_info"), p, successTo(callback),
             annrequest::resultTo(callback));
}

// The announcement's title and content go out as separate keys, each left out when null, and
// sms_content is not sent at all.
void AnnouncementManager::getSMSAnnmentDeductInfoWithData(const AnnmentSubmitData& d,
                                                          std::function<void(const RtData&)> callback) {
    QVariantMap p = deductionScope(d);
    putIfPresent(p, QStringLiteral("org_notice_board_title"), d.annTitle);
    putIfPresent(p, QStringLiteral("org_notice_board_content"), d.annContent);
    askRoute(QStringLiteral("api.msgHandler.send_notice_board_sms_deduct_info"), p, successTo(callback),
             annrequest::resultTo(callback));
}

// Refreshes the counters of one stored copy. The callback gets the updated model, or nothing when
// the request fails or no copy is stored under the given id.
void AnnouncementManager::getAnnouncementStatisticsInfo(
    const AnnouncementModel& copy, std::function<void(std::optional<AnnouncementModel>)> callback,
    bool withLoadingView) {
    // The server is asked about the original notice when the copy names one, but the counts are
    // written to the copy's own id. With an original "A" and an own id "B", the request names A
    // and the row B changes.
    const QString asked = copy.ori_notice_id.isEmpty() ? copy.org_notice_board_id : copy.ori_notice_id;
    const QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                        {QStringLiteral("user_org_notice_id"), asked}};
    // The ids are copied out because the reply arrives later, when the model passed by reference
    // may be gone.
    const QString ownId = copy.org_notice_board_id;
    const QString orgId = copy.to_org_id;
    annrequest::ask(
        QStringLiteral("api.orgNoticeHandler.get_org_notice_frequent_refresh_data"), p, RequestOptions{withLoadingView},
        [ownId, orgId, callback](const QVariantMap& reply) {
            std::optional<AnnouncementModel> m = AnnouncementChatManager::getModelByID(ownId, orgId);
            if (m) {
                // Kept for the comparison after the update, which decides whether observers are
                // told.
                const AnnouncementModel before = *m;
                const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
                m->theme_comment_number = integerForKey(data, QStringLiteral("theme_comment_number"));
                m->total_comment_number = integerForKey(data, QStringLiteral("total_comment_number"));
                m->reply_user_count = integerForKey(data, QStringLiteral("reply_user_count"));
                m->sms_comment_number = integerForKey(data, QStringLiteral("sms_comment_number"));
                // The praise count is replaced only if the reply carries it; otherwise the stored
                // number stands. The four counts above are always taken from the reply.
                if (data.contains(QStringLiteral("eulogize_count")))
                    m->eulogize_count = integerForKey(data, QStringLiteral("eulogize_count"));
                if (!AnnouncementChatManager::updateModel(*m))
                    qCWarning(lcAnnouncement) << "the counts of an announcement were not stored";
                // Only the praise, total comment and replying user counts trigger the
                // notification. A change in theme_comment_number or sms_comment_number alone is
                // stored without telling observers.
                if (before.eulogize_count != m->eulogize_count ||
                    before.total_comment_number != m->total_comment_number ||
                    before.reply_user_count != m->reply_user_count)
                    PNNotificationCenter::postNotificationInMainName(kPostAnnouncementCountersChanged, orgId);
            }
            if (callback) callback(m);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) {
            if (callback) callback(std::nullopt);
        }));
}

// Reports one view and expects nothing back: no local counter moves, and a failure is logged
// without reaching the user.
void AnnouncementManager::lookedVideo(const QString& id) {
    const QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("org_notice_id"), id}};
    askRoute(QStringLiteral("api.orgNoticeHandler.watching_video"), p, [](const QVariantMap&) {},
             FailurePolicy::caller([](const RequestAnswer&) { qCWarning(lcAnnouncement) << "增加视频观看次数失败"; }));
}

// Asks for the address with whatever local details exist: a missing organisation or member record
// only leaves its key out. Here org_remark is filled with the member's display name.
void AnnouncementManager::getAnnDecodeCMCCUrlByAnnModel(const AnnouncementModel& model,
                                                        std::function<void(const RtData&)> callback) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()},
                  {QStringLiteral("org_notice_id"), model.org_notice_board_id}};
    putIfPresent(p, QStringLiteral("org_id"), model.to_org_id);
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(model.to_org_id))
        putIfPresent(p, QStringLiteral("org_name"), org->org_name());
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), model.to_org_id))
        putIfPresent(p, QStringLiteral("org_remark"), member->displayName());
    askRoute(
        QStringLiteral("api.orgNoticeHandler.get_org_video_notice_cmcc_url"), p,
        [callback](const QVariantMap& reply) {
            // The address is a playable credential of the carrier: it is handed on, never logged.
            RtData r = RtData::dataWithServerData(reply);
            // A reply without data or without cmcc_url turns into an empty string while the result
            // keeps its success status, so a caller has to check for an empty address before
            // playing it.
            r.setData(reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("cmcc_url")).toString());
            if (callback) callback(r);
        },
        annrequest::resultTo(callback));
}
