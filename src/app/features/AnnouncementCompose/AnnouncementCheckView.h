#pragma once
// A member-level row of the relay screen: the title and a tick that a tap turns on and off
// (its selected state), then TouchUpInside.
#include "ui/Control.h"

class QLabel;

class AnnouncementCheckView : public platform::Control {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 60;
    explicit AnnouncementCheckView(const QRectF& frame, QWidget* parent = nullptr);
    QLabel* titleLbl() const { return titleLbl_; }
    void setSelected(bool selected);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QLabel* titleLbl_ = nullptr;
    QLabel* tick_ = nullptr;
};
