/*
 * Carries out the tag operations of one tag type: it builds the request, sends it through GetData,
 * and on the reply updates the local tag store or settings row before handing the result to the
 * caller. Request and reply keys come from kind_, so the same code serves the different types,
 * while type 8 also carries an industry id through requests, reads and writes. That id is taken
 * when a call starts and captured for the reply, so a change of industry meanwhile cannot file the
 * answer under the wrong one. Failed local writes are logged and do not become failures for the
 * caller.
 */
#include "HobbyAndIntrestBaseLogic.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "stores/UserTagInfoManager.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "uikit/UINotify.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kTagMyUid = QStringLiteral("my_uid");
const QString kTagOptUid = QStringLiteral("opt_uid");
const QString kTagIndustryId = QStringLiteral("industry_id");
// Tags of this type are kept per industry as well as per owner, so the branches testing for it
// pass an industry id on or use IndustryTagManager.
constexpr qint64 kIndustryLogicType = 8;

// Entries that are not texts are dropped, and a value that is no list gives an empty result.
// Callers that must tell "no list" from "no names" check that before calling.
QStringList tagNamesOf(const QVariant& value) {
    QStringList out;
    for (const QVariant& v : value.toList()) {
        if (v.typeId() == QMetaType::QString) out << v.toString();
    }
    return out;
}

}  // namespace

HobbyAndIntrestBaseLogic::HobbyAndIntrestBaseLogic(qint64 tagType) : tagType_(tagType), kind_(TagKind::of(tagType)) {}

// The tag type must be one that has a store, since the result of storeFor is dereferenced here.
HobbyAndInterestManagerBase& HobbyAndIntrestBaseLogic::store() const {
    return *HobbyAndInterestManagerBase::storeFor(tagType_);
}

// An empty industry id leaves its key out of the body altogether; getSysRecommendTags, which has
// to send the key even then, builds its own body.
QVariantMap HobbyAndIntrestBaseLogic::requestBody(const QString& industryId) const {
    QVariantMap body{{kTagMyUid, GetData::data().myUid()}};
    if (!industryId.isEmpty()) body.insert(kTagIndustryId, industryId);
    return body;
}

HobbyAndIntrestBaseLogic::TagList HobbyAndIntrestBaseLogic::storedOf(const QString& uid, const QString& industryId) {
    if (tagType_ == kIndustryLogicType) return IndustryTagManager::shareInstance().getModelsByUid(uid, industryId);
    return store().getModelsByUid(uid);
}

// Turns the server's entries into records fit for one owner's rows. With uid "7", an entry without
// an owner is taken as his, while one naming "9" is dropped; for type 8 the industry is treated
// the same way.
HobbyAndIntrestBaseLogic::TagList HobbyAndIntrestBaseLogic::recordsOf(const QVariantList& list, const QString& uid,
                                                                      const QString& industryId) const {
    TagList out;
    out.reserve(list.size());
    for (const QVariant& entry : list) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        std::optional<TagRecord> r = TagRecord::initWithDictionaryFromNet(tagType_, entry.toMap());
        // An entry without an owner tag id is left out, as removing a tag or changing its review
        // setting refers to it by that id.
        if (!r || r->strOwnerTagId.isEmpty()) continue;
        // An entry names its owner and industry; one of another owner or industry does not
        // belong in this owner's rows and would overwrite someone else's.
        if (r->strUid.isEmpty()) r->strUid = uid;
        if (r->strUid != uid) continue;
        if (tagType_ == kIndustryLogicType) {
            if (r->industry_id.isEmpty()) r->industry_id = industryId;
            if (r->industry_id != industryId) continue;
        }
        out << std::move(*r);
    }
    return out;
}

// The owner and industry are passed beside the records, so the store knows whose rows are meant
// even when the list is empty.
void HobbyAndIntrestBaseLogic::mergeList(const QString& uid, const QVariantList& list, const QString& industryId) {
    if (!store().mergeModelsOfOwner(uid, recordsOf(list, uid, industryId), industryId))
        qCWarning(lcDatabase) << "the server's tag list was not stored";
}

void HobbyAndIntrestBaseLogic::savaTagListToDB(const QString& uid, const QVariantList& list) {
    mergeList(uid, list, industryOfCall());
}

