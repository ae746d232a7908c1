#pragma once
// One item of a score: its text or picture, voice and video attachments, the scores it
// received with their averages, and the current user's own score of it.
#include "store/Entity.h"
#include "CD_ItemContentFields.h"

class CD_Score;

#define CD_Score_Item_FIELDS(F)                              \
    F(Text, id, Id)                                          \
    F(Int, seq, Seq)                                         \
    F(Int, type, Type)                                       \
    F(Int, ct, Ct)                                           \
    CD_ItemContent_FIELDS(F)                          \
    F(Int, anoscorecount, Anoscorecount)                     \
    F(Int, nanoscorecount, Nanoscorecount)                   \
    F(Int, totalscorecount, Totalscorecount)                 \
    F(Int, anoscoreusercount, Anoscoreusercount)             \
    F(Int, nanoscoreusercount, Nanoscoreusercount)           \
    F(Int, totalscoreusercount, Totalscoreusercount)         \
    F(Text, anoaveragescore, Anoaveragescore)                \
    F(Text, nanoaveragescore, Nanoaveragescore)              \
    F(Text, totalaveragescore, Totalaveragescore)            \
    F(Int, my_score_number, My_score_number)                 \
    F(Bool, is_doscore, Is_doscore)                          \
    F(Bool, is_anonymous, Is_anonymous)                      \
    F(ToOne, score, Score, CD_Score, scoreItems)

class CD_Score_Item : public platform::store::ManagedObject {
    PN_ENTITY(CD_Score_Item, CD_Score_Item_FIELDS)
public:
    // Shares of the score's scorers, 0 to 1; 0 when the score's count is 0 or less.
    float scoreCountPercent() const;
    float nanoScoreCountPercent() const;
    float anoScoreCountPercent() const;
    // The picture caption for a picture score, else the item text.
    QString text() const;

    // The colour text of the item's result bar, set by the score's order by share.
    QString percentColor() const { return percentColor_; }
    void setPercentColor(const QString& color) { percentColor_ = color; }

private:
    QString percentColor_;
};
