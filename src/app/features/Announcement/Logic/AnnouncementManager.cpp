/*
 * Turns announcements from the server into stored copies and passes their changes on to the rest
 * of the program. List pages, offline messages and hook calls go through resolveDictionaryToModel,
 * which stores the vote, sign-up or score definition before the copy that refers to it; a detail
 * reply does so when no copy exists yet. The shared state is the store behind
 * AnnouncementChatManager: screens hear of changes by notification, and the conversation entry is
 * rebuilt from the latest copy. installHooks has to run before code that knows only GetDataHooks
 * can reach any of this.
 */
#include "AnnouncementManager.h"

#include <QtCore/QLoggingCategory>

#include "AnnouncementDetailModel.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/Announcement.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "stores/Message.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "AnnouncementRequest.h"
#include "foundation/RtData.h"
#include "client/PNFileCache/PNFileCache.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"

Q_LOGGING_CATEGORY(lcAnnouncement, "pellion.announcement")

namespace {

using namespace PNDictionary;

// The logout's request to stop the fetches (the server client's contact-sync state).
constexpr int kAnnFetchStopAsked = 1;

// One kind of announcement in its different spellings. The server's number and the local kind are
// separate numberings and must not be mixed: the first arrives as "type", the second is kept in
// AnnouncementModel::type.
struct AnnKind {
    int serverType;
    int kind;
    // Handed to DistributeNotice with the rebuilt content when the conversation entry is renewed.
    const char* route;
    const char* contentKey;  // the entry text of the conversation entry
};

// The single place where the numberings meet: server type 38 becomes kPicture, for example. The
// lookups return the first match, so a server type or local kind should appear once. A type
// without a row is stored as a text announcement that shows kUnsupportedKindText.
constexpr AnnKind kAnnKinds[] = {
    {36, AnnouncementModel::kText, "notify_org_notice_board_text2", "org_notice_board_content"},
    {38, AnnouncementModel::kPicture, "notify_org_notice_board_pic2", "description_content"},
    {37, AnnouncementModel::kVoice, "notify_org_notice_board_voice2", "description_content"},
    {52, AnnouncementModel::kVideo, "notify_org_notice_board_video2", "description_content"},
    {109, AnnouncementModel::kSms, "notify_org_notice_board_sms", "org_notice_board_content"},
    {89, AnnouncementModel::kFile, "notify_org_notice_board_file2", "description_content"},
    {119, AnnouncementModel::kVote, "notify_org_notice_board_vote", "description_content"},
    {120, AnnouncementModel::kSignUp, "notify_org_notice_board_signup", "description_content"},
    {124, AnnouncementModel::kScore, "notify_org_notice_board_score", "description_content"},
};

// Searches by local kind; localKindOfServerType goes the other way. The pointer refers to the
// constant table and stays valid, and it is null for a kind without a row.
const AnnKind* annKindOfLocal(int kind) {
    for (const AnnKind& k : kAnnKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The offline box stores only these server kinds: text, voice, picture, video and file.
bool isOfflineBoxKind(int serverType) {
    // The list is separate from kAnnKinds: 109, 119, 120 and 124 have rows there and are still
    // refused here. A new row in the table therefore does not admit its kind to the offline box.
    switch (serverType) {
        case 36:
        case 37:
        case 38:
        case 52:
        case 89:
            return true;
        default:
            return false;
    }
}

QString textOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The values of a list as texts (level codes come as numbers).
QStringList annTexts(const QVariant& value) {
    QStringList out;
    for (const QVariant& v : value.toList()) out << v.toString();
    return out;
}

// The row of the older announcement table built from an entry of the offline messages.
AnnouncementObject oldTableRowOf(const QVariantMap& entry, int contentType) {
    // The whole entry is kept as JSON text beside the extracted keys, so fields without a
    // parameter of their own are not lost. The content type comes from the caller and is not read
    // from the entry.
    return AnnouncementObject::initWithNotice_board_id(
        stringForKey(entry, QStringLiteral("org_notice_board_id")),
        stringForKey(entry, QStringLiteral("my_uid")),
        stringForKey(entry, QStringLiteral("org_id")), quint64(contentType),
        QString::fromUtf8(platform::Json::serialize(entry)),
        doubleForKey(entry, QStringLiteral("org_notice_board_create_time")),
        Message::kCommunicateOrganization, true, true, false);
}

}  // namespace

// Created at the first call and kept until the program ends, which is why the request lambdas
// below can hold `this` while they wait for an answer.
AnnouncementManager& AnnouncementManager::shareInstance() {
    static AnnouncementManager instance;
    return instance;
}

// 0 means that the server type is unknown. resolveDictionaryToModel relies on it, so 0 cannot
// serve as a local kind.
int AnnouncementManager::localKindOfServerType(int serverType) {
    for (const AnnKind& k : kAnnKinds)
        if (k.serverType == serverType) return k.kind;
    return 0;
}

QString AnnouncementManager::routeOfKind(int kind) {
    const AnnKind* k = annKindOfLocal(kind);
    return k ? QString::fromLatin1(k->route) : QString();
}

// Builds a model from a server entry and stores it. The order is fixed: the definition of a vote,
// sign-up or score is saved first, as the copy refers to it by id, then the publisher and the
// flags are filled in, and the copy is written last. The model is returned even when it was not
// stored, so a caller that needs the stored copy has to look it up, as getAnnouncementOfficeInfo
// does.
AnnouncementModel AnnouncementManager::resolveDictionaryToModel(const QVariantMap& dict) {
    AnnouncementModel m = AnnouncementModel::initModelWithDictionary(dict);
    if (m.description_content.isNull()) m.description_content = QStringLiteral("");

    const int serverType = intForKey(dict, QStringLiteral("type"));
    const int kind = localKindOfServerType(serverType);
    switch (kind) {
        case AnnouncementModel::kVote: {
            QStringList ids;
            for (const QVariant& entry : dict.value(QStringLiteral("vote_list")).toList()) {
                // Entries that are no maps, and votes that could not be saved, are left out of the
                // ids. The rest keep the server's order, which matters because the first one
                // supplies the title and text shown for the announcement.
                if (entry.typeId() != QMetaType::QVariantMap) continue;
                if (const auto vote = CD_VoteManager::saveWithDictionary(entry.toMap()))
                    ids << vote->vote_id();
            }
            m.voteIds = ids;
            const auto first =
                ids.isEmpty() ? nullptr : CD_VoteManager::getVoteByVoteId(ids.first());
            // The vote's title is kept in the content field and its text in the description.
            // postAnnouncementToConversation takes the title back from there, so the two have to
            // change together; sign-ups follow the same scheme.
            m.org_notice_board_content =
                first ? textOrEmpty(first->vote_title()) : QStringLiteral("");
            m.description_content = first ? textOrEmpty(first->vote_content()) : QStringLiteral("");
            break;
        }
        case AnnouncementModel::kSignUp: {
            const QVariant detail = dict.value(QStringLiteral("signup_detail"));
            // A value that is no map, such as null, counts as no sign-up: the id and both texts
            // are then set without one, and the announcement itself is still stored.
            const auto signUp = detail.typeId() == QMetaType::QVariantMap
                                    ? CD_SignUpManager::saveWithDictionary(detail.toMap())
                                    : nullptr;
            m.signup_id = signUp ? textOrEmpty(signUp->signup_id()) : QStringLiteral("");
            m.org_notice_board_content =
                signUp ? textOrEmpty(signUp->signup_title()) : QStringLiteral("");
            m.description_content =
                signUp ? textOrEmpty(signUp->signup_content()) : QStringLiteral("");
            break;
        }
        case AnnouncementModel::kScore: {
            const QVariant detail = dict.value(QStringLiteral("score_detail"));
            const auto score = detail.typeId() == QMetaType::QVariantMap
                                   ? CD_ScoreManager::saveWithDictionary(detail.toMap())
                                   : nullptr;
            // Unlike votes and sign-ups, the score's title is not copied into the announcement.
            // postAnnouncementToConversation fetches it by this id when it needs it.
            m.score_id = score ? textOrEmpty(score->score_id()) : QStringLiteral("");
            break;
        }
        case 0:
            m.org_notice_board_content = kUnsupportedKindText;
            break;
        default:
            break;
    }
    // An unknown server type, say 200, has kind 0: its content was replaced by
    // kUnsupportedKindText above, and it is stored as text so that it can be displayed at all.
    m.type = kind ? kind : int(AnnouncementModel::kText);

    const QVariant originalValue = dict.value(QStringLiteral("original_info"));
    const QVariant relayValue = dict.value(QStringLiteral("relay_info"));
    const QVariantMap original = originalValue.toMap();
    const QString createOrgId = stringForKey(original, QStringLiteral("create_org_id"));
    // 0 marks an announcement created by the receiving organisation itself, 1 one that came from
    // another: created by "5" for "5" gives 0, created by "5" for "8" gives 1. Without a creator
    // in the reply it is 1. messageFromAnnounceModel uses the value to decide whether the
    // organisation's name is shown.
    m.announcementType = (!createOrgId.isNull() && createOrgId == m.to_org_id) ? 0 : 1;
    m.create_org_id = textOrEmpty(createOrgId);
    // The presence of a map decides, not its content. For a relayed announcement the organisation
    // and user fields below describe the relayer, while create_org_id still names the creator.
    const bool relayed = relayValue.typeId() == QMetaType::QVariantMap;
    const QVariantMap publisher = relayed ? relayValue.toMap() : original;
    // The keys of the two ids differ between the maps and are chosen by `relayed`; the names and
    // images use the same keys in both.
    m.org_id = stringForKey(
        publisher, relayed ? QStringLiteral("relay_org_id") : QStringLiteral("create_org_id"));
    m.org_text = stringForKey(publisher, QStringLiteral("org_name"));
    m.org_image = stringForKey(publisher, QStringLiteral("org_avatar_original_img_url"));
    m.user_id = stringForKey(publisher,
                             relayed ? QStringLiteral("relay_uid") : QStringLiteral("create_uid"));
    m.user_text = stringForKey(publisher, QStringLiteral("user_name"));
    m.user_image = stringForKey(publisher, QStringLiteral("user_original_avatar"));

    // The status is read only when the reply permits it. Otherwise the organisation counts as
    // included: 1 is the value that messageFromAnnounceModel tests for.
    if (boolForKey(dict, QStringLiteral("allow_get_directly_status"))) {
        const QVariantMap directly = dict.value(QStringLiteral("directly_status")).toMap();
        m.is_directly_status = boolForKey(directly, QStringLiteral("is_directly_status"));
        m.is_contain_this_org = intForKey(directly, QStringLiteral("is_contain_this_org"));
    } else {
        m.is_directly_status = false;
        m.is_contain_this_org = 1;
    }
    m.to_org_user_levels = annTexts(dict.value(QStringLiteral("to_org_user_levels")));
    m.isRead = boolForKey(dict, QStringLiteral("is_read"));
    m.status = AnnouncementModel::kSent;
    m.subordinate_immediate_org_ids = QStringLiteral("");
    // A download outlives the copy being replaced by a refresh or a push.
    m.fileIsDownloaded = false;
    // This lookup has to come before replaceCopy, while the earlier row and its flag can still be
    // read.
    if (m.type == AnnouncementModel::kFile && !m.org_notice_board_id.isEmpty() && !m.to_org_id.isEmpty())
        if (const auto stored = AnnouncementChatManager::getModelByID(m.org_notice_board_id, m.to_org_id))
            m.fileIsDownloaded = stored->fileIsDownloaded;

    // Without its key a copy could only duplicate or overwrite another: it is not stored.
    if (m.org_notice_board_id.isEmpty() || m.to_org_id.isEmpty()) {
        qCWarning(lcAnnouncement) << "announcement without id or receiving organisation not stored";
        return m;
    }
    if (!AnnouncementChatManager::replaceCopy(m)) {
        qCWarning(lcAnnouncement) << "announcement copy not stored";
        return m;
    }
    // A file without the flag may still lie in the cache, for example when its earlier row is
    // gone. If it is found there, it counts as downloaded and need not be fetched again.
    if (m.type == AnnouncementModel::kFile && !m.fileIsDownloaded && !m.file_name.isEmpty()) {
        const QString path = localFilePath(m);
        m.fileIsDownloaded = !path.isEmpty() && PNFileCache::fileExistsAtPath(path);
    }
    // A new row starts as not downloaded: the flag is written on its own.
    if (m.fileIsDownloaded && !AnnouncementChatManager::setFileIsDownloaded(m.org_notice_board_id, true))
        m.fileIsDownloaded = false;
    return m;
}

// The path depends on the announcement's id and the file name, not on the receiving organisation,
// so the copies of one announcement in two organisations share one file.
QString AnnouncementManager::localFilePath(const AnnouncementModel& model) {
    return PNFileCache::getMessageFilePath(model.org_notice_board_id, model.file_name);
}

// Fetches one page and stores its entries. The callback receives the server's own result and not
// the models, so the copies themselves are to be read from the store.
void AnnouncementManager::getListFromByNet(const QString& orgId, int pageIndex,
                                           std::function<void(const RtData&)> callback) {
    const QVariantMap params{
        {QStringLiteral("my_uid"), GetData::data().myUid()},
        {QStringLiteral("org_id"), textOrEmpty(orgId)},
        {QStringLiteral("page_index"), QString::number(pageIndex)},
        {QStringLiteral("page_size"), QString::number(AnnouncementChatManager::kPageSize)}};
    // The list waits for every page it asks for: a failure is handed on too.
    annrequest::ask(
        kListRoute, params, RequestOptions{},
        [this, orgId, pageIndex, callback](const QVariantMap& r) {
            // The first page replaces the sent copies, later pages add to them. Deleting waits for
            // a successful reply, so a failed request leaves the old list in place, and it comes
            // before the loop, which would otherwise lose the copies it has just stored.
            if (pageIndex == 0 && !AnnouncementChatManager::deleteSentAnnouncementsByOrgid(orgId))
                qCWarning(lcAnnouncement) << "the sent copies replaced by the first page stay stored";
            for (const QVariant& entry :
                 r.value(QStringLiteral("data")).toMap().value(QStringLiteral("org_notice_board_list")).toList()) {
                if (entry.typeId() == QMetaType::QVariantMap) resolveDictionaryToModel(entry.toMap());
            }
            if (callback) callback(RtData::dataWithServerData(r));
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            if (callback) callback(answer.rtData());
        }));
}

// Asks for the newest page with a single entry and stores what comes. Unlike the first page of
// getListFromByNet, it deletes no stored copies.
void AnnouncementManager::getLastNoticeBoardByOrgID(const QString& orgId,
                                                    std::function<void(bool)> callback) {
    // The answer is the whole point of the call: without a callback nothing is asked.
    if (!callback) return;
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()},
                             {QStringLiteral("org_id"), textOrEmpty(orgId)},
                             {QStringLiteral("page_index"), QStringLiteral("0")},
                             {QStringLiteral("page_size"), QStringLiteral("1")}};
    annrequest::ask(
        kListRoute, params, RequestOptions{},
        [this, callback](const QVariantMap& r) {
            // Tells whether the reply held an announcement, not whether it could be stored. A
            // failed request also answers false, so the caller cannot tell it from an organisation
            // without announcements.
            bool any = false;
            for (const QVariant& entry :
                 r.value(QStringLiteral("data")).toMap().value(QStringLiteral("org_notice_board_list")).toList()) {
                if (entry.typeId() != QMetaType::QVariantMap) continue;
                resolveDictionaryToModel(entry.toMap());
                any = true;
            }
            callback(any);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) { callback(false); }));
}

