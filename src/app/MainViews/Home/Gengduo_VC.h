#pragma once
// The "more" tab's root screen: for now one row, "退出登录" (log out), whose action the account
// screens set.
#include <functional>

#include "AppCore/BaseTable_ViewController.h"

class Gengduo_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kLogoutTitle = QStringLiteral("退出登录");

    explicit Gengduo_VC(QObject* parent = nullptr);

    // What the logout row does; the account part installs it for every new "more" screen.
    static void setLogoutAction(std::function<void()> action);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
};
