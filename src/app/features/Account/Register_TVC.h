#pragma once
// The registration screen: up to two tabs, normal registration with an SMS code and quick
// registration by a text message, as the server's switches allow when the screen is built.
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>

#include "basescreens/BaseViewController.h"

class PNPageTabBar;
class RegisterNormal_View;
class RegisterQuick_View;

class Register_TVC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("注册新账户");
    static constexpr double kTabBarHeight = 40;

    using RegisterCB = std::function<void(const QVariantMap& account)>;

    explicit Register_TVC(QObject* parent = nullptr);

    RegisterCB normalRegisterCB() const { return normalRegisterCB_; }
    void setNormalRegisterCB(RegisterCB cb) { normalRegisterCB_ = std::move(cb); }
    PNPageTabBar* pageTab() const;
    RegisterNormal_View* normalView() const;
    RegisterQuick_View* quickView() const;

protected:
    void viewDidLoad() override;

private:
    void _initTabPageBarComponents();

    RegisterCB normalRegisterCB_;
    QPointer<PNPageTabBar> pageTab_;
    QPointer<RegisterNormal_View> normalView_;
    QPointer<RegisterQuick_View> quickView_;
};