HobbyAndIntrestBaseLogic::TagList HobbyAndIntrestBaseLogic::getTagListFromDbBy(const QString& uid) {
    return storedOf(uid, industryOfCall());
}

// The sum covers the locally stored rows and sends no request, so it is as recent as the last
// stored list; with no rows it is 0.
qint64 HobbyAndIntrestBaseLogic::getBeGoodCountByUid(const QString& uid) {
    qint64 sum = 0;
    for (const TagRecord& r : getTagListFromDbBy(uid)) sum += r.iBeGood;
    return sum;
}

// For type 8 the marks of the current industry alone are cleared, so the selections made under
// other industries remain.
void HobbyAndIntrestBaseLogic::setAllTagsIsUnselected() {
    if (tagType_ == kIndustryLogicType) {
        if (!IndustryTagManager::shareInstance().setModelAllUnselectedByIndustryId(industryOfCall()))
            qCWarning(lcDatabase) << "the industry's tag marks were not cleared";
    } else if (!store().setModelAllUnselected()) {
        qCWarning(lcDatabase) << "the tag marks were not cleared";
    }
}

// The callback can run twice: at once with the stored rows, then with the merged rows when the
// reply arrives. Callers must therefore replace what they show and not append to it. The reply
// uses this object, which has to live until then.
void HobbyAndIntrestBaseLogic::getTagListBy(const QString& uid, TagListCallback callback) {
    const QString industryId = industryOfCall();
    if (callback) callback(storedOf(uid, industryId));
    QVariantMap body = requestBody(industryId);
    body.insert(kTagOptUid, uid);
    const QString relationKey = kind_->relationKey();
    GetData::data().tagRequest(tagType_, TagOperation::GetList, body,
                               [this, uid, industryId, relationKey, callback](const QVariant& data) {
                                   const QVariantMap d = data.toMap();
                                   mergeList(uid, d.value(relationKey).toList(), industryId);
                                   // The rows are read back from the store instead of taken from
                                   // the reply, so the caller gets what was really kept. This runs
                                   // before the settings row is written, so a callback reading the
                                   // settings still finds the earlier row.
                                   if (callback) callback(storedOf(uid, industryId));
                                   // The settings row is the asked owner's: a reply naming
                                   // someone else does not write over his.
                                   if (!UserTagInfoManager::shareInstance().insertModel(UserTagInfoModel::initWithDictionaryFromNet(
                                           d.value(QStringLiteral("user_tag_info")).toMap(), uid)))
                                       qCWarning(lcDatabase) << "the tag settings row was not stored";
                               });
}

// The tag is stored and reported after the server has accepted it, not before. A name exactly at
// the limit is still sent; a longer one shows the notice and ends in the failure block without a
// request.
void HobbyAndIntrestBaseLogic::addTagBy(const QString& tagName, TagCallback callback, Failure failure) {
    // A name past the bound both sides hold is not sent.
    if (tagName.size() > FieldLimits::kTagName) {
        UINotify::notifyCenterWithText(FieldLimits::kTooLongText);
        if (failure) failure();
        return;
    }
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->nameKey(), tagName);
    GetData::data().tagRequest(
        tagType_, TagOperation::Add, body,
        [this, industryId, callback, failure](const QVariant& data) {
            std::optional<TagRecord> r = TagRecord::initWithDictionaryFromNet(tagType_, data.toMap());
            if (!r || r->strOwnerTagId.isEmpty()) {  // nothing that could be stored
                if (failure) failure();
                return;
            }
            // The owner and industry are filled in before the insert, because the local reads look
            // rows up by them.
            if (r->strUid.isEmpty()) r->strUid = GetData::data().myUid();
            if (tagType_ == kIndustryLogicType && r->industry_id.isEmpty()) r->industry_id = industryId;
            // The server holds the tag: the screens are answered with it; a copy not stored is
            // fetched again with the next list.
            const bool stored = store().insertModel(*r) &&
                                (tagType_ == kIndustryLogicType
                                     ? IndustryTagManager::shareInstance().setModelSelectedByTagId(r->strTagId, industryId, true)
                                     : store().setModelSelectedByTagId(r->strTagId, true));
            if (!stored) qCWarning(lcDatabase) << "an added tag was not stored";
            if (callback) callback(r);
        },
        failure);
}

