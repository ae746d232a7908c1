#pragma once
// The server side of vote announcements: casting a vote, loading the votes of an
// announcement and one vote, the voters of an option and the voter export. Every operation
// answers its callback exactly once on the main thread: the reply, a time-out, or at once an
// argument error when a check fails (then nothing is sent). Fetched votes are stored before
// the callback runs.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

class CD_Organization;
class CD_Vote;
class CD_Vote_Item;
class RtData;

class VoteLogic {
public:
    using Callback = std::function<void(const RtData&)>;
    using Progress = std::function<void(double)>;

    static inline const QString kVotingRoute = QStringLiteral("api.voteHandler.org_notice_voting");
    static inline const QString kVotesRoute = QStringLiteral("api.voteHandler.get_votes_by_ori_notice_id");
    static inline const QString kDetailRoute = QStringLiteral("api.voteHandler.get_vote_detail");
    static inline const QString kVotersRoute = QStringLiteral("api.voteHandler.get_org_notice_voted_users");
    static inline const QString kExportRoute =
        QStringLiteral("api.voteHandler.export_org_notice_voted_users_to_excel");

    // Casts the user's vote for the options (in the caller's order) in the organisation of
    // the announcement's copy. The member's display name goes as "org_remark" when he has a
    // member row there. Nothing is stored: reload the vote after a success.
    static void announceVotingByVoteId(const QString& voteId, const QStringList& itemIds, bool isAnonymous,
                                       const std::shared_ptr<CD_Organization>& org, Callback callback);
    // The votes of the first-published announcement; on success they are stored and the
    // stored copy (announceId, toOrgId) gets their ids, in reply order, as its vote list. The
    // data becomes the list of stored votes (QList<std::shared_ptr<CD_Vote>>). A vote whose id
    // holds "," cannot be listed and is left out.
    static void getVotesByAnnounceOriId(const QString& oriNoticeId, const QString& announceId,
                                        const QString& toOrgId, Callback callback);
    // One vote; on success stored and the data becomes the stored record.
    static void getVoteDetailByVoteId(const QString& voteId, Callback callback);
    // The voters of one option; the data becomes a QList<VotedUserModel>.
    static void getVotedUserListByVoteItemId(const QString& voteItemId, Callback callback);
    // The voters as a spreadsheet in the file cache; the data becomes its path.
    static void exportVoteDetailToExcelByVote(const std::shared_ptr<CD_Vote>& vote, Callback callback,
                                              Progress progress);
};
