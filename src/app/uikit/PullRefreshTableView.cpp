/*
 * Shows pull-to-refresh strips above and below a scrolling list. The owner passes on the list's
 * scrolling, the end of each drag and the end of loading; the strip compares the scroll offset
 * with a trigger distance and moves from kNormal to kRelease, then to kLoading and back. It holds
 * room open for itself through the list's content inset, and asks its delegate whether loading is
 * running, whether the data is complete and when it was last updated. StateView is a simpler strip
 * that judges no scrolling and shows the state it is given.
 */
#include "uikit/PullRefreshTableView.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include <QtCore/QCoreApplication>

#include <cmath>
#include <mutex>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "ui/Animation.h"
#include "ui/Controls.h"
#include "ui/ImageView.h"
#include "ui/Images.h"
#include "ui/ScrollView.h"

namespace {

const QColor kStripBackground(226, 231, 237);

// Our own arrows, drawn pointing down, unless the resources hold files of these names.
void registerArrows() {
    // Both kinds of strip call this from their constructors, before they look an arrow up by name;
    // the flag limits the registration to once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        auto drawArrow = [](const QSizeF& size, const QColor& color) {
            // The drawing runs later, when an image is wanted, so size and colour are captured by
            // value. Pixels follow the ratio while the drawing stays in points: 30 by 55 at ratio
            // 2 fills a pixmap of 60 by 110.
            return [size, color](qreal dpr) {
                QPixmap pm((size * dpr).toSize());
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                const double w = size.width(), h = size.height();
                // The stroke grows with the arrow but stays at least 2 wide: a width of 30 gives
                // about 4.3, a width of 14 exactly 2.
                p.setPen(QPen(color, std::max(2.0, w / 7), Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(w / 2, h * 0.08), QPointF(w / 2, h * 0.85));
                QPainterPath head;
                head.moveTo(w * 0.15, h * 0.62);
                head.lineTo(w / 2, h * 0.95);
                head.lineTo(w * 0.85, h * 0.62);
                p.setBrush(Qt::NoBrush);
                p.drawPath(head);
                return pm;
            };
        };
        if (platform::Images::named(QStringLiteral("blueArrow.png")).isNull())
            platform::Images::registerDrawn(QStringLiteral("blueArrow.png"),
                                            drawArrow(QSizeF(30, 55), QColor(87, 108, 137)));
        if (platform::Images::named(QStringLiteral("arrow_down.png")).isNull())
            platform::Images::registerDrawn(QStringLiteral("arrow_down.png"),
                                            drawArrow(QSizeF(14, 36), QColor(120, 120, 120)));
    });
}

QLabel* stripLabel(QWidget* parent, const QFont& font, const QColor& color) {
    auto* l = new QLabel(parent);
    // Titles can come from the caller, so markup characters in them are shown as they are.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// Texts go through the translation table and fall back to themselves.
QString localized(const char* text) { return QCoreApplication::translate("PullRefresh", text); }

QPixmap rotated(const QPixmap& pm, double degrees) {
    // Full turns hand back the same pixmap and so avoid a needless resampling.
    if (pm.isNull() || std::fmod(degrees, 360.0) == 0) return pm;
    return pm.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

}  // namespace

// --- PullRefreshStripView ---

PullRefreshStripView::PullRefreshStripView(const QRectF& frame, const QString& arrowImageName,
                                           const QColor& textColor, bool header, QWidget* parent)
    : QWidget(parent), header_(header) {
    // Must come before the arrow is looked up by name below.
    registerArrows();
    PNView::setFrame(this, frame);
    lastUpdatedLabel_ = stripLabel(this, PNFont::fontWithSize(12), textColor);
    QFont bold = PNFont::fontWithSize(13);
    bold.setBold(true);
    statusLabel_ = stripLabel(this, bold, textColor);
    arrow_ = platform::Images::named(arrowImageName);
    activityView_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::Gray, this);
    // A widget that is not shown yet gets no resize event, so the first placing is done by hand
    // once the labels and the indicator exist. setState needs them too and comes last.
    place();
    setState(kNormal);
}

