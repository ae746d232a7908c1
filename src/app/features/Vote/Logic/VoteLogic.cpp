/*
 * Sends the vote operations and turns their replies into stored records or row models. Each
 * operation checks its arguments first and answers a refusal through pollrequest; otherwise it
 * adds the user's own id with withMe() and sends. Replies about votes pass through CD_VoteManager,
 * so callbacks get the stored records rather than the raw maps. Loading an announcement's votes
 * also rewrites the vote list of its stored copy. The export is handed whole to
 * pollrequest::exportFile().
 */
#include "VoteLogic.h"

#include <QtCore/QLoggingCategory>

#include <QtCore/QVariantList>

#include "foundation/RtData.h"
#include "PollRequest.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "client/GetData/GetData.h"
#include "VotedUserModel.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Given to refuse() as the file part of the diagnostic line, in place of a real path.
constexpr const char* kVoteSource = "features/Vote/Logic/VoteLogic";

// The parameters of a request with the session's user id already in them. Entries are inserted
// after "my_uid", so an entry with that key would replace it.
QVariantMap withMe(std::initializer_list<std::pair<QString, QVariant>> more) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    for (const auto& [k, v] : more) p.insert(k, v);
    return p;
}

}  // namespace

void VoteLogic::announceVotingByVoteId(const QString& voteId, const QStringList& itemIds, bool isAnonymous,
                                       const std::shared_ptr<CD_Organization>& org, Callback callback) {
    // The null test on `org` has to stand before org_id() is read; the diagnostic below repeats it
    // because a null organisation also ends up there.
    if (voteId.isEmpty() || itemIds.isEmpty() || !org || org->org_id().isEmpty()) {
        // Only the ids: who answers an anonymous vote is never written anywhere.
        pollrequest::refuse(kVoteSource, "+[VoteLogic announceVotingByVoteId:itemIds:isAnonymous:org:callback:]",
                            __LINE__,
                            QStringLiteral("voteId:%1, voteItems:%2, orgModel:%3")
                                .arg(voteId, itemIds.join(QLatin1Char(',')), org ? org->org_id() : QStringLiteral("(null)")),
                            callback);
        return;
    }
    // The option ids travel as a list, but the anonymity flag travels as the text "1" or "0", not
    // as a boolean.
    QVariantMap p = withMe({{QStringLiteral("vote_id"), voteId},
                            {QStringLiteral("vote_item_ids"), QVariant(itemIds)},
                            {QStringLiteral("is_anonymous"), isAnonymous ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("org_id"), org->org_id()},
                            {QStringLiteral("org_name"), org->org_name()}});
    // The member row is looked up for this user in this organisation. Without one the key
    // "org_remark" is left out altogether instead of being sent empty.
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), org->org_id()))
        p.insert(QStringLiteral("org_remark"), member->displayName());
    // The reply goes on untouched, failures included. The wrapper is there because `callback` may
    // be empty, and calling an empty std::function throws.
    pollrequest::ask(kVotingRoute, p, [callback](const RtData& r) {
        if (callback) callback(r);
    });
}

