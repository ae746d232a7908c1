#pragma once
// A check mark button with three looks drawn from the icon font: 0 not ticked, 1 ticked,
// 2 disabled. Any other status is stored without changing the look.
#include "ui/Button.h"

class StatusButton : public platform::Button {
    Q_OBJECT
public:
    static constexpr int kNotTicked = 0;
    static constexpr int kTicked = 1;
    static constexpr int kDisabled = 2;
    static constexpr double kIconSize = 25;

    explicit StatusButton(QWidget* parent = nullptr);

    int status() const { return status_; }
    // Enables the button first; status 2 then disables it.
    void setStatus(int status);

private:
    int status_ = kNotTicked;
};