void AnnouncementManager::alertDetailFailed() {
    AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kDetailFailedText);
}

// Passes no failure handler, so a failed request ends in the alert and the callback is not called.
void AnnouncementManager::getAnnouncementDetailByID(
    const QString& id, const QString& orgId,
    std::function<void(const AnnouncementDetailModel&)> callback) {
    getAnnouncementDetailByID(id, orgId, std::move(callback), nullptr);
}

// Fetches the detail, refreshes the stored copy and hands the detail's extra fields to the
// callback. Exactly one way of reporting a failure applies: `failed` if it is given, else the
// alert.
void AnnouncementManager::getAnnouncementDetailByID(
    const QString& id, const QString& orgId,
    std::function<void(const AnnouncementDetailModel&)> callback, std::function<void()> failed) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()},
                             {QStringLiteral("org_id"), orgId},
                             {QStringLiteral("org_notice_board_id"), id}};
    // A failure (no reply in time included) goes to `failed`, else the alert kDetailFailedText.
    FailurePolicy onFailure = failed ? FailurePolicy::caller([failed](const RequestAnswer&) { failed(); })
                                     : FailurePolicy::alert(QStringLiteral("温馨提示"), kDetailFailedText).fixedText();
    annrequest::ask(
        kDetailRoute, params, RequestOptions{}, [this, id, orgId, callback](const QVariantMap& r) {
            const QVariantMap data = r.value(QStringLiteral("data")).toMap();
            const AnnouncementDetailModel detail =
                AnnouncementDetailModel::initWithDictionaryFromNet(data);
            // A stored copy is preferred to parsing the reply anew. Without one,
            // resolveDictionaryToModel builds and stores it from the same data, and the fields
            // below are then written over it.
            std::optional<AnnouncementModel> stored =
                AnnouncementChatManager::getModelByID(id, orgId);
            AnnouncementModel m = stored ? *stored : resolveDictionaryToModel(data);
            // Only the detail's own fields are refreshed; titles, texts and counters stay.
            m.eulogize_count = integerForKey(data, QStringLiteral("eulogize_count"));
            m.setIs_my_eulogized(boolForKey(data, QStringLiteral("is_my_eulogized")));
            m.is_cmcc = boolForKey(data, QStringLiteral("is_cmcc"));
            m.cmcc_url = stringForKey(data, QStringLiteral("cmcc_url"));
            m.replay_url = stringForKey(data, QStringLiteral("replay_url"));
            m.is_video_close = boolForKey(data, QStringLiteral("is_video_close"));
            m.is_comment_close = boolForKey(data, QStringLiteral("is_comment_close"));
            m.is_comment_not_display = boolForKey(data, QStringLiteral("is_comment_not_display"));
            m.org_notice_board_create_time =
                doubleForKey(data, QStringLiteral("org_notice_board_create_time"));
            m.shorthand_panel_id = stringForKey(data, QStringLiteral("shorthand_panel_id"));
            // Saves the cards of one list and returns their ids in the server's order, without
            // those that could not be stored. The announcement keeps the ids alone, so the cards
            // have to be stored by the time it is. `data` is captured by reference, which holds
            // because the lambda is used only within this reply.
            const auto saveCards = [&data](const char* key) {
                QStringList ids;
                for (const QVariant& entry : data.value(QLatin1String(key)).toList()) {
                    if (entry.typeId() != QMetaType::QVariantMap) continue;
                    if (const auto card =
                            CD_Org_Ann_OtherEnterManager::saveWithDictionary(entry.toMap()))
                        ids << card->id();
                }
                return ids;
            };
            m.otherEnterIds = saveCards("relevants");
            m.advertisementIds = saveCards("advertisements");
            // Compared with the copy as it was before this reply, which `stored` still holds. A
            // count going from 4 to 5 is a change, 4 to 4 is not, and an announcement without an
            // earlier copy counts as changed.
            const bool countsChanged = !stored || stored->eulogize_count != m.eulogize_count;
            if (!AnnouncementChatManager::updateModel(m))
                qCWarning(lcAnnouncement) << "the fetched detail of an announcement was not stored";
            // Posted after updateModel, so that a listener reading the store finds the new count.
            // The organisation's id goes with it, not the announcement's.
            if (countsChanged)
                PNNotificationCenter::postNotificationInMainName(kPostAnnouncementCountersChanged, m.to_org_id);
            if (callback) callback(detail);
        }, std::move(onFailure));
}

