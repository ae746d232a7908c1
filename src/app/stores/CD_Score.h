#pragma once
// A score (rating) of an announcement with its items (CD_Score_Item) as the server last sent
// them, the current user's own scores included, and the counts, shares and result order
// that the score screens show.
#include "store/Entity.h"

class CD_Score_Item;

#define CD_Score_FIELDS(F)                                                 \
    F(Text, score_id, Score_id)                                            \
    F(Text, score_title, Score_title)                                      \
    F(Text, score_content, Score_content)                                  \
    F(Text, score_title_color, Score_title_color)                          \
    F(Text, score_content_color, Score_content_color)                      \
    F(Text, score_top_pic_url, Score_top_pic_url)                          \
    F(Text, score_top_pic_sid, Score_top_pic_sid)                          \
    F(Text, score_top_pic_filename, Score_top_pic_filename)                \
    F(Int, score_type, Score_type)                                         \
    F(Int, anonymous_type, Anonymous_type)                                 \
    F(Bool, is_multiselect, Is_multiselect)                                \
    F(Int, min_multiselect, Min_multiselect)                               \
    F(Int, max_multiselect, Max_multiselect)                               \
    F(Int, max_score_count, Max_score_count)                               \
    F(Int, one_score_min_timespace, One_score_min_timespace)               \
    F(Int, score_close_time, Score_close_time)                             \
    F(Bool, is_close, Is_close)                                            \
    F(Int, score_result_visible_type, Score_result_visible_type)           \
    F(Int, anoscoreusercount, Anoscoreusercount)                           \
    F(Int, nanoscoreusercount, Nanoscoreusercount)                         \
    F(Int, totalscoreusercount, Totalscoreusercount)                       \
    F(Int, totalscoreusercountnorepeat, Totalscoreusercountnorepeat)       \
    F(Int, create_time, Create_time)                                       \
    F(Int, modify_time, Modify_time)                                       \
    F(ToMany, scoreItems, ScoreItems, CD_Score_Item, score)

class CD_Score : public platform::store::ManagedObject {
    PN_ENTITY(CD_Score, CD_Score_FIELDS)
public:
    using ItemPtr = std::shared_ptr<CD_Score_Item>;

    static constexpr qint64 kScoreTypeText = 1;
    static constexpr qint64 kScoreTypePicture = 2;

    // Items the current user has scored (not the sum of his scores); he may score while
    // this is below the number of items.
    qint64 myScoreCount() const;
    // Items he scored anonymously.
    qint64 myAnoScoreCount() const;
    // He has scored every item (a score without items counts as not scored).
    bool hasScoredAllItems() const;

    QList<ItemPtr> sortedScoreItemsBySeq() const;
    // The items by share of scorers, largest first (equal shares in seq order), each given
    // the bar colour of its position.
    QList<ItemPtr> sortedScoreItemsByScoreCountPercent() const;
    static QString getItemPercentColor(qint64 position);

    // Whether the results may be shown to the current user, a member of the publishing
    // organisation at the given level: always for "everyone"; once he has scored every item
    // for "after taking part"; only to managers (level 200 or more) for "hidden".
    bool resultVisibleForLevel(qint64 orgUserLevel) const;
};
