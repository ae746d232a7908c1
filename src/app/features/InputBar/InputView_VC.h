#pragma once
// A screen for editing one line with an optional maximum length (in characters). The done
// button ends editing, hands the screen to modifyCallback and closes it.
//
//   auto* vc = new InputView_VC;
//   vc->setPlaceholder("请输入组织名称");
//   vc->setMaxLength(30);                       // shows 请输入组织名称(30字以内)
//   vc->setModifyCallback([](InputView_VC* s) { rename(s->text()); });
//   BaseViewController::pushViewController(vc, "组织名字");
//
// A static table screen in the grouped style, like every other form: a 10-point header and one
// 48-point row holding the field.
#include <QtCore/QPointer>

#include <functional>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/UITextFieldEx.h"

class InputView_VC : public BaseStaticTable_VC, public UITextFieldDelegate {
    Q_OBJECT
public:
    static constexpr double kFieldHeight = 48;
    static constexpr double kHeaderHeight = 10;
    using ModifyCallback = std::function<void(InputView_VC*)>;

    explicit InputView_VC(QObject* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    // Characters; 0 or below means no limit (and no suffix on the placeholder).
    qint64 maxLength() const { return maxLength_; }
    void setMaxLength(qint64 length) { maxLength_ = length; }
    UITextFieldEx* textField() const { return textField_; }
    platform::Button* doneButton() const { return done_; }
    ModifyCallback modifyCallback() const { return modifyCallback_; }
    void setModifyCallback(ModifyCallback cb) { modifyCallback_ = std::move(cb); }

    // The placeholder as shown: with "(N字以内)" when there is a placeholder and a limit.
    QString shownPlaceholder() const;

    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void onMenuDoneClickEvent();
    void makeField();

    QString text_;
    QString placeholder_ = QStringLiteral("");
    qint64 maxLength_ = -1;
    QPointer<UITextFieldEx> textField_;
    platform::Button* done_ = nullptr;
    ModifyCallback modifyCallback_;
};
