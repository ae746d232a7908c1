/*
 * Builds three kinds of text-collecting alert by stacking rows (title, message, fields or editor,
 * buttons) from top to bottom in their constructors. The static factories construct an alert with
 * new, apply limits, initial text or the cancel rule, call show() and hand back the pointer, so a
 * caller can still attach handlers. Field and editor pointers are kept as members, and the read
 * methods take the current text straight from those widgets instead of keeping a copy. The read
 * methods must therefore run while the alert still exists.
 */
#include "uikit/AlertView_Input.h"

#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"

namespace {

const QString kSure = QStringLiteral("确定");
// Used both as a button caption and as the title given to addNeverTriggerCallbackWithButtonTitle.
// Both uses must keep the same string, because the button is identified by its title.
const QString kCancel = QStringLiteral("取消");
const QString kSmsTitle = QStringLiteral("编辑短信内容");
const QString kLinkNamePlaceholder = QStringLiteral("请输入链接名");
const QString kLinkAddressPlaceholder = QStringLiteral("请输入链接地址");
// %1 is the link name and %2 the address; linkDescription() fills both.
const QString kLinkFormat = QStringLiteral("[#%1::%2#]");

constexpr double kInputTitleFontSize = 18;
constexpr double kMessageFontSize = 16;
constexpr double kFieldFontSize = 16;
constexpr double kLinkFieldFontSize = 17;
constexpr double kSmsEditorHeight = 120;

// A default-constructed QFont takes the application's font, so only the size (in points) and the
// weight are chosen here.
QFont systemFont(double size, bool bold = false) {
    QFont f;
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Sets two palette roles because Qt widgets differ in which one they draw with: a QLabel uses
// WindowText, while edit widgets use Text.
void setTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

// Rounded-rectangle border, black border colour, corner radius 5, black text.
UITextFieldEx* makeField(const QRectF& frame, const QString& placeholder, double fontSize) {
    auto* f = new UITextFieldEx;
    PNView::setFrame(f, frame);
    f->setPlaceholderText(placeholder);
    f->setFont(systemFont(fontSize));
    f->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid black; border-radius: 5px; background: white; color: black;"
        " padding: 0 4px; }"));
    return f;
}

// Builds the message row with a height measured from the text. The font has to be set before the
// measuring, and the measuring width has to equal the frame width (itemWidth - 20), or wrapped
// lines would be cut off or leave a gap. With a measured height of 40 the label is 60 high under a
// title and 75 without one; the vertical centring splits the extra space above and below the text.
QLabel* messageLabel(const QString& message, bool hasTitle, double itemWidth) {
    auto* label = new QLabel;
    // QLabel guesses rich text by default; plain text makes a message containing tags appear
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(systemFont(kMessageFontSize));
    label->setText(message);
    setTextColor(label, PNString::color(PNColor::c()->pn_text_gray1()));
    const double h = PNString::heightWithFont(message, label->font(), itemWidth - 20) + (hasTitle ? 20 : 35);
    PNView::setFrame(label, QRectF(10, 0, itemWidth - 20, h));
    return label;
}

}  // namespace

// --- AlertView_Input ---

AlertView_Input::AlertView_Input(const QString& title, const QStringList& placeholders, const QStringList& btnTitles,
                                 QWidget* parent)
    : AlertView_Input(title, QString(), placeholders, btnTitles, parent) {}

// Both public constructors end here; the one without a message passes a null string. Null, not
// empty, is what leaves out the title or message row, so an empty but non-null string still gets a
// row.
AlertView_Input::AlertView_Input(const QString& title, const QString& message, const QStringList& placeholders,
                                 const QStringList& btnTitles, QWidget* parent)
    : AlertView_Base(parent) {
    setAutoPointWhenKeyboardShow(true);
    // AlertView_Manager::addAlertView makes a new alert top-level when the last one is, unless
    // this flag is off. An input alert therefore becomes top-level only through an explicit
    // setTopLevel(true).
    setAutoTopLevel(false);
    const double itemWidth = itemSize().width();
    if (!title.isNull()) {
        QLabel* label = makeTitleLabel(title, systemFont(kInputTitleFontSize));
        setTextColor(label, PNString::color(PNColor::c()->pn_text_black()));
        addItemView(label);
    }
    if (!message.isNull()) addItemView(messageLabel(message, !title.isNull(), itemWidth));
    for (const QString& placeholder : placeholders) {
        UITextFieldEx* field = makeField(QRectF(15, 0, itemWidth - 30, 35), placeholder, kFieldFontSize);
        field->setClearButtonEnabled(true);
        field->setDelegate(this);
        // The first field is added with 2 and later ones with 10. The test depends on the field
        // being appended to textFields_ after this call, not before.
        addItemView(field, textFields_.isEmpty() ? 2 : 10);
        textFields_ << field;
    }
    addItemView(buildButtonWithTitles(btnTitles), 15);
}