PullRefreshStripView::~PullRefreshStripView() {
    // The turning animation writes to this strip on each step and must not outlive it.
    if (arrowAnimation_) arrowAnimation_->stop();
    if (insetAnimation_) insetAnimation_->stop();
}

void PullRefreshStripView::place() {
    const double w = width(), H = height();
    // The header is laid out from its lower edge, which meets the rows, and the footer from its
    // upper edge. In a header 480 high the status text starts at 432 and the date at 450.
    PNView::setFrame(statusLabel_, QRectF(0, header_ ? H - 48 : 20, w, 20));
    PNView::setFrame(lastUpdatedLabel_, QRectF(0, header_ ? H - 30 : 40, w, 20));
    PNView::setFrame(activityView_, QRectF(25, header_ ? H - 38 : 20, 20, 20));
}

void PullRefreshStripView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place();
}

void PullRefreshStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kStripBackground);
    if (arrowHidden_ || arrow_.isNull()) return;
    const QRectF box(25, header_ ? height() - 65 : 20, 30, 55);
    // The origin moves to the middle of the box so that the arrow turns about its own centre; the
    // image is then drawn from minus half its size.
    p.translate(box.center());
    p.rotate(arrowAngle_);
    QSizeF s = arrow_.deviceIndependentSize();
    // Fits the image into 30 by 55 without distortion: one of 14 by 36 grows to about 21.4 by 55.
    s.scale(box.size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), arrow_, arrow_.rect());
}

void PullRefreshStripView::turnArrow(double to, bool animated) {
    // Two running turns would both write arrowAngle_, so the earlier one ends first.
    if (arrowAnimation_) arrowAnimation_->stop();
    if (!animated) {
        arrowAngle_ = to;
        update();
        return;
    }
    // Starting from the present angle lets an interrupted turn go on without a jump. From 180 to
    // 0, a quarter of the way gives 135.
    const double from = arrowAngle_;
    arrowAnimation_ = platform::Animation::start(this, kArrowTurnMs, [this, from, to](double t) {
        arrowAngle_ = from + (to - from) * t;
        update();
    });
}

void PullRefreshStripView::setState(int state) {
    // The footer's arrow points up (half a turn) while pulling; the header's as drawn.
    const double normalAngle = header_ ? 0 : 180;
    const double releaseAngle = header_ ? 180 : 0;
    switch (state) {
    case kRelease:
        // An empty title stands for the built-in text, here and in the other states that take a
        // title.
        statusLabel_->setText(releaseTitle_.isEmpty() ? localized("松开加载...") : releaseTitle_);
        turnArrow(releaseAngle, true);
        break;
    case kNormal:
        if (state_ == kRelease) turnArrow(normalAngle, true);
        statusLabel_->setText(!normalTitle_.isEmpty() ? normalTitle_
                              : header_       ? localized("下拉加载更多...")
                                              : localized("上拉加载更多..."));
        activityView_->stopAnimating();
        arrowHidden_ = false;
        turnArrow(normalAngle, false);
        refreshLastUpdatedDate();
        break;
    case kLoading:
        statusLabel_->setText(loadingTitle_.isEmpty() ? localized("正在加载...") : loadingTitle_);
        activityView_->startAnimating();
        // The indicator takes the arrow's place while loading; kNormal brings the arrow back.
        arrowHidden_ = true;
        break;
    case kAllLoaded:
        if (header_) break;
        statusLabel_->setText(localized("已加载全部数据"));
        activityView_->stopAnimating();
        arrowHidden_ = true;
        break;
    default: break;
    }
    // Stored last because the kNormal case still looks at the state being left.
    state_ = state;
    update();
}

void PullRefreshStripView::setStateTitles(const QString& normal, const QString& release, const QString& loading) {
    normalTitle_ = normal;
    releaseTitle_ = release;
    loadingTitle_ = loading;
    // Applying the present state again puts the new titles on the label. In kNormal this also asks
    // the delegate for the date once more.
    setState(state_);
}

