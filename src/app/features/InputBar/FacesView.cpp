/*
 * Lays the face words out as picture keys on side-by-side pages and reports taps to a delegate.
 * The constructor builds everything once from the given frame; afterwards scrolling only moves the
 * page indicator, and a tap goes through chooseFace to the delegate, which can read the word back
 * with faceWordOfButton.
 */
#include "features/InputBar/FacesView.h"

#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNEmotionHelper.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/Images.h"

namespace {
constexpr const char* kFaceWordProperty = "pnFaceWord";
}  // namespace

// The layout is computed from the frame passed in and is not redone when the view is resized.
FacesView::FacesView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    const double W = frame.width(), H = frame.height();
    PNEmotionHelper::registerPictures();

    pageControl_ = new platform::PageControl(this);
    PNView::setFrame(pageControl_, QRectF((W - 60) / 2, H - 20, 60, 20));
    pageControl_->setCurrentPage(0);
    pageControl_->setPageIndicatorColor(QColor(240, 240, 240));
    pageControl_->setCurrentPageIndicatorColor(QColor(Qt::gray));
    pageControl_->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    scroll_ = new platform::ScrollView(this);
    PNView::setFrame(scroll_, QRectF(0, 10, W, H - 20));
    // pageControl_ has to exist by now, since scrollViewDidScroll uses it without a check.
    scroll_->setDelegate(this);
    scroll_->setPagingEnabled(true);
    scroll_->setBounces(false);

    const QStringList words = PNEmotionHelper::faceWords();
    const int n = int(words.size());
    // Rounds up: 45 words give 65 / 21 = 3 pages, and no words give 0.
    pages_ = (n + kKeysPerPage - 1) / kKeysPerPage;
    const double pageWidth = PNView::width(scroll_);
    // Seven columns of 30 points leave eight equal gaps: a width of 370 gives gaps of 20 and key
    // positions at 35, 85, up to 335.
    const double Q = (W - 210) / 8;
    for (int i = 0; i < n; ++i) {
        // Key 30 lands on page 1, row 1, column 2. The column can come straight from i because a
        // page holds whole rows.
        const int p = i / kKeysPerPage, r = (i % kKeysPerPage) / kColumns, c = i % kColumns;
        auto* key = new platform::Button(scroll_->contentView());
        PNView::setFrame(key, QRectF(0, 0, 35, 30));
        PNView::setPosition_m_0(key, QPointF(Q + 15 + (Q + 30) * c + p * pageWidth, 40.0 * r));
        key->setImage(platform::Images::named(PNEmotionHelper::imageNameForIndex(i)));
        key->setProperty(kFaceWordProperty, words[i]);
        key->setAccessibleName(words[i]);
        QPointer<platform::Button> weak(key);
        key->onTouchUpInside([this, weak] {
            if (weak) chooseFace(weak);
        });
        buttons_.append(key);
    }
    scroll_->setContentSize(QSizeF(pages_ * pageWidth, PNView::height(scroll_)));
    pageControl_->setNumberOfPages(pages_);
}

// The delegate is not owned, so only the pointer is cleared.
FacesView::~FacesView() { faceDelegate_ = nullptr; }

// A null button, or one without the property, yields an empty string.
QString FacesView::faceWordOfButton(const platform::Button* button) {
    return button ? button->property(kFaceWordProperty).toString() : QString();
}

void FacesView::chooseFace(platform::Button* button) {
    if (faceDelegate_) faceDelegate_->hadChooseTheFaceButton(button);
}

// The page changes at the halfway point: with pages 300 wide, an offset of 140 gives -1 + 1 = 0
// and 160 gives 0 + 1 = 1. A width of zero is turned away before the division.
void FacesView::scrollViewDidScroll(platform::ScrollView* sv) {
    const double pageWidth = PNView::width(sv);
    if (pageWidth <= 0) return;
    pageControl_->setCurrentPage(int(std::floor((sv->contentOffset().x() - pageWidth / 2) / pageWidth)) + 1);
}
