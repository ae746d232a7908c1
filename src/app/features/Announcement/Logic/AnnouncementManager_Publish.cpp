// Publishing and resending: one request builder serves both, fed either by what a composer
// hands over or by what a failed own copy stores, so a resend reaches exactly the
// organisations, levels and expiry of the first attempt.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include "AnnmentSubmitData.h"
#include "AnnouncementManager.h"
#include "AnnouncementRequest.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_Score_Item.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_Vote_Item.h"
#include "stores/CD_VoteManager.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "client/Media/RecordBase.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"

// Turns an announcement into a publish request and keeps a provisional local copy in step with its
// outcome. A first publish fills a PublishSource from the submitted data, a resend fills it from
// the stored row, and publishParams makes the parameter map from either. The table of kinds picks
// the route and the transport, HTTP or the socket link. A first publish stores its copy before
// sending; the reply then gives that copy the server's id, or the copy is marked failed or
// removed. Requests refused for their media or their length are never sent.
Q_DECLARE_LOGGING_CATEGORY(lcAnnouncement)

namespace {

// One row describes how a kind travels. Code that holds a row should use its kind field and not
// the number it asked with, since an unknown number is answered with the text row.
struct PublishKind {
    int kind;
    const char* route;
    bool http;
    bool colours;  // sends "title_color" and "description_color"
};

// The kinds marked http are picture, voice and file, which carry their media inside the request;
// the rest use the socket link. A new kind needs a row here and, unless it is plain text, its own
// case in publishParams.
constexpr PublishKind kPublishKinds[] = {
    {AnnouncementModel::kText, "api.noticeBoardHandler.send_org_notice_board_text_40", false, true},
    {AnnouncementModel::kPicture, "api2.noticeBoardHandler.send_org_notice_board_pic_40", true, true},
    {AnnouncementModel::kVoice, "api2.noticeBoardHandler.send_org_notice_board_voice_40", true, true},
    {AnnouncementModel::kVideo, "api.noticeBoardHandler.send_org_notice_board_video_40", false, true},
    {AnnouncementModel::kSms, "api.noticeBoardHandler.send_org_notice_board_sms", false, false},
    {AnnouncementModel::kFile, "api2.noticeBoardHandler.send_org_notice_board_file_40", true, true},
    {AnnouncementModel::kVote, "api.noticeBoardHandler.send_org_notice_board_vote", false, false},
    {AnnouncementModel::kSignUp, "api.noticeBoardHandler.send_org_notice_board_signup", false, false},
    {AnnouncementModel::kScore, "api.noticeBoardHandler.send_org_notice_board_score", false, false},
};

// Returns a reference into the constant table, so it stays valid for the whole run and may be kept
// by callers.
const PublishKind& publishKindOf(int kind) {
    for (const PublishKind& k : kPublishKinds)
        if (k.kind == kind) return k;
    return kPublishKinds[0];  // any other kind goes as text
}

// Everything a publish request is built from, whichever side it comes from.
struct PublishSource {
    // Text is the starting value, the same kind that unknown numbers fall back to.
    int kind = AnnouncementModel::kText;
    QString oid;
    int containThisOrg = 0;
    int createType = 0;
    // Null leaves the key out of the request; an empty string is sent.
    QString subordinateIds;
    QString title;
    QString titleColor;
    QString content;  // the text of text and SMS kinds, the caption of the others
    QString contentColor;
    QString resource;  // picture key, recording name, file path, video link
    QList<int> levels;
    double overdue = 0;
    // Null means that no order_id key is sent. For SMS it is never null, so that request always
    // has the key.
    QString orderId;
    // Milliseconds, as given by the clock at the first attempt. A resend takes the stored time, so
    // both attempts carry the same one.
    double createTime = 0;
    bool videoIsReplay = false;
    QString videoPicName;
    // Sent as source_id. On the stored row it sits in score_id, which only score announcements use
    // for a score.
    QString videoPicSid;
    QList<std::shared_ptr<CD_Vote>> votes;
    std::shared_ptr<CD_SignUp> signUp;
    std::shared_ptr<CD_Score> score;
    // When this is not empty it is sent in place of the vote, sign-up or score records above.
    QVariantMap pollDefinition;
};

// An object's stored attributes that hold a value; links (to items, to the parent) are not
// attributes and so never enter a request.
QVariantMap attributesOf(const platform::store::ManagedObject& object) {
    // Attributes without a value are skipped, so the server sees a missing key and not a null.
    QVariantMap out;
    for (const QString& name : object.propertyNames()) {
        const QVariant v = object.valueForKey(name);
        if (!v.isNull()) out.insert(name, v);
    }
    return out;
}

// Null drops the key and empty is sent, which lets a stored row and a composer give the same set
// of keys.
void putText(QVariantMap& params, const QString& key, const QString& value) {
    if (!value.isNull()) params.insert(key, value);
}

// Without a slash the search gives -1, the start becomes 0 and the whole text is returned. For
// "a/b.txt" the slash is at 1, so the name starts at 2 and is "b.txt".
QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The media read for the request, or the reason it cannot go.
struct MediaRead {
    QString base64;
    QString sizeKb;
    double seconds = 0;
    // Empty means that the media was read. When it holds a text, the other members keep their
    // defaults and must not be used.
    QString refusal;
};

// Reads a voice or other file for a request. An empty path and a file that cannot be opened give
// the same refusal.
MediaRead readFileMedia(const QString& path) {
    MediaRead r;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        r.refusal = AnnouncementManager::kMissingMediaText;
        return r;
    }
    // Checked before reading, so that a file over the limit is never loaded into memory. A file of
    // exactly the limit passes.
    if (f.size() > AnnouncementManager::kMaxMediaBytes) {
        r.refusal = AnnouncementManager::kMediaTooLargeText;
        return r;
    }
    // The limit applies to the raw bytes, and Base64 makes four characters of every three bytes:
    // 300 bytes on disk travel as 400 characters.
    r.base64 = QString::fromLatin1(f.readAll().toBase64());
    r.sizeKb = QString::number(ShareMethodsCore::getFileSize(path));
    return r;
}