// Registers no never-trigger title, unlike the overload that takes a separate cancelTitle.
AlertView_Input* AlertView_Input::alertWithTitle(const QString& title, const QStringList& placeholders,
                                                 const QStringList& btnTitles) {
    auto* a = new AlertView_Input(title, placeholders, btnTitles);
    a->show();
    return a;
}

AlertView_Input* AlertView_Input::alertWithTitle(const QString& title, const QStringList& placeholders,
                                                 const QString& sureTitle, const QString& cancelTitle) {
    auto* a = new AlertView_Input(title, placeholders, QStringList{sureTitle, cancelTitle});
    a->addNeverTriggerCallbackWithButtonTitle(cancelTitle);
    a->show();
    return a;
}

// Common builder of the alertYN family. It stops short of show() so that a caller can still fill
// the fields first, as alertYNWithTitleTextsEx does.
AlertView_Input* AlertView_Input::makeYN(const QString& title, const QString& message,
                                         const QStringList& placeholders, qint64 maxLength) {
    auto* a = new AlertView_Input(title, message, placeholders, QStringList{kSure, kCancel});
    a->addNeverTriggerCallbackWithButtonTitle(kCancel);
    // Zero is passed on as a real limit; only negative values skip the call. The false selects the
    // limit that is not counted in bytes.
    if (maxLength >= 0) a->limitInputLenght(maxLength, false);
    return a;
}

// Wraps the placeholder in a one-element list and leaves the rest to the list overload.
AlertView_Input* AlertView_Input::alertYNWithTitle(const QString& title, const QString& placeholder, qint64 maxLength) {
    return alertYNWithTitle(title, QStringList{placeholder}, maxLength);
}

AlertView_Input* AlertView_Input::alertYNWithTitle(const QString& title, const QStringList& placeholders,
                                                   qint64 maxLength) {
    auto* a = makeYN(title, QString(), placeholders, maxLength);
    a->show();
    return a;
}

AlertView_Input* AlertView_Input::alertYNWithTitleMessage(const QString& title, const QString& message,
                                                          const QString& placeholder, qint64 maxLength) {
    auto* a = makeYN(title, message, QStringList{placeholder}, maxLength);
    a->show();
    return a;
}

AlertView_Input* AlertView_Input::alertYNWithTitleTextEx(const QString& title, const QString& text, qint64 maxLength) {
    return alertYNWithTitleTextsEx(title, QStringList{text}, maxLength);
}

AlertView_Input* AlertView_Input::alertYNWithTitleTextsEx(const QString& title, const QStringList& texts,
                                                          qint64 maxLength) {
    auto* a = makeYN(title, QString(), texts, maxLength);
    // The texts were also passed as the placeholders, so there is exactly one field per text and
    // textFieldAtIndex(i) cannot be null here. The length limit is already in place when the text
    // is set.
    for (int i = 0; i < texts.size(); ++i) a->textFieldAtIndex(i)->setText(texts[i]);
    a->show();
    return a;
}

// Reaches the fields that exist now, which are all of them, since fields are created only in the
// constructor.
void AlertView_Input::limitInputLenght(qint64 length, bool isByteLimit) {
    for (UITextFieldEx* f : textFields_) f->limitInputLenght(length, isByteLimit);
}

// An index without a field is ignored silently.
void AlertView_Input::limitInputLenght(qint64 length, bool isByteLimit, int index) {
    if (UITextFieldEx* f = textFieldAtIndex(index)) f->limitInputLenght(length, isByteLimit);
}

// Bounds-checked access on which the other index-based methods rely: a negative or too large index
// gives null instead of an out-of-range read.
UITextFieldEx* AlertView_Input::textFieldAtIndex(int index) const {
    return index >= 0 && index < textFields_.size() ? textFields_[index] : nullptr;
}

QString AlertView_Input::textAtIndex(int index) const {
    const UITextFieldEx* f = textFieldAtIndex(index);
    return f ? f->text() : QStringLiteral("");
}

// An alert built without placeholders has no first field, and the focus is then left alone.
void AlertView_Input::viewDidAppear() {
    if (UITextFieldEx* f = firstTextField()) f->setFocus(Qt::OtherFocusReason);
}

// The alert is the delegate of its fields but hands the decision back to the field itself, because
// limitInputLenght stores the limit there. Returning a fixed true here would bypass that check.
bool AlertView_Input::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

bool AlertView_Input::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

// --- AlertView_Link ---

AlertView_Link::AlertView_Link(const QString& title, const QStringList& btnTitles, QWidget* parent)
    : AlertView_Base(parent) {
    // The two fields are always created, so the other methods use linkName_ and linkAddress_
    // without null checks. As in AlertView_Input, only a null title drops the title row.
    const double itemWidth = itemSize().width();
    if (!title.isNull()) addItemView(makeTitleLabel(title, systemFont(18, true)));
    linkName_ = makeField(QRectF(5, 0, itemWidth - 10, 40), kLinkNamePlaceholder, kLinkFieldFontSize);
    linkName_->setDelegate(this);
    addItemView(linkName_);
    linkAddress_ = makeField(QRectF(5, 0, itemWidth - 10, 40), kLinkAddressPlaceholder, kLinkFieldFontSize);
    linkAddress_->setDelegate(this);
    addItemView(linkAddress_, 10);
    addItemView(buildButtonWithTitles(btnTitles), 5);
    setAutoPointWhenKeyboardShow(true);
}