void PullRefreshStripView::refreshLastUpdatedDate() {
    const std::optional<QDateTime> date =
        delegate_ ? delegate_->pullRefreshTableDataSourceLastUpdated(this) : std::nullopt;
    if (!date) {
        // Without a date just the label is emptied; the text saved earlier stays in the defaults.
        lastUpdatedLabel_->setText(QString());
        return;
    }
    const QString formatted =
        header_ ? QLocale().toString(*date, QLocale::ShortFormat)
                : date->toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    lastUpdatedLabel_->setText(QStringLiteral("上次更新: %1").arg(formatted));
    auto& defaults = platform::UserDefaults::standard();
    // Saves the finished label text, prefix included, not the date itself. Header and footer use
    // the same key, so the later one replaces the other's text.
    defaults.setObject(lastUpdatedLabel_->text(), QString::fromLatin1(kPullRefreshLastRefreshKey));
    defaults.synchronize();
}

bool PullRefreshStripView::isLoading() {
    return delegate_ && delegate_->pullRefreshTableDataSourceIsLoading(this);
}

void PullRefreshStripView::animateInset(platform::ScrollView* sv, const QMarginsF& to, int ms) {
    // An earlier inset animation would keep writing to the list against this one. The new one
    // starts from the inset reached so far.
    if (insetAnimation_) insetAnimation_->stop();
    const QMarginsF from = sv->contentInset();
    // The list may be deleted while the animation runs; the guarded pointer turns null and the
    // remaining steps do nothing.
    QPointer<platform::ScrollView> target = sv;
    insetAnimation_ = platform::Animation::start(this, ms, [target, from, to](double t) {
        if (!target) return;
        target->setContentInset(QMarginsF(from.left() + (to.left() - from.left()) * t,
                                          from.top() + (to.top() - from.top()) * t,
                                          from.right() + (to.right() - from.right()) * t,
                                          from.bottom() + (to.bottom() - from.bottom()) * t));
    });
}

void PullRefreshStripView::pullRefreshScrollViewDidScroll(platform::ScrollView* sv) {
    // o + h is the content position at the list's lower edge. With h = 400 and H = 1000 it meets
    // the end of the content at o = 600, and the footer's trigger lies kTriggerDistance beyond
    // that.
    const double o = sv->contentOffset().y(), h = sv->height(), H = sv->contentSize().height();
    if (!header_) {
        if (state_ == kLoading) {
            // Keeps room below the rows for as long as loading lasts, so the footer stays in
            // reach.
            sv->setContentInset(QMarginsF(0, 0, 0, kTriggerDistance));
        } else if (sv->isDragging()) {
            // Moves between the two pulling states as the drag crosses the trigger line in either
            // direction. Both comparisons are strict, so a drag resting exactly on the line keeps
            // its state, and neither change happens while the delegate reports loading.
            if (state_ == kRelease && o + h < H + kTriggerDistance && o > 0 && !isLoading()) setState(kNormal);
            else if (state_ == kNormal && o + h > H + kTriggerDistance && !isLoading()) setState(kRelease);
            sv->setContentInset(QMarginsF());
        } else if (state_ == kNormal) {
            sv->setContentInset(QMarginsF());
        }
        return;
    }
    if (state_ == kLoading) {
        // The room at the top follows the pull between 0 and 60: an offset of -25 gives 25, -100
        // gives 60, and 30, with the rows scrolled up, gives 0.
        sv->setContentInset(QMarginsF(0, std::min(std::max(-o, 0.0), 60.0), 0, 0));
    } else if (sv->isDragging()) {
        // For the header the offset is negative while the list is pulled down, so the trigger lies
        // at -kTriggerDistance.
        if (state_ == kRelease && o > -kTriggerDistance && o < 0 && !isLoading()) setState(kNormal);
        else if (state_ == kNormal && o < -kTriggerDistance && !isLoading()) setState(kRelease);
        if (sv->contentInset().top() != 0) sv->setContentInset(QMarginsF());
    }
}

