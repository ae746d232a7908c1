// Announcement notices: the receiving organisation's announcement entry (category 128).
#include "foundation/PNDictionaryExtension.h"
#include "NoticeCategoryManage_Chat.h"
#include "NoticeChatRows.h"
#include "PlayNoticeSound.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"

namespace {

using AnnKindRow = NoticeCategoryManage_Chat::AnnouncementKind;

constexpr AnnKindRow kAnnText{36, "(公告):%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnPicture{38, "(公告):[图片]%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnAudio{37, "(公告):[语音]%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnVideo{52, "(公告):[视频]%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnFile{89, "(公告):[文件]%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnSms{109, "(公告):[短信]%1", "org_notice_board_title"};
constexpr AnnKindRow kAnnVote{119, "(公告):[投票]%1", "vote_list"};
constexpr AnnKindRow kAnnSignUp{120, "(公告):[报名]%1", "signup_detail"};
constexpr AnnKindRow kAnnScore{124, "(公告):[评分]%1", "score_detail"};

const QString kAnnOrgDefaultImage = QStringLiteral("trv_pic.png");

QString annTitleOf(const AnnKindRow& kind, const QVariantMap& content) {
    using PNDictionary::stringForKey;
    const QString source = QString::fromLatin1(kind.titleSource);
    QString title;
    if (source == QLatin1String("vote_list")) {
        const QVariantList votes = content.value(source).toList();
        if (!votes.isEmpty())
            title = stringForKey(votes.first().toMap(), QStringLiteral("vote_title"));
    } else if (source == QLatin1String("signup_detail")) {
        title = stringForKey(content.value(source).toMap(), QStringLiteral("signup_title"));
    } else if (source == QLatin1String("score_detail")) {
        title = stringForKey(content.value(source).toMap(), QStringLiteral("score_title"));
    } else {
        title = stringForKey(content, source);
    }
    return title.isNull() ? QStringLiteral("") : title;
}

// The publishing dictionary that names the shown sender: the relay's when relayed.
QVariantMap annPublisher(const QVariantMap& content) {
    const QVariant relay = content.value(QStringLiteral("relay_info"));
    if (relay.typeId() == QMetaType::QVariantMap) return relay.toMap();
    return content.value(QStringLiteral("original_info")).toMap();
}

}  // namespace

bool NoticeCategoryManage_Chat::isMineAnnouncement(const QVariantMap& content) {
    const QVariant relay = content.value(QStringLiteral("relay_info"));
    const QString uid =
        relay.typeId() == QMetaType::QVariantMap
            ? PNDictionary::stringForKey(relay.toMap(), QStringLiteral("relay_uid"))
            : PNDictionary::stringForKey(content.value(QStringLiteral("original_info")).toMap(),
                                         QStringLiteral("create_uid"));
    return uid.isEmpty() || uid == GetData::data().myUid();
}

QString NoticeCategoryManage_Chat::getSenderNameFromDictionary(const QVariantMap& content) {
    return PNDictionary::stringForKey(annPublisher(content), QStringLiteral("user_name"));
}

void NoticeCategoryManage_Chat::handleAnnouncementTextMessage(const QVariantMap& c,
                                                              const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnText, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementPictureMessage(const QVariantMap& c,
                                                                 const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnPicture, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementAudioMessage(const QVariantMap& c,
                                                               const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnAudio, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementVideoMessage(const QVariantMap& c,
                                                               const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnVideo, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementFileMessage(const QVariantMap& c,
                                                              const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnFile, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementSMSMessage(const QVariantMap& c,
                                                             const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnSms, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementVoteMessage(const QVariantMap& c,
                                                              const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnVote, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementSignUpMessage(const QVariantMap& c,
                                                                const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnSignUp, c, cat);
}
void NoticeCategoryManage_Chat::handleAnnouncementScoreMessage(const QVariantMap& c,
                                                               const NoticeCategory_New& cat) {
    handleAnnouncementMessage(kAnnScore, c, cat);
}

void NoticeCategoryManage_Chat::handleAnnouncementMessage(const AnnouncementKind& kind,
                                                          const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    using PNDictionary::stringForKey;
    const QString toOrgId = stringForKey(content, QStringLiteral("to_org_id"));
    const QString title = annTitleOf(kind, content);
    const QVariantMap original = content.value(QStringLiteral("original_info")).toMap();
    const QString me = GetData::data().myUid();
    // Own publication decides the tone and the count; "mine" only the wording.
    const bool ownPublication =
        !toOrgId.isEmpty() && stringForKey(original, QStringLiteral("create_org_id")) == toOrgId &&
        !me.isEmpty() && stringForKey(original, QStringLiteral("create_uid")) == me;
    if (toOrgId.isEmpty()) return;
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(toOrgId);
    if (!org) return;

    auto [row, isUpdate] =
        noticechat::rowNow(MessageManage_New::getModelByOptId(toOrgId, category.categoryId));
    row.title = org->org_name();
    row.type = kind.rowType;
    row.categoryId = category.categoryId;
    row.opt_id = toOrgId;
    const QString text = QString::fromUtf8(kind.pattern).arg(title);
    if (isMineAnnouncement(content)) {
        row.content = QStringLiteral("我") + text;
    } else {
        // Without a publisher's name the publishing organisation's name leads, or else the
        // receiving organisation's, so the text never starts with a bare "(公告)".
        QString name = getSenderNameFromDictionary(content);
        if (name.isEmpty()) name = stringForKey(annPublisher(content), QStringLiteral("org_name"));
        if (name.isEmpty()) name = org->org_name();
        row.content = name + text;
    }
    const QString avatar = org->org_avatar_breviary_img_url();
    row.image_url = avatar.isEmpty() ? kAnnOrgDefaultImage : avatar;
    row.time = PNDictionary::doubleForKey(content, QStringLiteral("org_notice_board_create_time"));
    row.reserved = QStringLiteral("");
    row.deleted = 0;
    if (row.time <= getLastQueryOfflineMessageTime()) return;
    if (!ownPublication && category.noticeType == NoticeCategory_New::Online)
        PlayNoticeSound::playNoticeAudioForOrg(toOrgId);
    notificationConversation(isUpdate, row, category, ownPublication);
}