// Removes the tag on the server first and then locally. The record reported back is the reply's
// entry, else the stored row, else a bare one holding the type and ids, so the callback receives a
// record in each case.
void HobbyAndIntrestBaseLogic::removeTagBy(const QString& ownerTagId, TagCallback callback, Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->ownerTagIdKey(), ownerTagId);
    GetData::data().tagRequest(
        tagType_, TagOperation::Remove, body,
        [this, ownerTagId, industryId, callback](const QVariant& data) {
            // The entry is gone on the server whatever the reply holds: a reply that names no
            // readable entry still removes the one asked for.
            std::optional<TagRecord> r = TagRecord::initWithDictionaryFromNet(tagType_, data.toMap());
            // The stored row must be looked up before deleteModel below, while it can still be
            // found.
            if (!r) r = storedEntry(ownerTagId, industryId);
            if (!r) {
                r = TagRecord{};
                r->tagType = tagType_;
            }
            // A record without its id could not point the store to the row to delete, so the
            // requested id is put in.
            if (r->strOwnerTagId.isEmpty()) r->strOwnerTagId = ownerTagId;
            if (tagType_ == kIndustryLogicType && r->industry_id.isEmpty()) r->industry_id = industryId;
            if (!store().deleteModel(*r)) qCWarning(lcDatabase) << "a removed tag stays stored";
            if (callback) callback(r);
        },
        failure);
}

// Here status means that reviews are allowed, while the server's field means that they are
// forbidden, hence the inversion: true sends 0 and false sends 1.
void HobbyAndIntrestBaseLogic::setTagReviewAbleBy(const QString& ownerTagId, bool status, TagCallback callback,
                                                  Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->ownerTagIdKey(), ownerTagId);
    body.insert(QStringLiteral("is_forbid_comment"), status ? 0 : 1);
    GetData::data().tagRequest(
        tagType_, TagOperation::SetReviewAble, body,
        [this, ownerTagId, industryId, status, callback](const QVariant&) {
            std::optional<TagRecord> r = tagType_ == kIndustryLogicType
                                             ? IndustryTagManager::shareInstance().getModelByOwnerTagId(ownerTagId, industryId)
                                             : store().getModelByOwnerTagId(ownerTagId);
            if (r) {
                r->bIsReviewAble = status;
                if (!store().updateModel(*r)) qCWarning(lcDatabase) << "a tag's review setting was not stored";
            }
            if (callback) callback(r);
        },
        failure);
}

// The suggestions go straight to the caller and are not stored. The ids passed in are sent along
// with the wanted count, and entries without a name are dropped, so fewer names than the server
// listed may arrive.
void HobbyAndIntrestBaseLogic::getRecommendTagListBy(qint64 count, const QStringList& exsitTagId,
                                                     NamesCallback callback, Failure failure) {
    QVariantMap body = requestBody(industryOfCall());
    body.insert(kind_->countKey(), count);
    body.insert(kind_->existsIdsKey(), exsitTagId);
    const QString listKey = kind_->randomListKey();
    const QString nameKey = kind_->nameKey();
    GetData::data().tagRequest(
        tagType_, TagOperation::GetRecommendList, body,
        [listKey, nameKey, callback](const QVariant& data) {
            QStringList names;
            for (const QVariant& entry : data.toMap().value(listKey).toList()) {
                const QString name = PNDictionary::stringForKey(entry.toMap(), nameKey);
                if (!name.isEmpty()) names << name;
            }
            if (callback) callback(names);
        },
        failure);
}

