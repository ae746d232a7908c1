#pragma once
// One application-wide mouse filter that lets a container take a drag away from the widget
// under the pointer, the way a phone's scroll views and edge-swipe gestures do: the press
// goes to the widget as usual (a button highlights, a row highlights); once the pointer has
// moved far enough in a direction that a container wants, that container takes the drag, the
// widget receives a cancelling release (Control::cancelPosition()), and the rest of the drag
// goes to the container only.
//
// Containers (ScrollView, NavigationController's edge swipe) implement DragInterceptor and
// register their widget. Candidates are asked innermost first, edge gestures before all.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPoint>

class QWidget;
class QMouseEvent;

namespace platform {

class DragInterceptor {
public:
    virtual ~DragInterceptor() = default;
    // Edge gestures win over scroll views when both want the same drag.
    virtual bool isEdgeGesture() const { return false; }
    // A press at globalPos landed in this widget (or inside it): may a drag start from here?
    virtual bool mayTrack(const QPoint& globalPos) = 0;
    // The pointer moved by `delta` since the press and no one has taken it: take it now?
    virtual bool shouldTakeDrag(const QPoint& delta) = 0;
    virtual void dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) = 0;
    virtual void dragMoved(const QPoint& globalPos) = 0;
    virtual void dragEnded(const QPoint& globalPos) = 0;
};

class TouchRouter : public QObject {
public:
    // Registers `widget` as the area of `interceptor`; unregistering is automatic when the
    // widget is destroyed, so an owner whose widget may already be gone uninstalls only
    // through a guard (QPointer) and never with a dangling pointer.
    static void install(QWidget* widget, DragInterceptor* interceptor);
    static void uninstall(QWidget* widget);
    // A gesture recognised in `view` takes the press that is down now, the way a recognised
    // long press cancels the touches in its view: whoever got the press receives a cancelling
    // release (no tap, no row selection), and the rest of the sequence goes to `taker` only.
    // False when no press is down.
    static bool claim(QWidget* view, DragInterceptor* taker);
    // Whether `taker` still holds the press it claimed.
    static bool holds(const DragInterceptor* taker);
    // `taker` goes away: it receives nothing more of the press it holds.
    static void release(const DragInterceptor* taker);
    // Distance in points the pointer travels before a drag may be taken.
    static constexpr int kDragThreshold = 6;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TouchRouter();
    static TouchRouter& instance();
    void reset();
    void cancelReceiver(Qt::KeyboardModifiers modifiers);

    struct Candidate {
        QPointer<QWidget> widget;
        DragInterceptor* interceptor;
    };
    QList<Candidate> candidates_;
    QPointer<QWidget> receiver_;
    QPoint pressGlobal_;
    Candidate taker_{};
    bool tracking_ = false;
    bool down_ = false;
    bool taken_ = false;
    bool sending_ = false;
    quint64 lastMoveStamp_ = 0;
    QPoint lastMovePos_;
};

}  // namespace platform