// Reads a picture by its cache key and not by a path. It must both exist on disk and decode as an
// image, so a damaged file is refused as missing.
MediaRead readPictureMedia(const QString& key) {
    MediaRead r;
    const QString path = key.isEmpty() ? QString() : PNImageCache::shared().diskPathForKey(key);
    const QImage image = key.isEmpty() ? QImage() : PNImageCache::shared().imageFromDisk(key);
    if (image.isNull() || !QFileInfo::exists(path)) {
        r.refusal = AnnouncementManager::kMissingMediaText;
        return r;
    }
    // The limit is held against the cached file, while the text sent is made from the decoded
    // image.
    if (QFileInfo(path).size() > AnnouncementManager::kMaxMediaBytes) {
        r.refusal = AnnouncementManager::kMediaTooLargeText;
        return r;
    }
    r.base64 = Photo::image2String(image);
    r.sizeKb = QString::number(ShareMethodsCore::getFileSize(path));
    return r;
}

// Why a request passes the bounds of its fields (the server holds the same), or empty.
QString overBound(const QVariantMap& p, int kind) {
    const auto longer = [&p](const char* key, int bound) {
        return p.value(QLatin1String(key)).toString().size() > bound;
    };
    // For these kinds org_notice_board_content holds Base64 media, already limited by file size.
    // Measured as text, an ordinary picture would be refused as too long.
    const bool mediaKind = kind == AnnouncementModel::kPicture || kind == AnnouncementModel::kVoice ||
                           kind == AnnouncementModel::kFile;
    // A video puts its link in the content field, so the bound for addresses applies there and not
    // the one for announcement text.
    const int contentBound = kind == AnnouncementModel::kVideo ? FieldLimits::kAddress : FieldLimits::kAnnouncementText;
    if (longer("org_notice_board_title", FieldLimits::kAnnouncementTitle) ||
        longer("description_content", FieldLimits::kAnnouncementText) ||
        longer("title_color", FieldLimits::kColourCode) || longer("description_color", FieldLimits::kColourCode) ||
        longer("file_name", FieldLimits::kFileName) || (!mediaKind && longer("org_notice_board_content", contentBound)))
        return FieldLimits::kTooLongText;
    // Polls are measured as compact JSON in UTF-8 bytes, not in characters: a Chinese character
    // usually counts as three. Kinds without a poll lack all these keys and skip the check.
    for (const char* poll : {"vote_list", "signup_detail", "score_detail"}) {
        if (p.contains(QLatin1String(poll)) &&
            QJsonDocument::fromVariant(p.value(QLatin1String(poll))).toJson(QJsonDocument::Compact).size() >
                FieldLimits::kPollDefinitionBytes)
            return FieldLimits::kTooLongText;
    }
    return {};
}

