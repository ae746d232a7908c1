#pragma once
// The screen every announcement composer derives from: the publish settings row across the
// top, the announcement input bar at the bottom and "发布" on the right. It runs the checks all
// kinds share, the confirmation, the optional SMS notice with its charge to the organisation's
// wallet, and the hand-over to the announcement service; after a publish the composer and
// everything above it leave, back to the screen that opened it.
//
// A kind overrides msgType(), adds its views in viewDidLoad() after the base's, and does its
// own checks and preparations in handleSubmit() before it calls the base's.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"

class Announce_SettingView;
class RtData;
class UIAnnChatToolBar;
struct AnnmentSubmitData;

class Annment_New_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr double kMinSettingHeight = 48;
    static constexpr const char* kSubmitTitle = "发布";
    static constexpr const char* kUnknownKindText = "未知消息类型,请实现消息类型方法";
    static constexpr const char* kTitleTooLongText = "标题文字超出限制";
    static constexpr const char* kContentTooLongText = "内容文字超出限制";
    static constexpr const char* kNoTitleText = "请添加标题";
    static constexpr const char* kNoContentText = "请添加内容";
    static constexpr const char* kSmsFrame = "【Tarvel移动频道】%1";
    static constexpr int kOrganizationWallet = 2;

    explicit Annment_New_VC(QObject* parent = nullptr);
    ~Annment_New_VC() override;

    QString belongID() const { return belongID_; }
    void setBelongID(const QString& id) { belongID_ = id; }
    Announce_SettingView* settingView() const { return settingView_; }
    double minSettingHeight() const { return kMinSettingHeight; }
    UIAnnChatToolBar* annBar() const { return annBar_; }
    // The kind, 1 to 9; 0 here.
    virtual quint64 msgType() const { return 0; }
    // The settings view's record with its scope refilled from the settings.
    AnnmentSubmitData& submitData();
    bool disabledSubmit() const { return disabledSubmit_; }
    // Also enables the right bar button exactly when false.
    void setDisabledSubmit(bool on);
    bool isClickedSubmit() const { return isClickedSubmit_; }
    void setIsClickedSubmit(bool on) { isClickedSubmit_ = on; }

    // The right bar button now ("发布" or the done button).
    QWidget* submitButton() const;

    void handleSettingViewStatusChanged();
    void _handleDoneAction();
    // "发布": marks the tap and runs handleSubmit.
    void _handleSubmitAction();
    // The common checks; a failure is shown as a toast and answers false.
    bool enableSubmit();
    // Confirmation, optional SMS notice, publishing.
    virtual void handleSubmit();
    // The two halves of the SMS notice text.
    QString sms_title() const;
    QString sms_content();
    // The kind's name in an SMS notice; empty for the SMS kind and unknown kinds.
    static QString kindName(quint64 kind);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Publishes the record: disables "发布" until the reply, leaves on success. `smsPath`:
    // code 73102 offers the wallet's recharge.
    void publish(bool smsPath);
    // What a failed publish or deduction shows; 73102 on the SMS paths (deduction or publish)
    // offers "充值".
    void showPublishFailure(const RtData& reply, bool offerCharge);
    // Pops this composer and every screen above it.
    void leaveAfterPublish();

private:
    void runSmsNotice();
    void attachSubmitButton();

    QString belongID_;
    Announce_SettingView* settingView_ = nullptr;
    UIAnnChatToolBar* annBar_ = nullptr;
    bool disabledSubmit_ = false;
    bool isClickedSubmit_ = false;
    QPointer<QWidget> rightButton_;
};
