#pragma once
// The score block of the announcement detail: the deadline, one row per option that opens a
// five-star control while the reader may still rate it (or shows its result), the anonymity
// check box and the submit button, which sends every rating chosen since the last build in
// one request. Rebuilt whole from the stored score after every load and submit; every
// rebuild and every change of height is told to the host, which lays out again.
#include <QtCore/QVariantList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "stores/AnnouncementModel.h"

class CD_Score;
class CD_Score_Item;
class QLabel;
namespace platform {
class Button;
}
namespace pollblock {
class PollOptionRow;
}

// Five stars worth 2 points each and the points they give, 60 high.
class AnnmentScore_EditScore : public QWidget {
    Q_OBJECT
public:
    explicit AnnmentScore_EditScore(double width, QWidget* parent = nullptr);
    // A tap on star 0 to 4 from the left.
    void handleStarAction(int index);
    int scoreNumber() const;
    const QList<platform::Button*>& buttons() const { return buttons_; }
    QLabel* scoreLabel() const { return scoreLbl_; }
    // Called after every tap that changed the stars.
    std::function<void(AnnmentScore_EditScore*)> validScoreAction;

private:
    void showStars();
    QList<platform::Button*> buttons_;
    QLabel* scoreLbl_ = nullptr;
    int chosen_ = 0;
};

class AnnmentDetail_ScoreView : public QWidget {
    Q_OBJECT
public:
    explicit AnnmentDetail_ScoreView(double width, QWidget* parent = nullptr);

    // Stores the announcement and loads its score.
    void setAnnModel(const AnnouncementModel& annModel);
    const AnnouncementModel& annModel() const { return annModel_; }
    // Fetches the score; `done` runs once when the fetch ended, whatever its outcome (at once
    // without an announcement), before a success rebuilds.
    void reloadVoteViewWithCallback(std::function<void()> done);
    // Rebuilds from the held score, without fetching.
    void reloadScoreView();
    void setScore(const std::shared_ptr<CD_Score>& score);
    bool seeResultEnableForViewType(unsigned t) const;
    // The state of one option's row.
    unsigned viewTypeWithItem(const std::shared_ptr<CD_Score_Item>& item) const;

    unsigned viewType() const { return viewType_; }
    std::shared_ptr<CD_Score> score() const { return score_; }
    const QList<pollblock::PollOptionRow*>& rows() const { return rows_; }
    // The star control of a row, created on its first opening.
    AnnmentScore_EditScore* editScore(int row) const { return editors_.value(row); }
    // {"score_item_id", "score_number"} for each row rated above 0, in display order.
    QVariantList scoredItems() const;
    platform::Button* submitButton() const { return submitBtn_; }
    platform::Button* anonymityButton() const { return anonymityBtn_; }
    // A tap on a row: opens or closes its stars (open rows only).
    void handleSelectedItemAction(int row);

    // Called at the end of every build and after every change of height.
    std::function<void(AnnmentDetail_ScoreView*)> viewDidLoadAction;

private:
    void buildOptions();
    void buildSubmitButton();
    void relayout();
    void handleSubmitVoteAction();

    AnnouncementModel annModel_;
    std::shared_ptr<CD_Score> score_;
    QList<std::shared_ptr<CD_Score_Item>> items_;
    QList<pollblock::PollOptionRow*> rows_;
    QList<AnnmentScore_EditScore*> editors_;
    platform::Button* submitBtn_ = nullptr;
    platform::Button* anonymityBtn_ = nullptr;
    unsigned viewType_ = 0;
    bool opened_ = false;  // a row was opened since the build: the bottom margin goes
};