// The request of the source, or an empty map and the refusal in `refusal`.
QVariantMap publishParams(const PublishSource& s, QString& refusal) {
    const PublishKind& kind = publishKindOf(s.kind);
    QVariantMap p;
    p.insert(QStringLiteral("my_uid"), GetData::data().myUid());
    // The two scope numbers go out as text here, so 1 is sent as "1".
    p.insert(QStringLiteral("is_contain_this_org"), QString::number(s.containThisOrg));
    p.insert(QStringLiteral("org_notice_create_type"), QString::number(s.createType));
    putText(p, QStringLiteral("org_id"), s.oid);
    putText(p, QStringLiteral("subordinate_immediate_org_ids"), s.subordinateIds);
    putText(p, QStringLiteral("org_notice_board_title"), s.title);
    p.insert(QStringLiteral("msg_client_tag"), QStringLiteral(""));
    p.insert(QStringLiteral("be_overdue_time"), s.overdue);
    QVariantList levels;
    for (int l : s.levels) levels << l;
    p.insert(QStringLiteral("to_org_user_levels"), levels);
    if (kind.colours) {
        putText(p, QStringLiteral("title_color"), s.titleColor);
        putText(p, QStringLiteral("description_color"), s.contentColor);
    }
    putText(p, QStringLiteral("order_id"), s.orderId);
    // Text announcements carry no times. The others send both as one text with six decimals:
    // 1700000000000 becomes "1700000000000.000000", the same format as the id of the provisional
    // copy.
    if (kind.kind != AnnouncementModel::kText) {
        const QString t = QString::asprintf("%f", s.createTime);
        p.insert(QStringLiteral("create_time"), t);
        p.insert(QStringLiteral("modify_time"), t);
    }

    // Shared by the kinds whose content field is taken by media or a link, so that their text has
    // to travel under its own key. A null caption is left out.
    const auto caption = [&] { putText(p, QStringLiteral("description_content"), s.content); };
    MediaRead media;
    switch (kind.kind) {
        case AnnouncementModel::kPicture:
            media = readPictureMedia(s.resource);
            // Leaving the switch early drops a half-filled map: the refusal makes the method
            // return an empty one at the end. The voice and file cases work the same way.
            if (!media.refusal.isEmpty()) break;
            p.insert(QStringLiteral("org_notice_board_content"), media.base64);
            caption();
            putText(p, QStringLiteral("file_name"), s.resource);
            p.insert(QStringLiteral("file_size"), media.sizeKb);
            break;
        case AnnouncementModel::kVoice: {
            // An empty name is not turned into a path, because that could point at a folder; the
            // empty path is refused as missing media by readFileMedia.
            const QString path = s.resource.isEmpty() ? QString() : RecordBase::getPathByFileName(s.resource);
            media = readFileMedia(path);
            if (!media.refusal.isEmpty()) break;
            p.insert(QStringLiteral("org_notice_board_content"), media.base64);
            caption();
            putText(p, QStringLiteral("file_name"), s.resource);
            // Measured from the recording itself. provisionalRow takes the length from this map
            // later, so the copy shows the value that was sent.
            p.insert(QStringLiteral("audio_length"), ChatVoicePlayer::getAudioDuration(path));
            p.insert(QStringLiteral("file_size"), media.sizeKb);
            break;
        }
        case AnnouncementModel::kVideo:
            // For a video the file name is that of its cover picture, as the video itself is only
            // a link.
            putText(p, QStringLiteral("file_name"), s.videoPicName);
            p.insert(QStringLiteral("is_replay"), s.videoIsReplay ? 1 : 0);
            putText(p, QStringLiteral("source_id"), s.videoPicSid);
        {
            // The path and query may be case-sensitive: only scheme and host are folded.
            const QString address = AnnouncementManager::normalizedVideoAddress(s.resource);
            // A link that cannot be normalised is sent trimmed but otherwise as typed; it is not
            // refused here.
            putText(p, QStringLiteral("org_notice_board_content"), address.isEmpty() ? s.resource.trimmed() : address);
        }
            caption();
            break;
        case AnnouncementModel::kFile:
            media = readFileMedia(s.resource);
            if (!media.refusal.isEmpty()) break;
            p.insert(QStringLiteral("org_notice_board_content"), media.base64);
            caption();
            // Only the last part of the path is sent, so the local folders do not reach the
            // server.
            p.insert(QStringLiteral("file_name"), fileNameOf(s.resource));
            break;
        case AnnouncementModel::kVote: {
            // A composed vote is a single map, wrapped in a list of one because vote_list is a
            // list in both forms.
            if (!s.pollDefinition.isEmpty()) {
                p.insert(QStringLiteral("vote_list"), QVariantList{s.pollDefinition});
                break;
            }
            QVariantList list;
            for (const auto& vote : s.votes) {
                if (!vote) continue;
                // The attributes leave out the links to the items, so the items are added by hand
                // in their sequence order. Null votes and null items are skipped.
                QVariantMap entry = attributesOf(*vote);
                QVariantList items;
                for (const auto& item : vote->sortedVoteItemsBySeq())
                    if (item) items << attributesOf(*item);
                entry.insert(QStringLiteral("vote_item_list"), items);
                list << entry;
            }
            p.insert(QStringLiteral("vote_list"), list);
            break;
        }
        case AnnouncementModel::kSignUp:
            // The composed definition comes first, then the stored record, then an empty map, so
            // the key is present in every case.
            p.insert(QStringLiteral("signup_detail"), !s.pollDefinition.isEmpty() ? s.pollDefinition
                                                      : s.signUp ? attributesOf(*s.signUp)
                                                                 : QVariantMap());
            break;
        case AnnouncementModel::kScore: {
            if (!s.pollDefinition.isEmpty()) {
                p.insert(QStringLiteral("score_detail"), s.pollDefinition);
                break;
            }
            QVariantMap detail = s.score ? attributesOf(*s.score) : QVariantMap();
            QVariantList items;
            if (s.score)
                for (const auto& item : s.score->sortedScoreItemsBySeq())
                    if (item) items << attributesOf(*item);
            // Added even when there are no items, so score_detail built from a record always has
            // its item list.
            detail.insert(QStringLiteral("score_item_list"), items);
            p.insert(QStringLiteral("score_detail"), detail);
            break;
        }
        default:  // text, SMS and any other kind
            putText(p, QStringLiteral("org_notice_board_content"), s.content);
            break;
    }
    // A media refusal comes first, as the map is then incomplete and its lengths would say
    // nothing.
    refusal = media.refusal.isEmpty() ? overBound(p, kind.kind) : media.refusal;
    return refusal.isEmpty() ? p : QVariantMap();
}

