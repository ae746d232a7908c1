#pragma once
// Keyboard dismissal: a touch anywhere on a view outside its registered text inputs ends their
// editing. A tap (press and release in place) or the start of a drag over the view or any of
// its subviews counts; the touch itself still reaches whatever it was meant for.
//
//   PNView::addHideKeyboardWhenTouchIn(view(), nameField);
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>

class QWidget;

// The holder kept beside a view: the registered inputs and the touch watch.
class PNViewHideKeyboard_Internal : public QObject {
    Q_OBJECT
public:
    explicit PNViewHideKeyboard_Internal(QWidget* view);
    ~PNViewHideKeyboard_Internal() override;

    // Inputs in the order of registration; one added twice is listed twice. Inputs are not
    // owned: one that is deleted drops out of the list.
    void addResponder(QWidget* input);
    QList<QWidget*> hideKeyboardResponders() const;
    void removeAllResponders();

    // False while the global point lies inside a listed input: the watch then leaves the other
    // touch handling of that input alone.
    bool shouldRecognizeSimultaneously(const QPoint& globalPos) const;

    // A tap, or a drag that began, at the global point: every listed input that the point is
    // not inside stops editing.
    void onHideKeyboardTapGesture(const QPoint& globalPos);
    void onHideKeyboardPanGesture(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endEditingOutside(const QPoint& globalPos);
    bool isOnView(QObject* target) const;

    QPointer<QWidget> view_;
    QList<QPointer<QWidget>> responders_;
    bool pressed_ = false;
    bool panning_ = false;
    QPoint pressPos_;
};

namespace PNView {

// Registers the input on the view, creating the view's holder on first use.
void addHideKeyboardWhenTouchIn(QWidget* view, QWidget* input);
// Empties and drops the view's holder; its watch ends with it.
void removeAllHideKeyboardsWhenTouchIn(QWidget* view);
PNViewHideKeyboard_Internal* viewHideKeyboard(const QWidget* view);
// Replaces the view's holder (the old one is deleted); null drops it.
void setViewHideKeyboard(QWidget* view, PNViewHideKeyboard_Internal* holder);

}  // namespace PNView
