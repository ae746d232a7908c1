/*
 * Builds and looks after the small widgets and helpers that input bars attach to themselves. The
 * overlays, the dock and the focus keeper all work through event filters: they watch a bar or
 * field, adjust themselves and let the event go on to its target. attachFacePanel ties the pieces
 * together by creating a hidden panel, docking it, registering it for focus and scheduling its
 * keyboard. Ownership follows Qt parents, except that a docked panel moves to the bar's parent and
 * so needs releasePanel.
 */
#include "features/InputBar/InputBarParts.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "features/InputBar/FacesView.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"

namespace InputBarParts {
namespace {

// Draws the border as a child on top of the view, so the view's own painting stays untouched. It
// ignores the mouse, so clicks reach what lies below, and it is deleted with the view.
class BarBorderOverlay : public QWidget {
public:
    BarBorderOverlay(QWidget* over, double radius, double width, const QColor& color)
        : QWidget(over), radius_(radius), width_(width), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        over->installEventFilter(this);
        setGeometry(over->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A child added later would be stacked above the border, so the overlay raises itself then
        // as well as on a resize.
        if (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color_, width_));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the rectangle is inset by half the pen width; at 0.5 that
        // is 0.25, which keeps the whole stroke inside the widget.
        const double h = width_ / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(h, h, -h, -h), radius_, radius_);
    }

private:
    double radius_, width_;
    QColor color_;
};

// The colour is kept in the palette's Window role, where paintEvent reads it back. The filter on
// the bar makes the line follow the bar's width.
class BarTopLine : public QWidget {
public:
    explicit BarTopLine(QWidget* bar) : QWidget(bar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QColor c = themeColor(QString::fromLatin1(kLineHex));
        c.setAlphaF(0.6f);
        fillBackground(this, c);
        bar->installEventFilter(this);
        PNView::setFrame(this, QRectF(0, 0, PNView::width(bar), 0.5));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) PNView::setFrame(this, QRectF(0, 0, PNView::width(parentWidget()), 0.5));
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        // Half a point: drawn as a hairline at the top edge.
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 0.5), palette().color(QPalette::Window));
    }
};

}  // namespace

QColor themeColor(const QString& hex) { return PNString::color(hex); }

QPixmap glyph(const QString& code, const QColor& color, double size) {
    return QPixmap::fromImage(PNIcon::imageWithCode(code, color, size));
}

void setButtonGlyph(platform::Button* b, const QString& code, const QColor& normal, const QColor& pressed) {
    b->setImage(glyph(code, normal), platform::ControlStateFlag::Normal);
    b->setImage(glyph(code, pressed), platform::ControlStateFlag::Highlighted);
}

platform::Button* glyphButton(QWidget* parent, const QString& code, const QRectF& frame) {
    auto* b = new platform::Button(parent);
    PNView::setFrame(b, frame);
    const auto theme = PNColor::c();
    setButtonGlyph(b, code, themeColor(theme->pn_chat_bar_icon_n()), themeColor(theme->pn_chat_bar_icon_p()));
    b->setAccessibleName(code);
    return b;
}

QWidget* attachTopLine(QWidget* bar) { return new BarTopLine(bar); }

void attachBorder(QWidget* view, double radius, double width, const QColor& color) {
    new BarBorderOverlay(view, radius, width, color);
}

// A child widget does not paint its Window colour unless auto-fill is on, so both settings are
// needed. Changing a copy of the palette keeps the other roles.
void fillBackground(QWidget* w, const QColor& c) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

// Call this once per field: each call attaches another border overlay.
void styleTextField(AutoGrowingTextView* field, const QFont& font) {
    const auto theme = PNColor::c();
    field->setFont(font);
    field->setTextColor(themeColor(theme->pn_text_black()));
    field->setPlaceholderColor(themeColor(theme->pn_text_placeholder()));
    field->setBackgroundColor(kFieldBackground);
    attachBorder(field, 3, 0.5, themeColor(QString::fromLatin1(kLineHex)));
}

// The caller keeps the result and passes it as wasDisabled next time. Disabling with "Muted" shows
// that text and returns true; enabling then clears it and returns false; enabling again finds
// wasDisabled false and leaves the typed text alone.
bool applyDisabledText(AutoGrowingTextView* field, TouchBlocker* blocker, bool wasDisabled, const QString& text,
                       bool enabled, const QColor& enabledColour) {
    if (enabled) {
        if (wasDisabled) field->setText(QStringLiteral(""));
        field->setTextColor(enabledColour);
    } else {
        field->setText(text);
        field->setTextColor(QColor(Qt::gray));
    }
    field->setEditable(enabled);
    blocker->setBlocking(!enabled);
    return !enabled;
}

