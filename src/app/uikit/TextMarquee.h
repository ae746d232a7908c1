#pragma once
// A one-line strip in which a text runs in from the right edge and moves to the left, once per
// start(), its two ends softened by fades in the strip's background colour. In tap mode 1 a
// touch pauses the run while the finger is down; in tap mode 2 the strip is a button that runs
// tapAction. Two seconds after a run ends it posts "kPostMarqueeDidFinished".
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

#include "foundation/Dispatch.h"

class QLabel;
namespace platform {
class Button;
}

inline constexpr const char* kPostMarqueeDidFinished = "kPostMarqueeDidFinished";

class TextMarquee : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFinishedPauseMs = 2000;
    static constexpr int kFrameMs = 16;

    // Speed level 0 becomes 3; an invalid colour gives white (background) or dark grey (text).
    // Corners of radius 2.
    TextMarquee(const QRectF& frame, qint64 speed, const QString& msg, const QColor& bgColor,
                const QColor& txtColor, QWidget* parent = nullptr);
    // White background, dark grey text, square corners.
    TextMarquee(const QRectF& frame, qint64 speed, const QString& msg, QWidget* parent = nullptr);
    ~TextMarquee() override;

    void start();
    // Pauses the run where it is; restart() goes on from there.
    void stop();
    void restart();
    void changeTapMarqueeAction(std::function<void()> action);
    void changeMarqueeLabelFont(const QFont& font);
    void setFrame(const QRectF& frame);

    QString msg() const { return msg_; }
    qint64 speedLevel() const { return speedLevel_; }
    QColor bgColor() const { return bgColor_; }
    QColor txtColor() const { return txtColor_; }
    qint64 tapMode() const { return tapMode_; }
    std::function<void()> tapAction() const { return tapAction_; }
    QLabel* marqueeLbl() const { return label_; }
    QWidget* middleView() const { return middle_; }
    platform::Button* bgBtn() const { return bgBtn_; }
    double cornerRadius() const { return cornerRadius_; }
    platform::TimerPtr timer() const { return ownerTimer_; }
    void setTimer(platform::TimerPtr t) { ownerTimer_ = std::move(t); }

    // The length of one run in milliseconds: label width x speed level x 10.
    qint64 runDurationMs() const;
    bool isRunning() const { return tick_ != nullptr; }
    bool isPaused() const { return paused_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setup(const QRectF& frame);
    void step();
    void animationDidStop();
    void placeFades();

    QString msg_;
    qint64 speedLevel_ = 3;
    QColor bgColor_{Qt::white};
    QColor txtColor_{Qt::darkGray};
    qint64 tapMode_ = 1;
    std::function<void()> tapAction_;
    QLabel* label_ = nullptr;
    QWidget* middle_ = nullptr;
    platform::Button* bgBtn_ = nullptr;
    QWidget* leftFade_ = nullptr;
    QWidget* rightFade_ = nullptr;
    double cornerRadius_ = 0;
    platform::TimerPtr ownerTimer_;
    // The run: elapsed time before the last resume, and the clock time it resumed at.
    platform::TimerPtr tick_;
    platform::TimerPtr finishedPost_;
    qint64 elapsedBeforeMs_ = 0, resumedAtMs_ = 0;
    double fromX_ = 0, toX_ = 0;
    bool paused_ = false;
};
