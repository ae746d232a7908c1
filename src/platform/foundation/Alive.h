#pragma once
// "Did I survive this call?": platform::Alive alive(this); delegate_->changed(this); if (!alive) return;
//
// A handler, delegate or action run right now may delete the object that runs it (an alert's
// button handler closes the screen that owns the alert, a row's action reloads the table that
// holds the row). Code that goes on after such a call asks first whether its object still lives.
// That is re-entrancy, not deferred work: nothing is captured and nothing runs later, so
// platform::guard, which wraps a callable to run later, does not fit. A named check reads as what
// it is, and has no arrow: the code after it goes on through `this`, once it knows `this` lives.
// Checked on the owner's thread, as with QPointer.
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace platform {

class Alive {
public:
    explicit Alive(const QObject* owner) : owner_(owner) {}
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;

    explicit operator bool() const { return !owner_.isNull(); }

private:
    QPointer<const QObject> owner_;
};

}  // namespace platform
