/*
 * Moves a player widget into a black frameless top-level window and back again. enter() creates
 * the window and takes the player in; leave() gives the player to its home widget and disposes of
 * the window. Both are held by QPointer, so either may be destroyed elsewhere and then reads as
 * null.
 */
#include "VideoFullScreen.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>

VideoFullScreen::VideoFullScreen(QObject* parent) : QObject(parent) {}

VideoFullScreen::~VideoFullScreen() {
    if (window_) {
        // The player belongs to its screen, not to this window.
        if (player_ && player_->parentWidget() == window_) player_->setParent(nullptr);
        // Deleting a widget deletes its children, which is why the player is detached first.
        delete window_;
    }
}

void VideoFullScreen::enter(QWidget* player, std::function<void()> escape) {
    // A second enter() is ignored until leave() has cleared window_.
    if (!player || window_) return;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("videoFullScreen"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::black);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(shortcut, &QShortcut::activated, window, [escape] {
        if (escape) escape();
    });
    window_ = window;
    player_ = player;
    player->setParent(window);
    window->showFullScreen();
    player->setGeometry(window->rect());
    // Changing a widget's parent hides it, so it has to be shown again.
    player->show();
    window->activateWindow();
}

void VideoFullScreen::leave(QWidget* home, const QRect& frame) {
    if (!window_) return;
    if (player_ && home) {
        player_->setParent(home);
        player_->setGeometry(frame);
        player_->show();
        player_->raise();
    }
    QWidget* window = window_;
    window_ = nullptr;
    player_ = nullptr;
    window->hide();
    // Deferred, because leave() may be running inside this window's own Escape shortcut.
    window->deleteLater();
}
