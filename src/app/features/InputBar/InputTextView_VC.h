#pragma once
// A screen for editing a multi-line text of at most 300 characters. The done button hands
// the screen to modifyCallback and closes it; an over-limit text is refused with a toast.
//
//   auto* vc = new InputTextView_VC;
//   vc->setText(org.introduction);
//   vc->setModifyCallback([](InputTextView_VC* s) { save(s->text()); });
//   BaseViewController::pushViewController(vc, "组织简介");
#include <functional>

#include "basescreens/BaseViewController.h"

class UITextViewEx;

class InputTextView_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr qint64 kMaxLength = 300;
    using ModifyCallback = std::function<void(InputTextView_VC*)>;

    explicit InputTextView_VC(QObject* parent = nullptr);

    // The text view's (cut) text once the view is loaded, else the stored text.
    QString text() const;
    void setText(const QString& text);
    UITextViewEx* textView() const { return textView_; }
    platform::Button* doneButton() const { return done_; }
    ModifyCallback modifyCallback() const { return modifyCallback_; }
    void setModifyCallback(ModifyCallback cb) { modifyCallback_ = std::move(cb); }

    void handleSubmitClick();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString text_;
    UITextViewEx* textView_ = nullptr;
    platform::Button* done_ = nullptr;
    ModifyCallback modifyCallback_;
};
