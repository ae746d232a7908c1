#pragma once
// The login screen: the bottom screen of the root navigation controller at every launch. A
// bare screen until the account screens fill it.
#include "AppCore/BaseViewController.h"

class Login_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit Login_VC(QObject* parent = nullptr);
};
