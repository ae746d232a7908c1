/*
 * Stacks an optional title, a wrapped message and a button row into the base panel, and offers
 * makers that build, wire and show such an alert in one call. The plain and the server-reply
 * makers meet in deduplicated, whose callbacks enter the alert in a map by message text when it is
 * shown and take it out as it starts to fade, leaves its parent or is destroyed. Handlers for
 * choices go through the base class, which matches them to buttons by title.
 */
#include "uikit/AlertView_Alert.h"

#include <QtCore/QHash>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "foundation/RtData.h"
#include "uikit/PNFont.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace {

constexpr double kMessagePadWithTitle = 20;
constexpr double kMessagePadWithoutTitle = 35;
constexpr double kMaxMessageScreenRatio = 0.6;
constexpr double kButtonRowGap = 5;
const QString kSure = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");
const QString kRtDataTitle = QStringLiteral("温馨提示");

// Message text -> the alert shown for it.
QHash<QString, QPointer<AlertView_Alert>>& registry() {
    // Guarded pointers: the entry of a destroyed alert reads as null instead of dangling.
    static QHash<QString, QPointer<AlertView_Alert>> r;
    return r;
}

// Drops the entry only when it is this alert's: a newer alert for the same text, made while
// this one faded out, keeps its own entry.
void unregister(AlertView_Alert* alert) {
    auto it = registry().find(alert->message());
    if (it != registry().end() && (it.value().isNull() || it.value() == alert)) registry().erase(it);
}

}  // namespace

// A null title adds no row, while an empty but non-null one still adds a blank row and takes the
// smaller padding.
AlertView_Alert::AlertView_Alert(const QString& title, const QString& message, const QStringList& btnTitles,
                                 QWidget* parent)
    : AlertView_Base(parent), title_(title), message_(message) {
    addItemTitle(title);

    const double itemWidth = itemSize().width();
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(PNFont::font().pn_middle());
    label->setText(message);
    // Laid out as the label wraps it (its line breaks, words kept whole, the font's leading),
    // not estimated from one long line, so that no line is cut off.
    double h = PNString::heightWithFont(message, label->font(), itemWidth - 20, PNParagraphStyle{});
    // A text measured at 40 gets a label of 60 under a title and of 75 without one; as the text is
    // centred, the extra is split above and below it.
    h += title.isNull() ? kMessagePadWithoutTitle : kMessagePadWithTitle;
    PNView::setFrame(label, QRectF(10, 0, itemWidth - 20, h));

    // On an application frame 800 high the limit is 480: a taller label goes whole into a scroll
    // view of that height, so that a long message does not push the buttons off screen.
    const double maxHeight = platform::ScreenMetrics::applicationFrame().height() * kMaxMessageScreenRatio;
    if (h > maxHeight) {
        auto* scroll = new platform::ScrollView;
        PNView::setFrame(scroll, QRectF(0, 0, itemWidth, maxHeight));
        scroll->setContentSize(QSizeF(itemWidth, h));
        scroll->setBounces(false);
        label->setParent(scroll->contentView());
        messageItem_ = scroll;
    } else {
        messageItem_ = label;
    }
    addItemView(messageItem_);
    // With no titles the builder returns null and addItemView skips it, so the alert has no button
    // row.
    addItemView(buildButtonWithTitles(btnTitles), kButtonRowGap);
    // Comes after the items: with the keyboard already up this moves the panel, by an overlap
    // measured on its full height.
    setAutoPointWhenKeyboardShow(true);
    // A single title serves as both sure and cancel; an empty list leaves both null.
    sure_ = btnTitles.value(0);
    cancel_ = btnTitles.isEmpty() ? QString() : btnTitles.last();
}

AlertView_Alert::AlertView_Alert(const QString& title, const QString& message, const QString& sureTitle,
                                 const QString& cancelTitle, QWidget* parent)
    : AlertView_Alert(title, message, QStringList{sureTitle, cancelTitle}, parent) {}