void VoteLogic::getVotesByAnnounceOriId(const QString& oriNoticeId, const QString& announceId,
                                        const QString& toOrgId, Callback callback) {
    // Only the original id is checked, since it is the only one sent. `announceId` and `toOrgId`
    // merely pick the stored copy once the reply is in.
    if (oriNoticeId.isEmpty()) {
        pollrequest::refuse(kVoteSource, "+[VoteLogic getVotesByAnnounceOriId:announceId:callback:]", __LINE__,
                            QStringLiteral("ori is empty"), callback);
        return;
    }
    pollrequest::ask(kVotesRoute, withMe({{QStringLiteral("ori_notice_id"), oriNoticeId}}),
                     [announceId, toOrgId, callback](const RtData& reply) {
                         // A working copy, because the data is replaced below and `reply` is
                         // const. On a failed status it reaches the callback as it came.
                         RtData r = reply;
                         if (r.status()) {
                             QList<std::shared_ptr<CD_Vote>> votes;
                             // `votes` and `ids` grow together, so position n in one matches
                             // position n in the other. A reply with the ids "5", "6,7" and "8"
                             // gives two votes and the ids "5" and "8".
                             QStringList ids;
                             for (const QVariant& entry : r.data().toList()) {
                                 // The id is tested before saving, so a skipped vote is not stored
                                 // either. Joined with others, "6,7" would read back as two votes,
                                 // "6" and "7".
                                 const QVariantMap dict = entry.toMap();
                                 // The announcement keeps its vote ids joined by ",".
                                 if (dict.value(QStringLiteral("vote_id")).toString().contains(QLatin1Char(',')))
                                     continue;
                                 // A null result means there is no record to show, so the entry is
                                 // missing from both lists.
                                 if (const auto vote = CD_VoteManager::saveWithDictionary(dict)) {
                                     votes << vote;
                                     ids << vote->vote_id();
                                 }
                             }
                             // The list is replaced, not merged: votes absent from the reply drop
                             // out, and an empty reply empties it. If there is no such copy, or
                             // storing it fails, the callback still gets the votes.
                             if (auto copy = AnnouncementChatManager::getModelByID(announceId, toOrgId)) {
                                 copy->voteIds = ids;
                                 if (!AnnouncementChatManager::updateModel(*copy))
                                     qCWarning(lcDatabase) << "the votes of an announcement copy were not stored";
                             }
                             // Receivers must ask the QVariant for exactly this list type, as
                             // value<>() gives an empty list for a type it cannot convert.
                             r.setData(QVariant::fromValue(votes));
                         }
                         if (callback) callback(r);
                     });
}

void VoteLogic::getVoteDetailByVoteId(const QString& voteId, Callback callback) {
    if (voteId.isEmpty()) {
        pollrequest::refuse(kVoteSource, "+[VoteLogic getVoteDetailByVoteId:callback:]", __LINE__,
                            QStringLiteral("voteId is empty"), callback);
        return;
    }
    pollrequest::ask(kDetailRoute, withMe({{QStringLiteral("vote_id"), voteId}}), [callback](const RtData& reply) {
        RtData r = reply;
        // The raw map is replaced by the shared pointer that saveWithDictionary() returns. A
        // failed reply skips this, so its data is no vote record and the status has to be checked
        // first.
        if (r.status()) r.setData(QVariant::fromValue(CD_VoteManager::saveWithDictionary(r.data().toMap())));
        if (callback) callback(r);
    });
}

void VoteLogic::getVotedUserListByVoteItemId(const QString& voteItemId, Callback callback) {
    if (voteItemId.isEmpty()) {
        pollrequest::refuse(kVoteSource, "+[VoteLogic getVotedUserListByVoteItemId:callback:]", __LINE__,
                            QStringLiteral("voteItemId is empty"), callback);
        return;
    }
    pollrequest::ask(kVotersRoute, withMe({{QStringLiteral("vote_item_id"), voteItemId}}),
                     [callback](const RtData& reply) {
                         RtData r = reply;
                         // The voters are turned into rows in reply order and not stored, so each
                         // call asks the server again.
                         if (r.status()) {
                             QList<VotedUserModel> rows;
                             for (const QVariant& entry : r.data().toList()) rows << VotedUserModel(entry.toMap());
                             r.setData(QVariant::fromValue(rows));
                         }
                         if (callback) callback(r);
                     });
}

void VoteLogic::exportVoteDetailToExcelByVote(const std::shared_ptr<CD_Vote>& vote, Callback callback,
                                              Progress progress) {
    if (!vote || vote->vote_id().isEmpty()) {
        pollrequest::refuse(kVoteSource, "+[VoteLogic exportVoteDetailToExcelByVote:callback:progressCB:]",
                            __LINE__, QStringLiteral("vote is empty"), callback);
        return;
    }
    // The title and the HTTP token go along with the id, because this request leaves over HTTP
    // instead of through ask().
    const QVariantMap p = withMe({{QStringLiteral("vote_id"), vote->vote_id()},
                                  {QStringLiteral("vote_title"), vote->vote_title()},
                                  {QStringLiteral("token"), GetData::data().strHttpToken()}});
    // Names the reply key that holds the spreadsheet's Base64 text.
    pollrequest::exportFile(kExportRoute, p, QStringLiteral("voted_users_excel"), callback, progress);
}
