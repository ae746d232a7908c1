/*
 * Builds the widgets that poll blocks are made of: themed labels, the header strip, the anonymity
 * box, the submit button, option pictures and the option row. The functions place each part with
 * fixed geometry inside the parent they are given, and the parent owns it. PollOptionRow measures
 * its labels first and derives its own height from them, then sizes the share bar to match. Parts
 * that must not take taps go through closeToTouches(), so a tap on a row's text counts as a tap on
 * the row.
 */
#include "PollBlockParts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "PollBlockRules.h"
#include "features/Picture/PicturePreviewView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UICommonButton.h"
#include "ui/Button.h"

namespace pollblock {

QLabel* themedLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colourHex,
                    double maxWidth) {
    // A positive `maxWidth` limits the label to that width; zero or less gives a single line as
    // wide as its text.
    QLabel* l = maxWidth > 0 ? PNLabel::labelWithText(text, font, maxWidth) : PNLabel::label1LineWithText(text, font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, PNString::color(colourHex));
    l->setPalette(pal);
    // setParent() hides a widget, so show() has to follow it.
    l->setParent(parent);
    l->show();
    return l;
}

QWidget* addHeaderStrip(QWidget* block, const QString& leftText, qint64 closeTimeMs) {
    auto* strip = new QWidget(block);
    strip->setGeometry(0, 0, block->width(), int(kHeaderHeight));
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_header_bg()));
    strip->setPalette(pal);
    const QString colour = PNColor::c()->pn_header_text();
    if (!leftText.isEmpty()) {
        // Created before it is moved, because centring needs the label's finished height. The
        // deadline below also needs its finished width, to end 10 from the right edge.
        QLabel* left = themedLabel(strip, leftText, PNFont::font().pn_small(), colour);
        left->move(15, int((kHeaderHeight - left->height()) / 2));
    }
    QLabel* deadline = themedLabel(strip, deadlineText(closeTimeMs), PNFont::font().pn_small(), colour);
    deadline->move(strip->width() - 10 - deadline->width(), int((kHeaderHeight - deadline->height()) / 2));
    strip->show();
    return strip;
}

platform::Button* addAnonymityBox(QWidget* block, const QString& title, double y, bool editable) {
    auto* box = new platform::Button(block);
    box->setGeometry(20, int(y), 130, 28);
    box->setTitle(title);
    box->setTitleFont(PNFont::font().pn_middle());
    box->setTitleColor(PNString::color(PNColor::c()->pn_text_gray1()));
    box->setContentHorizontalAlignment(Qt::AlignLeft);
    const QString grey = PNColor::c()->pn_text_gray1();
    box->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(0xE83F)), grey, 22)));
    // The second image belongs to the Selected state, so setSelected() alone switches the picture.
    // It takes the accent colour only when the box can be changed.
    box->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
                      QString(QChar(0xE853)), editable ? PNColor::c()->pn_common() : grey, 22)),
                  platform::ControlStateFlag::Selected);
    // A fixed box starts selected and stays so, as it gets no handler and no mouse events. An
    // editable one starts unselected and flips on each tap; its state is read with isSelected().
    box->setSelected(!editable);
    if (editable)
        box->onTouchUpInside([box] { box->setSelected(!box->isSelected()); });
    else
        closeToTouches(box);
    box->show();
    return box;
}

platform::Button* addSubmitButton(QWidget* block, const QString& title, double y, bool active) {
    platform::Button* button = UICommonButton::buildCommonButtonWithTitle(title);
    button->setParent(block);
    button->move(int((block->width() - button->width()) / 2), int(y));
    // An inactive button is only restyled and closed to the mouse, not disabled. The grey border
    // and title are set after the white style so that they have the last word.
    if (!active) {
        const QColor grey = PNString::color(PNColor::c()->pn_text_gray0());
        UICommonButton::setWhiteButtonStyle(button);
        button->setBorder(1, grey);
        button->setTitleColor(grey);
        closeToTouches(button);
    }
    button->show();
    return button;
}

// Qt then delivers mouse events to whatever lies beneath, as if the widget and its children were
// not there. Keyboard input is not affected.
void closeToTouches(QWidget* w) { w->setAttribute(Qt::WA_TransparentForMouseEvents, true); }

// The picture keeps its own taps, so inside an option row tapping it opens the preview and does
// not count as a tap on the row. Without a full-size address the tap does nothing.
PNAvatarView* addOptionPicture(QWidget* parent, const QRectF& frame, const QString& thumbUrl, const QString& fullUrl) {
    auto* picture = new PNAvatarView(frame, parent);
    picture->setCornerRadius(0);
    if (!thumbUrl.isEmpty()) picture->setAvatarPath(thumbUrl);
    // The handler holds a guarded pointer and checks it before it uses the picture as the source
    // of the preview.
    QPointer<PNAvatarView> self(picture);
    picture->onTouchUpInside([self, fullUrl] {
        if (self && !fullUrl.isEmpty()) PicturePreviewView::showPicture(self->avatarImage(), self, fullUrl, {});
    });
    picture->show();
    return picture;
}

}  // namespace pollblock


namespace pollblock {

namespace {
// The picture leaves a margin of (100 - 92) / 2 = 4 above and below in its row.
constexpr int kPictureRowHeight = 100;
constexpr int kPictureSide = 92;

// A plain child widget paints no background of its own, so the palette colour shows only with
// autoFillBackground on.
void fill(QWidget* w, const QString& hex) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, PNString::color(hex));
    w->setPalette(pal);
}
}  // namespace

