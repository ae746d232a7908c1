#pragma once
// "修改密码": the old password, the new one and its confirmation, checked here (the old one
// against the hash kept since the last login) before one server call. While a change is under
// way the done button waits; it comes back with the answer, or after the request's 30 s
// without one. The user is told every answer, also one that comes after that wait or after
// the screen went. The fields are emptied when the screen goes.
#include <QtCore/QPointer>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"

class RtData;

class ModifyPassword_ViewController : public BaseTable_ViewController, public UITextFieldDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("修改密码");
    static inline const QString kEmptyText = QStringLiteral("密码不能为空");
    static inline const QString kWrongOldText = QStringLiteral("原密码错误");
    static inline const QString kFormatText = QStringLiteral("新密码格式错误");
    static inline const QString kMismatchText = QStringLiteral("两次新密码输入不一样");
    static inline const QString kDoneText = QStringLiteral("更改密码成功!");
    static constexpr double kRowHeight = 44;
    static constexpr qint64 kReplyWaitMs = 30'000;

    explicit ModifyPassword_ViewController(QObject* parent = nullptr);
    ~ModifyPassword_ViewController() override;

    UITextFieldEx* originalPWText() const { return originalPWText_; }
    UITextFieldEx* newPWText() const { return newPWText_; }
    UITextFieldEx* confirmNewPWText() const { return confirmNewPWText_; }
    platform::Button* doneButton() const { return doneButton_; }

    void _onUpdatePassword();
    bool textFieldShouldReturn(UITextFieldEx* field) override;

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void finishRequest(quint64 request, const RtData& result);
    static void tellResult(const RtData& result);
    void clearFields();

    QPointer<UITextFieldEx> originalPWText_;
    QPointer<UITextFieldEx> newPWText_;
    QPointer<UITextFieldEx> confirmNewPWText_;
    QPointer<platform::Button> doneButton_;
    quint64 request_ = 0;  // the change whose answer is awaited; 0 when none
    quint64 lastRequest_ = 0;
    platform::TimerPtr waitTimer_;
};
