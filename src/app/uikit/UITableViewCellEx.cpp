/*
 * Makes the rows of the app's lists: plain ones in the skin's colours, title rows laid out once
 * from the size they are made with, and card rows. A card row works through two hooks that the
 * cell puts on its card: a new card height sets the cell's height, and a touch released inside the
 * card calls didSelectedCellEvent. The card paints its own pressed state, so the cell's selection
 * look is off.
 */
#include "uikit/UITableViewCellEx.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

constexpr double kSNRightMargin = 28;
constexpr double kSNTitleLeft = 15;
constexpr double kCardLeft = 20;
constexpr double kCardTop = 10;
constexpr double kCardRadius = 5;
constexpr double kCardBorder = 0.5;

}  // namespace

// ---------------------------------------------------------------------------------------------

UITableViewCellEx::UITableViewCellEx(Style style, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(style, reuseIdentifier, parent) {
    const auto theme = PNColor::c();
    setBackgroundColor(PNString::color(theme->pn_cell_bg_n()));
    // Drawn over the cell's whole bounds while selected.
    setSelectedBackgroundColor(PNString::color(theme->pn_cell_bg_p()));
}

// ---------------------------------------------------------------------------------------------

SNTableViewCell* SNTableViewCell::newCellWithTitle(const QString& title, const QString& explain, const QSizeF& size) {
    const auto theme = PNColor::c();
    auto* cell = new SNTableViewCell(Style::Value1, QStringLiteral("cell"));
    cell->setAccessoryType(AccessoryType::DisclosureIndicator);
    PNView::setFrame(cell, QRectF(QPointF(0, 0), size));
    const double w = size.width(), h = size.height();
    // The labels sit on the cell itself: the explanation ends 28 points from the right edge,
    // inside the strip the disclosure indicator takes from the content view.

    QLabel* titleLbl = PNLabel::label1LineWithText(title, PNFont::font().pn_middle());
    QPalette pal = titleLbl->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_text_black()));
    titleLbl->setPalette(pal);
    // setParent puts a widget at (0, 0) of its new parent, so the label is placed only afterwards.
    // The cell now owns it.
    titleLbl->setParent(cell);
    PNView::setPosition_0_m(titleLbl, QPointF(kSNTitleLeft, h / 2));
    cell->titleLbl_ = titleLbl;

    // The explanation gets what the title leaves: in a cell 375 wide with a title ending at 95,
    // 375 - 95 - 28 = 252. The title must be in place first; one too long for the row gives a
    // negative width, raised to 0 below.
    const double maxWidth = w - PNView::rightSide(titleLbl) - kSNRightMargin;
    QLabel* explainLbl =
        PNLabel::label1LineWithText(explain, PNFontExtension::sd_add1(PNFont::font().pn_small()), std::max(0.0, maxWidth));
    pal = explainLbl->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_text_gray1()));
    explainLbl->setPalette(pal);
    explainLbl->setParent(cell);
    PNView::setPosition_1_m(explainLbl, QPointF(w - kSNRightMargin, h / 2));
    cell->explainLbl_ = explainLbl;
    return cell;
}

SNTableViewCell* SNTableViewCell::newCellWithTitle(const QString& title, const QString& explain, double height) {
    return newCellWithTitle(title, explain, QSizeF(platform::ScreenMetrics::applicationFrame().width(), height));
}

// ---------------------------------------------------------------------------------------------

UITableViewCardView::UITableViewCardView(QWidget* parent) : Control(parent) {}

void UITableViewCardView::setFill(const QColor& c) {
    fill_ = c;
    update();
}

bool UITableViewCardView::event(QEvent* e) {
    const bool handled = Control::event(e);
    // Frames set through the geometry helpers arrive as a property change even while the card
    // is hidden (when Qt defers the resize event), so both are watched.
    if (e->type() == QEvent::Resize || e->type() == QEvent::DynamicPropertyChange) {
        const double h = PNView::height(this);
        // One change can arrive as both events, so the hook runs only when the height differs from
        // the last one. The first height just replaces the -1: 0 is stored silently, then 0 to 120
        // calls the hook once.
        if (h != lastHeight_) {
            const bool first = lastHeight_ < 0;
            lastHeight_ = h;
            if (!first && heightChangedEvent) {
                // The copy keeps the running function alive if it replaces or clears the member.
                const auto hook = heightChangedEvent;
                hook(this);
            }
        }
    }
    return handled;
}

void UITableViewCardView::mousePressEvent(QMouseEvent* e) {
    e->accept();
    setFill(PNString::color(PNColor::c()->pn_cell_bg_p()));
}

void UITableViewCardView::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    setFill(rect().contains(e->position().toPoint()) ? PNString::color(PNColor::c()->pn_cell_bg_p()) : QColor(Qt::white));
}

void UITableViewCardView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // The colour goes back before the checks, so a touch that is cancelled or ends outside leaves
    // no pressed card behind.
    setFill(Qt::white);
    const QPoint p = e->position().toPoint();
    if (isCancelPosition(p) || !rect().contains(p)) return;
    if (touchEndEvent) {
        const auto hook = touchEndEvent;
        hook(this);
    }
}

void UITableViewCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is centred on the path, so a 0.5 line needs an inset of 0.25 to stay wholly inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(kCardBorder / 2, kCardBorder / 2, -kCardBorder / 2, -kCardBorder / 2);
    path.addRoundedRect(r, kCardRadius, kCardRadius);
    p.fillPath(path, fill_);
    p.setPen(QPen(PNString::color(PNColor::c()->pn_ann_cell_border()), kCardBorder));
    p.drawPath(path);
}

// ---------------------------------------------------------------------------------------------

UITableViewCardCell::UITableViewCardCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    const double w = platform::ScreenMetrics::applicationFrame().width();
    PNView::setWidth(this, w);
    mainView_ = new UITableViewCardView(this);
    // The card starts with no height; with an application frame 375 wide it is 375 - 40 = 335
    // wide. The height hook is not set yet, so the cell first follows when the card grows.
    PNView::setFrame(mainView_, QRectF(kCardLeft, kCardTop, w - 2 * kCardLeft, 0));
    mainView_->touchEndEvent = platform::guard(this, [this](UITableViewCardView*) {
        didSelectedCellEvent();
    });
    mainView_->heightChangedEvent = platform::guard(this, [this](UITableViewCardView*) {
        followCard();
    });
}

// With a card 120 high the cell becomes 10 + 120 + 15 = 145. setBottomSide only stores its value,
// so a new margin shows from the next change of the card's height.
void UITableViewCardCell::followCard() { PNView::setHeight(this, PNView::bottomSide(mainView_) + bottomSide_); }

void UITableViewCardCell::setLongTouchEvent(std::function<void(UITableViewCardCell*)> block) {
    longTouch_ = std::move(block);
    new platform::LongPressGestureRecognizer(mainView_, platform::guard(this, [this](platform::GestureRecognizer& g) {
        // A long press goes through several states; acting on Began alone runs the block while the
        // finger is still down and not again when it lifts.
        if (g.state() != platform::GestureRecognizer::State::Began || !longTouch_) return;
        const auto block = longTouch_;
        block(this);
    }));
}
