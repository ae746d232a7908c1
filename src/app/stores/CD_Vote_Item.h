#pragma once
// One option of a vote: its text or picture, voice and video attachments, the votes it
// received and the current user's own votes for it.
#include "store/Entity.h"
#include "CD_ItemContentFields.h"

class CD_Vote;

#define CD_Vote_Item_FIELDS(F)                        \
    F(Text, id, Id)                                   \
    F(Int, seq, Seq)                                  \
    CD_ItemContent_FIELDS(F)                          \
    F(Int, anovotcount, Anovotcount)                  \
    F(Int, nanovotcount, Nanovotcount)                \
    F(Int, anovotusercount, Anovotusercount)          \
    F(Int, nanovotusercount, Nanovotusercount)        \
    F(Int, my_anovotcount, My_anovotcount)            \
    F(Int, my_nanovotcount, My_nanovotcount)          \
    F(ToOne, vote, Vote, CD_Vote, voteItems)

class CD_Vote_Item : public platform::store::ManagedObject {
    PN_ENTITY(CD_Vote_Item, CD_Vote_Item_FIELDS)
public:
    qint64 myVoteCount() const { return my_anovotcount() + my_nanovotcount(); }
    qint64 voteCount() const { return anovotcount() + nanovotcount(); }
    qint64 voteUserCount() const { return anovotusercount() + nanovotusercount(); }
    // Shares of the vote's totals, 0 to 1; 0 when the total is 0.
    float voteCountPercent() const;
    float nanoVotCountPercent() const;
    float anoVotCountPercent() const;
    // The picture caption for a picture vote, else the option text.
    QString text() const;

    // The colour text of the option's result bar, set by the vote's order by share; kept on
    // this object only.
    QString percentColor() const { return percentColor_; }
    void setPercentColor(const QString& color) { percentColor_ = color; }

private:
    QString percentColor_;
};
