/*
 * Draws the small controls by hand with QPainter and turns finished or moving touches into new
 * values. The Control subclasses take input through the tracking hooks: a hook works out the new
 * value, stores it, asks for a repaint and then sends ValueChanged, so handlers already read the
 * new value. Their setters stop at the repaint. ActivityIndicator is driven by a repeating timer
 * instead, and SearchField wraps a QLineEdit and a Button and passes their events on to its
 * callbacks.
 */
#include "Controls.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLineEdit>

#include <cmath>

#include "Animation.h"
#include "Button.h"
#include "foundation/Guard.h"

namespace platform {

// ================================================================ ActivityIndicator

ActivityIndicator::ActivityIndicator(Style style, QWidget* parent) : QWidget(parent) {
    // Clicks pass through to whatever the spinner covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyle(style);
    hide();
}

ActivityIndicator::~ActivityIndicator() { stopAnimating(); }

// Resets both colour and size, so a setColor or resize meant to last has to come after it.
void ActivityIndicator::setStyle(Style s) {
    style_ = s;
    color_ = s == Style::Gray ? QColor(128, 128, 128) : QColor(Qt::white);
    const int size = s == Style::WhiteLarge ? 37 : 20;
    resize(size, size);
    update();
}

void ActivityIndicator::startAnimating() {
    // The timer doubles as the running flag; a second start would otherwise replace it while the
    // first was still scheduled.
    if (timer_) return;
    show();
    timer_ = Timer::schedule(83, true, guard(this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    }));
}

// Also works when nothing is running: the timer part is skipped and the widget is still hidden if
// hidesWhenStopped_ is set.
void ActivityIndicator::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) hide();
}

void ActivityIndicator::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    // While spinning, only the flag changes; it then takes effect at the next stopAnimating.
    if (!timer_) setVisible(!on);
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = std::min(width(), height()) / 2.0;
    p.translate(width() / 2.0, height() / 2.0);
    const qreal w = r * 0.2;
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        // Opacity climbs clockwise from the spoke at step_ to the one just behind it. With step_ =
        // 0, spoke 0 gets 0.25 and spoke 11 gets 1.0; each tick moves the pattern one spoke on,
        // and 12 ticks make a turn.
        c.setAlphaF(0.25 + 0.75 * (((i - step_ + 12) % 12) / 11.0));
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
        // The outer end stops half a pen width short because the round cap adds that much: with r
        // = 10 the pen is 2 wide, the line ends at 9 and the cap reaches 10.
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r + w / 2));
        p.rotate(30);
    }
}

// ================================================================ PageControl

PageControl::PageControl(QWidget* parent) : Control(parent) {}

// A negative count becomes 0, and the current page is pulled back into range: on page 4 of 5,
// cutting to 3 pages leaves page 2. With no pages it is 0.
void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    update();
}

void PageControl::setCurrentPage(int p) {
    current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
    update();
}

void PageControl::setDotImages(const QPixmap& normal, const QPixmap& current, const QSize& size) {
    normalImage_ = normal;
    currentImage_ = current;
    dotSize_ = size;
    update();
}

// The gap of 9 has to match the spacing in paintEvent. Three default dots need 3 * 7 + 2 * 9 = 39
// in width.
QSize PageControl::sizeForNumberOfPages(int n) const { return QSize(n * dotSize_.width() + std::max(0, n - 1) * 9, 37); }

