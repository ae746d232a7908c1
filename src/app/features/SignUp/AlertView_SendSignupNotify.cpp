/*
 * Puts together the notice dialog as a stack of item views: a coloured title block, the text box,
 * for an SMS two options that work as a radio pair, and the send and cancel buttons. The height of
 * each part comes from its contents or from whether the options are present. A press on send
 * passes through the button hook, which keeps the dialog open while the text is blank and
 * otherwise lets the base class go on. A callback then reads the text and the choice back from the
 * widgets, which hold the state.
 */
#include "AlertView_SendSignupNotify.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNSkinImages.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"
#include "ui/Images.h"

AlertView_SendSignupNotify::AlertView_SendSignupNotify(QWidget* parent) : AlertView_Base(parent) {}

// The dialog is on screen before the caller has it, so the caller sets its confirm handler on the
// returned pointer straight afterwards, in the same turn of the event loop.
AlertView_SendSignupNotify* AlertView_SendSignupNotify::alertWithTitle(const QString& title, const QString& subtitle,
                                                                       bool box) {
    auto* alert = new AlertView_SendSignupNotify;
    alert->build(title, subtitle, box);
    alert->setAutoPointWhenKeyboardShow(true);
    alert->show();
    return alert;
}

void AlertView_SendSignupNotify::build(const QString& title, const QString& subtitle, bool box) {
    const double width = itemSize().width();
    auto* head = new QWidget;
    // The 80 is provisional: the final height is set once both labels are measured.
    head->resize(int(width), 80);
    head->setAutoFillBackground(true);
    QPalette pal = head->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_common()));
    pal.setColor(QPalette::WindowText, Qt::white);
    head->setPalette(pal);
    auto* titleLbl = new QLabel(title, head);
    // Plain text, because a QLabel otherwise guesses the format, and a title that looks like
    // markup would be rendered instead of shown as typed.
    titleLbl->setTextFormat(Qt::PlainText);
    titleLbl->setFont(PNFont::font().pn_middle());
    // Measured after the font is set, since centring needs the final width: a label of 100 in a
    // width of 300 starts at 100.
    titleLbl->adjustSize();
    titleLbl->move(int((width - titleLbl->width()) / 2), 8);
    auto* subLbl = new QLabel(subtitle, head);
    subLbl->setTextFormat(Qt::PlainText);
    subLbl->setFont(PNFont::font().pn_smallest());
    subLbl->adjustSize();
    // QRect's bottom() is top + height - 1, hence the + 1 before the gap of 4. A title at 8 with a
    // height of 20 has its bottom at 27, so the subtitle starts at 32.
    subLbl->move(int((width - subLbl->width()) / 2), titleLbl->geometry().bottom() + 1 + 4);
    head->resize(int(width), subLbl->geometry().bottom() + 1 + 4);
    addItemView(head);

    textView_ = new UITextViewEx;
    // With the options below it the box gives up 30 of its height. The 5 on the left and the width
    // less 10 leave equal margins.
    textView_->setGeometry(5, 0, int(width - 10), box ? 100 : 130);
    textView_->setFont(PNFont::font().pn_middle());
    textView_->setStyleSheet(QStringLiteral("QTextEdit { border: 0.5px solid rgba(191,191,191,0.8); border-radius: 5px; "
                                            "background: %1; }")
                                 .arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    textView_->setAcceptRichText(false);
    textView_->limitInputLenght(kMaxLength, false);
    // The return key is caught in eventFilter before the text box sees it.
    textView_->installEventFilter(this);
    addItemView(textView_, 8);

    if (box) {
        const QFont small = PNFontExtension::sd_sub2(PNFont::font().pn_middle());
        PNSkinImages::registerImages();
        for (const QString& text : {kOfflineOnly, kEveryone}) {
            auto* option = new platform::Button;
            option->setGeometry(10, 0, int(width), 30);
            option->setImage(platform::Images::named(QString::fromLatin1(PNSkinImages::kChoiceOff)));
            option->setImage(platform::Images::named(QString::fromLatin1(PNSkinImages::kChoiceOn)),
                             platform::ControlStateFlag::Selected);
            option->setTitle(text);
            option->setTitleColor(PNString::color(PNColor::c()->pn_text_black()));
            option->setTitleFont(small);
            option->setContentHorizontalAlignment(Qt::AlignLeft);
            option->onTouchUpInside([this, option] { handleRadioSendAll(option); });
            // The first pass finds btnAll_ null and fills it, the second fills btnOff_. The order
            // of the two texts in the loop therefore decides which option each pointer means.
            addItemView(option);
            (btnAll_ ? btnOff_ : btnAll_) = option;
        }
        // One option has to be selected from the start, because isNotifyAll reads an unselected
        // first option as the choice of everyone.
        btnAll_->setSelected(true);
    }
    // The order counts: onButtonClickEvent takes index 0 as send.
    addItemView(buildButtonWithTitles({kSend, QStringLiteral("取消")}), 4);
    addNeverTriggerCallbackWithButtonTitle(QStringLiteral("取消"));
}

// Both states are worked out from the pressed button, so exactly one ends up selected, and
// pressing the selected option again leaves it selected.
void AlertView_SendSignupNotify::handleRadioSendAll(platform::Button* pressed) {
    btnAll_->setSelected(pressed == btnAll_);
    btnOff_->setSelected(pressed == btnOff_);
}

bool AlertView_SendSignupNotify::isNotifyAll() const { return btnAll_ && !btnAll_->isSelected(); }

QString AlertView_SendSignupNotify::content() const { return textView_ ? textView_->text().trimmed() : QString(); }

// The blank check applies to index 0, so cancel works with an empty box. Hiding is switched off
// for a refused press and has to be switched on again at the next accepted one, or the dialog
// would stay open after a valid send or a cancel.
bool AlertView_SendSignupNotify::onButtonClickEvent(platform::Button* button, int index) {
    if (index == 0 && content().isEmpty()) {
        UINotify::notifyCenterWithText(QStringLiteral("请输入内容"));
        setAutoHideWhenClickButton(false);
        return true;  // stays open; the callback does not run
    }
    setAutoHideWhenClickButton(true);
    return AlertView_Base::onButtonClickEvent(button, index);
}

void AlertView_SendSignupNotify::viewDidAppear() {
    if (textView_) textView_->setFocus();
}

// Returning true consumes the key press, so the text box never inserts the line break. Other keys
// and other watched objects go on to the base class.
bool AlertView_SendSignupNotify::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textView_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            textView_->clearFocus();  // the return key closes the keyboard and adds no line
            return true;
        }
    }
    return AlertView_Base::eventFilter(watched, event);
}