void colourWholeText(AutoGrowingTextView* field, const QColor& c) {
    field->setTextColor(c);
    // A separate cursor on the document selects everything without disturbing the user's own caret
    // or selection, and merging changes the foreground only.
    QTextCursor all(field->internalTextView()->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setForeground(c);
    all.mergeCharFormat(f);
}

// The keyboard takes the panel's size at this moment, so the panel must be sized first. The panel
// owns it; the delegate is not owned and must stay valid while keys can be tapped.
FacesView* buildFaceKeyboard(QWidget* panel, ChooseFaceDelegate* delegate) {
    auto* faces = new FacesView(QRectF(0, 0, PNView::width(panel), PNView::height(panel)), panel);
    faces->setFaceDelegate(delegate);
    fillBackground(faces, themeColor(QStringLiteral("e6e6e6")));
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    faces->show();
    return faces;
}

// Only the normal image changes; the highlighted one set by setButtonGlyph stays.
void setToggleGlyph(platform::Button* b, const QString& code, bool selected) {
    const auto theme = PNColor::c();
    b->setSelected(selected);
    b->setImage(glyph(code, themeColor(selected ? theme->pn_chat_bar_icon_p() : theme->pn_chat_bar_icon_n())),
                platform::ControlStateFlag::Normal);
}

// ---------------------------------------------------------------------------------------------

TouchBlocker::TouchBlocker(QWidget* over) : QWidget(over) {
    over->installEventFilter(this);
    setGeometry(over->rect());
    // Hidden explicitly, so showing the covered widget later does not bring up the cover with it.
    hide();
}

void TouchBlocker::setBlocking(bool on) {
    setGeometry(parentWidget()->rect());
    setVisible(on);
    // Raised on each activation, because children added since the last time would otherwise lie
    // above the cover.
    if (on) raise();
}

bool TouchBlocker::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------

PanelDock::PanelDock(QWidget* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

void PanelDock::addPanel(QWidget* panel) {
    panels_.append(panel);
    place();
}

// Can be called repeatedly: it moves a panel to another parent only when the host has changed, and
// otherwise just refreshes position and stacking. The panel keeps its own height; a bar at y 500
// that is 50 high puts it at y 550.
void PanelDock::place() {
    QWidget* host = bar_->parentWidget();
    for (const QPointer<QWidget>& panel : panels_) {
        if (!panel) continue;
        // Without a host the panel stays inside the bar, where nothing shows it.
        QWidget* target = host ? host : bar_;
        if (panel->parentWidget() != target) {
            // setParent hides a widget, so its state is restored afterwards. isHidden is asked
            // rather than isVisible, which would also be false when merely an ancestor is hidden.
            const bool visible = !panel->isHidden();
            panel->setParent(target);
            panel->setVisible(visible);
        }
        const QPointF origin = host ? PNView::position(bar_) : QPointF();
        PNView::setFrame(panel, QRectF(origin.x(), origin.y() + PNView::height(bar_), PNView::width(bar_),
                                       PNView::height(panel)));
        panel->raise();
    }
}

// Qt updates geometry and parent before it sends these events, so place() already reads the new
// values.
bool PanelDock::eventFilter(QObject* watched, QEvent* e) {
    if (watched == bar_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
                            e->type() == QEvent::ParentChange || e->type() == QEvent::Show))
        place();
    return QObject::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {}

void FocusKeeper::addArea(QWidget* area) {
    areas_.append(area);
    // Applies the current state to the new area too, in case a field is being edited right now.
    holdFor(holding_);
}

// The filter sits on the inner text view, as that is the widget whose focus events are watched.
void FocusKeeper::addField(AutoGrowingTextView* field) { field->internalTextView()->installEventFilter(this); }

// With a focus proxy and click focus, a tap on an area gives focus to the field that already has
// it. A null inner removes the proxy and makes the areas take no focus. Areas deleted meanwhile
// are skipped.
void FocusKeeper::holdFor(QWidget* inner) {
    holding_ = inner;
    for (const QPointer<QWidget>& a : areas_) {
        if (!a) continue;
        a->setFocusProxy(inner);
        a->setFocusPolicy(inner ? Qt::ClickFocus : Qt::NoFocus);
    }
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) holdFor(qobject_cast<QWidget*>(watched));
    else if (e->type() == QEvent::FocusOut && watched == holding_) holdFor(nullptr);
    return QObject::eventFilter(watched, e);
}

FacePanel attachFacePanel(QWidget* bar, double width, double height, int delayMs,
                          std::function<void()> buildKeyboard) {
    FacePanel face;
    face.view = new QWidget(bar);
    PNView::setSize(face.view, QSizeF(width, height));
    // An explicit hide keeps the panel closed when the bar is shown, and place() preserves that
    // state when it moves the panel to the host.
    face.view->hide();
    face.dock = new PanelDock(bar);
    face.dock->addPanel(face.view);
    face.keeper = new FocusKeeper(bar);
    face.keeper->addArea(bar);
    face.keeper->addArea(face.view);
    // The bar may be deleted during the delay, so the callback checks a guarded pointer before it
    // builds.
    QPointer<QWidget> alive(bar);
    face.buildTimer = platform::runOnMainAfter(delayMs, [alive, build = std::move(buildKeyboard)] {
        if (alive) build();
    });
    return face;
}

// A docked panel is the host's child and would outlive the bar. A null panel is ignored.
void releasePanel(QWidget* panel, const QWidget* bar) {
    if (panel && panel->parentWidget() != bar) delete panel;
}

}  // namespace InputBarParts
