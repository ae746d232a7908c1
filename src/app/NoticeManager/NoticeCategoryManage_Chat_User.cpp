// One-to-one chat notices and the call-status notice.
#include "AppCore/PNDictionaryExtension.h"
#include "AppCore/ShareMethods.h"
#include "NoticeCategoryManage_Chat.h"
#include "NoticeChatRows.h"
#include "Storage/CD_MessageManager.h"
#include "Storage/CD_User.h"
#include "Storage/MessageManage_New.h"
#include "Tools/GetData/GetData.h"
#include "foundation/Json.h"

namespace {

using ChatKind = NoticeCategoryManage_Chat::ChatKind;

// Each kind gives the notice key that holds the text, the template for the row's text and the row
// type. Plain text sits under "content", the other kinds' description under "text"; a picture
// described as "cat" becomes "[图片]cat".
constexpr ChatKind kUserText{"content", "%1", 2};
constexpr ChatKind kUserPicture{"text", "[图片]%1", 10};
constexpr ChatKind kUserAudio{"text", "[语音]%1", 6};
constexpr ChatKind kUserVideo{"text", "[视频]%1", 49};
constexpr ChatKind kUserFile{"text", "[文件]%1", 8};

constexpr int kCallRowType = 34;
const QString kCallRowTitle = QStringLiteral("通话记录");
const QString kCallRowImage = QStringLiteral("calllog_pic.png");
const QString kDefaultAvatar = QStringLiteral("avatar_pic.png");

QString avatarOf(const CD_User_Protocol& person) {
    const auto user = person.user();
    // The default picture covers both a person without a user object and a user whose address is
    // empty.
    const QString url = user ? user->thumbnail_avatar_url() : QString();
    return url.isEmpty() ? kDefaultAvatar : url;
}

// The person, from the device or else from the server; `go` runs once it is at hand and
// never when the look-up fails.
void withPerson(const QString& uid, const std::shared_ptr<NoticeCategoryManageBase>& keepAlive,
                std::function<void(const CD_User_Protocol&)> go) {
    if (uid.isEmpty()) return;
    // A person found on the device makes `go` run before this function returns; otherwise it runs
    // later, from the server's reply. Callers must not count on either order.
    if (const auto local = GetData::getUserInfoFromDBBy(uid)) {
        go(*local);
        return;
    }
    GetData::data().getUserFromServerByUid(
        uid, [keepAlive, go = std::move(go)](std::shared_ptr<CD_User> user) {
            if (user) go(*user);
        });
}

}  // namespace

QVariantMap NoticeCategoryManage_Chat::getEnterInfoByDictionary(const QVariantMap& content) {
    QVariantMap info;
    for (const char* key : {"enter_type", "enter_id", "enter_name"}) {
        const QVariant v = content.value(QLatin1String(key));
        // Missing and null entries are left out, so a notice without any of the three keys gives
        // an empty map.
        if (v.isValid() && !v.isNull()) info.insert(QLatin1String(key), v);
    }
    return info;
}

void NoticeCategoryManage_Chat::handleUserTextMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    handleUserMessage(kUserText, c, cat);
}
void NoticeCategoryManage_Chat::handleUserPictureMessage(const QVariantMap& c,
                                                         const NoticeCategory_New& cat) {
    handleUserMessage(kUserPicture, c, cat);
}
void NoticeCategoryManage_Chat::handleUserAudioMessage(const QVariantMap& c,
                                                       const NoticeCategory_New& cat) {
    handleUserMessage(kUserAudio, c, cat);
}
void NoticeCategoryManage_Chat::handleUserVideoMessage(const QVariantMap& c,
                                                       const NoticeCategory_New& cat) {
    handleUserMessage(kUserVideo, c, cat);
}
void NoticeCategoryManage_Chat::handleUserFileMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    handleUserMessage(kUserFile, c, cat);
}