// Copies the composer's data field by field. The time is handed in and not read here, so that
// request and provisional copy can share a single value.
PublishSource sourceOfSubmit(const AnnmentSubmitData& d, double t, const QString& smsOrderId) {
    PublishSource s;
    s.kind = int(d.msgType);
    s.oid = d.oid;
    s.containThisOrg = d.is_contain_this_org;
    s.createType = d.org_notice_create_type;
    s.subordinateIds = d.subordinate_immediate_org_ids;
    s.title = d.annTitle;
    s.titleColor = d.annTitleColor;
    s.content = d.annContent;
    s.contentColor = d.annContentColor;
    s.resource = d.annResourceName;
    s.levels = d.toLevels;
    s.overdue = d.be_overdue_time;
    // The separate SMS order id counts for the SMS kind alone; other kinds use the order id in the
    // submitted data. A null SMS order becomes empty so that its key is still sent.
    s.orderId = publishKindOf(s.kind).kind == AnnouncementModel::kSms
                    ? (smsOrderId.isNull() ? QStringLiteral("") : smsOrderId)
                    : d.orderId;
    s.createTime = t;
    s.videoIsReplay = d.videoIsReplay;
    s.videoPicName = d.videoPicName;
    s.videoPicSid = d.videoPicSid;
    s.votes = d.voteModels;
    s.signUp = d.signUpModel;
    s.score = d.scoreModel;
    s.pollDefinition = d.pollDefinition;
    return s;
}

// What a failed own copy stores, read back as the request it was sent as.
PublishSource sourceOfRow(const AnnouncementModel& m) {
    PublishSource s;
    // Takes the kind from the table row, so a stored type that is not in the table is resent as
    // text.
    s.kind = publishKindOf(m.type).kind;
    s.oid = m.to_org_id;
    s.containThisOrg = m.is_contain_this_org;
    s.createType = m.org_notice_create_type;
    s.subordinateIds = m.subordinate_immediate_org_ids;
    s.title = m.org_notice_board_title;
    s.titleColor = m.title_color;
    // Text and SMS keep their words in the content column, the other kinds in the description
    // column, because a reply may fill the two differently from what was typed.
    s.content = (s.kind == AnnouncementModel::kText || s.kind == AnnouncementModel::kSms)
                    ? m.org_notice_board_content
                    : m.description_content;
    s.contentColor = m.description_color;
    switch (s.kind) {
        case AnnouncementModel::kVoice: s.resource = m.voice_url; break;
        case AnnouncementModel::kVideo: s.resource = m.video_url; break;
        default: s.resource = m.original_img_url; break;  // picture key or file path
    }
    // Levels are stored as text and read back as numbers: "3" gives 3.
    for (const QString& l : m.to_org_user_levels) s.levels << l.toInt();
    s.overdue = m.be_overdue_time;
    // The provisional copy stores an empty text when no order was given. Reading it back as null
    // leaves the key out again, as on the first attempt.
    s.orderId = m.order_id.isEmpty() ? QString() : m.order_id;
    // An SMS request always has the key, so for that kind the empty text is put back.
    if (s.kind == AnnouncementModel::kSms && s.orderId.isNull()) s.orderId = QStringLiteral("");
    // The time of the first attempt, not the current one, so the resend repeats create_time and
    // modify_time.
    s.createTime = m.file_create_time;
    s.videoIsReplay = m.is_replay;
    s.videoPicName = m.top_pic_url;
    s.videoPicSid = m.score_id;
    // Votes that are no longer stored are skipped without an error.
    for (const QString& id : m.voteIds)
        if (auto vote = CD_VoteManager::getVoteByVoteId(id)) s.votes << vote;
    if (!m.signup_id.isEmpty()) s.signUp = CD_SignUpManager::getSignUpBySignUpId(m.signup_id);
    // The kind is checked because a video keeps its cover's source id in the same column; without
    // the check that id would be looked up as a score.
    if (!m.score_id.isEmpty() && s.kind == AnnouncementModel::kScore)
        s.score = CD_ScoreManager::getScoreByScoreId(m.score_id);
    // Composed polls are never stored as records: the own copy keeps its definition until the
    // server has the publish.
    s.pollDefinition = AnnouncementChatManager::pendingPoll(m.org_notice_board_id);
    return s;
}

