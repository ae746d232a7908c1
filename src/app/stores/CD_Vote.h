#pragma once
// A vote of an announcement with its options (CD_Vote_Item) as the server last sent them,
// the current user's own votes included, and the totals, shares and result order that the
// vote screens show.
#include "store/Entity.h"

class CD_Vote_Item;

#define CD_Vote_FIELDS(F)                                         \
    F(Text, vote_id, Vote_id)                                     \
    F(Text, vote_title, Vote_title)                               \
    F(Text, vote_content, Vote_content)                           \
    F(Text, vote_top_pic_url, Vote_top_pic_url)                   \
    F(Text, vote_top_pic_sid, Vote_top_pic_sid)                   \
    F(Text, vote_top_pic_filename, Vote_top_pic_filename)         \
    F(Int, vote_type, Vote_type)                                  \
    F(Int, anonymous_type, Anonymous_type)                        \
    F(Bool, is_multiselect, Is_multiselect)                       \
    F(Int, min_multiselect, Min_multiselect)                      \
    F(Int, max_multiselect, Max_multiselect)                      \
    F(Int, max_vote_count, Max_vote_count)                        \
    F(Int, one_vote_min_timespace, One_vote_min_timespace)        \
    F(Int, vote_close_time, Vote_close_time)                      \
    F(Bool, is_close, Is_close)                                   \
    F(Int, vote_result_visible_type, Vote_result_visible_type)    \
    F(Int, anovotusercount, Anovotusercount)                      \
    F(Int, nanovotusercount, Nanovotusercount)                    \
    F(Int, create_time, Create_time)                              \
    F(Int, modify_time, Modify_time)                              \
    F(ToMany, voteItems, VoteItems, CD_Vote_Item, vote)

class CD_Vote : public platform::store::ManagedObject {
    PN_ENTITY(CD_Vote, CD_Vote_FIELDS)
public:
    using ItemPtr = std::shared_ptr<CD_Vote_Item>;

    // Kinds of vote (vote_type).
    static constexpr qint64 kVoteTypeText = 1;
    static constexpr qint64 kVoteTypePicture = 2;

    // Sums over the options, recomputed at each call.
    qint64 myNanoVotCount() const;
    qint64 myAnoVotCount() const;
    // Votes the current user has cast.
    qint64 myVoteCount() const { return myAnoVotCount() + myNanoVotCount(); }
    qint64 nanoVotCount() const;
    qint64 anoVotCount() const;
    // All votes cast.
    qint64 voteCount() const { return nanoVotCount() + anoVotCount(); }
    // All voters.
    qint64 voteUserCount() const { return anovotusercount() + nanovotusercount(); }

    QList<ItemPtr> sortedVoteItemsBySeq() const;
    // The options by share, largest first (equal shares in seq order), each given the bar
    // colour of its position.
    QList<ItemPtr> sortedVoteItemsByVoteCountPercent() const;
    // The bar colour text of a position of the order by share.
    static QString getItemPercentColor(qint64 position);

    // Whether the results may be shown to the current user, a member of the publishing
    // organisation at the given level: always for "everyone"; once his votes reach
    // max_vote_count for "after taking part"; only to managers for "hidden".
    bool resultVisibleForLevel(qint64 orgUserLevel) const;
};
