#include "CD_Org_Ann_CommentManager.h"

#include "foundation/PNDictionaryExtension.h"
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

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <optional>
#include <utility>

namespace store = platform::store;

namespace {

const QString kMsgId = QStringLiteral("msg_id");
const QString kReplies = QStringLiteral("org_notice_comment_replys");

// What the records of one page saved together have looked up, by id; none outside such a save.
// The page's stored comments and message records are read at its start, a few hundred ids a
// query (`prefetched`), rather than one query for each record.
struct CommentPageLinks {
    bool prefetched = false;
    QHash<QString, CD_Org_Ann_CommentManager::CommentPtr> comments;
    QHash<QString, std::shared_ptr<CD_Message>> messages;
    QHash<QString, std::shared_ptr<CD_Organization>> organizations;
    QHash<QString, std::shared_ptr<CD_User>> users;
    QHash<QString, std::shared_ptr<CD_OrganizationUser>> members;
};
CommentPageLinks* gCommentPageLinks = nullptr;

// The stored records an id names; nothing for an empty id, so that empty ids never match
// records stored without one.
std::shared_ptr<CD_Organization> organizationOf(const QString& orgId) {
    if (orgId.isEmpty()) return nullptr;
    if (gCommentPageLinks) {
        const auto known = gCommentPageLinks->organizations.constFind(orgId);
        if (known != gCommentPageLinks->organizations.constEnd()) return *known;
    }
    auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    if (gCommentPageLinks) gCommentPageLinks->organizations.insert(orgId, org);
    return org;
}
// Nothing (rather than nullptr) when the store could not be read: the link stays as it is.
std::optional<std::shared_ptr<CD_User>> userOf(const QString& uid) {
    if (uid.isEmpty()) return std::shared_ptr<CD_User>();
    if (gCommentPageLinks) {
        const auto known = gCommentPageLinks->users.constFind(uid);
        if (known != gCommentPageLinks->users.constEnd()) return *known;
    }
    bool ok = false;
    std::shared_ptr<CD_User> user = CD_UserManager::getUserByUid(uid, &ok);
    if (!ok) return std::nullopt;
    if (gCommentPageLinks) gCommentPageLinks->users.insert(uid, user);
    return user;
}
std::shared_ptr<CD_OrganizationUser> memberOf(const QString& uid, const QString& orgId) {
    if (uid.isEmpty() || orgId.isEmpty()) return nullptr;
    const QString key = orgId + u'\n' + uid;
    if (gCommentPageLinks) {
        const auto known = gCommentPageLinks->members.constFind(key);
        if (known != gCommentPageLinks->members.constEnd()) return *known;
    }
    auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId);
    if (gCommentPageLinks) gCommentPageLinks->members.insert(key, member);
    return member;
}

// The id a record is stored under: its "msg_id", else the server's "_id".
QString commentIdOf(const QVariantMap& dic) {
    return CoreDataModelManagerBase::textOf(dic.contains(kMsgId) ? dic.value(kMsgId) : dic.value(QStringLiteral("_id")));
}

void collectCommentIds(const QList<QVariantMap>& dics, QStringList& ids) {
    for (const QVariantMap& dic : dics) {
        if (dic.isEmpty()) continue;
        if (const QString id = commentIdOf(dic); !id.isEmpty()) ids << id;
        collectCommentIds(RecordManagerSupport::dictionaryEntries(dic.value(kReplies)), ids);
    }
}

// Reads the stored comments and message records of the ids; false when the store could not
// be read (each record is then looked up on its own, as outside a page).
bool prefetchComments(CommentPageLinks& links, const QStringList& ids) {
    constexpr qsizetype kIdsPerQuery = 500;
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerQuery) {
        const QStringList chunk = ids.mid(at, kIdsPerQuery);
        bool ok = false;
        // The first record of an id, as a look-up of that id alone answers.
        for (const auto& c : store::findAll<CD_Org_Ann_Comment>(store::Attr(kMsgId).in(chunk), {}, -1, &ok))
            if (!links.comments.contains(c->msg_id())) links.comments.insert(c->msg_id(), c);
        if (!ok) return false;
        for (const auto& m : store::findAll<CD_Message>(store::Attr(kMsgId).in(chunk), {}, -1, &ok))
            if (!links.messages.contains(m->msg_id())) links.messages.insert(m->msg_id(), m);
        if (!ok) return false;
    }
    return true;
}