// Answers from the saved list while it is fresh and otherwise asks the server and saves the answer
// with the time. No value means that no list is held, which differs from an empty list, where the
// server did send one but it had no names.
void HobbyAndIntrestBaseLogic::getSysRecommendTags(StoredNamesCallback callback) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString timeKey = kind_->sysRecommendTimeKey();
    const QString tagsKey = kind_->sysRecommendTagsKey();
    // A stored time ahead of the clock counts as fresh.
    if (platform::nowSeconds() - defaults.doubleForKey(timeKey) < kSysRecommendFreshSeconds) {
        if (callback) {
            const std::optional<QVariantList> stored = defaults.arrayForKey(tagsKey);
            callback(stored ? std::optional<QStringList>(tagNamesOf(*stored)) : std::nullopt);
        }
        return;
    }
    const QString namesKey = kind_->namesKey();
    // The request always names an industry for kind 8, the current one or none.
    QVariantMap body{{kTagMyUid, GetData::data().myUid()}};
    if (tagType_ == kIndustryLogicType) body.insert(kTagIndustryId, industryOfCall());
    GetData::data().tagRequest(tagType_, TagOperation::GetSysRecommendTags, body,
                               [timeKey, tagsKey, namesKey, callback](const QVariant& data) {
                                   platform::UserDefaults& d = platform::UserDefaults::standard();
                                   const QVariant list = data.toMap().value(namesKey);
                                   std::optional<QStringList> names;
                                   if (list.typeId() == QMetaType::QVariantList) {
                                       // The filtered names are saved, not the raw list, so a
                                       // later answer from the saved copy matches this one.
                                       names = tagNamesOf(list);
                                       d.setObject(QVariant(*names), tagsKey);
                                   } else {
                                       // A reply without a list also drops the old one, so
                                       // outdated names are neither returned here nor found by
                                       // filterTagsByKey.
                                       d.removeObjectForKey(tagsKey);
                                   }
                                   // The time is set even when no list came, so the server is not
                                   // asked again until the period has passed; until then callers
                                   // get no value.
                                   d.setDouble(platform::nowSeconds(), timeKey);
                                   d.synchronize();
                                   if (callback) callback(names);
                               });
}

// Keeps the order of the names and ignores case: the key "ab" keeps "Abc" and "cab" but not "acb".
// The early return matters because every text contains the empty one, so an empty key would
// otherwise keep them all.
QStringList HobbyAndIntrestBaseLogic::filterNames(const QStringList& names, const QString& key) {
    QStringList kept;
    if (key.isEmpty()) return kept;
    for (const QString& name : names) {
        if (name.contains(key, Qt::CaseInsensitive)) kept << name;
    }
    return kept;
}

// Searches the list saved by getSysRecommendTags and sends no request. The callback is called
// inside the pool task, so a caller that touches widgets must first return to the GUI thread. It
// gets no value when no list is saved and an empty list when nothing matches.
void HobbyAndIntrestBaseLogic::filterTagsByKey(const QString& key, StoredNamesCallback callback) {
    const QString tagsKey = kind_->sysRecommendTagsKey();
    platform::runInPool([key, tagsKey, callback] {
        const std::optional<QVariantList> stored = platform::UserDefaults::standard().arrayForKey(tagsKey);
        std::optional<QStringList> kept;
        if (stored) kept = filterNames(tagNamesOf(*stored), key);
        if (callback) callback(kept);
    });
}

// Shared path of the settings switches: the same flag is sent under every given key, and apply
// repeats the change on the local row once the server has answered. The keys and apply must
// therefore describe the same fields, or the row would differ from what was sent.
void HobbyAndIntrestBaseLogic::changeSettings(const QString& uid, const QStringList& keys, bool flag,
                                              bool volunteersOnly, std::function<void(UserTagInfoModel&)> apply,
                                              SettingsCallback callback, Failure failure, const QString& industryId) {
    QVariantMap body{{kTagMyUid, GetData::data().myUid()}, {kTagOptUid, uid}};
    for (const QString& key : keys) body.insert(key, flag ? 1 : 0);
    if (!industryId.isEmpty()) body.insert(kTagIndustryId, industryId);
    auto done = [apply, callback](const QVariant&) {
        UserTagInfoManager& settings = UserTagInfoManager::shareInstance();
        // The row changed is the signed-in user's, looked up when the reply arrives; uid goes into
        // the request alone.
        const QString me = GetData::data().myUid();
        std::optional<UserTagInfoModel> row = settings.getModelByUid(me);
        // The server took the change: a user whose row was never fetched gets one, so that
        // what the screens read next is what the server holds.
        if (row) {
            apply(*row);
            if (!settings.updateModel(*row)) qCWarning(lcDatabase) << "the tag settings row was not stored";
        } else {
            // The new row has default values in the fields that apply does not set, until a
            // fetched settings row is stored.
            row = UserTagInfoModel();
            row->strUid = me;
            apply(*row);
            if (!settings.insertModel(*row)) qCWarning(lcDatabase) << "the tag settings row was not stored";
        }
        if (callback) callback(row);
    };
    GetData& session = GetData::data();
    // The two requests share the body and the reply handling, so the flag decides just which of
    // them is sent.
    if (volunteersOnly) {
        session.setTagOnlyShowVolunteer(body, done, std::move(failure));
    } else {
        session.setTagDontDisturb(body, done, std::move(failure));
    }
}

