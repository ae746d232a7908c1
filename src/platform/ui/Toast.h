#pragma once
// A toast: a short text (with an optional title and image) in a dark rounded box, in the
// middle or near the bottom of a window, that removes itself after its duration. Toasts asked
// for one after another are shown in turn. It takes no touches.
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace platform {

class Toast : public QWidget {
    Q_OBJECT
public:
    enum class Position { Center, Bottom };

    // Shows on `host` (a Window or any top-level widget); durationMs on the platform clock.
    static Toast* show(QWidget* host, const QString& text, int durationMs = 3000, Position position = Position::Bottom,
                       const QString& title = {}, const QPixmap& image = {});
    // The toast on screen on `host` now, and how many wait.
    static Toast* current(QWidget* host);
    static int queued(QWidget* host);

    QString text() const { return text_; }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Toast(QWidget* host, const QString& text, int durationMs, Position pos, const QString& title, const QPixmap& image);
    void present();
    void place();

    QString text_, title_;
    QPixmap image_;
    int durationMs_;
    Position position_;
};

}  // namespace platform
