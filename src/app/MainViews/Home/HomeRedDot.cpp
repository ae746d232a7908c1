#include "HomeRedDot.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <mutex>

namespace {

std::mutex gHomeRedDotMutex;
HomeRedDot gHomeRedDotInstalled;

class HomeRedDotView : public QWidget {
public:
    HomeRedDotView() {
        resize(6, 6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(rect());
    }
};

}  // namespace

QWidget* homeMakeRedDotView() { return new HomeRedDotView; }

void HomeRedDot::install(const HomeRedDot& hooks) {
    std::lock_guard lock(gHomeRedDotMutex);
    gHomeRedDotInstalled = hooks;
}

HomeRedDot HomeRedDot::current() {
    HomeRedDot h;
    {
        std::lock_guard lock(gHomeRedDotMutex);
        h = gHomeRedDotInstalled;
    }
    if (!h.loadWithUid) h.loadWithUid = [](const QString&) {};
    if (!h.moreTabDot) {
        h.moreTabDot = [] {
            QWidget* dot = homeMakeRedDotView();
            dot->hide();
            return dot;
        };
    }
    return h;
}
