#pragma once
// The signed-in member's remark name in one organisation: the field starts with his display
// name there, "完成" sends the new remark and goes back; the stored member record changes
// only from the server's reply.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "client/GetData/FieldLimits.h"

class UITextFieldEx;
namespace platform {
class Button;
}

class Organization_UserRename_VC : public BaseViewController {
    Q_OBJECT
public:
    inline static const QString kTitle = QStringLiteral("修改我的组织备注名");
    static constexpr int kRemarkMaxLength = FieldLimits::kRemark;

    explicit Organization_UserRename_VC(QObject* parent = nullptr);

    QString orgid;
    QString uid;

    UITextFieldEx* textField() const { return textField_; }
    platform::Button* doneButton() const { return doneButton_; }
    // The Done button: goes back and sends the remark.
    void _handleSubmitClick();

protected:
    void viewDidLoad() override;

private:
    QPointer<UITextFieldEx> textField_;
    QPointer<platform::Button> doneButton_;
};
