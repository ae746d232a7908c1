/*
 * Builds a video card from top to bottom, with a running height that each part moves down and that
 * finally becomes the card's height. Setting a model removes the card's old contents and creates
 * new ones, so a cell can be given another video. Positions derive from the card's width, which
 * must be right before the model is set.
 */
#include "features/Video/VideoLiveList_Cell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Video/VideoImages.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "ui/Images.h"

namespace {

QLabel* videoCellLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_smallest());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(PNString::color(PNColor::c()->pn_text_gray0()).name()));
    label->adjustSize();
    return label;
}

}  // namespace

VideoLiveList_Cell::VideoLiveList_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCardCell(Style::Default, reuseIdentifier, parent) {
    // setModel looks up the placeholder and the play mark by name, so they are registered before
    // it can run.
    VideoImages::registerImages();
}

void VideoLiveList_Cell::setModel(const VideoLiveModel& model) {
    model_ = model;
    QWidget* card = mainView();
    for (QWidget* child : card->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // The title is the one part that is not always created again; without the reset, title_ would
    // dangle for a video without a title.
    title_ = nullptr;
    const double w = card->width();
    double height = 0;
    if (!model.title.isEmpty()) {
        title_ = PNEmotionView::emotionLinkViewWithText(model.title, PNFont::font().pn_middle(), w - 30, 0,
                                                        PNString::color(PNColor::c()->pn_text_black()), card);
        title_->move(15, int(height + 10));
        height = title_->geometry().bottom() + 1;
    }
    const double coverW = w - 30;
    // A 16 to 9 cover with 15 free on both sides: a card 330 wide gives a cover of 300 by 168.75.
    const double coverH = coverW * 9 / 16;
    cover_ = new PNAvatarView(QRectF((w - coverW) / 2, height + 10, coverW, coverH), card);
    cover_->setContentMode(platform::ImageView::ContentMode::AspectFill);
    cover_->setCornerRadius(0);
    // The placeholder is set first and is what remains when the video has no cover address.
    cover_->setAvatarImage(platform::Images::named(kCoverPlaceholder).toImage());
    if (!model.top_pic_url.isEmpty()) cover_->setAvatarPath(model.top_pic_url);
    // Cover and mark let the mouse through, so a tap on them reaches the widget beneath and still
    // counts as a tap on the card.
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_ = new QLabel(card);
    const QPixmap markImage = platform::Images::named(kPlayMark);
    mark_->setPixmap(markImage);
    // The pixmap's size is in device pixels: 100 pixels at a ratio of 2 make a label of 50.
    mark_->resize(markImage.size() / markImage.devicePixelRatio());
    mark_->move(cover_->geometry().center() - QPoint(mark_->width() / 2, mark_->height() / 2));
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    height = cover_->geometry().bottom() + 1;

    time_ = videoCellLabel(card, QDateTime::fromMSecsSinceEpoch(qint64(model.mt)).toString(QStringLiteral("MM-dd HH:mm")));
    time_->move(15, int(height + 6));
    org_ = videoCellLabel(card, model.org_name);
    // The 25 is the right margin of 15 plus a gap of 10 after the time. With a width of 330 and
    // the time ending at 85, the name gets at most 220 and starts no further left than 95. A
    // negative rest becomes 0.
    const int maxOrg = std::max(0, int(w - (time_->geometry().right() + 1) - 25));
    org_->setText(org_->fontMetrics().elidedText(model.org_name, Qt::ElideRight, maxOrg));
    org_->adjustSize();
    org_->move(int(w - 15 - org_->width()), int(height + 6));
    height = org_->geometry().bottom() + 1 + 5;
    card->resize(card->width(), int(height));
}

void VideoLiveList_Cell::didSelectedCellEvent() {
    if (touchUpCallback) touchUpCallback(this);
}