// Builds the row in one pass: the mark first, as it narrows the text, then the labels, then the
// height their sizes call for, and last the mark's position and the bar, which both need that
// height. The width is fixed from here on; nothing is laid out again later.
PollOptionRow::PollOptionRow(double width, const OptionRowContent& content, QWidget* parent)
    : platform::Button(parent), content_(content) {
    const int w = int(width);
    const QString black = PNColor::c()->pn_text_black();
    const QString percent = PNColor::c()->pn_vote_item_text_percent();
    setBackgroundColor(Qt::transparent);
    // Made even when no bar is wanted, so setBarColour() can be called on any row. It stays hidden
    // unless content.bar is set.
    bar_ = new QWidget(this);
    closeToTouches(bar_);
    bar_->hide();
    if (!content.mark.isNull()) {
        mark_ = new QLabel(this);
        mark_->setPixmap(QPixmap::fromImage(content.mark));
        // The image size is in device pixels: 44 x 44 at a ratio of 2 gives a label of 22 x 22.
        // The lower limit of 1 keeps a ratio below 1 from enlarging it.
        mark_->resize(content.mark.size() / std::max(1.0, content.mark.devicePixelRatio()));
        closeToTouches(mark_);
    }
    const int markLeft = mark_ ? w - 5 - mark_->width() : w;
    const int left = content.picture ? 10 + kPictureSide + 10 : 5;
    // In a row 300 wide with a mark 20 wide, markLeft is 275 and the text gets 265 - 5 = 260, or
    // 265 - 112 = 153 beside a picture. The minimum of 20 also keeps the width positive, since
    // themedLabel() reads zero or less as no limit.
    const int textWidth = std::max(20, (mark_ ? markLeft - 10 : w - 5) - left);
    text_ = themedLabel(this, content.text, PNFont::font().pn_middle(), black, textWidth);
    if (!content.countLine.isEmpty())
        count_ = themedLabel(this, content.countLine, PNFont::font().pn_small(), percent);
    if (!content.ownLine.isEmpty())
        own_ = themedLabel(this, content.ownLine, PNFont::font().pn_small(), PNColor::c()->pn_text_gray1());
    for (QWidget* l : {static_cast<QWidget*>(text_), static_cast<QWidget*>(count_), static_cast<QWidget*>(own_)})
        if (l) closeToTouches(l);

    int h = 0;
    // The count and own lines share one line, so the taller sets its height. Zero means that
    // neither exists.
    const int lines = std::max(count_ ? count_->height() : 0, own_ ? own_->height() : 0);
    if (content.picture) {
        h = kPictureRowHeight;
        picture_ = addOptionPicture(this, QRectF(10, (h - kPictureSide) / 2.0, kPictureSide, kPictureSide),
                                    content.pictureUrl, content.pictureFullUrl);
        const int gap = lines ? 10 : 0;
        const int top = (h - text_->height() - gap - lines) / 2;
        text_->move(left, std::max(0, top));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: text at 27 with
        // height 20 ends at 46, and the line starts at 57.
        const int linesTop = text_->geometry().bottom() + 1 + gap;
        if (count_) count_->move(left, linesTop);
        if (own_) own_->move(w - own_->width(), linesTop);
    } else if (lines) {
        text_->move(5, 10);
        const int linesTop = text_->geometry().bottom() + 1 + 5;
        if (count_) count_->move(5, linesTop);
        if (own_) own_->move(w - own_->width(), linesTop);
        h = std::max(linesTop + lines + 10, text_->height() + 20);
    } else {
        // Short text still gets a row 56 high: at 20 high it sits at y 18. Text 50 high makes the
        // row 70.
        h = std::max(text_->height() + 20, 56);
        text_->move(5, (h - text_->height()) / 2);
    }
    contentHeight_ = h;
    resize(w, h);
    if (mark_) mark_->move(markLeft, (h - mark_->height()) / 2);
    if (content.bar) {
        // Keeps the bar inside the row when the share falls outside 0 to 1. For a width of 300 and
        // a share of 0.5 the bar is 150 wide, or int(193 * 0.5) = 96 beside a picture, where it
        // starts at 107.
        const double share = std::clamp(content.share, 0.0, 1.0);
        if (content.picture)
            bar_->setGeometry(left - 5, (h - kPictureSide) / 2, int((w - (left - 5)) * share), kPictureSide);
        else
            bar_->setGeometry(0, 0, int(w * share), h);
        setBarColour(content.barColour);
        bar_->show();
    }
    // The picture stays above the bar; the labels and the mark above both.
    if (picture_) picture_->raise();
    for (QWidget* top : {static_cast<QWidget*>(text_), static_cast<QWidget*>(count_), static_cast<QWidget*>(own_),
                         static_cast<QWidget*>(mark_)})
        if (top) top->raise();
}

// Only swaps the image: the label keeps the size and place from construction, so the new mark
// should have the same logical size. A row built without a mark stays without one.
void PollOptionRow::setMark(const QImage& mark) {
    if (mark_) mark_->setPixmap(QPixmap::fromImage(mark));
}

void PollOptionRow::setBarColour(const QString& hex) { fill(bar_, hex); }

// Colours the row itself, which lies under the bar, so a visible bar still covers its share of the
// chosen colour.
void PollOptionRow::setChosenBackground(bool chosen) {
    setBackgroundColor(chosen ? PNString::color(PNColor::c()->pn_vote_selected()) : QColor(Qt::transparent));
}

}  // namespace pollblock
