/*
 * Builds one post of the teletext line, fixing its layout in the constructor: a white card holds
 * either the text or a picture with an optional caption, and a thin grey line runs down the left.
 * The height of the content gives the height of the card, and that gives the height of the row.
 * Afterwards the cell only handles input: a tap on the picture opens it, while a long press or a
 * context menu request goes to longTouchEvent.
 */
#include "AnnmentTeletextLive_Cell.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Picture/PicturePreviewView.h"
#include "uikit/PNFont.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

constexpr double kPictureRatio = 1.33;
constexpr qint64 kLongPressMs = 500;

}  // namespace

// Dividing both sides by one factor keeps the proportions; the result is at most `width` wide and
// width / 1.33 high. For width 300, an 800 × 600 picture gives c = 2.67 and 300 × 225, while 600 ×
// 1200 gives c = 5.32 and about 113 × 226. Smaller pictures are enlarged, as c falls below 1. An
// empty picture or width gives an empty size.
QSizeF AnnmentTeletextLive_Cell::fittedPictureSize(const QSizeF& picture, double width) {
    if (picture.isEmpty() || width <= 0) return {};
    const double c = std::max(picture.width() / width, kPictureRatio * picture.height() / width);
    return {picture.width() / c, picture.height() / c};
}

AnnmentTeletextLive_Cell::AnnmentTeletextLive_Cell(const ShortHandsItem& model, QWidget* parent)
    : UITableViewCellEx(Style::Default, {}, parent), model_(model) {
    const double screenW = platform::ScreenMetrics::applicationFrame().width();
    setSelectionStyle(SelectionStyle::None);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("card"));
    card_->setAttribute(Qt::WA_StyledBackground, true);
    card_->setStyleSheet(QStringLiteral("#card { background-color: white; border-radius: 4px; }"));
    double cardW = screenW - 40, cardH = 0;
    const double inner = cardW - 20;
    if (model.content_type == 1) {
        auto* text = PNEmotionView::emotionLinkViewWithText(model.text, PNFont::font().pn_middle(), inner, card_);
        text->setTextColor(PNString::color(PNColor::c()->pn_text_black()));
        text->move(10, 10);
        // A short text narrows the card to leave 10 on both sides: a text 80 wide at x 10 has
        // right() = 89, so the card is 100 wide.
        cardW = std::min(cardW, double(text->geometry().right() + 1 + 20 - 10));
        cardH = text->geometry().bottom() + 1 + 10;
    } else if (model.content_type == 2) {
        QImage image = PNImageCache::shared().imageFromCache(model.o_url);
        const bool cached = !image.isNull();
        if (!cached) image = platform::Images::named(kPlaceholderPicture).toImage();
        const QSizeF shown = fittedPictureSize(image.size(), inner);
        picture_ = new QLabel(card_);
        picture_->setScaledContents(true);
        if (!image.isNull()) picture_->setPixmap(QPixmap::fromImage(image));
        // The picture replaces the placeholder when it has loaded; a tap shows it full screen.
        if (!cached && !model.o_url.isEmpty()) {
            // The label can be gone before the download ends, so the callback holds it weakly and
            // does not touch the cell.
            QPointer<QLabel> view(picture_);
            PNImageDownloader::shared().downloadImageForView(picture_, QUrl(model.o_url), [view](const QImage& loaded, const QString&) {
                if (view && !loaded.isNull()) view->setPixmap(QPixmap::fromImage(loaded));
            });
        }
        // QLabel has no click signal, so the tap is caught in eventFilter().
        picture_->installEventFilter(this);
        picture_->setGeometry(int((cardW - shown.width()) / 2), 10, int(shown.width()), int(shown.height()));
        cardH = picture_->geometry().bottom() + 1 + 5;
        if (!model.text.isEmpty()) {
            auto* caption = PNEmotionView::emotionLinkViewWithText(model.text, PNFont::font().pn_middle(), inner, card_);
            caption->setTextColor(PNString::color(model.text_color.isEmpty() ? PNColor::c()->pn_text_black() : model.text_color));
            caption->move(10, picture_->geometry().bottom() + 1 + 10);
            cardH = caption->geometry().bottom() + 1 + 5;
        }
    }
    card_->setGeometry(25, 10, int(cardW), int(cardH));
    auto* line = new QWidget(this);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background-color: #d2d2d2;"));
    // The 20 is the card's margin of 10 above and below. The line takes the full row height, so it
    // joins the lines of the rows next to it.
    const int rowH = int(cardH + 20);
    line->setGeometry(15, 0, 1, rowH);
    resize(int(screenW), rowH);
}

bool AnnmentTeletextLive_Cell::eventFilter(QObject* watched, QEvent* e) {
    if (watched == picture_ && e->type() == QEvent::MouseButtonRelease && picture_) {
        const QPixmap shown = picture_->pixmap();
        PicturePreviewView::showPicture(shown.toImage(), picture_, model_.o_url, {});
        return true;
    }
    return UITableViewCellEx::eventFilter(watched, e);
}

void AnnmentTeletextLive_Cell::contextMenuEvent(QContextMenuEvent*) {
    if (longTouchEvent) longTouchEvent(this);
}

void AnnmentTeletextLive_Cell::mousePressEvent(QMouseEvent* e) {
    pressedAt_ = platform::nowMs();
    UITableViewCellEx::mousePressEvent(e);
}

void AnnmentTeletextLive_Cell::mouseReleaseEvent(QMouseEvent* e) {
    // A long press is recognised on release, not while the button is held: pressed at 1000 ms, it
    // counts from 1500 ms on. -1 means that no press is pending.
    const bool longPress = pressedAt_ >= 0 && platform::nowMs() - pressedAt_ >= kLongPressMs;
    pressedAt_ = -1;
    if (longPress && longTouchEvent) longTouchEvent(this);
    UITableViewCellEx::mouseReleaseEvent(e);
}
