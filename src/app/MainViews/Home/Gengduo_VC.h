#pragma once
// The "more" tab's root screen: "我的钱包" (the user's own wallet), "组织设置" (the member's own organisation settings, offered to a
// member of at least one organisation) and "退出登录" (log out); their actions are set by the
// features they open.
#include <functional>

#include "AppCore/BaseTable_ViewController.h"

class Gengduo_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kLogoutTitle = QStringLiteral("退出登录");
    static inline const QString kOrgSettingTitle = QStringLiteral("组织设置");
    static inline const QString kWalletTitle = QStringLiteral("我的钱包");

    explicit Gengduo_VC(QObject* parent = nullptr);

    // What the logout row does; the account part installs it for every new "more" screen.
    static void setLogoutAction(std::function<void()> action);
    // What the organisation settings row does; without it the row is not offered.
    static void setOrganizationSettingsAction(std::function<void()> action);
    // What the wallet row does; without it the row is not offered.
    static void setWalletAction(std::function<void()> action);
    // The row texts shown now, in order.
    QStringList rowTitles() const;

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
