#pragma once
// The base of the tappable controls (Button, Switch, Slider, SegmentedControl, PageControl):
// a state made of highlighted, selected and disabled, and actions bound to touch events.
//
// Touch events follow the mouse: TouchDown on press; TouchDragInside / TouchDragOutside while
// the pressed pointer moves, with TouchDragEnter / TouchDragExit when it crosses the edge;
// TouchUpInside or TouchUpOutside on release; TouchCancel when a scroll view or a navigation
// gesture takes the drag away. A control is highlighted while the pressed pointer is inside.
// To make a control ignore touches (and let them reach what lies under it) set
// Qt::WA_TransparentForMouseEvents on it.
#include <QtCore/QFlags>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace platform {

enum class ControlStateFlag : unsigned {
    Normal = 0,
    Highlighted = 1,
    Disabled = 2,
    Selected = 4,
};
Q_DECLARE_FLAGS(ControlState, ControlStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlState)

enum class ControlEventFlag : unsigned {
    TouchDown = 1 << 0,
    TouchDownRepeat = 1 << 1,
    TouchDragInside = 1 << 2,
    TouchDragOutside = 1 << 3,
    TouchDragEnter = 1 << 4,
    TouchDragExit = 1 << 5,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
};
Q_DECLARE_FLAGS(ControlEvents, ControlEventFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlEvents)

class Control : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(Control*)>;

    explicit Control(QWidget* parent = nullptr);

    // Binds an action to one or more events; answers an id for removeAction. Actions run in
    // the order they were added. An action may delete the control (deleteLater is safer).
    int addAction(ControlEvents events, Action action);
    void removeAction(int id);
    void removeAllActions();
    // Runs the actions bound to any of the events.
    void sendActions(ControlEvents events);
    // Shorthand for the most common binding.
    int onTouchUpInside(std::function<void()> f);
    int onValueChanged(std::function<void()> f);

    // The local position at which a synthetic release cancels a touch instead of ending it.
    static QPoint cancelPosition() { return QPoint(-1000000, -1000000); }
    static bool isCancelPosition(const QPoint& p) { return p.x() < -500000 && p.y() < -500000; }

    ControlState state() const;
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isTracking() const { return tracking_; }

signals:
    void stateChanged();

protected:
    // Called after any change of highlighted, selected or enabled; the default repaints.
    virtual void controlStateChanged();
    // Tracking hooks for controls that follow the pointer (slider, switch); positions are local.
    virtual bool beginTracking(const QPoint& pos) { return true; }
    virtual void continueTracking(const QPoint& pos) {}
    virtual void endTracking(const QPoint& pos, bool inside) {}
    virtual void cancelTracking() {}

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Binding {
        int id;
        ControlEvents events;
        Action action;
    };
    std::vector<Binding> actions_;
    int nextId_ = 1;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    bool wasInside_ = false;
};

}  // namespace platform