// Builds the row that the list shows while the publish is under way, and that sourceOfRow reads if
// it is sent again. A field needed for a resend must therefore be written here as well as read
// there.
AnnouncementModel provisionalRow(const AnnmentSubmitData& d, const PublishSource& s,
                                 const QVariantMap& params) {
    const QString e = QStringLiteral("");
    AnnouncementModel m;
    // The send time written with six decimals serves as the id until the server's own id replaces
    // it.
    m.org_notice_board_id = QString::asprintf("%f", s.createTime);
    m.type = s.kind;
    m.org_notice_board_title = d.annTitle.isEmpty() ? e : d.annTitle;
    m.title_color = d.annTitleColor;
    // The text goes into both columns, so the reader of the row finds it whichever one the kind
    // uses.
    m.org_notice_board_content = d.annContent;
    m.description_content = d.annContent;
    m.description_color = d.annContentColor;
    m.file_size = (s.kind == AnnouncementModel::kPicture || s.kind == AnnouncementModel::kVoice)
                      ? params.value(QStringLiteral("file_size")).toString()
                      : e;
    m.file_create_time = m.file_modify_time = m.org_notice_board_create_time = s.createTime;
    // One resource name fills all the address columns, since each kind reads a different one back.
    m.video_url = m.original_img_url = m.breviary_img_url = m.voice_url = d.annResourceName;
    m.be_overdue_time = d.be_overdue_time;
    for (int l : d.toLevels) m.to_org_user_levels << QString::number(l);
    m.file_name = s.kind == AnnouncementModel::kFile ? fileNameOf(d.annResourceName) : d.annResourceName;
    m.to_org_id = m.org_id = m.create_org_id = d.oid;
    m.announcementType = 0;
    // Without a membership record the sender's fields keep their defaults and the organisation's
    // name stays empty; the publish itself does not depend on it.
    const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), d.oid);
    m.org_text = e;
    if (member)
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(d.oid); org && !org->org_name().isNull())
            m.org_text = org->org_name();
    m.org_image = e;
    if (member) {
        m.user_id = member->uid();
        m.user_text = member->displayName();
        if (const auto user = CD_UserManager::getUserByUid(member->uid())) m.user_image = user->avatar_url();
    }
    m.isRead = true;
    m.status = AnnouncementModel::kSending;
    m.is_contain_this_org = d.is_contain_this_org;
    m.org_notice_create_type = d.org_notice_create_type;
    m.subordinate_immediate_org_ids = d.subordinate_immediate_org_ids;
    // False for create type 3 and true for every other value, 0 included.
    m.is_directly_status = d.org_notice_create_type != 3;
    // An SMS copy keeps the order id from the request. Other kinds start empty, and the next line
    // fills in the composer's order id if there is one.
    m.order_id = s.kind == AnnouncementModel::kSms ? s.orderId : e;
    if (s.kind != AnnouncementModel::kSms && !d.orderId.isEmpty()) m.order_id = d.orderId;
    if (s.kind == AnnouncementModel::kVoice) m.audio_length = params.value(QStringLiteral("audio_length")).toDouble();
    if (s.kind == AnnouncementModel::kVideo) {
        m.top_pic_url = d.videoPicName;
        // The cover's source id borrows the score_id column, which the video kind does not need
        // for a score.
        m.score_id = d.videoPicSid;
        m.is_replay = d.videoIsReplay;
    }
    if (s.kind == AnnouncementModel::kVote) {
        for (const auto& vote : d.voteModels)
            if (vote) m.voteIds << vote->vote_id();
        // A vote without text of its own shows its first vote instead: the title becomes the
        // content and the vote's content becomes the description.
        if (d.annContent.isEmpty() && !d.voteModels.isEmpty() && d.voteModels.first()) {
            const QString t = d.voteModels.first()->vote_title();
            const QString c = d.voteModels.first()->vote_content();
            m.org_notice_board_content = t.isEmpty() ? e : t;
            m.description_content = c.isEmpty() ? e : c;
        }
    }
    if (s.kind == AnnouncementModel::kSignUp && d.signUpModel) m.signup_id = d.signUpModel->signup_id();
    if (s.kind == AnnouncementModel::kScore && d.scoreModel) m.score_id = d.scoreModel->score_id();
    // For a composed poll the ids and texts come from the definition and replace what the records
    // gave above. As with the records, text typed by the user is kept and only an empty one is
    // filled.
    if (!d.pollDefinition.isEmpty()) {
        const QVariantMap& poll = d.pollDefinition;
        const auto textOf = [&poll](const char* key) { return poll.value(QLatin1String(key)).toString(); };
        if (s.kind == AnnouncementModel::kVote) {
            m.voteIds = QStringList{textOf("vote_id")};
            if (d.annContent.isEmpty()) {
                m.org_notice_board_content = textOf("vote_title");
                m.description_content = textOf("vote_content");
            }
        }
        if (s.kind == AnnouncementModel::kSignUp) m.signup_id = textOf("signup_id");
        if (s.kind == AnnouncementModel::kScore) m.score_id = textOf("score_id");
    }
    return m;
}

