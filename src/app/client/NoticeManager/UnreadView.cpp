#include "UnreadView.h"

#include <QtGui/QPainter>

#include "UnreadCenter.h"
#include "uikit/AlertView_Choose.h"
#include "foundation/NotificationCenter.h"

UnreadView::UnreadView(const UnreadObj& obj, QWidget* parent) : QWidget(parent), unreadObj_(obj) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    if (unreadObj_.unreadCount() == 0) hide();
    UnreadCenter::notifyCenter().addObserver(
        static_cast<QObject*>(this), UnreadCenter::kUnreadCountChangedNotification,
        [this](const platform::Notification& n) {
            const UnreadObj changed = n.object.value<UnreadObj>();
            if (changed.identifier != unreadObj_.identifier) return;
            // A dot without a host stays hidden rather than open as a window of its own.
            if (changed.unreadCount() == 0) {
                hide();
            } else if (parentWidget()) {
                show();
            }
        });
}

UnreadView::UnreadView(QWidget* parent) : QWidget(parent), boundToMarker_(false) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

UnreadView::~UnreadView() { UnreadCenter::notifyCenter().removeObserver(this); }

UnreadView* UnreadView::unreadViewWithObj(const UnreadObj& obj, QWidget* parent) {
    return new UnreadView(obj, parent);
}

void UnreadView::installAsAlertDot() {
    AlertView_Choose::setUnreadViewMaker([](const QVariant& unreadObj) -> QWidget* {
        if (unreadObj.metaType() != QMetaType::fromType<UnreadObj>()) return nullptr;
        return new UnreadView(unreadObj.value<UnreadObj>());
    });
}

void UnreadView::setVisible(bool visible) {
    // Hosts show their subviews without asking; a marker already read keeps its dot hidden.
    QWidget::setVisible(visible && (!boundToMarker_ || unreadObj_.unreadCount() > 0));
}

void UnreadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 59, 48));  // the system red
    p.drawEllipse(rect());
}
