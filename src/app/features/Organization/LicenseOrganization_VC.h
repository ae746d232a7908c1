#pragma once
// "授权组织创建员": a user who may authorise creators gives another user, in one scope (the
// public scope or an industry he manages), the right to create a number of organisations and,
// where his own level allows, to authorise a number of further creators. Under "您的权限" it
// lists his own quotas per scope (each row opens the creators he authorised there); below it
// the form. The person is a member chosen beforehand (fixed) or a mobile number typed in; a
// number of a registered user is authorised by that user's uid.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "features/Organization/Logic/SelectIndustryModel.h"
#include "uikit/UITextFieldEx.h"

class CD_User;
class CD_User_Protocol;
class NumberInputView;
class QLabel;

class LicenseOrganization_VC : public BaseStaticTable_VC, public UITextFieldDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("授权组织创建员");
    static inline const QString kNoNumberText = QStringLiteral("请输入授权号码");
    static inline const QString kBadNumberText = QStringLiteral("请输入正确的手机号码");
    static inline const QString kNoScopeText = QStringLiteral("您没有可以授权的行业");
    static inline const QString kDoneText = QStringLiteral("授权成功");
    // The starting organisation count never exceeds this.
    static constexpr qint64 kOrgStartCap = 10;
    // A mobile number is digits only, and no longer than this.
    static constexpr int kMaxNumberLength = 20;

    explicit LicenseOrganization_VC(QObject* parent = nullptr);
    ~LicenseOrganization_VC() override;

    std::shared_ptr<CD_User_Protocol> optUser() const { return optUser_; }
    void setOptUser(const std::shared_ptr<CD_User_Protocol>& u) { optUser_ = u; }
    const QList<SelectIndustryModel>& industrys() const { return industrys_; }
    const SelectIndustryModel* activeIndustry() const;
    // Chooses a scope and rebuilds the table (an index outside the list changes nothing).
    void setActiveIndustry(int index);
    UITextFieldEx* licensePhoneNum() const { return licensePhoneNum_; }
    NumberInputView* orgNumberView() const;
    // Null while the form offers no onward count.
    NumberInputView* authNumberView() const;
    // The quota line of each scope row, in order.
    QStringList scopeRowTexts() const { return scopeRowTexts_; }
    // The limits of the chosen scope: organisations, onward authorisations, and whether the
    // onward count is offered.
    qint64 maxOrgCount() const;
    qint64 maxAuthCount() const;
    bool offersOnward() const;

    void _handleIndustryClick();
    void _handleRightDoneEvent();
    // Shows the confirmation for the person (none: a number of no user) and sends on "确定".
    void _alertViewWithOptUser(const std::shared_ptr<CD_User_Protocol>& user);

    bool textFieldShouldReturn(UITextFieldEx* field) override;
    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void _buildIndustryItems();
    void _loadLicenseView();
    platform::TableViewCell* _buildAuthCell(const SelectIndustryModel& scope, int row);
    QWidget* _buildForm();
    void _handleOrgNumberChanged();
    void _handleAuthNumberChanged();
    QString scopeQuota(const SelectIndustryModel& scope) const;

    std::shared_ptr<CD_User_Protocol> optUser_;
    std::shared_ptr<CD_User> myUser_;
    QPointer<UITextFieldEx> licensePhoneNum_;
    QPointer<NumberInputView> orgNumberView_;
    QPointer<NumberInputView> authNumberView_;
    // The scope the form was last built for ("" for none), so a rebuild knows whether the
    // counts typed into it still apply.
    QString formScope_;
    QList<SelectIndustryModel> industrys_;
    int activeIndex_ = -1;
    QStringList scopeRowTexts_;
    // Each rebuild of the scopes; a reply for an older one is dropped.
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
