/*
 * Builds the grid of colour buttons and turns a tap into a chosen colour. The constructor gets the
 * buttons from the static builder and points each tap at choose(), which stores the colour and
 * then tells the delegate. A button's tag is its colour index and, less one, its place in
 * buttons_.
 */
#include "features/InputBar/UIColorKeyboardView.h"

#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "basescreens/ShareMethods.h"
#include "ui/Button.h"
#include "ui/Window.h"

UIColorKeyboardView::UIColorKeyboardView(QWidget* parent) : QWidget(parent) {
    const double W = platform::ScreenMetrics::applicationFrame().width();
    PNView::setSize(this, QSizeF(W, kHeight));
    buttons_ = buildColourButtons(this, W, 40, 5, 45);
    for (platform::Button* b : buttons_) {
        const int tag = int(PNView::tag(b));
        b->onTouchUpInside([this, tag] { choose(tag); });
    }
}

QList<platform::Button*> UIColorKeyboardView::buildColourButtons(QWidget* parent, double width, double height,
                                                                 double top, double rowStep) {
    QList<platform::Button*> out;
    // The builder counts five columns of 42 and six gaps. At width 375 the gap is 27.5 and the
    // centres fall at 48.5, 118, 187.5, 257 and 326.5. A button is 47 wide, so it reaches 2.5 into
    // the gap on each side.
    const double g = (width - 210) / 6;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 5; ++c) {
            const int tag = 5 * r + c + 1;
            auto* b = new platform::Button(parent);
            PNView::setSize(b, QSizeF(47, height));
            PNView::setPosition_m_0(b, QPointF(g + 21 + (g + 42) * c, top + rowStep * r));
            PNView::setTag(b, tag);
            b->setBackgroundColor(ShareMethods::descriptionColorByColorString(ShareMethods::descriptionColorStringByIndex(tag)));
            b->setCornerRadius(5);
            b->setAccessibleName(ShareMethods::descriptionColorStringByIndex(tag));
            out.append(b);
        }
    }
    return out;
}

platform::Button* UIColorKeyboardView::buttonWithTag(int tag) const {
    // Works because the builder appends in tag order: tag 8 (second row, third column) is at index
    // 7.
    return tag >= 1 && tag <= buttons_.size() ? buttons_[tag - 1] : nullptr;
}

void UIColorKeyboardView::choose(int tag) {
    textColor_ = ShareMethods::descriptionColorStringByIndex(tag);
    color_ = ShareMethods::descriptionColorByColorString(textColor_);
    // Called last, so a delegate that reads textColor() or color() sees the new choice.
    if (delegate_) delegate_->colorKeyboardViewDidSelectedColor(this, textColor_);
}
