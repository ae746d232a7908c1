// People by tags: the server chooses the people; the logic stores each person and his entries
// of the kind found, hands the people on, and then marks which of the asker's own tags the
// search used (the paired kind's table for a search by names, the kind's own by ids).
#include <QtCore/QLoggingCategory>

#include "HobbyAndIntrestBaseLogic.h"

#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "TagManagerHandler.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "store/ObjectStore.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

constexpr qint64 kSearchIndustryKind = 8;

QString searchUidOf(const QVariantMap& person) {
    for (const char* key : {"uid", "my_uid"}) {
        const QVariant v = person.value(QString::fromLatin1(key));
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) return v.toString();
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return QString::number(v.toLongLong());
    }
    return {};
}

}  // namespace

void HobbyAndIntrestBaseLogic::storeFoundUsers(qint64 kind, const QVariantMap& data, const QString& industryId,
                                               bool replaceOwners, UserListResult& result) {
    const TagKind* found = TagKind::of(kind);
    // An answer past the bound both sides hold is taken only that far.
    const QVariantList people = data.value(found->key("random_%1_user_list")).toList().mid(0, FieldLimits::kTagSearchUsers);
    const QString relationKey = found->relationKey();
    // The people in one save of the object store.
    platform::store::ObjectStore::onStoreThread([&] {
        result.my_user = CD_UserManager::createWithDictionary(data);
        for (const QVariant& entry : people) {
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            if (auto user = CD_UserManager::createWithDictionary(entry.toMap())) result.opt_users << user;
        }
        if (result.my_user || !result.opt_users.isEmpty()) platform::store::saveAndWait();
    });
    // Their entries in one transaction of the kind's table.
    HobbyAndInterestManagerBase::OwnerEntries owners;
    for (const QVariant& entry : people) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap person = entry.toMap();
        const QString uid = searchUidOf(person);
        QList<TagRecord> records;
        for (const QVariant& tag : person.value(relationKey).toList()) {
            if (tag.typeId() != QMetaType::QVariantMap) continue;
            std::optional<TagRecord> r = TagRecord::initWithDictionaryFromNet(kind, tag.toMap());
            if (!r || r->strOwnerTagId.isEmpty()) continue;
            if (r->strUid.isEmpty()) r->strUid = uid;
            // A person's list holds his entries: one naming another owner would overwrite
            // someone else's row.
            if (!uid.isEmpty() && r->strUid != uid) continue;
            if (kind == kSearchIndustryKind) {
                if (r->industry_id.isEmpty()) r->industry_id = industryId;
                if (r->industry_id != industryId) continue;
            }
            records << *r;
        }
        owners.append({uid, records});
    }
    // The screens are answered with what the server found; what is not stored is found again.
    if (!HobbyAndInterestManagerBase::storeFor(kind)->storeFoundEntries(owners, industryId, replaceOwners))
        qCWarning(lcDatabase) << "the tags of the people found were not stored";
}

void HobbyAndIntrestBaseLogic::getUserListByTagName(qint64 kind, const QStringList& tagNames, qint64 userCount,
                                                    const QString& cityId, const QStringList& exsitUsersUid,
                                                    bool isOnlyShowVolunteer, UserListCallback callback,
                                                    Failure failure) {
    if (!TagKind::isValid(kind) || (kind == kSearchIndustryKind && tagType_ != kSearchIndustryKind)) {
        if (failure) failure();
        return;
    }
    // The industry of this call: the answer is stored and marked in it, whatever the logic's
    // industry is by then.
    const QString industryId = kind == kSearchIndustryKind ? industryOfCall() : QString();
    QVariantMap body = requestBody(industryId);
    body.insert(QStringLiteral("tagNames"), tagNames);
    body.insert(QStringLiteral("city_id"), cityId);
    body.insert(QStringLiteral("user_count"), userCount);
    body.insert(QStringLiteral("exists_uids_already"), exsitUsersUid);
    body.insert(QStringLiteral("only_show_volunteer"), isOnlyShowVolunteer ? 1 : 0);
    const qint64 markKind = TagManagerHandler::oppositeTagTypeWithTagType(kind);
    const quint64 ticket = HobbyAndInterestManagerBase::storeFor(markKind)->beginSearch();
    GetData::data().tagRequest(
        kind, TagOperation::GetUserListByTagName, body,
        [this, kind, markKind, industryId, tagNames, ticket, callback](const QVariant& data) {
            UserListResult result;
            storeFoundUsers(kind, data.toMap(), industryId, true, result);
            if (callback) callback(result);
            // After the callback: a caller reading the marks in it sees the previous search's.
            if (!HobbyAndInterestManagerBase::storeFor(markKind)->markSearched(tagNames, true, industryId, ticket))
                qCWarning(lcDatabase) << "the searched tags were not marked";
        },
        std::move(failure));
}

void HobbyAndIntrestBaseLogic::getUserListByTagsId(const QStringList& tagIds, qint64 userCount, const QString& cityId,
                                                   const QStringList& exsitUsersUid, UserListCallback callback,
                                                   Failure failure) {
    const QString industryId = industryOfCall();
    if (tagType_ == kSearchIndustryKind && industryId.isEmpty()) {
        if (failure) failure();
        return;
    }
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->key("%1_ids"), tagIds);
    body.insert(QStringLiteral("user_count"), QString::number(userCount));
    body.insert(QStringLiteral("city_id"), cityId);
    body.insert(QStringLiteral("exists_uids_already"), exsitUsersUid);
    const quint64 ticket = store().beginSearch();
    GetData::data().tagRequest(
        tagType_, TagOperation::GetUserListByIds, body,
        [this, industryId, tagIds, ticket, callback](const QVariant& data) {
            UserListResult result;
            storeFoundUsers(tagType_, data.toMap(), industryId, false, result);
            if (callback) callback(result);
            if (!store().markSearched(tagIds, false, industryId, ticket))
                qCWarning(lcDatabase) << "the searched tags were not marked";
        },
        std::move(failure));
}
