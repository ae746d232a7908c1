#include "uikit/AlertView_Countdown.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kMessageFontSize = 16;
const QColor kCountdownGreen(0x45, 0xc0, 0x1a);

QString secondsText(double seconds) { return QString::number(seconds, 'f', 0) + QStringLiteral("秒"); }

}  // namespace

AlertView_Countdown::AlertView_Countdown(const QString& title, const QString& message, double duration,
                                         const QStringList& btnTitles, QWidget* parent)
    : AlertView_Base(parent), duration_(duration) {
    const double itemWidth = itemSize().width();
    if (!title.isNull()) {
        QFont f;
        f.setPointSizeF(kTitleFontSize);
        f.setBold(true);
        addItemView(makeTitleLabel(title, f));
    }
    messageLbl_ = new QLabel;
    messageLbl_->setTextFormat(Qt::PlainText);
    messageLbl_->setWordWrap(true);
    messageLbl_->setAlignment(Qt::AlignCenter);
    QFont mf;
    mf.setPointSizeF(kMessageFontSize);
    messageLbl_->setFont(mf);
    messageLbl_->setText(message);
    PNView::setFrame(messageLbl_, QRectF(10, 0, itemWidth - 20, PNString::heightWithFont(message, mf, itemWidth - 20)));
    addItemView(messageLbl_, title.isNull() ? 15 : 0);

    durationLbl_ = new QLabel;
    durationLbl_->setAlignment(Qt::AlignCenter);
    QPalette pal = durationLbl_->palette();
    pal.setColor(QPalette::WindowText, kCountdownGreen);
    durationLbl_->setPalette(pal);
    durationLbl_->setText(secondsText(duration));
    PNView::setFrame(durationLbl_, QRectF(QPointF(0, 0), itemSize()));
    addItemView(durationLbl_);

    addItemView(buildButtonWithTitles(btnTitles), 5);
    setAutoPointWhenKeyboardShow(true);
}

AlertView_Countdown::~AlertView_Countdown() { stopTimer(); }

AlertView_Countdown* AlertView_Countdown::alertWithTitle(const QString& title, const QString& message,
                                                         double duration, const QStringList& btnTitles) {
    auto* a = new AlertView_Countdown(title, message, duration, btnTitles);
    a->show();
    return a;
}

AlertView_Countdown* AlertView_Countdown::alertWithMesaage1(const QString& message1, double duration1,
                                                            const QString& message2, double duration2) {
    auto* a = new AlertView_Countdown(QString(), message1, duration1, QStringList{QStringLiteral("确定")});
    a->setMessage2(message2);
    a->setDuration2(duration2);
    a->setDuration(duration1 + duration2);
    a->show();
    return a;
}

void AlertView_Countdown::show() {
    AlertView_Base::show();
    stopTimer();
    timer_ = platform::Timer::schedule(kTickMs, true, platform::guard(this, [this] {
        tick();
    }));
    tick();
}

void AlertView_Countdown::hide() {
    AlertView_Base::hide();
    stopTimer();
}

void AlertView_Countdown::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void AlertView_Countdown::tick() {
    duration_ -= 1;
    if (duration_ < 0) {
        stopTimer();
        hide();
        return;
    }
    durationLbl_->setText(secondsText(duration_ - duration2_));
    if (duration_ <= duration2_) {
        durationLbl_->setHidden(true);
        // A one-stage countdown has no second message: its own message stays for the last second.
        if (!message2_.isNull()) {
            messageLbl_->setText(message2_);
            PNView::setHeight(messageLbl_, PNString::heightWithFont(message2_, messageLbl_->font(),
                                                                    PNView::width(messageLbl_)));
        }
    }
}