void PullRefreshStripView::pullRefreshScrollViewDidEndDragging(platform::ScrollView* sv) {
    const double o = sv->contentOffset().y(), h = sv->height(), H = sv->contentSize().height();
    if (!header_) {
        const bool beyond = o + h > H + kTriggerDistance;
        const std::optional<bool> done =
            delegate_ ? delegate_->pullRefreshTableDataSourceIsLoadDone(this) : std::nullopt;
        // Complete data is checked before anything is started, so a pull then shows the all-loaded
        // text and asks for no refresh. A missing answer counts as not complete.
        if (done.value_or(false)) {
            if (beyond) {
                setState(kAllLoaded);
                animateInset(sv, QMarginsF(), kInsetMs);
            }
        } else if (beyond && !isLoading()) {
            // The argument tells the delegate which end was pulled: 1 for the footer, 0 for the
            // header. The end of loading has to be reported after this call returns, because the
            // next line puts the strip into kLoading.
            if (delegate_) delegate_->pullRefreshTableDidTriggerRefresh(1);
            setState(kLoading);
            animateInset(sv, QMarginsF(0, 0, 0, kTriggerDistance), kInsetMs);
        }
        return;
    }
    // Judged by the offset and not by state_. Exactly -kTriggerDistance is enough here, although
    // it does not yet switch the strip to kRelease while dragging.
    if (o <= -kTriggerDistance && !isLoading()) {
        if (delegate_) delegate_->pullRefreshTableDidTriggerRefresh(0);
        setState(kLoading);
        animateInset(sv, QMarginsF(0, 60, 0, 0), kInsetMs);
    }
}

void PullRefreshStripView::pullRefreshScrollViewDataSourceDidFinishedLoading(platform::ScrollView* sv) {
    animateInset(sv, QMarginsF(), kFinishInsetMs);
    // Stops the indicator, shows the arrow and reads the date again, so the delegate should have
    // its new date ready before the end of loading is reported.
    setState(kNormal);
}

// --- footer and header ---

void PullRefreshStripView::listDragEnded(platform::ScrollView* list,
                                         std::initializer_list<PullRefreshStripView*> strips) {
    if (!list) return;
    for (PullRefreshStripView* strip : strips) {
        if (!strip) continue;
        // The scroll step runs first so that the strip's state fits the final offset before the
        // end of the drag is judged. Null strips are passed over, so a list may have just one.
        strip->pullRefreshScrollViewDidScroll(list);
        strip->pullRefreshScrollViewDidEndDragging(list);
    }
}

void PullRefreshStripView::listLoadingEnded(PullRefreshStripView* strip, platform::ScrollView* list) {
    if (strip && list) strip->pullRefreshScrollViewDataSourceDidFinishedLoading(list);
}

PullRefreshTableFooterView* PullRefreshTableFooterView::belowRowsOf(platform::ScrollView* list,
                                                                    PullRefreshTableDelegate* delegate) {
    // As large as the list and one list height down: for a list of 320 by 480 it covers y from 480
    // to 960. The list is its parent and owns it.
    auto* strip = new PullRefreshTableFooterView(QRectF(0, list->height(), list->width(), list->height()), list);
    strip->setDelegate(delegate);
    return strip;
}

PullRefreshTableHeaderView* PullRefreshTableHeaderView::aboveRowsOf(platform::ScrollView* list,
                                                                    PullRefreshTableDelegate* delegate) {
    // Ends at y 0, where the rows begin, so it stays out of sight until the list is pulled down.
    auto* strip = new PullRefreshTableHeaderView(QRectF(0, -list->height(), list->width(), list->height()), list);
    strip->setDelegate(delegate);
    return strip;
}

PullRefreshTableFooterView::PullRefreshTableFooterView(const QRectF& frame, QWidget* parent)
    : PullRefreshTableFooterView(frame, QStringLiteral("blueArrow.png"), QColor(87, 108, 137), parent) {}

