#pragma once
// The header row of a publish settings section: the title on the left, the current choice
// right-aligned, and on the right an arrow (the section opens and closes) or a switch (the
// section applies only while it is on). A tap sends TouchUpInside, except while the switch is
// off; a change of the switch sends ValueChanged from the row itself.
#include "ui/Control.h"

class QLabel;
class PNSwitch;

class AnnouncementHeaderView : public platform::Control {
    Q_OBJECT
public:
    enum AccessoryType { kArrow = 0, kSwitch = 1 };
    static constexpr double kRowHeight = 50;

    explicit AnnouncementHeaderView(const QRectF& frame, QWidget* parent = nullptr);

    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* describeLbl() const { return describeLbl_; }
    QWidget* accessoryView() const { return accessoryView_; }
    int accessoryType() const { return accessoryType_; }
    // The switch of a switch header; null for an arrow header.
    PNSwitch* accessorySwitch() const { return switch_; }
    // The arrow turns half a turn at every change of the selected state.
    void setSelected(bool selected);
    // 1 replaces the arrow by a switch (once); 0 after 1 only stores the value.
    void setAccessoryType(int type);
    // Title on one line; the description takes the room between title and accessory.
    void resizeDescLabel();
    // A read-only row: no accessory, the description ends where the accessory ended.
    void hiddenAccessoryView();
    // Quarter turns the arrow has made, modulo 2 (0 pointing as built).
    int arrowTurns() const { return arrowTurns_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void placeDescription();

    QLabel* titleLbl_ = nullptr;
    QLabel* describeLbl_ = nullptr;
    QLabel* arrow_ = nullptr;
    QWidget* accessoryView_ = nullptr;
    PNSwitch* switch_ = nullptr;
    int accessoryType_ = kArrow;
    int arrowTurns_ = 0;
};
