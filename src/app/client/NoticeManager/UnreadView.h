#pragma once
// The red dot of one marker: 6 by 6 points, hidden while the marker's identifier has no valid
// stored marker, following the marker changes of the red-dot centre.
#include <QtWidgets/QWidget>

#include "UnreadObj.h"

class UnreadView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 6;

    explicit UnreadView(const UnreadObj& obj, QWidget* parent = nullptr);
    // A plain red dot filling the frame it is given, bound to no marker: its host shows and
    // removes it (the unheard mark of a voice message).
    explicit UnreadView(QWidget* parent);
    ~UnreadView() override;
    static UnreadView* unreadViewWithObj(const UnreadObj& obj, QWidget* parent = nullptr);

    const UnreadObj& unreadObj() const { return unreadObj_; }

    // Makes the alert kit's item dots UnreadViews (the item's marker comes as an UnreadObj).
    static void installAsAlertDot();

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnreadObj unreadObj_;
    bool boundToMarker_ = true;
};
