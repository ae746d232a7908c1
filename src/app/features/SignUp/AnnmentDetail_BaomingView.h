#pragma once
// The sign-up block of the announcement detail: how many have signed up (when the record's
// rule shows it) and until when, and the one button that signs the reader up or says why he
// cannot. Everything is drawn from the stored sign-up record; the server is asked through the
// sign-up logic, which stores what it receives before the block redraws.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "stores/AnnouncementModel.h"

class CD_SignUp;
namespace platform {
class Button;
}

class AnnmentDetail_BaomingView : public QWidget {
    Q_OBJECT
public:
    explicit AnnmentDetail_BaomingView(double width, QWidget* parent = nullptr);

    // Stores the announcement and rebuilds from the store at once.
    void setAnnModel(const AnnouncementModel& annModel);
    const AnnouncementModel& annModel() const { return annModel_; }
    // Rebuilds from the stored record.
    void reloadBaomingView();
    // Fetches the record; `done` runs once when the reply came (or at once without a sign-up),
    // before a successful reply rebuilds the block.
    void reloadBaomingWithCallback(std::function<void()> done);
    // Whether the count is shown (a count of 0 too).
    bool is_result_visible() const;

    std::shared_ptr<CD_SignUp> signUp() const { return signUp_; }
    platform::Button* submitButton() const { return submitBtn_; }
    // Called after a successful sign-up, for the host to lay out again.
    std::function<void(AnnmentDetail_BaomingView*)> needReloadAction;

private:
    void buildHeaderView();
    void buildSubmitButton();
    void handleSubmitBaomingAction();

    AnnouncementModel annModel_;
    std::shared_ptr<CD_SignUp> signUp_;
    platform::Button* submitBtn_ = nullptr;
};