// The reply's fields for the own copy; the interactive kinds' definitions are stored first.
AnnouncementChatManager::PublishedFields publishedFieldsOf(int kind, const QVariantMap& data) {
    AnnouncementChatManager::PublishedFields f;
    const auto text = [&data](const char* key) {
        // A missing key and a null value both give a null string, which stays distinct from an
        // empty text sent by the server.
        const QVariant v = data.value(QLatin1String(key));
        return v.isNull() ? QString() : v.toString();
    };
    f.oriNoticeId = text("ori_notice_id");
    // A reply without this time gives 0.
    f.createTime = data.value(QStringLiteral("org_notice_board_create_time")).toDouble();
    f.originalImgUrl = text("original_img_url");
    f.breviaryImgUrl = text("breviary_img_url");
    f.voiceUrl = text("voice_url");
    f.videoUrl = text("video_url");
    f.fileUrl = text("file_url");
    f.topPicUrl = text("top_pic_url");
    f.status = AnnouncementModel::kSent;
    // These ids start out empty, and only the one that fits the kind is filled below.
    f.voteIds = f.signUpId = f.scoreId = QStringLiteral("");
    if (kind == AnnouncementModel::kVote) {
        QStringList ids;
        // A definition that cannot be saved leaves its id out. Two saved votes with the ids "12"
        // and "15" are joined as "12,15".
        for (const QVariant& entry : data.value(QStringLiteral("vote_list")).toList())
            if (const auto vote = CD_VoteManager::saveWithDictionary(entry.toMap())) ids << vote->vote_id();
        f.voteIds = ids.join(QLatin1Char(','));
    } else if (kind == AnnouncementModel::kSignUp) {
        if (const auto s = CD_SignUpManager::saveWithDictionary(data.value(QStringLiteral("signup_detail")).toMap()))
            f.signUpId = s->signup_id();
    } else if (kind == AnnouncementModel::kScore) {
        if (const auto s = CD_ScoreManager::saveWithDictionary(data.value(QStringLiteral("score_detail")).toMap()))
            f.scoreId = s->score_id();
    }
    return f;
}

// A missing link object counts as closed, so callers need no check of their own.
bool linkIsOpen() {
    const auto link = GetData::data().velaroInstance();
    return link && link->getSocketStatus() == Velaro::Open;
}

using PublishAnswer = std::function<void(const QVariantMap& reply)>;

// Sends on the kind's transport: `published` with the reply of code 200, else `failed` with the
// refusal (an empty map when no reply came); exactly once, on the main thread.
void sendPublish(const PublishKind& kind, const QVariantMap& params, PublishAnswer published, PublishAnswer failed) {
    const QString route = QString::fromLatin1(kind.route);
    if (kind.http) {
        // The HTTP client answers every call, an empty reply for a failure or its time-out.
        GetData::data().accessApiHttpBase(route, params, [published, failed](const QVariant& reply) {
            const QVariantMap r = reply.toMap();
            // The outcome is handed over to the main thread, as the store updates and callbacks
            // that follow are expected to run there. The reply is captured by value because it
            // outlives this handler.
            platform::runOnMain([published, failed, r] {
                if (RtData::isSuccessReply(r)) published(r);
                else failed(r);
            });
        });
        return;
    }
    // A link that never answers would leave the copy sending and the caller waiting for good.
    annrequest::ask(route, params, RequestOptions{}, std::move(published),
                    FailurePolicy::caller([failed = std::move(failed)](const RequestAnswer& answer) {
                        failed(answer.reply());
                    }));
}

}  // namespace

