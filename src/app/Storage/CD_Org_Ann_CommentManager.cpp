/*
 * Stores an announcement comment together with the records it refers to. One dictionary fills the
 * comment and its message, then ids read back from the comment link organizations, users and
 * memberships for both the author's and the addressee's side. Replies nested in the dictionary are
 * saved the same way, each as a comment of its own, and the parent keeps the id of the first.
 */
#include "CD_Org_Ann_CommentManager.h"

#include "Foundation/PNDictionaryExtension.h"
#include "CD_Message.h"
#include "CD_MessageManager.h"
#include "CD_Org_Ann_Comment.h"
#include "CD_Organization.h"
#include "CD_OrganizationManager.h"
#include "CD_OrganizationUser.h"
#include "CD_OrganizationUserManager.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "RecordManagerSupport.h"

#include <optional>

namespace store = platform::store;

namespace {

const QString kMsgId = QStringLiteral("msg_id");
const QString kReplies = QStringLiteral("org_notice_comment_replys");

// The stored records an id names; nothing for an empty id, so that empty ids never match
// records stored without one.
std::shared_ptr<CD_Organization> organizationOf(const QString& orgId) {
    return orgId.isEmpty() ? nullptr : CD_OrganizationManager::getOrganizationByOrgId(orgId);
}
// Nothing (rather than nullptr) when the store could not be read: the link stays as it is.
std::optional<std::shared_ptr<CD_User>> userOf(const QString& uid) {
    if (uid.isEmpty()) return std::shared_ptr<CD_User>();
    bool ok = false;
    std::shared_ptr<CD_User> user = CD_UserManager::getUserByUid(uid, &ok);
    if (!ok) return std::nullopt;
    return user;
}
// A membership needs both ids; if either is empty the result is null and the caller clears the
// link.
std::shared_ptr<CD_OrganizationUser> memberOf(const QString& uid, const QString& orgId) {
    return uid.isEmpty() || orgId.isEmpty()
               ? nullptr
               : CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId);
}

CD_Org_Ann_CommentManager::CommentPtr saveComment(const QVariantMap& dic) {
    // Renaming comes before the look-up, which searches by msg_id; otherwise a server dictionary
    // with only "_id" would not find its stored comment.
    const QVariantMap data = PNDictionary::replaceKeyFrom(dic, QStringLiteral("_id"), kMsgId);
    auto comment = RecordManagerSupport::findOrCreate<CD_Org_Ann_Comment>(
        kMsgId, CoreDataModelManagerBase::textOf(data.value(kMsgId)));
    if (!comment) return nullptr;
    // Must precede the links below, since they read org_id, my_uid, to_org_id and to_uid from the
    // comment and not from the dictionary.
    comment->setCoreDataValueWithDictionary(data);

    comment->setMessage(CD_MessageManager::saveWithDictionary(data));
    comment->setMyOrg(organizationOf(comment->org_id()));
    // The condition tests the optional, not the pointer inside: an empty uid yields a held null
    // and clears the link, while a failed read yields nothing and leaves it.
    if (const auto user = userOf(comment->my_uid())) comment->setMyUser(*user);
    comment->setMyOrgUser(memberOf(comment->my_uid(), comment->org_id()));
    comment->setToOrg(organizationOf(comment->to_org_id()));
    if (const auto user = userOf(comment->to_uid())) comment->setToUser(*user);
    comment->setToOrgUser(memberOf(comment->to_uid(), comment->to_org_id()));

    // Replies sit in a list, where the key renaming does not reach: a reply still carries
    // the server's "_id" until it is saved itself.
    const QList<QVariantMap> replies = RecordManagerSupport::dictionaryEntries(data.value(kReplies));
    // Without replies, reserve keeps its earlier value.
    if (!replies.isEmpty()) {
        const QVariantMap& first = replies.first();
        const QVariant id = first.contains(kMsgId) ? first.value(kMsgId) : first.value(QStringLiteral("_id"));
        comment->setReserve(CoreDataModelManagerBase::textOf(id));
    }
    comment->save();

    // The parent is saved before its replies. Each call may descend further, so the depth follows
    // the nesting of the data; the replies' results are not checked, and the parent is returned
    // regardless.
    for (const QVariantMap& reply : replies) saveComment(reply);
    return comment;
}

}  // namespace

CD_Org_Ann_CommentManager::CommentPtr CD_Org_Ann_CommentManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_CommentManager::CommentPtr {
        if (dic.isEmpty()) return nullptr;
        return RecordManagerSupport::saveOnStoreThread<CD_Org_Ann_Comment>([&] { return saveComment(dic); });
    });
}

CD_Org_Ann_CommentManager::CommentPtr CD_Org_Ann_CommentManager::getModelByMsgId(const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_CommentManager::CommentPtr {
        return store::findFirstByAttribute<CD_Org_Ann_Comment>(kMsgId, msgId);
    });
}