AlertView_Link* AlertView_Link::alertWithTitle(const QString& title, const QStringList& btnTitles) {
    auto* a = new AlertView_Link(title, btnTitles);
    a->show();
    return a;
}

QString AlertView_Link::linkAddressForMarkup(const QString& typed) {
    QString address = PNString::trim(typed);
    qsizetype hostStart = 0;
    const qsizetype schemeEnd = address.indexOf(QStringLiteral("://"));
    // An index of 0 means nothing stands before "://", so there is no scheme to lower-case.
    // Otherwise the 3 skips the separator itself.
    if (schemeEnd > 0) {
        address.replace(0, schemeEnd, address.left(schemeEnd).toLower());
        hostStart = schemeEnd + 3;
    }
    // Starts at the end of the text, so an address without a path, query or fragment is host to
    // its last character. The earliest stop wins: in "x.com?next=/home" the '/' at 11 is found
    // first, then the '?' at 5 replaces it.
    qsizetype hostEnd = address.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, hostStart);
        if (at >= 0) hostEnd = std::min(hostEnd, at);
    }
    // Credentials before an '@' keep their case; only the host name is case-blind.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
    if (at >= hostStart) hostStart = at + 1;
    address.replace(hostStart, hostEnd - hostStart, address.mid(hostStart, hostEnd - hostStart).toLower());
    return address;
}

// Blankness is tested after trimming, so an address of spaces alone gives null too. The name is
// used as typed, and when it is empty the normalised address takes its place.
QString AlertView_Link::linkDescription() const {
    const QString address = linkAddressForMarkup(linkAddress_->text());
    if (address.isEmpty()) return QString();
    const QString name = linkName_->text().isEmpty() ? address : linkName_->text();
    // The two-argument arg() replaces both markers in one pass. With chained calls a name such as
    // "a%2b" would have its own "%2" replaced by the address.
    return kLinkFormat.arg(name, address);
}

QString AlertView_Link::linkName() const { return linkName_->text(); }

void AlertView_Link::viewDidAppear() { linkName_->setFocus(Qt::OtherFocusReason); }

bool AlertView_Link::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

// --- AlertView_EditSMS ---

AlertView_EditSMS::AlertView_EditSMS(const QString& content, const QString& title, QWidget* parent)
    : AlertView_Base(parent) {
    // Here an empty title is treated like a null one and leaves out the second row; the heading
    // row is always kSmsTitle.
    const auto theme = PNColor::c();
    const double itemWidth = itemSize().width();
    addItemTitle(kSmsTitle, Qt::white, PNString::color(theme->pn_common()));
    if (!title.isEmpty()) {
        QLabel* sub = PNLabel::labelWithText(title, PNFont::font().pn_middle(), itemWidth - 20);
        setTextColor(sub, PNString::color(theme->pn_text_black()));
        PNView::setPositionx(sub, 10);
        addItemView(sub, 10);
    }
    textView_ = new UITextViewEx;
    PNView::setFrame(textView_, QRectF(10, 0, itemWidth - 20, kSmsEditorHeight));
    textView_->setFont(PNFont::font().pn_middle());
    textView_->setText(content);
    const QColor bg = PNString::color(theme->pn_page_dark_bg());
    // Qt style sheets take an integer alpha from 0 to 255, which is the range of QColor::alpha().
    // The chained arg() calls are harmless because the inserted numbers cannot contain a marker.
    textView_->setStyleSheet(QStringLiteral("QTextEdit { border: 0.5px solid rgba(191, 191, 191, 204);"
                                            " border-radius: 5px; background: rgba(%1, %2, %3, %4); }")
                                 .arg(bg.red())
                                 .arg(bg.green())
                                 .arg(bg.blue())
                                 .arg(bg.alpha()));
    addItemView(textView_, 10);
    addItemView(buildButtonWithTitles(QStringList{kSure, kCancel}), 10);
    addNeverTriggerCallbackWithButtonTitle(kCancel);
}

// setAutoPointWhenKeyboardShow is called here, after show(), and not in the constructor, so an
// alert constructed directly has to set it itself.
AlertView_EditSMS* AlertView_EditSMS::alertWithContent(const QString& content, const QString& title) {
    auto* a = new AlertView_EditSMS(content, title);
    a->show();
    a->setAutoPointWhenKeyboardShow(true);
    return a;
}

QString AlertView_EditSMS::sms_content() const { return textView_->actualText(); }

// The editor is still used after the base call. This relies on AlertView_Manager deleting removed
// alerts with deleteLater(); an immediate delete there would leave textView_ dangling.
void AlertView_EditSMS::hide() {
    AlertView_Base::hide();
    textView_->clearFocus();
}