AlertView_Alert::~AlertView_Alert() {
    // This can be the second run, after removeFromSuperview; unregister bears it because it erases
    // nothing but this alert's own entry or a dead one.
    if (deallocAlertCallback_) deallocAlertCallback_(this);
}

AlertView_Alert* AlertView_Alert::registeredAlertForMessage(const QString& message) {
    return registry().value(message).data();
}

// Matches by text alone: a request with another title gets the alert already shown, under its old
// title.
AlertView_Alert* AlertView_Alert::deduplicated(const QString& title, const QString& text) {
    if (text.isEmpty()) return nullptr;
    if (AlertView_Alert* shown = registeredAlertForMessage(text)) return shown;
    auto* alert = new AlertView_Alert(title, text, QStringList{kSure});
    // The callbacks go in before show(), which fires this one; set later, the alert would not be
    // registered.
    alert->setShowAlertCallback([](AlertView_Alert* a) { registry()[a->message()] = a; });
    alert->setHideAlertCallback(unregister);
    alert->setDeallocAlertCallback(unregister);
    alert->show();
    return alert;
}

AlertView_Alert* AlertView_Alert::alertWithTitle(const QString& title, const QString& message) {
    return deduplicated(title, message);
}

AlertView_Alert* AlertView_Alert::alertWithRtdata(const RtData& data) {
    QString text = ShareMethodsCore::getErrDescByCode(data.code());
    if (text.isEmpty()) text = data.msg();
    return deduplicated(kRtDataTitle, text);
}

AlertView_Alert* AlertView_Alert::alertWithTitle(const QString& title, const QString& message,
                                                 const QStringList& btnTitles) {
    auto* alert = new AlertView_Alert(title, message, btnTitles);
    alert->show();
    return alert;
}

AlertView_Alert* AlertView_Alert::alertWithTitle(const QString& title, const QString& message,
                                                 const QString& sureTitle, const QString& cancelTitle) {
    auto* alert = new AlertView_Alert(title, message, sureTitle, cancelTitle);
    // The base compares titles as text, so the two must differ for the sure button to reach its
    // callback.
    alert->addNeverTriggerCallbackWithButtonTitle(cancelTitle);
    alert->setTopLevel(true);
    alert->show();
    return alert;
}

AlertView_Alert* AlertView_Alert::alertYesAndNoWithTitle(const QString& title, const QString& message) {
    return alertWithTitle(title, message, kSure, kCancel);
}

AlertView_Alert* AlertView_Alert::alertYesAndNoWithTitle(const QString& title,
                                                         const QString& message,
                                                         std::function<void()> onSure,
                                                         const QObject* owner) {
    AlertView_Alert* alert = alertYesAndNoWithTitle(title, message);
    // "取消" is already on the never-trigger list, so the first button left is "确定" and onSure is
    // bound to it.
    alert->setConfirmHandler(std::move(onSure), owner);
    return alert;
}

AlertView_Alert* AlertView_Alert::alertWithTitle(const QString& title, const QString& message,
                                                 const AlertActions& actions,
                                                 const QObject* owner) {
    auto* alert = new AlertView_Alert(title, message, alertActionTexts(actions));
    alert->setActions(actions, owner);
    alert->show();
    return alert;
}

void AlertView_Alert::show() {
    AlertView_Base::show();
    if (showAlertCallback_) showAlertCallback_(this);
}

void AlertView_Alert::hide() {
    // Read before the base call, which sets the flag, so that a repeated hide() does not report
    // again.
    const bool started = !isHiding();
    AlertView_Base::hide();
    if (started && hideAlertCallback_) hideAlertCallback_(this);
}

void AlertView_Alert::removeFromSuperview() {
    AlertView_Base::removeFromSuperview();
    if (deallocAlertCallback_) deallocAlertCallback_(this);
}
