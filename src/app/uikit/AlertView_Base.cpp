/*
 * Lays out a dimmed alert the size of the window, whose panel stacks item views from top to
 * bottom, and runs it from pop-in to fade-out. show() hands the alert to AlertView_Manager and
 * hide() asks the manager to remove it after the fade; changes of parent are what trigger the
 * shown and hidden reports. A button click passes the subclass hook, the delegate and the callback
 * before the automatic hide, while outside taps and Escape share closeFromOutside. Handlers may
 * delete the alert, hence the Alive checks between steps, and hiding_ marks an alert that is
 * already answered.
 */
#include "uikit/AlertView_Base.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "foundation/Alive.h"
#include "foundation/Guard.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

constexpr double kPanelGrey = 242.0 / 255.0;
constexpr double kPanelCornerRadius = 5;
constexpr double kDimAlpha = 0.3;
constexpr double kItemWidthRatio = 0.85;
constexpr double kItemHeight = 45;
constexpr double kTitleFontSize = 18;
// Between a title and the panel's edges.
constexpr double kTitleSideInset = 10;
const QColor kButtonTitleGreen(66, 166, 26);
// The platform's system grey at alpha 0.8 for the row lines.
const QColor kRowLineColor(128, 128, 128, 204);

// The panel: a rounded grey card that clips its items to its corners.
class AlertView_Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(kPanelGrey, kPanelGrey, kPanelGrey, 1.0));
        p.drawRoundedRect(rect(), kPanelCornerRadius, kPanelCornerRadius);
    }
    // Painting round corners does not clip child widgets, so a mask cuts them to the same shape;
    // it is rebuilt on resize because a mask does not follow the widget's size.
    void resizeEvent(QResizeEvent*) override {
        if (width() <= 0 || height() <= 0) {
            clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kPanelCornerRadius, kPanelCornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

// The clear view over the whole alert that holds the panel. Widgets cannot be scaled, so while
// the pop-in scales it, it draws a picture of the panel at that scale about its centre and
// keeps the live panel invisible (but focusable) underneath.
class AlertView_BgView : public QWidget {
public:
    explicit AlertView_BgView(QWidget* parent) : QWidget(parent) {}

    void setPanel(QWidget* panel) { panel_ = panel; }
    double scale() const { return scale_; }
    // Exactly 1.0 ends the picture mode: the picture and the effect go and the live panel is seen
    // again. Another value takes the picture once and reuses it, so changes made to the panel
    // during the pop-in become visible only at 1.0.
    void setScale(double s) {
        scale_ = s;
        if (s == 1.0) {
            snapshot_ = QPixmap();
            if (panel_) panel_->setGraphicsEffect(nullptr);
        } else if (snapshot_.isNull() && panel_) {
            // Grabbed before the zero-opacity effect goes on, so that the picture shows the panel.
            snapshot_ = panel_->grab();
            auto* hidden = new QGraphicsOpacityEffect(panel_);
            hidden->setOpacity(0);
            panel_->setGraphicsEffect(hidden);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (snapshot_.isNull() || !panel_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF c = QRectF(rect()).center();
        // Moves the origin to the centre and back around the scaling: at 1.1 a point 100 right of
        // the centre is drawn 110 right of it.
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
        p.drawPixmap(PNView::frame(panel_), snapshot_, QRectF(snapshot_.rect()));
    }

private:
    QPointer<QWidget> panel_;
    QPixmap snapshot_;
    double scale_ = 1.0;
};

AlertView_Base::AlertView_Base(QWidget* parent) : QWidget(parent) {
    const QRect window = platform::ScreenMetrics::bounds();
    PNView::setFrame(this, QRectF(0, 0, window.width(), window.height()));
    // The dim is the alert's own background, so the fade in hide() takes it away together with the
    // panel.
    setBgviewAlpha(kDimAlpha);
    setAttribute(Qt::WA_StyledBackground, false);

    bgview_ = new AlertView_BgView(this);
    PNView::setFrame(bgview_, QRectF(rect()));
    bgview_->installEventFilter(this);
    new platform::TapGestureRecognizer(bgview_, [this](platform::GestureRecognizer& g) {
        onTapOutside(g.locationIn(itemview_));
    });

    itemview_ = new AlertView_Panel(bgview_);
    PNView::setFrame(itemview_, QRectF());
    bgview_->setPanel(itemview_);
    // The starting parent counts as known, so event() reports only later changes.
    lastParent_ = parentWidget();
}

AlertView_Base::~AlertView_Base() {
    if (autoPointWhenKeyboardShow_) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// An application frame 400 wide gives rows of 340 by 45.
QSizeF AlertView_Base::itemSize() {
    return QSizeF(platform::ScreenMetrics::applicationFrame().width() * kItemWidthRatio, kItemHeight);
}

// Puts the view itemSpace below the last item, or below the panel's top for the first, then fits
// the panel to its widest item and centres it in the alert. A title of 45, a message of 60 and a
// button row of 45 with a gap of 5 lie at 0, 45 and 110, for a panel 155 high. The panel becomes
// the view's parent and so its owner.
void AlertView_Base::addItemView(QWidget* view, double itemSpace) {
    if (!view) return;
    const double y = itemViews_.isEmpty() ? itemSpace : PNView::bottomSide(itemViews_.last()) + itemSpace;
    PNView::setPositiony(view, y);
    itemViews_ << view;
    view->setParent(itemview_);
    // A widget added to a visible parent stays hidden until it is shown.
    view->show();

    const double w = std::max(PNView::width(view), PNView::width(itemview_));
    PNView::setFrame(itemview_, QRectF(0, 0, w, PNView::bottomSide(view)));
    PNView::setCenter(itemview_, QPointF(width() / 2.0, height() / 2.0));
    // The resting place, to which keyboardWillHide brings the panel back.
    itemviewPoint_ = PNView::position(itemview_);
}

QLabel* AlertView_Base::makeTitleLabel(const QString& text, const QFont& font) const {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    label->setText(text);
    label->setContentsMargins(int(kTitleSideInset), 0, int(kTitleSideInset), 0);
    // A title longer than the row wraps, and the row grows by the lines it adds.
    const QSizeF item = itemSize();
    const int lines = label->heightForWidth(int(std::floor(item.width())));
    const int oneLine = label->heightForWidth(QWIDGETSIZE_MAX);
    // The difference between the wrapped and the unwrapped height is what the extra lines need: 44
    // against 22 makes the row 45 + 22 = 67, while a title that fits on one line keeps 45.
    PNView::setFrame(label, QRectF(0, 0, item.width(), item.height() + std::max(0, lines - oneLine)));
    return label;
}

void AlertView_Base::addItemTitle(const QString& text) {
    if (text.isNull()) return;
    QFont f;
    f.setPointSizeF(kTitleFontSize);
    f.setBold(true);
    addItemView(makeTitleLabel(text, f));
}

void AlertView_Base::addItemTitle(const QString& text, const QColor& titleColor, const QColor& bgColor) {
    if (text.isNull()) return;
    QFont f;
    f.setPointSizeF(kTitleFontSize);
    f.setBold(true);
    QLabel* label = makeTitleLabel(text, f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, titleColor);
    pal.setColor(QPalette::Window, bgColor);
    label->setPalette(pal);
    // An invalid bgColor leaves the title transparent over the panel's grey.
    label->setAutoFillBackground(bgColor.isValid());
    addItemView(label);
}

// Splits one row evenly: two titles on a width of 340 get 170 each, with a dividing line at 169.5.
// The row has no parent until the caller passes it to addItemView. Buttons of a further row are
// appended to the same list, so after a row of two the next one starts at index 2.
QWidget* AlertView_Base::buildButtonWithTitles(const QStringList& titles) {
    if (titles.isEmpty()) return nullptr;
    const QSizeF size = itemSize();
    auto* row = new QWidget;
    PNView::setFrame(row, QRectF(QPointF(0, 0), size));
    const double w = size.width() / titles.size();
    const auto theme = PNColor::c();
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new platform::Button(platform::Button::Type::Custom, row);
        PNView::setFrame(b, QRectF(i * w, 0, w, size.height()));
        b->setTitle(titles[i]);
        b->setTitleColor(kButtonTitleGreen);
        b->setTitleColor(PNString::color(theme->pn_btngray_n()), platform::ControlStateFlag::Highlighted);
        PNButton::setBackgroundColorActive(b, PNString::color(theme->pn_cell_bg_p()));
        b->onTouchUpInside([this, b] { onButtonClicked(b); });
        buttons_ << b;
        if (titles.size() > 1 && i < titles.size() - 1) {
            auto* line = new QWidget(row);
            // The line lies over the edge of a button and must let clicks through to it.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, kRowLineColor);
            line->setPalette(pal);
            PNView::setFrame(line, QRectF((i + 1) * w - 0.5, 0, 0.5, size.height()));
        }
    }
    // Made after the buttons, so it is stacked above them and stays visible when one paints its
    // pressed background.
    auto* top = new QWidget(row);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, kRowLineColor);
    top->setPalette(pal);
    PNView::setFrame(top, QRectF(0, 0, size.width(), 0.5));
    return row;
}

void AlertView_Base::addNeverTriggerCallbackWithButtonTitle(const QString& title) {
    if (!title.isNull()) neverTriggerCbBtnTitles_ << title;
}

void AlertView_Base::addTriggerCallbackWithButtonTitle(const QString& title) {
    // A title added twice is in the list twice, so all copies go.
    neverTriggerCbBtnTitles_.removeAll(title);
}

platform::Button* AlertView_Base::buttonWithIndex(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

// With equal titles the first button added wins.
platform::Button* AlertView_Base::buttonWithTitle(const QString& title) const {
    for (auto* b : buttons_)
        if (b->title(platform::ControlStateFlag::Normal) == title) return b;
    return nullptr;
}

QList<platform::Button*> AlertView_Base::buttons() const { return buttons_; }

bool AlertView_Base::onButtonClickEvent(platform::Button*, int) { return false; }

// The title is copied first, since a handler may delete the button with the alert. A hook that
// returns true keeps the click from the delegate and the callback, but the automatic hide still
// follows. The hook itself must leave the alert alive, as members are used right after it.
void AlertView_Base::onButtonClicked(platform::Button* button) {
    const QString title = button->title(platform::ControlStateFlag::Normal);
    const platform::Alive alive(this);
    // A never-trigger title counts as a cancel: it reaches neither hook, delegate nor callback,
    // and it hides the alert even with the automatic hide switched off.
    if (neverTriggerCbBtnTitles_.contains(title)) {
        runCancelHandler();
        if (alive) hide();
        return;
    }
    if (!onButtonClickEvent(button, int(buttons_.indexOf(button)))) {
        if (delegate_) delegate_->alertView(this, title);
        if (!alive) return;
        executeCallBackWithValue(title);
        if (!alive) return;
    }
    if (autoHideWhenClickButton_) executeAutoHide();
}

bool AlertView_Base::eventFilter(QObject* watched, QEvent* e) {
    if (watched == bgview_) {
        // Qt sends press, release, double-click, release. When the first press went to another
        // widget, the background gets the double-click without a press before it, and the flag
        // stays set until the next plain press.
        if (e->type() == QEvent::MouseButtonPress) secondClickOutside_ = false;
        if (e->type() == QEvent::MouseButtonDblClick) secondClickOutside_ = true;
    }
    return QWidget::eventFilter(watched, e);
}

void AlertView_Base::onTapOutside(const QPointF& inPanel) {
    // The point is in the panel's own coordinates, so one inside its rect is a tap on the panel
    // and closes nothing.
    if (QRectF(itemview_->rect()).contains(inPanel)) return;
    // The second click of a double click whose first one opened this alert (a quick double
    // click of a button) is no answer to it.
    if (secondClickOutside_) return;
    closeFromOutside();
}

// Both switches must be on. The callback hears of the cancel first; one made by setActions runs
// the cancel handler itself, and the call after it then finds the handler already used up.
void AlertView_Base::closeFromOutside() {
    if (!autoHide_ || !autoHideWhenTouchOutside_) return;
    const platform::Alive alive(this);
    if (isCallbackAllEvent_) executeCallBackWithValue(kAlertEventCancel);
    if (alive) runCancelHandler();
    if (alive) hide();
}

void AlertView_Base::runCancelHandler() {
    // A fading alert has been answered already (by a choice or an earlier cancel).
    if (hiding_ || !cancelHandler_) return;
    const std::function<void()> cb = std::move(cancelHandler_);
    // A moved-from std::function has no defined content, so it is emptied explicitly. Doing this
    // before the call makes the handler run once even if it closes the alert again or deletes it.
    cancelHandler_ = nullptr;
    cb();
}

// Replaces the callback with one that looks the clicked title up in the entries; with equal texts
// the first entry runs. The handlers are tied to owner here, once for the whole list.
void AlertView_Base::setActions(AlertActions actions, const QObject* owner) {
    for (AlertAction& a : actions) a.handler = alertHandlerFor(owner, std::move(a.handler));
    // Shared, so that the copy of the callback made for a call keeps the entries alive while a
    // handler deletes the alert.
    const auto list = std::make_shared<const AlertActions>(std::move(actions));
    // The entry is found by the chosen button's own text, which was made from the entry.
    setCallback([list](const QString& value, AlertView_Base* alert) {
        // During the fade the buttons can still be clicked; a second choice is dropped here.
        if (alert && alert->isHiding()) return;
        if (value == QLatin1String(kAlertEventCancel)) {
            if (alert) alert->runCancelHandler();
            return;
        }
        for (const AlertAction& a : *list) {
            if (a.text != value) continue;
            // A choice rules out a cancel. Cleared before the handler runs, because the handler
            // may delete the alert.
            if (alert) alert->cancelHandler_ = nullptr;
            if (a.handler) a.handler();
            return;
        }
    });
}

// Binds the handler to the first button that is not on the never-trigger list, so that list must
// be filled first. It goes through setActions and thus replaces an earlier callback; other buttons
// then run no handler from it. Without a suitable button the handler is dropped.
void AlertView_Base::setConfirmHandler(std::function<void()> handler, const QObject* owner) {
    for (platform::Button* b : buttons_) {
        const QString title = b->title(platform::ControlStateFlag::Normal);
        if (neverTriggerCbBtnTitles_.contains(title)) continue;
        setActions({{title, std::move(handler)}}, owner);
        return;
    }
}

void AlertView_Base::setCancelHandler(std::function<void()> handler, const QObject* owner) {
    cancelHandler_ = alertHandlerFor(owner, std::move(handler));
}

void AlertView_Base::executeCallBackWithValue(const QString& value) {
    if (callback_) {
        // A copy: the callback may replace itself or release the alert's other blocks.
        const Callback cb = callback_;
        cb(value, this);
    }
}

void AlertView_Base::executeAutoHide() {
    if (autoHide_) hide();
}

void AlertView_Base::setBgviewAlpha(double alpha) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0, 0, 0, alpha));
    setPalette(pal);
}

QList<QWidget*> AlertView_Base::itemViews() const { return itemViews_; }
QWidget* AlertView_Base::bgview() const { return bgview_; }
double AlertView_Base::bgviewScale() const { return bgview_->scale(); }

// The lists are emptied before the widgets are deleted, so they hold no dangling pointers. The
// frame is reset because addItemView keeps the old width if it is larger than the new item's.
void AlertView_Base::resetItemView() {
    buttons_.clear();
    itemViews_.clear();
    for (QWidget* child : itemview_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    PNView::setFrame(itemview_, QRectF());
}

void AlertView_Base::show() {
    AlertView_Manager::shared().addAlertView(this);
    startPopIn();
}

// Three linear phases scale the panel from 0.001 to 1.1, down to 0.9 and up to 1.0, each started
// when the one before it ends. Halfway through the first the scale is 0.001 + 1.099 * 0.5 =
// 0.5505. popIn_ is replaced at each phase so that hide() can stop the one running.
void AlertView_Base::startPopIn() {
    // The desktop window is always upright, so the orientation transform is the identity.
    bgview_->setScale(0.001);
    const auto phase = [this](double from, double to) {
        return platform::guard(this, [this, from, to](double p) {
            // The end value is passed on unrounded, because setScale tests for exactly 1.0 to
            // bring back the live panel.
            bgview_->setScale(p >= 1.0 ? to : from + (to - from) * p);
        });
    };
    popIn_ = platform::Animation::start(this, kPopInPhase1Ms, phase(0.001, 1.1), platform::guard(this, [this, phase] {
        popIn_ = platform::Animation::start(this, kPopInPhase2Ms, phase(1.1, 0.9), platform::guard(this, [this, phase] {
            popIn_ = platform::Animation::start(this, kPopInPhase3Ms, phase(0.9, 1.0));
            // Called once the last phase has been started, not when it has ended.
            viewDidAppear();
        }));
    }));
}

void AlertView_Base::hide() {
    if (hiding_) return;
    // Set before anything else, so that later clicks, cancels and hide() calls find the alert
    // already answered.
    hiding_ = true;
    // The fade starts from the panel at rest.
    if (popIn_) popIn_->stop();
    // Also removes the panel's zero-opacity effect; without it an alert hidden during its pop-in
    // would fade with an invisible live panel.
    bgview_->setScale(1.0);
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    // The widget owns the effect from here on, and the guard keeps the fade from touching it once
    // the alert is gone.
    setGraphicsEffect(effect);
    fade_ = platform::Animation::start(
        this, kFadeOutMs,
        platform::guard(this, [effect](double p) {
            effect->setOpacity(1.0 - p);
        }),
        platform::guard(this, [this] {
            AlertView_Manager::shared().removeAlertView(this);
        }));
}

// Detaches without deleting. The change of parent reaches event(), which reports the hiding.
void AlertView_Base::removeFromSuperview() {
    if (parentWidget()) setParent(nullptr);
}

bool AlertView_Base::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) {
        QWidget* now = parentWidget();
        if (now && now != lastParent_) {
            // Under a guard, so nothing is reported if the alert is gone by the time this runs. A
            // move from one parent straight to another also counts as shown, with no hidden report
            // between.
            platform::runOnMain(platform::guard(this, [this] {
                fireShown();
            }));
        } else if (!now && lastParent_) {
            fireHidden();
        }
        lastParent_ = now;
    }
    return QWidget::event(e);
}