// The false flag selects the footer's layout, texts and arrow directions; the header passes true.
PullRefreshTableFooterView::PullRefreshTableFooterView(const QRectF& frame, const QString& arrowImageName,
                                                       const QColor& textColor, QWidget* parent)
    : PullRefreshStripView(frame, arrowImageName, textColor, false, parent) {}

PullRefreshTableHeaderView::PullRefreshTableHeaderView(const QRectF& frame, QWidget* parent)
    : PullRefreshTableHeaderView(frame, QStringLiteral("blueArrow.png"), QColor(87, 108, 137), parent) {}

PullRefreshTableHeaderView::PullRefreshTableHeaderView(const QRectF& frame, const QString& arrowImageName,
                                                       const QColor& textColor, QWidget* parent)
    : PullRefreshStripView(frame, arrowImageName, textColor, true, parent) {}

// --- StateView ---

StateView::StateView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    registerArrows();
    // The height in the given frame is replaced by kHeight. The label widths are taken from the
    // frame once, here.
    PNView::setFrame(this, QRectF(frame.x(), frame.y(), frame.width(), kHeight));
    indicator_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::Gray, this);
    // Indicator and arrow share nearly the same place, so the indicator has to vanish when it
    // stops.
    indicator_->setHidesWhenStopped(true);
    PNView::setFrame(indicator_, QRectF(20, 10, 20, 20));
    // Kept as drawn, so that each state turns the original and not a copy that was already turned.
    arrowImage_ = platform::Images::named(QStringLiteral("arrow_down.png"));
    arrow_ = new platform::ImageView(arrowImage_, this);
    arrow_->setContentMode(platform::ImageView::ContentMode::AspectFit);
    PNView::setFrame(arrow_, QRectF(23, 2, 14, 36));
    stateLabel_ = stripLabel(this, PNFont::fontWithSize(12), Qt::black);
    stateLabel_->setText(QStringLiteral("上拉可以加载数据"));
    PNView::setFrame(stateLabel_, QRectF(0, 0, frame.width(), 20));
    timeLabel_ = stripLabel(this, PNFont::fontWithSize(12), Qt::black);
    timeLabel_->setText(QStringLiteral("-"));
    PNView::setFrame(timeLabel_, QRectF(0, 20, frame.width(), 20));
}

void StateView::changeState(int state) {
    // Each change starts from a stopped indicator and a visible arrow, and the cases then alter
    // what differs. An unknown state gets this reset too, but keeps the former text, image and
    // currentState_.
    indicator_->stopAnimating();
    arrow_->show();
    switch (state) {
    case kPull:
        currentState_ = kPull;
        stateLabel_->setText(QStringLiteral("加载更多"));
        // A full turn leaves the arrow as drawn, pointing down; 180 in the next case points it up.
        arrowAngle_ = 360;
        break;
    case kRelease:
        currentState_ = kRelease;
        stateLabel_->setText(QStringLiteral("释放加载数据"));
        arrowAngle_ = 180;
        break;
    case kLoading:
        currentState_ = kLoading;
        stateLabel_->setText(QStringLiteral("正在加载..."));
        indicator_->startAnimating();
        arrow_->hide();
        break;
    case kAllLoaded:
        currentState_ = kAllLoaded;
        stateLabel_->setText(QStringLiteral("已加载全部数据"));
        arrow_->hide();
        break;
    default: return;
    }
    // Loading and all-loaded set no angle of their own, so the last one is used again on an arrow
    // that is hidden.
    arrow_->setImage(rotated(arrowImage_, arrowAngle_));
}

void StateView::updateTimeLabel() {
    // changeState leaves the time alone, so the label shows "-" until the owner calls this, and
    // the owner must call it again after each load.
    timeLabel_->setText(QStringLiteral("更新于 %1").arg(platform::now().toString(QStringLiteral("MM-dd HH:mm"))));
}
