/*
 * Draws a tag entry's self-assessment with its counts and passes taps to the delegate. setModel
 * rebuilds the child widgets through _reloadWithTagModel, which also sets the view's height, so a
 * parent must read the height afterwards. Q&A entries get a bar split in two, other kinds three
 * icons with numbers beside them. updateTagModel does the same and then floats a +1 up from the
 * like or dislike button. The counts change with a new model, not by the tap itself.
 */
#include "TagReview_MyReviewView.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"
#include "ui/Button.h"

namespace {

QColor myReviewColor(const QString& hex) { return PNString::color(hex); }

QPixmap myReviewGlyph(char16_t code, const QString& hex, double size) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(code)), hex, size));
}

// Changing a widget's parent hides it in Qt, so the caller has to call show() on the result.
QLabel* myReviewCount(qint64 value, QWidget* parent) {
    QLabel* l = PNLabel::label1LineWithText(QString::number(value), PNFont::font().pn_middle());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, myReviewColor(PNColor::c()->pn_text_gray1()));
    l->setPalette(pal);
    l->setParent(parent);
    return l;
}

}  // namespace

// Just the width of the frame lasts; a rebuild replaces the height.
TagReview_MyReviewView::TagReview_MyReviewView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TagReview_MyReviewView::setModel(const ModelPtr& model) {
    // Compares pointers, not contents: an entry edited in place and passed again is not redrawn,
    // so callers need a new object. Null keeps what is shown.
    if (!model || model == model_) return;
    _reloadWithTagModel(*model);
    model_ = model;
}

void TagReview_MyReviewView::updateTagModel(const ModelPtr& model, bool isGood) {
    setModel(model);
    plus_ = nullptr;
    platform::Button* target = isGood ? goodBtn_ : badBtn_;
    if (!target) return;  // no dislike on a Q&A entry
    QLabel* plus = PNLabel::label1LineWithText(QStringLiteral("+1"), PNFont::font().pn_small());
    QPalette pal = plus->palette();
    pal.setColor(QPalette::WindowText, isGood ? QColor(119, 190, 48) : QColor(Qt::red));
    plus->setPalette(pal);
    plus->setParent(this);
    // mapTo is needed because in the Q&A layout the button sits inside the bar, so its position is
    // not relative to this view.
    const QPoint centre = target->mapTo(this, target->rect().center());
    plus->move(centre - QPoint(plus->width() / 2, plus->height() / 2));
    plus->show();
    plus_ = plus;
    // A rebuild may delete the label while the delay or the animation runs, so the steps hold a
    // QPointer and test it.
    QPointer<QLabel> label(plus);
    platform::runOnMainAfter(100, [label] {
        if (!label) return;
        const QPoint start = label->pos();
        const QPoint end = start - QPoint(0, 20);
        platform::Animation::start(
            label, 1200, [label, start, end](double t) {
                if (label) label->move(start + (end - start) * t);
            },
            [label] {
                if (label) label->deleteLater();
            });
    });
}