void AlertView_Base::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) return QWidget::keyPressEvent(e);
    // Accepted even when the switches forbid closing, so the key does not travel on to the widgets
    // behind.
    e->accept();
    if (!hiding_) closeFromOutside();
}

void AlertView_Base::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (bgview_) PNView::setFrame(bgview_, QRectF(rect()));
}

void AlertView_Base::fireShown() {
    const platform::Alive alive(this);
    if (delegate_) delegate_->alertViewWillShow(this);
    if (alive && isCallbackAllEvent_) executeCallBackWithValue(kAlertEventShow);
}

// Reports in a fixed order: the delegate, the callback if it takes all events, then the hide
// callback, which does not depend on that setting. Each may delete the alert, which ends the
// sequence.
void AlertView_Base::fireHidden() {
    const platform::Alive alive(this);
    if (delegate_) delegate_->alertViewWillHide(this);
    if (!alive) return;
    if (isCallbackAllEvent_) executeCallBackWithValue(kAlertEventHide);
    if (alive && hideCallback_) {
        // A copy, since deleting the alert inside the call would destroy the member while it runs.
        const HideCallback cb = hideCallback_;
        cb(this);
    }
}

void AlertView_Base::setAutoPointWhenKeyboardShow(bool on) {
    // Repeating the current value does nothing, so the observers are not added twice.
    if (on == autoPointWhenKeyboardShow_) return;
    autoPointWhenKeyboardShow_ = on;
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!on) {
        center.removeObserver(this);
        return;
    }
    AlertView_Manager& manager = AlertView_Manager::shared();
    center.addObserver(this, kKeyboardWillShowNotification, [this](const platform::Notification& n) {
        const QRectF frame = n.userInfo.value(kKeyboardFrameEndUserInfoKey).toRectF();
        keyboardWillShowWithHeight(frame.height(), n.userInfo.value(kKeyboardAnimationDurationUserInfoKey).toDouble());
    });
    center.addObserver(this, kKeyboardWillHideNotification, [this](const platform::Notification& n) {
        keyboardWillHide(n.userInfo.value(kKeyboardAnimationDurationUserInfoKey).toDouble());
    });
    // With the keyboard already up no notification is due, so the panel is moved now, with a
    // duration of 0.
    if (!manager.keyboardHidden()) keyboardWillShowWithHeight(manager.keyboardFrame().height(), 0);
}

