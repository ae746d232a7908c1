#pragma once
// "输入手机号添加": adds a person by mobile number and a remark name to the add-people target.
// The number goes as typed (the server judges it); the remark must hold more than blanks and
// more than digits, and goes as typed. A number of a stored friend is refused here when adding
// friends.
#include <QtCore/QPointer>

#include "basescreens/BaseTable_ViewController.h"

class UITextFieldEx;

class AddUser_PhoneNumViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kNoNumberText = QStringLiteral("请输入手机号");
    static inline const QString kBlankRemarkText = QStringLiteral("备注名不能为空");
    static inline const QString kDigitRemarkText = QStringLiteral("备注名不能全是数字");
    static inline const QString kFriendExistsText = QStringLiteral("好友已存在");

    explicit AddUser_PhoneNumViewController(QObject* parent = nullptr);

    int nowCommunicateType = 0;
    QString belongId;

    UITextFieldEx* phoneText() const { return phoneText_; }
    UITextFieldEx* nicknameText() const { return nicknameText_; }

    // Why the remark is refused ("" when it is accepted).
    static QString remarkRefusal(const QString& remark);
    void _onDoneClickEvent();

    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<UITextFieldEx> phoneText_;
    QPointer<UITextFieldEx> nicknameText_;
};
