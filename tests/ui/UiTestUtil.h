#pragma once
// Shared bits of the screen-layer tests: a screen that records its life cycle, and a shown
// phone window.
#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "TestHelpers.h"
#include "ui/LabelElision.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace uitest {

// One-line labels under `top` whose shown text (shortened with "…" where the label elides) is
// wider than the label, or that lie partly outside the parent they are drawn in, or that a
// visible button beside them covers: each as "class 'text'". Empty when every text stays
// inside its bounds.
inline QStringList textsOutsideTheirBounds(QWidget* top) {
    QStringList out;
    for (QLabel* label : top->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(top) || label->text().isEmpty() || label->wordWrap() ||
            label->text().contains(QLatin1Char('\n')) || label->width() <= 0)
            continue;
        const QString shown = platform::shownText(label);
        const QString what = QStringLiteral("%1 '%2'").arg(label->parentWidget()->metaObject()->className(), shown);
        if (label->fontMetrics().horizontalAdvance(shown) > label->contentsRect().width() + 1)
            out << what + QStringLiteral(" is wider than its label");
        QWidget* parent = label->parentWidget();
        if (!parent->rect().contains(label->geometry()) && parent->rect().intersects(label->geometry()))
            out << what + QStringLiteral(" runs out of its parent");
        for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (sibling == label || !sibling->isVisibleTo(top) || !sibling->inherits("platform::Button")) continue;
            if (sibling->geometry().intersects(label->geometry()))
                out << what + QStringLiteral(" runs under a button");
        }
    }
    return out;
}

// Pointer input as the window system delivers it: the press goes to the deepest widget under
// the point, moves and the release to that same widget (the implicit grab), each propagating
// to the parents that ignore it. Points are in `top`'s coordinates.
class Pointer {
public:
    explicit Pointer(QWidget* top) : top_(top) {}
    void press(QPoint p) {
        grab_ = top_->childAt(p);
        if (!grab_) grab_ = top_;
        QTest::mousePress(grab_, Qt::LeftButton, {}, grab_->mapFrom(top_, p));
    }
    void move(QPoint p) {
        if (grab_) QTest::mouseMove(grab_, grab_->mapFrom(top_, p));
    }
    void release(QPoint p) {
        if (grab_) QTest::mouseRelease(grab_, Qt::LeftButton, {}, grab_->mapFrom(top_, p));
        grab_ = nullptr;
    }
    // Press, move in `steps` even steps, release.
    void drag(QPoint from, QPoint to, int steps = 8) {
        press(from);
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * i / steps);
        release(to);
    }
    void click(QPoint p) {
        press(p);
        release(p);
    }

private:
    QWidget* top_;
    QPointer<QWidget> grab_;
};

// Every hook appends "<name>.<hook>" to one shared log.
class RecordingScreen : public platform::ViewController {
public:
    RecordingScreen(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}
    QString name() const { return name_; }

protected:
    void viewDidLoad() override { *log_ << name_ + ".load"; }
    void viewWillAppear(bool) override { *log_ << name_ + ".willAppear"; }
    void viewDidAppear(bool) override { *log_ << name_ + ".didAppear"; }
    void viewWillDisappear(bool) override { *log_ << name_ + ".willDisappear"; }
    void viewDidDisappear(bool) override { *log_ << name_ + ".didDisappear"; }

private:
    QString name_;
    QStringList* log_;
};

inline void showWindow(platform::Window& w) {
    w.show();
    QApplication::processEvents();
}

// Lets deleteLater run.
inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace uitest