// The people, organisations and memberships the page's records name (author and addressee),
// read in a few queries before its records are saved rather than one look-up each while they
// are: a look-up writes what is unsaved first, and would write a record being filled before
// its links are set (its row inserted, then updated). The first record of a key, as a look-up
// of it answers; a key with none is known to have none. False when the store could not be read
// (the records then look their links up one by one).
void collectLinkKeys(const QList<QVariantMap>& dics, QSet<QString>& uids, QSet<QString>& orgIds,
                     QSet<QString>& members) {
    for (const QVariantMap& dic : dics) {
        for (const auto& [uidKey, orgKey] : {std::pair{"my_uid", "org_id"}, std::pair{"to_uid", "to_org_id"}}) {
            const QString uid = CoreDataModelManagerBase::textOf(dic.value(QLatin1String(uidKey)));
            const QString orgId = CoreDataModelManagerBase::textOf(dic.value(QLatin1String(orgKey)));
            if (!uid.isEmpty()) uids.insert(uid);
            if (!orgId.isEmpty()) orgIds.insert(orgId);
            if (!uid.isEmpty() && !orgId.isEmpty()) members.insert(orgId + u'\n' + uid);
        }
        collectLinkKeys(RecordManagerSupport::dictionaryEntries(dic.value(kReplies)), uids, orgIds, members);
    }
}

bool prefetchLinks(CommentPageLinks& links, const QList<QVariantMap>& dics) {
    constexpr qsizetype kKeysPerQuery = 500;
    QSet<QString> uidSet, orgSet, memberSet;
    collectLinkKeys(dics, uidSet, orgSet, memberSet);
    const QStringList uids(uidSet.cbegin(), uidSet.cend()), orgIds(orgSet.cbegin(), orgSet.cend());
    QHash<QString, std::shared_ptr<CD_User>> users;
    QHash<QString, std::shared_ptr<CD_Organization>> organizations;
    QHash<QString, std::shared_ptr<CD_OrganizationUser>> members;
    for (qsizetype at = 0; at < uids.size(); at += kKeysPerQuery) {
        bool ok = false;
        // In key order: the first record of a key comes first.
        for (const auto& user : store::findAll<CD_User>(store::Attr(QStringLiteral("uid")).in(uids.mid(at, kKeysPerQuery)),
                                                        {}, -1, &ok))
            if (!users.contains(user->uid())) users.insert(user->uid(), user);
        if (!ok) return false;
        for (qsizetype orgAt = 0; orgAt < orgIds.size(); orgAt += kKeysPerQuery) {
            const auto found = store::findAll<CD_OrganizationUser>(
                store::Attr(QStringLiteral("uid")).in(uids.mid(at, kKeysPerQuery)) &&
                    store::Attr(QStringLiteral("org_id")).in(orgIds.mid(orgAt, kKeysPerQuery)),
                {}, -1, &ok);
            if (!ok) return false;
            for (const auto& member : found) {
                const QString key = member->org_id() + u'\n' + member->uid();
                if (memberSet.contains(key) && !members.contains(key)) members.insert(key, member);
            }
        }
    }
    for (qsizetype at = 0; at < orgIds.size(); at += kKeysPerQuery) {
        bool ok = false;
        for (const auto& org : store::findAll<CD_Organization>(
                 store::Attr(QStringLiteral("org_id")).in(orgIds.mid(at, kKeysPerQuery)), {}, -1, &ok))
            if (!organizations.contains(org->org_id())) organizations.insert(org->org_id(), org);
        if (!ok) return false;
    }
    for (const QString& uid : uids) links.users.insert(uid, users.value(uid));
    for (const QString& orgId : orgIds) links.organizations.insert(orgId, organizations.value(orgId));
    for (const QString& key : std::as_const(memberSet)) links.members.insert(key, members.value(key));
    return true;
}

