/*
 * Shows short messages over a host widget, one at a time per host. Toast::show() presents the new
 * toast at once if the host has none, and otherwise puts it in that host's queue. present()
 * measures and shows the toast and starts its timer; when the timer fires, the toast is hidden and
 * the next one still alive is presented, so the timers drive the queue. Sizing in place() and
 * drawing in paintEvent() are separate passes that must use the same fonts, paddings and gaps.
 */
#include "Toast.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QPainter>

#include <deque>

#include "Window.h"
#include "foundation/Dispatch.h"
#include "foundation/Guard.h"

namespace platform {

namespace {
constexpr int kMaxWidth = 260;
constexpr int kPad = 12;

// Toasts are children of their host and can be destroyed with it, hence the QPointers: a dead
// entry reads as null and is skipped.
struct HostQueue {
    QPointer<Toast> current;
    std::deque<QPointer<Toast>> waiting;
};
QHash<QWidget*, HostQueue>& queues() {
    static QHash<QWidget*, HostQueue> q;
    return q;
}

// Used for measuring and for drawing alike; with different fonts the text would no longer fit the
// box.
QFont textFont(const QFont& base, bool bold) {
    QFont f = base;
    f.setPixelSize(bold ? 15 : 14);
    f.setBold(bold);
    return f;
}
}  // namespace

Toast::Toast(QWidget* host, const QString& text, int durationMs, Position pos, const QString& title, const QPixmap& image)
    : QWidget(host), text_(text), title_(title), image_(image), durationMs_(durationMs), position_(pos) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An explicit hide keeps a waiting toast invisible even if its host is shown in the meantime.
    hide();
}

Toast* Toast::show(QWidget* host, const QString& text, int durationMs, Position position, const QString& title,
                   const QPixmap& image) {
    // Tests for null, not for empty, so an empty but non-null text still makes a toast.
    if (!host || text.isNull()) return nullptr;
    auto* t = new Toast(host, text, durationMs, position, title, image);
    HostQueue& q = queues()[host];
    if (q.current) {
        q.waiting.push_back(t);
        // The caller gets the waiting toast too, but does not own it: it deletes itself after its
        // turn.
        return t;
    }
    q.current = t;
    t->present();
    return t;
}

// value() returns a copy or an empty default, so asking about an unknown host adds no entry, as
// operator[] would.
Toast* Toast::current(QWidget* host) { return queues().value(host).current; }

int Toast::queued(QWidget* host) {
    int n = 0;
    for (const auto& t : queues().value(host).waiting)
        if (t) ++n;
    return n;
}

void Toast::place() {
    QWidget* host = parentWidget();
    const int textW = kMaxWidth - 2 * kPad;
    const QFontMetrics fm(textFont(font(), false)), tfm(textFont(font(), true));
    const QRect tr = fm.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap | Qt::AlignCenter, text_);
    const QRect hr = title_.isEmpty() ? QRect() : tfm.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, title_);
    const QSize is = image_.isNull() ? QSize() : image_.deviceIndependentSize().toSize();
    // Text wraps at 260 - 24 = 236. The box is as wide as its widest part plus padding, so a text
    // 100 wide gives a box of 124.
    const int w = std::min(kMaxWidth, std::max({tr.width(), hr.width(), is.width()}) + 2 * kPad);
    int h = 2 * kPad + tr.height();
    if (!title_.isEmpty()) h += hr.height() + 4;
    if (!is.isEmpty()) h += is.height() + 6;
    const int x = (host->width() - w) / 2;
    // The bottom position leaves 60 pixels free: a 58-high toast on a 480-high host sits at y =
    // 362.
    const int y = position_ == Position::Center ? (host->height() - h) / 2 : host->height() - h - 60;
    setGeometry(x, y, w, h);
}

void Toast::present() {
    // Measured when its turn comes, so a toast that waited uses the host's size at that time. It
    // is not placed again if the host is resized while it shows.
    place();
    if (auto* w = qobject_cast<Window*>(parentWidget())) w->addOverlay(this);
    // Must be qualified, since the static Toast::show() hides the inherited one.
    QWidget::show();
    raise();
    QWidget* host = parentWidget();
    // The host's queue moves on even when this toast is already gone.
    const auto leave = guard(this, [this] {
        hide();
        deleteLater();
    });
    runOnMainAfter(durationMs_, [leave, host] {
        leave();
        // From here the host pointer serves only as a key and is not dereferenced, so the queue
        // can be emptied even if the host is gone.
        HostQueue& q = queues()[host];
        q.current = nullptr;
        while (!q.waiting.empty()) {
            QPointer<Toast> next = q.waiting.front();
            q.waiting.pop_front();
            if (next) {
                q.current = next;
                next->present();
                // Leaves before the removal below, which is meant for a queue with nobody left to
                // show.
                return;
            }
        }
        queues().remove(host);
    });
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 200));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(Qt::white);
    // Walks down in the order place() added the heights: image plus 6, title plus 4, then the text
    // in what remains above the bottom padding.
    int y = kPad;
    const int textW = width() - 2 * kPad;
    if (!image_.isNull()) {
        const QSize is = image_.deviceIndependentSize().toSize();
        p.drawPixmap(QRect((width() - is.width()) / 2, y, is.width(), is.height()), image_);
        y += is.height() + 6;
    }
    if (!title_.isEmpty()) {
        p.setFont(textFont(font(), true));
        const QRect r = p.fontMetrics().boundingRect(QRect(kPad, y, textW, 10000), Qt::TextWordWrap | Qt::AlignHCenter, title_);
        p.drawText(QRect(kPad, y, textW, r.height()), Qt::TextWordWrap | Qt::AlignHCenter, title_);
        y += r.height() + 4;
    }
    p.setFont(textFont(font(), false));
    p.drawText(QRect(kPad, y, textW, height() - y - kPad), Qt::TextWordWrap | Qt::AlignHCenter, text_);
}

}  // namespace platform
