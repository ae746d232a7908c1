#include "VideoFullScreen.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>

#include "VideoView_New.h"

VideoFullScreen::VideoFullScreen(QObject* parent) : QObject(parent) {}

VideoFullScreen::~VideoFullScreen() {
    // This object goes with its screen, whose view is gone by now: a player still in full
    // screen goes with the window (its view releases the shared player), rather than staying
    // behind without a parent and playing on.
    delete window_.data();
}

void VideoFullScreen::enter(VideoView_New* player, std::function<void()> escape) {
    if (!player || window_) return;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("videoFullScreen"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::black);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // Escape reaches the window from whichever of its widgets has the focus.
    window->setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    escape_ = std::move(escape);
    window_ = window;
    player_ = player;
    // The screen the app's window is on. Full screen is a request to a window manager; without
    // one nobody sizes the window, so it is given the screen's whole geometry before it shows.
    QScreen* screen = player->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    player->setParent(window);
    if (screen) window->setGeometry(screen->geometry());
    window->showFullScreen();
    player->setGeometry(window->rect());
    player->show();
    window->activateWindow();
    window->setFocus();
    player->setIsFullScreen(true);
}

bool VideoFullScreen::eventFilter(QObject* watched, QEvent* event) {
    // A window manager sizes the window after it shows: the player follows.
    if (watched == window_ && event->type() == QEvent::Resize && player_ && player_->parent() == window_)
        player_->setGeometry(window_->rect());
    if (watched == window_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The handler may leave full screen, which drops it: run a copy.
        if (const std::function<void()> escape = escape_) escape();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void VideoFullScreen::leave(QWidget* home) {
    if (!window_) return;
    if (player_ && home) {
        player_->setParent(home);
        player_->setGeometry(0, 0, int(VideoView_New::smallWidth()), int(VideoView_New::smallHeight()));
        player_->show();
        player_->raise();
    }
    if (player_) player_->setIsFullScreen(false);
    QWidget* window = window_;
    window->removeEventFilter(this);
    window_ = nullptr;
    player_ = nullptr;
    escape_ = nullptr;
    window->hide();
    window->deleteLater();
}
