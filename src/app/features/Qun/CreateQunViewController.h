#pragma once
// "创建群组": a qun picture and a name field of at most 20 characters; done creates the qun.
// Done is enabled exactly when the field is not empty and disabled while the request runs; a
// blank name is refused; a refusal is shown and the name stays. A created qun ends the screen
// (the groups page shows it).
#include "basescreens/BaseViewController.h"
#include "uikit/UITextFieldEx.h"
#include "client/GetData/FieldLimits.h"

namespace platform {
class Button;
}

class CreateQunViewController : public BaseViewController, public UITextFieldDelegate {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = FieldLimits::kGroupName;
    static inline const QString kEmptyNameText = QStringLiteral("请输入群名称");

    explicit CreateQunViewController(QObject* parent = nullptr);

    platform::Button* qunAvatarBtn() const { return qunAvatarBtn_; }
    UITextFieldEx* qunNameText() const { return qunNameText_; }
    platform::Button* doneButton() const { return doneButton_; }

    void createQun();
    void textFieldValueDidChange();

    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

protected:
    void viewDidLoad() override;

private:
    platform::Button* qunAvatarBtn_ = nullptr;
    UITextFieldEx* qunNameText_ = nullptr;
    platform::Button* doneButton_ = nullptr;
};