void TagReview_MyReviewView::_reloadWithTagModel(const HobbyAndInterestModelBase& m) {
    // deleteLater waits for the event loop, since a rebuild may start inside the click handler of
    // one of these buttons; hide() takes the old widgets off the screen meanwhile.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // Cleared because the two layouts fill different members: a Q&A entry leaves badBtn_ and the
    // count labels null, and updateTagModel tests for that.
    goodBtn_ = badBtn_ = msgBtn_ = modifyBtn_ = nullptr;
    goodLbl_ = badLbl_ = msgLbl_ = evaluateLbl_ = nullptr;
    const double w = width();

    const QString text = m.strMyEvaluate.isEmpty() ? kNoEvaluateText : m.strMyEvaluate;
    QFont font;
    font.setPointSizeF(14);
    evaluateLbl_ = PNLabel::labelWithText(text, font, w - 10);
    evaluateLbl_->setTextFormat(Qt::PlainText);
    evaluateLbl_->setParent(this);
    const double fitted = evaluateLbl_->height();
    if (fitted > kEvaluateMaxHeight) {
        evaluateLbl_->resize(evaluateLbl_->width(), int(kEvaluateMaxHeight));
        PNLabel::setLineBreakMode(evaluateLbl_, PNLineBreakMode::TruncateTail);
    }
    evaluateLbl_->move(5, 5);
    const double y = PNView::bottomSide(evaluateLbl_) + 12;

    modifyBtn_ = new platform::Button(this);
    modifyBtn_->setGeometry(QRect(0, 0, int(w), int(y)));
    modifyBtn_->setBackgroundImage(QPixmap(), platform::ControlStateFlag::Normal);
    {
        QPixmap pressed(1, 1);
        pressed.fill(myReviewColor(PNColor::c()->pn_cell_bg_p()));
        modifyBtn_->setBackgroundImage(pressed, platform::ControlStateFlag::Highlighted);
    }
    modifyBtn_->onTouchUpInside([this] { _onButtonClickEvent(); });
    // The text can be tapped when it was cut or when the entry belongs to the signed-in user.
    // fitted still holds the height from before the cut.
    const bool opens = fitted > kEvaluateMaxHeight || m.strUid == GetData::data().myUid();
    modifyBtn_->setVisible(opens);
    // The button fills the area behind the text. The label lies on top and lets the mouse through,
    // so a tap on the words reaches the button.
    modifyBtn_->lower();
    evaluateLbl_->raise();
    evaluateLbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (opens) modifyBtn_->show();
    evaluateLbl_->show();

    QFont countFont;
    countFont.setPointSizeF(18);
    if (TagManagerHandler::isZeltaWithTagType(m.tagType)) {
        auto* bar = new QWidget(this);
        bar->setGeometry(QRect(0, int(y), int(w), int(kZeltaBarHeight)));
        // tappable also picks the side: for a width of 375 the like button covers x 0 to 186 and
        // the review count starts at 187.
        const auto half = [&](char16_t glyph, qint64 value, bool tappable) {
            auto* b = new platform::Button(bar);
            b->setGeometry(QRect(tappable ? 0 : int(w / 2), 0, int(w / 2), int(kZeltaBarHeight)));
            const QPixmap icon = myReviewGlyph(glyph, PNColor::c()->pn_green(), 24);
            b->setImage(icon, platform::ControlStateFlag::Normal);
            b->setImage(icon, platform::ControlStateFlag::Highlighted);
            b->setTitle(QString::number(value));
            b->setTitleColor(Qt::gray);
            b->setTitleFont(countFont);
            b->setTitleEdgeInsets(QMargins(5, 0, 0, 0));
            if (tappable) {
                b->setImageEdgeInsets(QMargins(0, -4, 0, 4));
                QPixmap pressed(1, 1);
                pressed.fill(myReviewColor(PNColor::c()->pn_cell_bg_p()));
                b->setBackgroundImage(pressed, platform::ControlStateFlag::Highlighted);
            } else {
                b->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            return b;
        };
        goodBtn_ = half(0xE824, m.iBeGood, true);
        goodBtn_->onTouchUpInside([this] { _onGoodButtonClickEvent(); });
        msgBtn_ = half(0xE838, m.iReviewCount, false);
        const QColor line = myReviewColor(PNColor::c()->pn_cell_line());
        PNView::attachTableViewLine(bar, QPointF(0, 0), w, line);
        auto* divider = new QWidget(bar);
        divider->setGeometry(QRect(int(w / 2), 0, 1, int(kZeltaBarHeight)));
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, line);
        divider->setPalette(pal);
        bar->show();
        resize(int(w), int(y + kZeltaBarHeight));
        return;
    }
    // share is the left edge as a part of the width: at 375 the three buttons start at 187, 243
    // and 300. The first count label then spans 217 to 286 and overlaps the dislike button, which
    // stays clickable because it is created later and lies on top. Keep the order of the calls
    // below.
    const auto counted = [&](double share, double dy, char16_t glyph, const QString& hex, qint64 value, bool tappable,
                             QLabel** label) {
        auto* b = new platform::Button(this);
        b->setGeometry(QRect(int(w * share), int(y + dy), 30, 25));
        const QPixmap icon = myReviewGlyph(glyph, hex, 18);
        b->setImage(icon, platform::ControlStateFlag::Normal);
        b->setImage(icon, platform::ControlStateFlag::Highlighted);
        if (!tappable) b->setAttribute(Qt::WA_TransparentForMouseEvents);
        *label = myReviewCount(value, this);
        (*label)->setGeometry(QRect(b->geometry().right() + 1, b->y(), 70, b->height()));
        b->show();
        (*label)->show();
        return b;
    };
    goodBtn_ = counted(0.5, 0, 0xE80A, PNColor::c()->pn_red(), m.iBeGood, true, &goodLbl_);
    goodBtn_->onTouchUpInside([this] { _onGoodButtonClickEvent(); });
    badBtn_ = counted(0.65, 1, 0xE82D, PNColor::c()->pn_red(), m.iBeBad, true, &badLbl_);
    badBtn_->onTouchUpInside([this] { _onBadButtonClickEvent(); });
    msgBtn_ = counted(0.8, 1, 0xE826, PNColor::c()->pn_text_gray1(), m.iReviewCount, false, &msgLbl_);
    // The review count starts 1 below the like button, so its bottom edge, about y + 26, closes
    // the view.
    resize(int(w), int(PNView::bottomSide(msgLbl_)));
}

// Hands over this view, not the entry; without a delegate the tap does nothing. The two handlers
// below work the same way.
void TagReview_MyReviewView::_onButtonClickEvent() {
    if (delegate_) delegate_->myReviewViewClickModify(this);
}

void TagReview_MyReviewView::_onGoodButtonClickEvent() {
    if (delegate_) delegate_->myReviewViewClickGood(this);
}

void TagReview_MyReviewView::_onBadButtonClickEvent() {
    if (delegate_) delegate_->myReviewViewClickBad(this);
}