// Builds the request that a publish would send, without sending or storing anything, though media
// files are read. The time is taken anew on each call, so create_time differs from that of a later
// publish. The refusal pointer may be null.
QVariantMap AnnouncementManager::publishRequestOf(const AnnmentSubmitData& data, QString* refusal) {
    QString why;
    const QVariantMap params = publishParams(sourceOfSubmit(data, double(platform::nowMs()), shareInstance().smsOrderId), why);
    if (refusal) *refusal = why;
    return params;
}

// Returns the link with scheme and host in lower case, or an empty string if it is not acceptable.
// With the scheme "RTMP", the rest "User@HOST:80/Live" becomes "User@host:80/Live" and the scheme
// "rtmp"; user name, port and path stay as typed.
QString AnnouncementManager::normalizedVideoAddress(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype schemeEnd = t.indexOf(QStringLiteral("://"));
    // Covers both a text without the separator, where the search gives -1, and one that starts
    // with it and so has no scheme.
    if (schemeEnd <= 0) return {};
    const QString scheme = t.left(schemeEnd).toLower();
    static const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                      QStringLiteral("rtsp")};
    if (!kSchemes.contains(scheme)) return {};
    const qsizetype authorityStart = schemeEnd + 3;
    // The authority ends at the earliest slash, question mark or hash after the scheme, or at the
    // end of the text if there is none.
    qsizetype authorityEnd = t.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = t.indexOf(c, authorityStart);
        if (at >= 0) authorityEnd = std::min(authorityEnd, at);
    }
    QString authority = t.mid(authorityStart, authorityEnd - authorityStart);
    // The host begins after the last @, so the user part keeps its case. Without an @ the search
    // gives -1 and the host starts at 0.
    const qsizetype hostStart = authority.lastIndexOf(QLatin1Char('@')) + 1;
    qsizetype hostEnd = authority.size();
    // A bracketed IPv6 host has colons of its own, so it must not be cut at the first one.
    // Lowering the rest, port included, does no harm because a port is digits.
    if (!authority.mid(hostStart).startsWith(QLatin1Char('['))) {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'), hostStart);
        if (colon >= 0) hostEnd = colon;
    }
    authority.replace(hostStart, hostEnd - hostStart, authority.mid(hostStart, hostEnd - hostStart).toLower());
    const QString out = scheme + QStringLiteral("://") + authority + t.mid(authorityEnd);
    // The URL object only checks the result; the returned text is the one assembled here, so
    // nothing in the path or query is encoded anew.
    const QUrl url(out, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || out.contains(QRegularExpression(QStringLiteral("\\s")))) return {};
    return out;
}

// Answers for any number: a kind without a row gets the route of the text kind.
QString AnnouncementManager::publishRouteOfKind(int kind) {
    return QString::fromLatin1(publishKindOf(kind).route);
}

bool AnnouncementManager::publishGoesOverHttp(int kind) { return publishKindOf(kind).http; }

void AnnouncementManager::submitSMSAnnmentWithData(const AnnmentSubmitData& data, const QString& orderId,
                                                   std::function<void(const RtData&)> callback) {
    // Must be set before the call below, which reads it while building the request. Null is turned
    // into an empty text.
    smsOrderId = orderId.isNull() ? QStringLiteral("") : orderId;
    submitAnnmentWithData(data, std::move(callback));
}

