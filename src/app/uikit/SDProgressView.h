#pragma once
// The modal waiting overlay: it covers a screen or the window, dims it lightly and shows a
// black rounded box with a spinner and a title, an optional progress bar, optional removal by
// a tap and an optional time-out. The caller adds it to a view (the window: addOverlay) and
// removes it when the work is done; a removed overlay is deleted on the next pass of the event
// loop, so callers that look at it later keep a QPointer.
#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

class QLabel;
class QProgressBar;
namespace platform {
class ActivityIndicator;
class Button;
}  // namespace platform

class SDProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultTimeOutSeconds = 30;
    static constexpr double kBoxWidth = 170;
    static constexpr double kBoxHeight = 120;

    SDProgressView(const QRectF& frame, const QString& titleStr, QWidget* parent = nullptr);

    // From now on a tap anywhere on the overlay removes it.
    void enableTouchRemove();
    // Removes the overlay after the time; each call schedules one more removal, none is cancelled.
    void enableTimeOut(double seconds = kDefaultTimeOutSeconds);
    // Takes the overlay off its superview and deletes it later.
    void removeFromSuperview();

    QWidget* contentView() const { return contentView_; }
    platform::ActivityIndicator* activityIndicatorView() const { return activityIndicatorView_; }
    QLabel* textLabel() const { return textLabel_; }
    QProgressBar* progressView() const { return progressView_; }
    platform::Button* btn() const { return btn_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* contentView_ = nullptr;
    platform::ActivityIndicator* activityIndicatorView_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QProgressBar* progressView_ = nullptr;
    platform::Button* btn_ = nullptr;
    // The size the box was last placed for.
    QSizeF laidOutSize_;
};