void HobbyAndIntrestBaseLogic::setHobbyDisturb(const QString& uid, bool on, SettingsCallback callback,
                                               Failure failure) {
    changeSettings(uid, {QStringLiteral("user_hobby_donot_disturb")}, on, false,
                   [on](UserTagInfoModel& m) { m.bIsHobbyDontDisturb = on; }, std::move(callback), std::move(failure));
}

// One switch covers two settings, so both keys are sent and both fields set together; the tutor
// and voice switches below work the same way.
void HobbyAndIntrestBaseLogic::setNeedAndAdeptDisturb(const QString& uid, bool on, SettingsCallback callback,
                                                      Failure failure) {
    changeSettings(uid, {QStringLiteral("user_need_donot_disturb"), QStringLiteral("user_interest_donot_disturb")}, on,
                   false,
                   [on](UserTagInfoModel& m) {
                       m.bIsNeedDontDisturb = on;
                       m.bIsAdeptDontDisturb = on;
                   },
                   std::move(callback), std::move(failure));
}

void HobbyAndIntrestBaseLogic::setTutorDisturb(const QString& uid, bool on, SettingsCallback callback,
                                               Failure failure) {
    changeSettings(uid,
                   {QStringLiteral("user_tag_tutor_demand_donot_disturb"),
                    QStringLiteral("user_tag_tutor_supply_donot_disturb")},
                   on, false,
                   [on](UserTagInfoModel& m) {
                       m.bIsTutorDemandDontDisturb = on;
                       m.bIsTutorSupplyDontDisturb = on;
                   },
                   std::move(callback), std::move(failure));
}

void HobbyAndIntrestBaseLogic::setZeltaVoiceDisturb(const QString& uid, bool on, SettingsCallback callback,
                                                    Failure failure) {
    changeSettings(uid,
                   {QStringLiteral("user_tag_zvoc_problem_donot_disturb"),
                    QStringLiteral("user_tag_zvoc_answer_donot_disturb")},
                   on, false,
                   [on](UserTagInfoModel& m) {
                       m.bIsZeltaProblemDontDisturb = on;
                       m.bIsZeltaAnswerDontDisturb = on;
                   },
                   std::move(callback), std::move(failure));
}

// Passing true for volunteersOnly sends this through the volunteer request and not the
// do-not-disturb one.
void HobbyAndIntrestBaseLogic::setTagOnlyShowVolunteer(const QString& uid, bool on, SettingsCallback callback,
                                                       Failure failure) {
    changeSettings(uid, {QStringLiteral("is_only_show_volunteer")}, on, true,
                   [on](UserTagInfoModel& m) { m.bIsOnlyShowVolunteer = on; }, std::move(callback),
                   std::move(failure));
}

// The uid is not used, and no settings row is written: the person from the reply goes directly to
// the callback.
void HobbyAndIntrestBaseLogic::setTagVolunteer(const QString&, bool isVolunteer, PersonCallback callback,
                                               Failure failure) {
    GetData::data().setUserIsVolunteer(
        isVolunteer,
        [callback](const std::shared_ptr<CD_User_Protocol>& person) {
            if (callback) callback(person);
        },
        std::move(failure));
}

void IndustryTagLogic::setIndustryDisturb(const QString& uid, bool on, SettingsCallback callback, Failure failure) {
    // The id is copied so that the request and the later row change name the same industry, even
    // if the current one changes in between. When it is empty, the request carries no industry and
    // apply leaves the row's fields as they are.
    const QString industryId = industry_id_;
    changeSettings(uid, {QStringLiteral("user_tag_industry_donot_disturb")}, on, false,
                   [industryId, on](UserTagInfoModel& m) {
                       if (!industryId.isEmpty()) m.setIndustryDontDisturb(industryId, on);
                   },
                   std::move(callback), std::move(failure), industryId);
}