// Checks the request, stores a provisional copy, then sends. The callback runs once, either during
// this call for a refusal or a closed link, or later with the outcome of the send.
void AnnouncementManager::submitAnnmentWithData(const AnnmentSubmitData& data,
                                                std::function<void(const RtData&)> callback) {
    // The caller hears the result before the lists are told to refresh, and the refresh is posted
    // for failures too.
    const auto answer = [callback](const RtData& r) {
        if (callback) callback(r);
        PNNotificationCenter::postNotificationInMainName(kPostRefreshWithoutScroll);
    };
    // One reading of the clock serves both the times in the request and the id of the copy, which
    // a resend relies on.
    const double t = double(platform::nowMs());
    const PublishSource source = sourceOfSubmit(data, t, smsOrderId);
    const PublishKind& kind = publishKindOf(source.kind);
    QString refusal;
    const QVariantMap params = publishParams(source, refusal);
    // Refused before any row is written, so an unreadable or overlong announcement leaves nothing
    // in the list.
    if (!refusal.isEmpty()) {
        answer(RtData::data(QVariant(), 0, refusal));
        return;
    }
    // Comes after the request is built, because the file size and audio length are taken from its
    // parameters.
    AnnouncementModel row = provisionalRow(data, source, params);
    const bool open = linkIsOpen();
    // With the link closed the copy starts as failed. An HTTP kind is still sent, and its outcome
    // then sets the status or removes the copy.
    if (!open) row.status = AnnouncementModel::kFailed;
    // The publish goes ahead without its provisional copy: the list shows it once it is fetched
    // from the server.
    const bool stored =
        AnnouncementChatManager::insertModel(row) &&
        (data.pollDefinition.isEmpty() ||
         AnnouncementChatManager::setPendingPoll(row.org_notice_board_id, data.pollDefinition)) &&
        (kind.kind != AnnouncementModel::kFile ||
         AnnouncementChatManager::setFileIsDownloaded(row.org_notice_board_id, true));
    if (!stored) qCWarning(lcAnnouncement) << "the provisional copy of a publish was not stored whole";
    // Runs after the insert, so that the refreshed list can include the new copy.
    refreshAnnouncementForSend(data.oid, false);

    if (!open && !kind.http) {
        // The link repairs itself; the copy is failed now and can be sent again from the list.
        VelaroHooks::current().ensureSocketStatus();
        answer(RtData::data(QVariant(), 0, kLinkDownText));
        return;
    }
    const QString provisionalId = row.org_notice_board_id;
    // A failed SMS, or any publish tied to an order, has its copy removed and cannot be sent again
    // from the list. Other kinds stay there as failed.
    const bool removeOnFailure = kind.kind == AnnouncementModel::kSms || !data.orderId.isEmpty();
    // Whether the store took the outcome is only logged; the caller's result depends on the
    // server's reply alone. An empty reply, meaning none came, is passed on in the same form.
    const auto told = [answer](bool stored, const QVariantMap& reply) {
        if (!stored) qCWarning(lcAnnouncement) << "the outcome of a publish was not stored on its provisional copy";
        answer(RtData::dataWithServerData(reply));
    };
    sendPublish(
        kind, params,
        [kind = kind.kind, provisionalId, told](const QVariantMap& reply) {
            const QVariantMap published = reply.value(QStringLiteral("data")).toMap();
            // Finds the copy by its provisional id and gives it the server's id together with the
            // fields of the reply. From then on the provisional id must not be used for it.
            told(AnnouncementChatManager::updateOrgNoticeBoardID(
                     published.value(QStringLiteral("org_notice_board_id")).toString(), provisionalId,
                     publishedFieldsOf(kind, published)),
                 reply);
        },
        [provisionalId, removeOnFailure, told](const QVariantMap& refusal) {
            told(removeOnFailure
                     ? AnnouncementChatManager::deleteFromAnnouncementID(provisionalId)
                     : AnnouncementChatManager::updateStatusByAnnouncementID(provisionalId, AnnouncementModel::kFailed),
                 refusal);
        });
}

// Works on the store for one organisation and sends nothing. A failed write is logged and not
// returned.
void AnnouncementManager::setAllAnnouncementSendingStatusByOrgID(const QString& orgId) {
    if (!AnnouncementChatManager::setAllAnnouncementSendingStatusByOrgID(orgId))
        qCWarning(lcAnnouncement) << "copies left sending were not marked failed";
}

// Sends a stored copy again under its existing id and inserts no new row. If the copy is gone, the
// call ends without an alert or a notification.
void AnnouncementManager::addAgainAnnouncementById(const QString& id, const QString& orgId) {
    const std::optional<AnnouncementModel> row = AnnouncementChatManager::getModelByID(id, orgId);
    if (!row) return;
    const PublishSource source = sourceOfRow(*row);
    const PublishKind& kind = publishKindOf(source.kind);
    // Carries the id the resend was started with, even on success, when the copy has just received
    // the server's id. Listeners must match on the old one.
    const auto done = [id] { PNNotificationCenter::postNotificationInMainName(kPostResendDone, id); };
    QString refusal;
    const QVariantMap params = publishParams(source, refusal);
    // Media may have been deleted since the first attempt, so the request is checked afresh. The
    // user sees the reason, and the copy stays as it is.
    if (!refusal.isEmpty()) {
        ShareMethodsClient::showAlertBy(refusal);
        done();
        return;
    }
    if (!kind.http && !linkIsOpen()) {
        VelaroHooks::current().ensureSocketStatus();
        ShareMethodsClient::showAlertBy(kLinkDownText);
        return;
    }
    const auto told = [done](bool stored) {
        if (!stored) qCWarning(lcAnnouncement) << "the outcome of a publish sent again was not stored on its copy";
        done();
    };
    sendPublish(
        kind, params,
        [kind = kind.kind, id, told](const QVariantMap& reply) {
            const QVariantMap published = reply.value(QStringLiteral("data")).toMap();
            // The same update as for a first publish, with the row's present id in the place of
            // the provisional one.
            told(AnnouncementChatManager::updateOrgNoticeBoardID(
                published.value(QStringLiteral("org_notice_board_id")).toString(), id, publishedFieldsOf(kind, published)));
        },
        [id, told](const QVariantMap&) {
            // A failed resend keeps its copy whatever the kind or order, so that it can be tried
            // again.
            told(AnnouncementChatManager::updateStatusByAnnouncementID(id, AnnouncementModel::kFailed));
        });
}