// Stores the announcements of the offline messages. Sound and notification come once at the end,
// not per entry: a list of thirty plays one sound.
void AnnouncementManager::getAnnouncementOfficeInfo(const QVariantList& list) {
    bool counted = false;
    for (const QVariant& item : list) {
        // Checked before every entry, so a logout stops a long list halfway. What was stored until
        // then stays, but the sound and the notification are skipped as well.
        if (GetData::data().downContactListFlag() == kAnnFetchStopAsked) return;
        if (item.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap entry = item.toMap();
        if (!isOfflineBoxKind(intForKey(entry, QStringLiteral("type")))) continue;
        const AnnouncementModel m = resolveDictionaryToModel(entry);
        // The store is asked because a model comes back even when its copy was not written. The
        // test is for the organisation's latest copy, so an earlier announcement of the same
        // organisation satisfies it too.
        if (!m.to_org_id.isEmpty() && AnnouncementChatManager::getLastModelByOrgID(m.to_org_id))
            counted = true;
    }
    if (!counted) return;
    PlayNoticeSound::playNoticeAudio();
    // Sent without an organisation's id, as the list can concern several;
    // refreshAnnouncementForRecieve posts the same notification with one.
    PNNotificationCenter::postNotificationInMainName(kPostReceiveNewAnnouncement);
}

// The notification carries the organisation's id and no announcement, so the sent copy should be
// stored before this is called: a listener has to read it from there.
void AnnouncementManager::refreshAnnouncementForSend(const QString& orgId, bool) {
    PNNotificationCenter::postNotificationInMainName(kPostSendNewAnnouncement, orgId);
}

// Stores nothing itself. In the hooks, resolveAnnouncement is the one that writes the copy, and it
// has to run first if listeners are to find the new announcement.
void AnnouncementManager::refreshAnnouncementForRecieve(const QString& orgId, bool) {
    PNNotificationCenter::postNotificationInMainName(kPostReceiveNewAnnouncement, orgId);
}

// Brings the conversation entry of an organisation in line with its latest stored announcement,
// for example after that one changed. The content is put back into the server's key names, so that
// DistributeNotice can handle it like a notice.
void AnnouncementManager::postAnnouncementToConversation(const QString& orgId) {
    const std::optional<AnnouncementModel> last =
        AnnouncementChatManager::getLastModelByOrgID(orgId);
    if (!last) {
        // With no announcement left there is nothing the entry could show, so its row is removed.
        if (const auto row = MessageManage_New::getModelByOptId(orgId, kAnnouncementCategory))
            MessageManage_New::deleteModelReal(*row);
        return;
    }
    const AnnouncementModel& m = *last;
    const AnnKind* kind = annKindOfLocal(m.type);
    // A copy whose kind has no row in kAnnKinds has no route to be sent by; the existing entry
    // stays as it is.
    if (!kind) return;
    // Renews what is there: if the organisation has no row in either category, no content is
    // distributed.
    if (!MessageManage_New::getModelByOptIdInCategories(m.to_org_id, kAnnouncementCategory,
                                                        kOrganizationCategory))
        return;
    QVariantMap content;
    // A null text leaves its key out, so the receiver sees a missing field and not an empty one.
    const auto put = [&content](const QString& key, const QString& value) {
        if (!value.isNull()) content.insert(key, value);
    };
    put(QStringLiteral("to_org_id"), m.to_org_id);
    content.insert(QStringLiteral("org_notice_board_create_time"), m.org_notice_board_create_time);
    put(QStringLiteral("org_notice_board_title"), m.org_notice_board_title);
    // The table's key also decides which field of the model is read: for kText and kSms it is
    // org_notice_board_content, for the other kinds description_content.
    const QString contentKey = QString::fromLatin1(kind->contentKey);
    put(contentKey, contentKey == QLatin1String("org_notice_board_content")
                        ? m.org_notice_board_content
                        : m.description_content);
    // The vote, sign-up and score rows take their titles from the definitions, which the
    // stored copy no longer carries: they are given back, so a rebuilt row keeps its title.
    if (m.type == AnnouncementModel::kVote)
        content.insert(
            QStringLiteral("vote_list"),
            QVariantList{QVariantMap{{QStringLiteral("vote_title"), m.org_notice_board_content}}});
    else if (m.type == AnnouncementModel::kSignUp)
        content.insert(QStringLiteral("signup_detail"),
                       QVariantMap{{QStringLiteral("signup_title"), m.org_notice_board_content}});
    else if (m.type == AnnouncementModel::kScore)
        if (const auto score = CD_ScoreManager::getScoreByScoreId(m.score_id))
            content.insert(QStringLiteral("score_detail"),
                           QVariantMap{{QStringLiteral("score_title"), score->score_title()}});
    // Filled from the publisher fields of the copy. For a relayed announcement these hold the
    // relayer, so the entry names the one who passed it on.
    QVariantMap original;
    if (!m.user_id.isNull()) original.insert(QStringLiteral("create_uid"), m.user_id);
    if (!m.org_id.isNull()) original.insert(QStringLiteral("create_org_id"), m.org_id);
    if (!m.user_text.isNull()) original.insert(QStringLiteral("user_name"), m.user_text);
    content.insert(QStringLiteral("original_info"), original);
    DistributeNotice::distributeHandleNotice(content, QString::fromLatin1(kind->route));
}

// A text announcement has its body in the content field, the others are described by their
// caption. Title "Meeting" and body "Room 2" give "Meeting:Room 2"; without a body the title
// stands alone, without the colon.
QString AnnouncementManager::getAnnAllDesc(const AnnouncementModel& model) {
    const QString body = model.type == AnnouncementModel::kText ? model.org_notice_board_content
                                                                : model.description_content;
    if (body.isEmpty()) return model.org_notice_board_title;
    return model.org_notice_board_title + QStringLiteral(":") + body;
}

std::shared_ptr<Message> AnnouncementManager::messageFromAnnounceModel(
    const AnnouncementModel& model) const {
    MessagePtr msg = Message::initWithMessageId(
        model.ori_notice_id, 0, model.org_notice_board_id, false, quint64(model.type),
        getAnnAllDesc(model), model.original_img_url, model.breviary_img_url, model.voice_url,
        model.file_url, model.description_content, model.description_color,
        model.org_notice_board_create_time, model.isRead, true, false, model.audio_length);
    // The message owns a copy of its own: later changes to `model` do not reach it.
    msg->announcementModel = std::make_shared<AnnouncementModel>(model);
    msg->memberUid = model.user_id;
    msg->communicateType = Message::kCommunicateAnnouncement;
    msg->isAnnouncement = true;
    // An announcement from another organisation shows that organisation before the user: "Office"
    // and "Kim" give "Office Kim". Both values go into one arg() call, which replaces them in a
    // single pass, so a "%2" inside the organisation's name is not taken for a placeholder.
    msg->announcementDisplayName =
        model.announcementType == 1 ? QStringLiteral("%1 %2").arg(model.org_text, model.user_text)
                                    : model.user_text;
    msg->announcementType = model.announcementType;
    msg->orgId = model.org_id;
    msg->user_avator_url = model.user_image;
    msg->is_directly_status = model.is_directly_status;
    msg->announceTypeStatus = model.status;
    // The model holds a number and the message a bool: 1 alone means included, any other value
    // does not.
    msg->is_contain_this_org = model.is_contain_this_org == 1;
    // For a video the message's image_url carries the address of the video. It has to be set after
    // the construction above, which was given the picture addresses.
    if (model.type == AnnouncementModel::kVideo) msg->image_url = model.video_url;
    return msg;
}

int AnnouncementManager::getUnReadCount(const QString& orgId) const {
    return AnnouncementChatManager::getUnReadCount(orgId);
}

bool AnnouncementManager::setUnReadForRead(const QString& orgId) const {
    return AnnouncementChatManager::setUnReadForRead(orgId);
}

// Gives the code behind GetDataHooks access to announcements without depending on this class. The
// lambdas capture nothing and fetch the instance when they are called, so installing them does not
// create it.
void AnnouncementManager::installHooks() {
    GetDataHooks::update([](GetDataHooks& h) {
        // The returned model is dropped: the effect wanted here is the stored copy.
        h.resolveAnnouncement = [](const QVariantMap& content) {
            shareInstance().resolveDictionaryToModel(content);
        };
        h.refreshAnnouncementForRecieve = [](const QString& orgId, bool playAudio) {
            shareInstance().refreshAnnouncementForRecieve(orgId, playAudio);
        };
        h.getAnnouncementOfficeInfo = [](const QVariantList& list) {
            shareInstance().getAnnouncementOfficeInfo(list);
        };
        // An entry of the offline messages goes to the older table once per user: the stored
        // row of its id is rewritten, else a row is added.
        h.storeFetchedAnnouncement = [](const QVariantMap& entry, int contentType) {
            AnnouncementObject row = oldTableRowOf(entry, contentType);
            // Looked up by id to choose between rewriting and adding, so an entry that arrives
            // twice does not leave two rows. A failed write is logged and not reported to the
            // caller.
            if (const auto stored = Announcement::getAnnouncementObjectBy(row.notice_board_id)) {
                row.notice_board_id = stored->notice_board_id;
                if (!Announcement::updateAnnouncementFromDB(row))
                    qCWarning(lcAnnouncement) << "a fetched announcement was not stored";
            } else if (!Announcement::insertAnnouncementIntoDB(row)) {
                qCWarning(lcAnnouncement) << "a fetched announcement was not stored";
            }
        };
        // An empty map means that no row has this id.
        h.getAnnouncementRow = [](const QString& id) {
            const auto stored = Announcement::getAnnouncementObjectBy(id);
            return stored ? stored->toRow() : QVariantMap();
        };
        h.saveAnnouncementRow = [](const QVariantMap& row) {
            const AnnouncementObject object = AnnouncementObject::fromRow(row);
            // A row without an id could not be found again and is refused. Otherwise the returned
            // bool is the outcome of the update or the insert.
            if (object.notice_board_id.isEmpty()) return false;
            if (Announcement::getAnnouncementObjectBy(object.notice_board_id))
                return Announcement::updateAnnouncementFromDB(object);
            return Announcement::insertAnnouncementIntoDB(object);
        };
        h.deleteAnnouncementRow = [](const QString& id) {
            return Announcement::deleteAnnouncementFromDBBy(id);
        };
        // Rows leave as plain maps made by toRow, the form that saveAnnouncementRow accepts, so
        // the callers need not know AnnouncementObject.
        h.getFailedAnnouncementRows = [](const QString& belongId, int communicateType) {
            QVariantList rows;
            for (const AnnouncementObject& o :
                 Announcement::getFailedTheAnnouncementsByBelongId(belongId, communicateType))
                rows << o.toRow();
            return rows;
        };
    });
}
