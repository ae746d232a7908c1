/*
 * Draws a time row of the teletext line from a circle, a piece of line above and below it, and a
 * time label. The constructor creates and styles the parts but does not place them. setTime() does
 * that from the flags isFirst, isLast and isEnd, so these have to be set before it is called.
 */
#include "AnnmentTeletextLive_TimeCell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/Clock.h"
#include "ui/Window.h"

namespace {

constexpr int kLineX = 15;
constexpr int kCircleSide = 10;

}  // namespace

AnnmentTeletextLive_TimeCell::AnnmentTeletextLive_TimeCell(QWidget* parent) : UITableViewCellEx(Style::Default, {}, parent) {
    resize(int(platform::ScreenMetrics::applicationFrame().width()), int(kRowHeight));
    setSelectionStyle(SelectionStyle::None);
    const QString line = QStringLiteral("background-color: #d2d2d2;");
    upperLine_ = new QWidget(this);
    upperLine_->setAttribute(Qt::WA_StyledBackground, true);
    upperLine_->setStyleSheet(line);
    lowerLine_ = new QWidget(this);
    lowerLine_->setAttribute(Qt::WA_StyledBackground, true);
    lowerLine_->setStyleSheet(line);
    circle_ = new QLabel(QStringLiteral("●"), this);
    QFont f = circle_->font();
    f.setPixelSize(kCircleSide);
    circle_->setFont(f);
    circle_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_common()));
    circle_->setAlignment(Qt::AlignCenter);
    timeLbl_ = new QLabel(this);
    timeLbl_->setTextFormat(Qt::PlainText);
    timeLbl_->setFont(PNFont::font().pn_small());
    timeLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_common()));
}

// `now` is passed in, so the result depends only on the arguments. With now in 2024, a time in
// 2023 reads "2023-5-7 09:05" and one in 2024 reads "5-7 09:05".
QString AnnmentTeletextLive_TimeCell::timeText(double seconds, const QDateTime& now, bool isLast, bool isEnd) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000));
    if (isLast) return isEnd ? at.toString(QStringLiteral("M-d HH:mm")) + kStartSuffix : QString();
    return at.toString(at.date().year() < now.date().year() ? QStringLiteral("yyyy-M-d HH:mm") : QStringLiteral("M-d HH:mm"));
}

void AnnmentTeletextLive_TimeCell::setTime(double seconds) {
    time = seconds;
    const int h = int(kRowHeight);
    // The circle sits at the bottom of a row, at the top of the closing one.
    const int circleY = isLast ? 1 : h - 1 - kCircleSide;
    circle_->setGeometry(kLineX - kCircleSide / 2, circleY, kCircleSide, kCircleSide);
    upperLine_->setGeometry(kLineX, 0, 1, circleY);
    upperLine_->setVisible(!isFirst);
    lowerLine_->setGeometry(kLineX, circleY + kCircleSide, 1, h - circleY - kCircleSide);
    lowerLine_->setVisible(!isLast);
    timeLbl_->setText(timeText(seconds, QDateTime::fromMSecsSinceEpoch(platform::nowMs()), isLast, isEnd));
    timeLbl_->adjustSize();
    // Centres the label on the circle; the offset is negative when the text is taller. A height of
    // 16 gives 13 - 3 = 10.
    timeLbl_->move(25, circleY + (kCircleSide - timeLbl_->height()) / 2);
    timeLbl_->setVisible(!timeLbl_->text().isEmpty());
}
