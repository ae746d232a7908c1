#pragma once
// The discover tab's root screen; empty until the discover features fill it.
#include "AppCore/BaseViewController.h"

class Discover_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit Discover_VC(QObject* parent = nullptr);
};
