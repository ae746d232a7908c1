#pragma once
// The screen on which a manager creates a meeting activity ("创建会议活动"): a name of at most
// 20 characters, a lifetime of 1 to 60 days, the members, the invitation text (the bottom bar)
// and whether the SMS reminder goes to every member or only to those offline. It shows the
// organisation's and the user's activity and SMS counts, asks the server for the SMS cost, lets
// the user confirm the charge and creates the activity. Every failure leaves the form as it is.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseBar_ViewController.h"
#include "client/GetData/FieldLimits.h"
#include "uikit/NumberInputView.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

class CD_OrganizationUser;
class QLabel;
class RtData;

class ActivityAddViewController : public BaseBar_ViewController, protected UITextFieldDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("创建会议活动");
    static inline const QString kStatisticsRoute = QStringLiteral("api.activityHandler.get_activity_statistics_by_org_id");
    static inline const QString kDefaultDescription = QStringLiteral("欢迎加入活动");
    static inline const QString kNoMemberText = QStringLiteral("请选择成员");
    static constexpr int kNameLimit = FieldLimits::kActivityTitle;
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 60;
    static constexpr int kDefaultDays = 3;

    explicit ActivityAddViewController(QObject* parent = nullptr);

    QString org_id() const { return org_id_; }
    void setOrg_id(const QString& id) { org_id_ = id; }
    const QList<std::shared_ptr<CD_OrganizationUser>>& chosedUsers() const { return chosedUsers_; }
    bool activityAll() const { return activityAll_; }

    UITextFieldEx* txtActivityTitle() const { return txtActivityTitle_; }
    NumberInputView* validNumberView() const { return validNumberView_; }
    QLabel* txtActivityNames() const { return txtActivityNames_; }
    platform::Button* btnAddUser() const { return btnAddUser_; }
    platform::Button* btnSendDefault() const { return btnSendDefault_; }
    platform::Button* btnSendAll() const { return btnSendAll_; }
    QLabel* remarkLabel() const { return remarkLabel_; }

    // The statistics line from the four counts.
    static QString statisticsText(int orgActivities, int orgSms, int myActivities, int mySms);

    void refreshData();
    void addUserView();
    void radioSendDefault();
    void radioSendAll();
    void sendTextWithContent(const QString& text) override;
    void _handleSendSms();
    void backAnimated(bool animated) override;
    // Whether a quote or a creation is out: the send then does nothing, so that one tap files
    // one order and one confirmation.
    bool sending() const { return sendState_ != SendState::Idle; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

private:
    void _handleValidNumberChanged();
    void refreshMembersRow();
    void showSmsChoice();
    void create(const QString& title, const QString& desc, int lifecycle, const QString& orderId);
    void takeCreateReply(const RtData& result);
    QStringList chosenUids() const;

    enum class SendState { Idle, Quoting, Creating };
    SendState sendState_ = SendState::Idle;
    QString org_id_;
    QList<std::shared_ptr<CD_OrganizationUser>> chosedUsers_;
    bool activityAll_ = false;
    QPointer<QWidget> form_;
    QPointer<UITextFieldEx> txtActivityTitle_;
    QPointer<NumberInputView> validNumberView_;
    QPointer<QLabel> txtActivityNames_;
    QPointer<QWidget> namesView_;
    QPointer<platform::Button> btnAddUser_;
    QPointer<platform::Button> btnSendDefault_;
    QPointer<platform::Button> btnSendAll_;
    QPointer<QLabel> remarkLabel_;
};