CD_Org_Ann_CommentManager::CommentPtr saveComment(const QVariantMap& dic) {
    // The record as given: its "_id" is taken as "msg_id" by the fills below, without a copy.
    const QVariantMap& data = dic;
    const QString msgId = commentIdOf(dic);
    CommentPageLinks* const page = gCommentPageLinks && gCommentPageLinks->prefetched && !msgId.isEmpty()
                                       ? gCommentPageLinks
                                       : nullptr;
    CD_Org_Ann_CommentManager::CommentPtr comment;
    if (page) {
        comment = page->comments.value(msgId);
        if (!comment && (comment = store::create<CD_Org_Ann_Comment>())) page->comments.insert(msgId, comment);
    } else {
        comment = RecordManagerSupport::findOrCreate<CD_Org_Ann_Comment>(kMsgId, msgId);
    }
    if (!comment) return nullptr;
    CD_MessageManager::fillRenamingId(*comment, data);

    if (page) {
        // Saved with the comment below, in one write of both.
        std::shared_ptr<CD_Message>& message = page->messages[msgId];
        message = CD_MessageManager::fillWithDictionary(data, message);
        comment->setMessage(message);
    } else {
        comment->setMessage(CD_MessageManager::saveWithDictionary(data));
    }
    comment->setMyOrg(organizationOf(comment->org_id()));
    if (const auto user = userOf(comment->my_uid())) comment->setMyUser(*user);
    comment->setMyOrgUser(memberOf(comment->my_uid(), comment->org_id()));
    comment->setToOrg(organizationOf(comment->to_org_id()));
    if (const auto user = userOf(comment->to_uid())) comment->setToUser(*user);
    comment->setToOrgUser(memberOf(comment->to_uid(), comment->to_org_id()));

    // Replies sit in a list, where the key renaming does not reach: a reply still carries
    // the server's "_id" until it is saved itself.
    const QList<QVariantMap> replies = RecordManagerSupport::dictionaryEntries(data.value(kReplies));
    if (!replies.isEmpty()) {
        const QVariantMap& first = replies.first();
        const QVariant id = first.contains(kMsgId) ? first.value(kMsgId) : first.value(QStringLiteral("_id"));
        comment->setReserve(CoreDataModelManagerBase::textOf(id));
    }
    comment->save();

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

QList<CD_Org_Ann_CommentManager::CommentPtr> CD_Org_Ann_CommentManager::saveWithDictionaries(
    const QList<QVariantMap>& dics) {
    return platform::store::ObjectStore::onStoreThread([&] {
        // The records of the page link to the same few people and organisations; nothing
        // stores or drops one of those while the page is saved.
        CommentPageLinks links;
        QStringList ids;
        collectCommentIds(dics, ids);
        links.prefetched = prefetchComments(links, ids);
        if (links.prefetched && !prefetchLinks(links, dics)) {
            links.users.clear();
            links.organizations.clear();
            links.members.clear();
        }
        CommentPageLinks* const outer = std::exchange(gCommentPageLinks, &links);
        QList<CommentPtr> saved;
        for (const QVariantMap& dic : dics)
            if (CommentPtr comment = saveWithDictionary(dic)) saved << comment;
        gCommentPageLinks = outer;
        return saved;
    });
}

CD_Org_Ann_CommentManager::CommentPtr CD_Org_Ann_CommentManager::getModelByMsgId(const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_CommentManager::CommentPtr {
        return store::findFirstByAttribute<CD_Org_Ann_Comment>(kMsgId, msgId);
    });
}
