#pragma once
// The vote block of the announcement detail: the choice limit and deadline, one row per
// option with a radio mark or its result, the anonymity check box, the submit button and,
// for readers of the publishing organisation allowed to, the bar that opens the results.
// The block is rebuilt whole from the stored vote after every load and submit and then tells
// its host, which lays out again.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "stores/AnnouncementModel.h"

class CD_Vote;
class CD_Vote_Item;
namespace platform {
class Button;
}
namespace pollblock {
class PollOptionRow;
}

class AnnmentDetail_VoteView : public QWidget {
    Q_OBJECT
public:
    explicit AnnmentDetail_VoteView(double width, QWidget* parent = nullptr);

    // Stores the announcement and loads its vote.
    void setAnnModel(const AnnouncementModel& annModel);
    const AnnouncementModel& annModel() const { return annModel_; }
    // Fetches the votes of the announcement; `done` runs once when the fetch ended, whatever
    // its outcome (at once when there is nothing to fetch), before a success rebuilds.
    void reloadVoteViewWithCallback(std::function<void()> done);
    // Shows `vote` as if it had just been loaded.
    void setVote(const std::shared_ptr<CD_Vote>& vote);
    bool seeResultEnableForViewType(unsigned t) const;

    unsigned viewType() const { return viewType_; }
    std::shared_ptr<CD_Vote> vote() const { return vote_; }
    const QList<pollblock::PollOptionRow*>& rows() const { return rows_; }
    QList<std::shared_ptr<CD_Vote_Item>> selectedItems() const;
    platform::Button* submitButton() const { return submitBtn_; }
    platform::Button* anonymityButton() const { return anonymityBtn_; }
    platform::Button* detailBar() const { return detailBar_; }
    // A tap on a row, as the list takes it.
    void handleSelectedItemAction(int row);

    // Called at the end of every build.
    std::function<void(AnnmentDetail_VoteView*)> viewDidLoadAction;
    // Opens the result screens of the vote (empty: the bar opens nothing).
    std::function<void(const std::shared_ptr<CD_Vote>&)> openVotedDetail;

private:
    void loadView();
    void buildOptions();
    void buildSubmitButton();
    void buildVoteDetailView();
    void restyleRow(int row);
    void handleSubmitVoteAction();

    AnnouncementModel annModel_;
    std::shared_ptr<CD_Vote> vote_;
    QList<std::shared_ptr<CD_Vote_Item>> items_;
    QList<pollblock::PollOptionRow*> rows_;
    QList<bool> selected_;
    platform::Button* submitBtn_ = nullptr;
    platform::Button* anonymityBtn_ = nullptr;
    platform::Button* detailBar_ = nullptr;
    unsigned viewType_ = 0;
};