// Common path of the five kinds above: finds the other person of the chat, saves the page info,
// looks the person up and leaves the row to writeUserRow().
void NoticeCategoryManage_Chat::handleUserMessage(const ChatKind& kind, const QVariantMap& content,
                                                  const NoticeCategory_New& category) {
    using PNDictionary::stringForKey;
    const QString sender = stringForKey(content, QStringLiteral("my_uid"));
    const QString receiver = stringForKey(content, QStringLiteral("opt_uid"));
    const bool own = noticechat::isOwn(sender);
    // The row belongs to the other person whichever way the message went: one from A to the user
    // and one from the user to A both give A, and so update the same conversation row.
    const QString partner = own ? receiver : sender;
    if (partner.isEmpty()) return;
    // Done before the look-up, so the page info is saved even when the person cannot be found and
    // no row is written.
    noticechat::savePageInfo(content, category.categoryId, partner);
    // shared_from_this() requires that the handler is owned by a shared_ptr; it returns the base
    // type, hence the cast.
    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    // Everything is captured by value because the look-up may finish after the notice passed in by
    // reference is gone.
    withPerson(partner, self, [self, kind, content, category, partner](const CD_User_Protocol& p) {
        self->writeUserRow(kind, content, category, partner, p);
    });
}

void NoticeCategoryManage_Chat::writeUserRow(const ChatKind& kind, const QVariantMap& content,
                                             const NoticeCategory_New& category,
                                             const QString& partner,
                                             const CD_User_Protocol& person) {
    using PNDictionary::stringForKey;
    // The call-log row also stores a person's id in opt_id, so it is excluded here; otherwise a
    // chat message could overwrite the call log.
    auto [row, isUpdate] = noticechat::rowNow(
        MessageManage_New::getModelByOptIdExceptCallLog(partner, category.categoryId));
    noticechat::applyReplayedCount(row, content, category);
    row.title = person.displayName();
    row.type = kind.rowType;
    row.categoryId = category.categoryId;
    row.opt_id = partner;
    row.image_url = avatarOf(person);
    row.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    const QString text = QString::fromUtf8(kind.prefix)
                             .arg(stringForKey(content, QLatin1String(kind.textKey)));
    const bool own = noticechat::isOwn(stringForKey(content, QStringLiteral("my_uid")));
    // The two-argument arg() fills both places in one pass, so a "%2" inside someone's name stays
    // as text and is not replaced by the message.
    row.content = own ? ShareMethods::appendIToMsgContent(text)
                      : QStringLiteral("%1:%2").arg(person.displayName(), text);
    row.reserved = platform::Json::toText(getEnterInfoByDictionary(content));
    // A row found again may carry the deleted mark, which a new message takes off.
    row.deleted = 0;
    // The comparison is strict: with the last offline query at 100, a notice of time 100 is not
    // passed on and one of 101 is.
    if (row.time > getLastQueryOfflineMessageTime())
        notificationConversation(isUpdate, row, category, own);
}

// An empty opt_uid ends quietly in withPerson(), and so does a person who cannot be found; no row
// is written then.
void NoticeCategoryManage_Chat::handleReceiveCall(const QVariantMap& content,
                                                  const NoticeCategory_New& category) {
    const QString party = PNDictionary::stringForKey(content, QStringLiteral("opt_uid"));
    // The server's echo of the user's own call; replays after a call still count.
    if (category.noticeType == NoticeCategory_New::Online && noticechat::isOwn(party)) return;
    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    withPerson(party, self, [self, content, category](const CD_User_Protocol& p) {
        self->writeCallRow(content, category, p);
    });
}

void NoticeCategoryManage_Chat::writeCallRow(const QVariantMap& content,
                                             const NoticeCategory_New& category,
                                             const CD_User_Protocol& person) {
    // The look-up takes just the category, not the person, so calls share one row: after calls
    // with A and then B it names B as the latest contact.
    auto [row, isUpdate] = noticechat::rowNow(MessageManage_New::getCallLogModel(category.categoryId));
    // Chat rows keep their enter information as JSON in this field; the call row holds a fixed
    // mark instead.
    row.reserved = MessageModel_New::kReservedCallLog;
    row.categoryId = category.categoryId;
    row.type = kCallRowType;
    row.title = kCallRowTitle;
    row.image_url = kCallRowImage;
    row.content = QStringLiteral("最近联系人:%1").arg(person.displayName());
    // Keeps the latest caller's id with the row, matching the name written into the content.
    row.opt_id = PNDictionary::stringForKey(content, QStringLiteral("opt_uid"));
    row.deleted = 0;
    row.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    // The same time limit as for chat rows. The last argument is the own-message flag, passed as
    // false here even for a replayed call of the user's own.
    if (row.time > getLastQueryOfflineMessageTime())
        notificationConversation(isUpdate, row, category, false);
}
