#pragma once
// A tag entry's self-assessment: its owner edits it (at most 500 characters) and saves with
// the done button; anyone else reads it in full, scrollable. The saved entry is tagModel() when
// the screen goes back.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Tag/Logic/HobbyAndIntrestBaseLogic.h"

class QLabel;
class UITextViewEx;
namespace platform {
class Button;
class ScrollView;
}  // namespace platform

class TagReviewModify_ViewController : public BaseViewController {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    static inline const QString kOverLimitText = QStringLiteral("您输入的文字已超出限制");

    explicit TagReviewModify_ViewController(QObject* parent = nullptr);

    ModelPtr tagModel() const { return tagModel_; }
    void setTagModel(const ModelPtr& model) { tagModel_ = model; }
    HobbyAndIntrestDelegate* tagLogic() const { return tagLogic_; }
    void setTagLogic(HobbyAndIntrestDelegate* logic) { tagLogic_ = logic; }

    UITextViewEx* textView() const { return textView_; }
    platform::Button* doneButton() const { return doneBtn_; }
    QLabel* readingLabel() const { return readingLbl_; }

    void _onSubmitButtonClickEvent();
    void _updateMyReviewSussessWithTagModel(const ModelPtr& model);

protected:
    void viewDidLoad() override;

private:
    void _initMyReview();
    void _initOptReview();

    ModelPtr tagModel_;
    HobbyAndIntrestDelegate* tagLogic_ = nullptr;
    UITextViewEx* textView_ = nullptr;
    platform::Button* doneBtn_ = nullptr;
    QLabel* readingLbl_ = nullptr;
};