void AlertView_Base::keyboardWillShowWithHeight(double keyboardHeight, double durationSeconds) {
    // In a window 800 high a keyboard of 300 starts at 500, so a panel ending at 560 overlaps by
    // 60 and moves up by 60. As the panel's present place is used, a keyboard that then grows by
    // 40 adds only 40. A negative overlap leaves the panel where it is.
    const double overlap =
        PNView::bottomSide(itemview_) - (platform::ScreenMetrics::bounds().height() - keyboardHeight);
    if (overlap < 0) return;
    movePanelTo(PNView::topSide(itemview_) - overlap, durationSeconds);
}

void AlertView_Base::keyboardWillHide(double durationSeconds) { movePanelTo(itemviewPoint_.y(), durationSeconds); }

void AlertView_Base::movePanelTo(double y, double durationSeconds) {
    // Stops a move still under way, so that two animations do not set the position in turn; the
    // new one starts from wherever the panel is.
    if (panelMove_) panelMove_->stop();
    const double from = PNView::topSide(itemview_);
    const QPointer<QWidget> panel(itemview_);
    // Seconds become whole milliseconds, 0.25 giving 250. From 200 to 140 the panel is at 170 when
    // p is 0.5.
    panelMove_ = platform::Animation::start(this, int(durationSeconds * 1000), [panel, from, y](double p) {
        if (panel) PNView::setPositiony(panel, from + (y - from) * p);
    });
}
