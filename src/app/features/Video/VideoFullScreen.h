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

class VideoView_New;

class VideoFullScreen : public QObject {
    Q_OBJECT
public:
    explicit VideoFullScreen(QObject* parent = nullptr);
    ~VideoFullScreen() override;

    bool isFullScreen() const { return window_ != nullptr; }
    QWidget* window() const { return window_; }
    // Moves the player into its own full-screen window and tells it so; `escape` runs when
    // Escape is pressed there (the owner turns it back). Nothing when already full screen.
    void enter(VideoView_New* player, std::function<void()> escape);
    // Puts the player back into `home` at its small size in the top left corner, tells it so
    // and closes the window. Nothing when not full screen.
    void leave(QWidget* home);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> escape_;
    QPointer<QWidget> window_;
    QPointer<VideoView_New> player_;
};
