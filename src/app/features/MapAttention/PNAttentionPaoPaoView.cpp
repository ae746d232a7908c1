/*
 * Fills and places a hand-laid bubble for one position. setModel fills the labels from the model
 * with a loading text as title, and setTitle later swaps in the real one. Both end in relayout,
 * which measures the title, places the children from it, stores the resulting size in bubble_ and
 * calls setFrame again with the remembered frame_. The bubble therefore keeps its anchor whichever
 * comes first, the text or the position. paintEvent draws only the outline and tail, from the
 * widget's current size.
 */
#include "PNAttentionPaoPaoView.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNDateExtension.h"
#include "foundation/PNIconCodes.h"
#include "features/Chat/ChatHandler.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {

const QColor kLineGrey(214, 214, 214);
constexpr double kGap = 4;

QLabel* paoPaoLabel(QWidget* parent, int pixelSize, const QColor& color, Qt::Alignment align) {
    auto* label = new QLabel(QStringLiteral(" "), parent);
    label->setTextFormat(Qt::PlainText);  // an address from the geocoder
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAlignment(align | Qt::AlignTop);
    return label;
}

// The static initialiser runs on the first call only, so the two images are registered once
// however many bubbles are made.
void installPaoPaoImages() {
    static const bool installed = [] {
        platform::Images::registerPainted(PNAttentionPaoPaoView::kGpsIcon, QSizeF(20, 20), [](QPainter& p) {
            p.setPen(QPen(QColor(0x2D, 0x8C, 0xF0), 2));
            p.drawEllipse(QPointF(10, 10), 6, 6);
            p.drawLine(QPointF(10, 1), QPointF(10, 5));
            p.drawLine(QPointF(10, 15), QPointF(10, 19));
            p.drawLine(QPointF(1, 10), QPointF(5, 10));
            p.drawLine(QPointF(15, 10), QPointF(19, 10));
        });
        platform::Images::registerPainted(PNAttentionPaoPaoView::kWifiIcon, QSizeF(20, 20), [](QPainter& p) {
            p.setPen(QPen(QColor(0x19, 0xBE, 0x6B), 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree: each arc starts at 45° and spans
            // 90°, opening upwards around (10, 16). The largest, radius 12, peaks at y = 4.
            for (int r : {4, 8, 12}) p.drawArc(QRectF(10 - r, 16 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

PNAttentionPaoPaoView::PNAttentionPaoPaoView(QWidget* parent) : QWidget(parent) {
    // Must come before setIcon below, which looks the image up by its registered name.
    installPaoPaoImages();
    iconView_ = new platform::ImageView(this);
    iconView_->resize(20, 20);
    setIcon(kWifiIcon);
    lineView_ = new QWidget(this);
    lineView_->setAutoFillBackground(true);
    QPalette pal = lineView_->palette();
    pal.setColor(QPalette::Window, kLineGrey);
    lineView_->setPalette(pal);
    titleLbl_ = paoPaoLabel(this, 16, Qt::black, Qt::AlignLeft);
    titleLbl_->setWordWrap(true);
    timeLbl_ = paoPaoLabel(this, 14, Qt::gray, Qt::AlignLeft);
    distanceLbl_ = paoPaoLabel(this, 14, Qt::gray, Qt::AlignRight);
    messageLine_ = new QWidget(this);
    messageLine_->setAutoFillBackground(true);
    messageLine_->setPalette(pal);
    messageBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    messageBtn_->resize(30, 40);
    messageBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E862, PNColor::c()->pn_common(), 30)));
    messageBtn_->onTouchUpInside([this] { _onMessageBtnClickEvent(); });
    relayout();
}

void PNAttentionPaoPaoView::setIcon(const QString& name) {
    iconName_ = name;
    iconView_->setImage(platform::Images::named(name));
}

void PNAttentionPaoPaoView::setModel(const MapAttentionLocationInfoModel& model) {
    model_ = model;
    titleLbl_->setText(kLoadingTitle);
    // gpsTime counts seconds, Qt wants milliseconds; multiplying before the cast keeps any
    // fraction of a second.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(model.gpsTime * 1000));
    timeLbl_->setText(PNDate::stringFromDate(when, QStringLiteral("HH:mm")));
    distanceLbl_->setText(QStringLiteral("精确到%1米").arg(model.pointRange));
    // Here every type but 1 gets the GPS icon, whereas setLocationType leaves the icon alone for
    // values other than 1 and 2.
    setIcon(model.locationType == 1 ? kWifiIcon : kGpsIcon);
    // Settled before relayout, because a hidden button makes the bubble narrower.
    const bool own = model.ownerUid == GetData::data().myUid();
    messageBtn_->setHidden(own);
    messageLine_->setHidden(own);
    relayout();
}

void PNAttentionPaoPaoView::setLocationType(qint64 type) {
    locationType_ = type;
    if (type == 2) setIcon(kGpsIcon);
    if (type == 1) setIcon(kWifiIcon);
}

void PNAttentionPaoPaoView::setTitle(const QString& title) {
    titleLbl_->setText(title);
    relayout();
}

void PNAttentionPaoPaoView::relayout() {
    const QFontMetrics titleMetrics(titleLbl_->font());
    // The height of 10000 is just a generous limit; what counts is the height the text needs when
    // wrapped to kTitleWidth.
    const QRect titleRect = titleMetrics.boundingRect(QRect(0, 0, int(kTitleWidth), 10000),
                                                      Qt::TextWrapAnywhere | Qt::AlignLeft, titleLbl_->text());
    titleLbl_->setWordWrap(true);
    const double iconRight = 9 + iconView_->width();
    // With the 20-wide icon: 9 + 20 = 29, then 29 + 4 + 0.5 + 4 = 37.5, cut to 37 for the title's
    // left edge.
    const double titleLeft = iconRight + kGap + 0.5 + kGap;
    titleLbl_->setGeometry(int(titleLeft), int(kGap), int(kTitleWidth), titleRect.height());
    timeLbl_->adjustSize();
    distanceLbl_->adjustSize();
    // QRect::bottom() is top + height - 1, hence the + 1 here and in the similar sums below.
    const double textTop = titleLbl_->geometry().bottom() + 1 + kGap;
    timeLbl_->setGeometry(int(titleLeft + kGap), int(textTop), 165, timeLbl_->height());
    // Same rectangle as the time: one is aligned left and the other right, so they share a row.
    distanceLbl_->setGeometry(int(titleLeft + kGap), int(textTop), 165, distanceLbl_->height());
    const double contentHeight = distanceLbl_->geometry().bottom() + 1 + 10;
    iconView_->move(9, int((contentHeight - iconView_->height()) / 2));
    lineView_->setGeometry(int(iconRight + kGap), 0, 1, distanceLbl_->geometry().bottom() + 1);
    const double titleRight = titleLbl_->geometry().right() + 1;
    messageLine_->setGeometry(int(titleRight + kGap), 0, 1, lineView_->height());
    messageBtn_->move(int(titleRight + kGap + 0.5 + kGap), int((contentHeight - messageBtn_->height()) / 2));
    // The title ends at 37 + 170 = 207 and the button at 215 + 30 = 245, so the bubble is 245 + 14
    // = 259 wide with the button and 207 + 14 = 221 without.
    const double right = messageBtn_->isHidden() ? titleRight : messageBtn_->geometry().right() + 1;
    bubble_ = QRectF(-5, -2, right + 4 + 10, contentHeight);
    resize(int(bubble_.width()), int(bubble_.height()));
    // The size may have changed, so the bubble is moved again to keep its lower edge on the
    // anchor; a longer title grows it upwards.
    setFrame(frame_);
    update();
}

// Uses only the origin of the frame; its size is ignored. The frame is kept for relayout to apply
// again.
void PNAttentionPaoPaoView::setFrame(const QRectF& frame) {
    frame_ = frame;
    move(int(frame.x() - (bubble_.width() - 10) / 2), int(frame.y() - bubble_.height()));
}

void PNAttentionPaoPaoView::_onMessageBtnClickEvent() {
    const QString owner = model_.ownerUid;
    // The chat opens once the server has named the owner; a press that cannot open it says so.
    GetData::data().getUserFromServerByUid(owner, [](std::shared_ptr<CD_User> person) {
        // The handler captures nothing of the bubble, so the bubble may be gone by the time the
        // answer arrives.
        ChatHandler::GoUserChatWithUser(person, PNEnterInfo::MapAttention, QString());
    }, FailurePolicy::toast(GetData::kUserDetailFailText));
}

void PNAttentionPaoPaoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 7), 6, 6);
    bubble.moveTo(width() / 2.0 - 6, height() - 7);
    bubble.lineTo(width() / 2.0, height() - 1);
    bubble.lineTo(width() / 2.0 + 6, height() - 7);
    p.setPen(QPen(kLineGrey, 1));
    p.setBrush(Qt::white);
    // simplified() merges body and tail into one outline; without it the border would also be
    // drawn across the base of the tail.
    p.drawPath(bubble.simplified());
}
