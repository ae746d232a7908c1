#pragma once
// The "more" tab's root screen, the hub of the user's own settings: personal settings, the
// own wallet (with the right and the wallet feature), organisation settings (for an
// organisation user), general settings with their red dot, do-not-disturb, about, and logout
// after a confirmation. Which entries show is decided once, when the screen is built.
#include <QtCore/QPointer>
#include <functional>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/AlertView_Base.h"

class Gengduo_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("更多");
    static inline const QString kPersonalTitle = QStringLiteral("个人设置");
    static inline const QString kWalletTitle = QStringLiteral("我的钱包");
    static inline const QString kOrgSettingTitle = QStringLiteral("组织设置");
    static inline const QString kGeneralTitle = QStringLiteral("通用设置");
    static inline const QString kDisturbTitle = QStringLiteral("免打扰");
    static inline const QString kAboutTitle = QStringLiteral("关于Pellion");
    static inline const QString kLogoutTitle = QStringLiteral("注销");
    static inline const QString kLogoutConfirmText = QStringLiteral("注销后您将不能接收到推送消息，再次进入需重新登录。");
    static inline const QString kLogoutConfirmButton = QStringLiteral("确定");
    static inline const QString kLogoutCancelButton = QStringLiteral("取消");
    static constexpr double kCellHeight = 48;
    static constexpr double kSectionSpace = 10;
    static constexpr double kIconSize = 22;

    explicit Gengduo_VC(QObject* parent = nullptr);
    ~Gengduo_VC() override;

    // What the wallet and organisation-settings entries open; the wallet and organisation
    // features install them. Without one the entry shows (by the user's rights) and does nothing.
    static void setWalletAction(std::function<void()> action);
    static void setOrganizationSettingsAction(std::function<void()> action);

    // The entry texts, section by section.
    QList<QStringList> sectionTitles() const;
    // All entry texts in display order.
    QStringList rowTitles() const;
    // Taps the entry with that text as a finger would (deselect, then its block); false when
    // there is none.
    bool tapRow(const QString& title);

    platform::TableViewCell* buildCellWithIconCode(const QString& code, const QString& name);
    void _handleLogoutAction();
    // The confirmation's "确定": logs out.
    void logoutConfirmed();
    // The logout confirmation while it is on screen.
    AlertView_Base* actionSheet() const { return actionSheet_; }
    // The red dot of "通用设置".
    QWidget* generalRedDot() const { return generalDot_; }

protected:
    void viewDidLoad() override;

private:
    QPointer<AlertView_Base> actionSheet_;
    QPointer<QWidget> generalDot_;
};
