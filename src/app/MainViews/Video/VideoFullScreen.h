#pragma once
// Full screen for a video screen's player: the player alone in a top-level window that fills
// the screen, left by the player's own back button (through its owner) or by Escape; back in
// portrait it returns to its place on the screen. The window goes with this object (a player
// still in it goes too), and a player that is gone meanwhile is simply not returned.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <functional>

class VideoFullScreen : public QObject {
    Q_OBJECT
public:
    explicit VideoFullScreen(QObject* parent = nullptr);
    ~VideoFullScreen() override;

    bool isFullScreen() const { return window_ != nullptr; }
    QWidget* window() const { return window_; }
    // Moves the player into its own full-screen window; `escape` runs when Escape is pressed
    // there (the owner turns it back).
    void enter(QWidget* player, std::function<void()> escape);
    // Puts the player back into `home` at `frame` and closes the window.
    void leave(QWidget* home, const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> escape_;
    QPointer<QWidget> window_;
    QPointer<QWidget> player_;
};
