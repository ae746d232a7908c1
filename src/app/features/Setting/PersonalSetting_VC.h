#pragma once
// "个人设置": the signed-in user's avatar over the skin's picture, and his sex, nickname,
// profession and company, hobby tags, password and footprint. A change goes to the server as
// soon as it is made: the sex at once, the nickname and company when this screen shows again
// after the editor, the profession when it shows again after the picker with a new choice.
#include <QtCore/QPointer>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "features/Account/ChooseProfessionViewController.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNSwitch.h"

class CD_User;

class PersonalSetting_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("个人设置");
    static inline const QString kBasicHeader = QStringLiteral("基本资料");
    static inline const QString kSexTitle = QStringLiteral("性别");
    static inline const QString kNicknameTitle = QStringLiteral("昵称");
    static inline const QString kProfessionTitle = QStringLiteral("职业");
    static inline const QString kCompanyTitle = QStringLiteral("单位");
    static inline const QString kTagsHeader = QStringLiteral("标签管理");
    static inline const QString kPrivacyHeader = QStringLiteral("隐私设置");
    static inline const QString kPasswordTitle = QStringLiteral("修改密码");
    static inline const QString kFootTitle = QStringLiteral("我的足迹");
    static inline const QString kAvatarMenuTitle = QStringLiteral("修改头像");
    static inline const QString kHobbyDisableKey = QStringLiteral("hobbies_disable_tag");
    static constexpr qint64 kCompanyMaxLength = 50;
    static constexpr double kAvatarSide = 70;
    static constexpr double kLastHeaderHeight = 30;

    explicit PersonalSetting_VC(QObject* parent = nullptr);
    ~PersonalSetting_VC() override;

    std::shared_ptr<CD_User> myUser() const { return myUser_; }
    QString profession() const { return profession_; }
    bool isModified() const { return isModified_; }
    PNSwitch* sexSwitch() const { return sexSwitch_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    std::shared_ptr<ChooseProfessionViewController::State> chooseProVC() const { return chooseProVC_; }

    // Section headers and their row titles as shown.
    QStringList sectionHeaders() const;
    QStringList rowTitles() const;
    // The description a row shows (empty when none).
    QString descriptionOf(const QString& title) const;
    // Taps the row with that title as a finger would; false when there is none.
    bool tapRow(const QString& title);

    void _loadPersonalSettingView();
    void updateUserInfo();
    void _handleSexSwitch();
    void _onTouchAvatarImage();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    QWidget* buildHeaderView();
    void addRow(const QString& title, const QString& desc, bool arrow, std::function<void()> tap);
    void addHeader(const QString& title);
    void openInput(qint64 type);
    // A refused or unanswered change: the rows show again what the server holds.
    void restoreTakenProfile();

    std::shared_ptr<CD_User> myUser_;
    QString profession_;
    QPointer<PNSwitch> sexSwitch_;
    QPointer<PNAvatarView> avatarView_;
    bool isModified_ = false;
    std::shared_ptr<ChooseProfessionViewController::State> chooseProVC_;
    QStringList headers_;
    // The profile as the server last took it (or as the screen found it).
    struct Profile {
        qint64 sex = 0;
        QString nickname;
        QString profession;
        QString company;
    };
    Profile taken_;
    // Only the failure of the latest change undoes: an earlier one's answer is overtaken.
    int changesSent_ = 0;
};