void PageControl::paintEvent(QPaintEvent*) {
    if (pages_ == 0 || (hidesForSingle_ && pages_ == 1)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int spacing = 9;
    const int total = pages_ * dotSize_.width() + (pages_ - 1) * spacing;
    int x = (width() - total) / 2;
    const int y = (height() - dotSize_.height()) / 2;
    for (int i = 0; i < pages_; ++i, x += dotSize_.width() + spacing) {
        const QRect r(x, y, dotSize_.width(), dotSize_.height());
        const QPixmap& img = i == current_ ? currentImage_ : normalImage_;
        // Tested for each dot, so setting just one of the two pictures leaves the other kind drawn
        // as a plain dot.
        if (!img.isNull()) {
            p.drawPixmap(r, img);
        } else {
            // A thin dark ring keeps the dots in sight on light pictures as well as dark ones.
            p.setPen(QPen(kDotRing, 1));
            p.setBrush(i == current_ ? currentDot_ : dot_);
            p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void PageControl::endTracking(const QPoint& pos, bool inside) {
    if (!inside || pages_ == 0) return;
    // Clamping means no wrap-around: a tap on the right half of the last page gives the same page,
    // and no event is sent.
    const int next = std::clamp(current_ + (pos.x() < width() / 2 ? -1 : 1), 0, pages_ - 1);
    if (next == current_) return;
    current_ = next;
    update();
    sendActions(ControlEventFlag::ValueChanged);
}

// ================================================================ SegmentedControl

SegmentedControl::SegmentedControl(const QStringList& items, QWidget* parent) : Control(parent), items_(items) {
    // The font goes first because sizeHint measures the titles with it.
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    resize(sizeHint());
}

void SegmentedControl::setItems(const QStringList& items) {
    items_ = items;
    // The selection is kept by index, not by title, and dropped when that index no longer exists.
    // The widget is not resized here.
    if (selected_ >= items_.size()) selected_ = -1;
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int i) {
    selected_ = (i >= 0 && i < items_.size()) ? i : -1;
    update();
}

// The widest title plus 20 sets the width of all segments: titles 30 and 50 wide give 2 * 70 =
// 140. The total is at least 60, even with no items.
QSize SegmentedControl::sizeHint() const {
    const QFontMetrics fm(font());
    int w = 0;
    for (const QString& s : items_) w = std::max(w, fm.horizontalAdvance(s) + 20);
    return QSize(std::max<int>(w * int(items_.size()), 60), 29);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(items_.size());
    if (n == 0) return;
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(outer, 4, 4);
    // The clip rounds the outer corners of a selected end segment's fill. It is lifted before the
    // outline is drawn, since it would cut away the outer half of that line.
    p.setClipPath(clip);
    for (int i = 0; i < n; ++i) {
        const QRectF r(outer.x() + outer.width() * i / n, outer.y(), outer.width() / n, outer.height());
        const bool sel = i == selected_;
        if (sel) p.fillRect(r, tint_);
        p.setPen(sel ? QColor(Qt::white) : tint_);
        p.drawText(r, Qt::AlignCenter, items_[i]);
        if (i > 0) {
            p.setPen(QPen(tint_, 1));
            p.drawLine(r.topLeft(), r.bottomLeft());
        }
    }
    p.setClipping(false);
    p.setPen(QPen(tint_, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, 4, 4);
}

void SegmentedControl::endTracking(const QPoint& pos, bool inside) {
    if (!inside || items_.isEmpty()) return;
    // Integer scaling picks the segment: with 3 segments over 300, x = 150 gives 450 / 300 = 1.
    // The lower bound of 1 on the width prevents a division by zero.
    const int i = std::clamp(pos.x() * int(items_.size()) / std::max(1, width()), 0, int(items_.size()) - 1);
    // Tapping the selected segment again is no change, but a momentary control acts like a row of
    // buttons and reports each tap.
    if (i == selected_ && !momentary_) return;
    selected_ = i;
    update();
    // A momentary selection is cleared only after this call, so handlers can still read which
    // segment was tapped.
    sendActions(ControlEventFlag::ValueChanged);
    if (momentary_) {
        selected_ = -1;
        update();
    }
}

// ================================================================ Slider

Slider::Slider(QWidget* parent) : Control(parent) { resize(200, 31); }

void Slider::setValue(float v) {
    value_ = std::clamp(v, min_, max_);
    update();
}

void Slider::setRange(float minimum, float maximum) {
    min_ = minimum;
    // A maximum below the minimum is raised to it, because std::clamp in setValue needs ordered
    // bounds. The current value is then brought into the new range.
    max_ = std::max(minimum, maximum);
    setValue(value_);
}

// The inverse of the thumb placement in paintEvent, whose centre travels from 14 to width - 14. At
// width 200, x = 100 gives (100 - 14) / 172 = 0.5, halfway through the range; positions beyond
// either end give the limits.
float Slider::valueAt(int x) const {
    const int thumb = 28;
    const double t = std::clamp(double(x - thumb / 2) / std::max(1, width() - thumb), 0.0, 1.0);
    return float(min_ + (max_ - min_) * t);
}

bool Slider::beginTracking(const QPoint& pos) {
    // Must be cleared before the first continueTracking, which moves the thumb to the pressed
    // point and may set it.
    changedWhileTracking_ = false;
    continueTracking(pos);
    return true;
}

void Slider::continueTracking(const QPoint& pos) {
    const float v = valueAt(pos.x());
    if (v == value_) return;
    value_ = v;
    update();
    changedWhileTracking_ = true;
    if (continuous_) sendActions(ControlEventFlag::ValueChanged);
}

// The release point counts even outside the control, as a drag often strays off the track. A
// non-continuous slider reports here once, if the value moved at any time during the drag.
void Slider::endTracking(const QPoint& pos, bool) {
    continueTracking(pos);
    if (!continuous_ && changedWhileTracking_) sendActions(ControlEventFlag::ValueChanged);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int thumb = 28;
    // An empty range would divide by zero, so the thumb then rests at the left end.
    const double t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    const double x = thumb / 2.0 + t * (width() - thumb);
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(maxTint_);
    p.drawRoundedRect(QRectF(thumb / 2.0, cy - 1, width() - thumb, 2), 1, 1);
    p.setBrush(minTint_);
    p.drawRoundedRect(QRectF(thumb / 2.0, cy - 1, x - thumb / 2.0, 2), 1, 1);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QPointF(x, cy + 1), thumb / 2.0, thumb / 2.0);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, cy), thumb / 2.0 - 0.5, thumb / 2.0 - 0.5);
}

// ================================================================ Switch

Switch::Switch(QWidget* parent) : Control(parent) { resize(51, 31); }

// on_ changes at once while knob_ catches up, so isOn() is right even in mid-slide. The slide
// starts from where the knob is now, so a reversal halfway doesn't jump.
void Switch::setOn(bool on, bool animated) {
    on_ = on;
    const double from = knob_, to = on ? 1.0 : 0.0;
    if (!animated) {
        knob_ = to;
        update();
        return;
    }
    Animation::start(this, 200, guard(this, [this, from, to](double t) {
        knob_ = from + (to - from) * t;
        update();
    }));
}

void Switch::endTracking(const QPoint&, bool inside) {
    if (!inside) return;
    setOn(!on_, true);
    sendActions(ControlEventFlag::ValueChanged);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, 50, 30);
    QColor off(229, 229, 234);
    // Blends each channel from grey to the tint by knob_: halfway, red is midway between 229 and
    // the tint's red.
    QColor track = QColor::fromRgbF(off.redF() + (onTint_.redF() - off.redF()) * knob_,
                                    off.greenF() + (onTint_.greenF() - off.greenF()) * knob_,
                                    off.blueF() + (onTint_.blueF() - off.blueF()) * knob_);
    if (!isEnabled()) track.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, 15, 15);
    if (knob_ < 1.0) {
        p.setBrush(Qt::white);
        // The white inside shrinks to the centre as the switch turns on: at knob_ = 0.5 it is 24
        // by 14, and at 1 it is skipped.
        const double inner = 1.0 - knob_;
        p.drawRoundedRect(QRectF(r.center().x() - 24 * inner, r.center().y() - 14 * inner, 48 * inner, 28 * inner),
                          14 * inner, 14 * inner);
    }
    // The knob's centre runs from 15.5 to 35.5, the same distance from either end of the 51-wide
    // track.
    const double x = 15.5 + knob_ * 20;
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QPointF(x, 16.5), 14, 14);
    p.setBrush(thumb_);
    p.drawEllipse(QPointF(x, 15.5), 13.5, 13.5);
}

