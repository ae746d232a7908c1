#pragma once
// The toast itself: a dark rounded box with an optional image on the left, an optional bold
// title and the text, fading in, staying and fading out over its duration, then deleting
// itself. It lets touches through to what lies under it. Toasts asked for one after another
// are each shown at once, the newest on top.
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>

#include "uikit/UINotify.h"

namespace platform {
class Animation;
class Window;
}  // namespace platform

class UINotifyToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;
    static constexpr double kMargin = 10;      // from the window's bottom edge
    static constexpr double kPadding = 10;     // inside the box
    static constexpr double kMaxWidthRatio = 0.8;

    // Shows a toast on the window's overlay layer; answers it (it deletes itself when done).
    static UINotifyToastView* showOn(platform::Window* window, const QString& text, double durationSeconds,
                                     UINotifyPosition position, const QString& title, const QImage& image);

    QString text() const { return text_; }
    QString title() const { return title_; }
    UINotifyPosition position() const { return position_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    UINotifyToastView(const QString& text, const QString& title, const QImage& image, UINotifyPosition position,
                      QWidget* parent);
    void place();
    void setOpacity(double o);

    QString text_;
    QString title_;
    QImage image_;
    UINotifyPosition position_;
    QRectF textRect_, titleRect_, imageRect_;
    double opacity_ = 0;
    std::shared_ptr<platform::Animation> fade_;
};
