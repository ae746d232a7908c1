#pragma once
// An alert with a running countdown of seconds ("29秒") under its message that closes itself
// when the time is up. The two-stage form shows the first message with the countdown for the
// first period, then the second message without a countdown for the second period.
//
// Ticks run on the platform clock: once at show(), then every second until hide().
#include "uikit/AlertView_Base.h"
#include "foundation/Dispatch.h"

class QLabel;

class AlertView_Countdown : public AlertView_Base {
    Q_OBJECT
public:
    static constexpr qint64 kTickMs = 1000;

    static AlertView_Countdown* alertWithTitle(const QString& title, const QString& message, double duration,
                                               const QStringList& btnTitles);
    // No title, the single button "确定"; runs duration1 + duration2 seconds in all.
    static AlertView_Countdown* alertWithMesaage1(const QString& message1, double duration1,
                                                  const QString& message2, double duration2);

    AlertView_Countdown(const QString& title, const QString& message, double duration,
                        const QStringList& btnTitles, QWidget* parent = nullptr);
    ~AlertView_Countdown() override;

    // Seconds still to run, both stages counted.
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    double duration2() const { return duration2_; }
    void setDuration2(double d) { duration2_ = d; }
    QString message2() const { return message2_; }
    void setMessage2(const QString& m) { message2_ = m; }
    QLabel* messageLbl() const { return messageLbl_; }
    QLabel* durationLbl() const { return durationLbl_; }
    bool isCounting() const { return timer_ != nullptr; }

    void show() override;
    void hide() override;

private:
    void tick();
    void stopTimer();

    double duration_ = 0;
    double duration2_ = 0;
    QString message2_;
    QLabel* messageLbl_ = nullptr;
    QLabel* durationLbl_ = nullptr;
    platform::TimerPtr timer_;
};