// ================================================================ SearchField

SearchField::SearchField(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setClearButtonEnabled(true);
    edit_->setPlaceholderText(QStringLiteral("搜索"));
    QFont f = edit_->font();
    f.setPixelSize(14);
    edit_->setFont(f);
    // Leaves room on the left for the magnifier, whose handle ends about 20 from the field's edge.
    edit_->setTextMargins(24, 0, 4, 0);
    // Focus changes are watched with a filter because QLineEdit has no signal for gaining focus.
    edit_->installEventFilter(this);
    // The rounded field and its magnifier are painted by this widget, under the edit.
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(pal);
    cancel_ = new Button(this);
    cancel_->setTitle(QStringLiteral("取消"));
    cancel_->setTitleColor(QColor(0, 122, 255));
    cancel_->setTitleColor(QColor(0, 122, 255, 90), ControlStateFlag::Highlighted);
    cancel_->hide();
    // textChanged also fires for setText and the clear button, so onTextChanged hears changes made
    // by code too. The callback is looked up at each call and may be assigned later.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (onTextChanged) onTextChanged(t);
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (onSearch) onSearch();
    });
    cancel_->onTouchUpInside([this] {
        if (onCancel) onCancel();
    });
    resize(320, 44);
}

QString SearchField::text() const { return edit_->text(); }
void SearchField::setText(const QString& t) { edit_->setText(t); }
void SearchField::setPlaceholder(const QString& p) { edit_->setPlaceholderText(p); }

void SearchField::setShowsCancelButton(bool on) {
    cancel_->setVisible(on);
    // Showing the button doesn't change this widget's size, so no resize event would come. The
    // handler ignores its argument, which makes null fine here.
    resizeEvent(nullptr);
}

bool SearchField::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_) {
        if (e->type() == QEvent::FocusIn && onBeginEditing) onBeginEditing();
        if (e->type() == QEvent::FocusOut && onEndEditing) onEndEditing();
    }
    // The filter only observes; the event still goes on to the edit unless the base class stops
    // it.
    return QWidget::eventFilter(o, e);
}

void SearchField::resizeEvent(QResizeEvent*) {
    // isVisibleTo, unlike isVisible, is already true for a shown button while the field itself is
    // still hidden. At width 320 the edit then spans 8 to 262 and the button 266 to 316.
    const int cancelW = cancel_->isVisibleTo(this) ? 50 : 0;
    if (cancelW) cancel_->setGeometry(width() - cancelW - 4, 0, cancelW, height());
    edit_->setGeometry(8, (height() - 28) / 2, width() - 16 - cancelW, 28);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background_);
    // Taken from the edit's geometry, so the white field follows the layout made in resizeEvent.
    const QRectF field = edit_->geometry();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(field, 5, 5);
    // The magnifier.
    p.setPen(QPen(QColor(142, 142, 147), 1.5));
    p.setBrush(Qt::NoBrush);
    const QPointF c(field.left() + 13, field.center().y() - 1);
    p.drawEllipse(c, 5, 5);
    // The handle starts at 3.6 on both axes, just about on the rim of the circle of radius 5 at 45
    // degrees.
    p.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7, 7));
}

}  // namespace platform
