/*
 * Turns a text with one marked link into escaped rich text and opens the link on a tap. setText
 * runs parse, keeps the result for the accessors and builds the HTML from it, and the tap reads
 * only the stored hyperLink_. The style action class is separate: it wraps a callback so that it
 * can travel inside a QVariantMap.
 */
#include "uikit/HyperLabel.h"

#include "uikit/PNFrameTransform.h"
#include "ui/Application.h"
#include "ui/Gesture.h"
#include "foundation/WebAddress.h"

namespace {
// The platform's system blue.
const QColor kLinkBlue(0, 122, 255);
}  // namespace

// "a [#b::c#] d" displays "a b d" with nameStart 2 and nameLength 1, and c, lacking "http", gets
// the scheme put before it. "[#]" has its end mark at 1, inside the start mark, and stays plain.
// An address that is not accepted leaves link empty, though the name still replaces the markup.
HyperLabel::Parsed HyperLabel::parse(const QString& text) {
    Parsed p;
    p.display = text;
    const qsizetype s = text.indexOf(QLatin1String("[#"));
    const qsizetype e = text.indexOf(QLatin1String("#]"));
    // Markers missing, or "#]" not after the end of "[#": plain text.
    if (s < 0 || e < 0 || e < s + 2) return p;
    const QString markup = text.mid(s, e + 2 - s);
    const QString inner = markup.mid(2, markup.size() - 4);
    const QStringList parts = inner.split(QLatin1String("::"));
    if (parts.size() < 2) return p;
    const QString name = parts[0];
    QString address = parts[1];
    if (!address.contains(QLatin1String("http"))) address = QStringLiteral("http://%1").arg(address);
    const QUrl url(address, QUrl::StrictMode);
    p.display = text.left(s) + name + text.mid(e + 2);
    p.nameStart = int(s);
    p.nameLength = int(name.size());
    if (platform::isWebAddress(url)) p.link = url;
    return p;
}

HyperLabel::HyperLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    new platform::TapGestureRecognizer(this, [this](platform::GestureRecognizer&) { hyperLinkClicked(); });
}

HyperLabel::HyperLabel(const QRectF& frame, QWidget* parent) : HyperLabel(parent) {
    PNView::setFrame(this, frame);
}

void HyperLabel::setText(const QString& text) {
    parsed_ = parse(text);
    // The old address goes with its text: a tap must not open a link the label no longer shows.
    hyperLink_ = parsed_.link;
    // Everything is escaped; the only markup is ours.
    QString html;
    if (parsed_.nameStart >= 0) {
        const QString& d = parsed_.display;
        html = d.left(parsed_.nameStart).toHtmlEscaped() +
               QStringLiteral("<span style=\"color:%1; text-decoration:underline;\">%2</span>")
                   .arg(kLinkBlue.name(), d.mid(parsed_.nameStart, parsed_.nameLength).toHtmlEscaped()) +
               d.mid(parsed_.nameStart + parsed_.nameLength).toHtmlEscaped();
    } else {
        html = parsed_.display.toHtmlEscaped();
    }
    // Rich text folds line breaks into spaces. The tag is added after the escaping, which would
    // otherwise show it as text.
    QLabel::setText(html.replace(QLatin1Char('\n'), QLatin1String("<br>")));
}

void HyperLabel::hyperLinkClicked() {
    if (hyperLink_.isEmpty()) return;
    platform::Application::shared().openURL(hyperLink_);
}

QVariantMap PNAttributedStyleAction::styledActionWithAction(Action action) {
    // The variant in the map shares ownership, so the object outlives this call.
    return std::make_shared<PNAttributedStyleAction>(std::move(action))->styledAction();
}

QVariantMap PNAttributedStyleAction::styledAction() {
    return {{kAttributeName, QVariant::fromValue(shared_from_this())}};
}

PNAttributedStyleAction::Action PNAttributedStyleAction::action() const {
    // A copy is handed out, so the action runs outside the lock and may itself call setAction.
    std::lock_guard<std::mutex> lock(mutex_);
    return action_;
}

void PNAttributedStyleAction::setAction(Action a) {
    std::lock_guard<std::mutex> lock(mutex_);
    action_ = std::move(a);
}
