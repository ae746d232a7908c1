/*
 * Lays out an address box above a chat bar and turns a tap on send into either a hand-back or a
 * message. Edits in the box switch the bar's send button through linkChanged, and the bar reports
 * its taps here as to its delegate, which leads to send. There linkToSend checks the address, and
 * the description and its colour go into the shared GetData session before the callback or the
 * sending call runs. installComposer registers a factory that makes these screens in hand-back
 * mode.
 */
#include "SendVideoViewController.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QPlainTextEdit>

#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewHideKeyboard_Internal.h"

SendVideoViewController::SendVideoViewController(QObject* parent) : BaseViewController(parent) {}

// text_ counts only until viewDidLoad has copied it into the bar, so setText must be called before
// the view loads.
QString SendVideoViewController::text() const { return toolbar_ ? toolbar_->text().trimmed() : text_; }

QString SendVideoViewController::linkToSend(const QString& typed) {
    if (typed.trimmed() == kLinkPlaceholder) return {};
    return AnnouncementManager::normalizedVideoAddress(typed);
}

void SendVideoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);

    textLinkAddress_ = new QPlainTextEdit(view());
    textLinkAddress_->setObjectName(QStringLiteral("textLinkAddress"));
    textLinkAddress_->setGeometry(5, 10, int(viewWidth() - 10), int(kLinkHeight));
    textLinkAddress_->setFont(PNFont::font().pn_middle());
    textLinkAddress_->setPlaceholderText(kLinkPlaceholder);
    textLinkAddress_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgb(240, 240, 240); border-radius: 5px; color: %1; }")
            .arg(PNColor::c()->pn_text_black()));
    QPalette pal = textLinkAddress_->palette();
    pal.setColor(QPalette::PlaceholderText, PNString::color(PNColor::c()->pn_text_placeholder()));
    textLinkAddress_->setPalette(pal);
    textLinkAddress_->installEventFilter(this);
    connect(textLinkAddress_, &QPlainTextEdit::textChanged, this, [this] { linkChanged(); });
    textLinkAddress_->show();

    toolbar_ = new UIColorChatToolBar(view());
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setDelegate(this);
    toolbar_->resize(int(viewWidth()), toolbar_->height());
    toolbar_->setBottomY(viewHeight());
    toolbar_->setText(text_);
    toolbar_->textView()->setPlaceholder(kDescriptionPlaceholder);
    // The description may be empty; only the address decides whether send works.
    toolbar_->setDisableSendWhenEmptyText(false);
    // The address box starts empty, so send starts disabled; the first typed character enables it
    // through linkChanged.
    toolbar_->setDisableSend(true);
    toolbar_->show();
    PNView::addHideKeyboardWhenTouchIn(view(), toolbar_->textView());
}

bool SendVideoViewController::eventFilter(QObject* watched, QEvent* e) {
    if (watched == textLinkAddress_) {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Done closes the keyboard; an address has no lines.
                textLinkAddress_->clearFocus();
                // Swallowing the key keeps the edit from inserting a line break.
                return true;
            }
        } else if (e->type() == QEvent::FocusIn && toolbar_) {
            // Only one input is open at a time. The event still goes on to the base class, so the
            // box takes the focus as usual.
            toolbar_->close();
        }
    }
    return BaseViewController::eventFilter(watched, e);
}

void SendVideoViewController::linkChanged() {
    // Only emptiness is judged here: "abc" already enables the button, and send decides whether it
    // is an address.
    if (toolbar_) toolbar_->setDisableSend(textLinkAddress_->toPlainText().isEmpty());
}

void SendVideoViewController::chatToolbarDidClickedType(UIChatToolbarBase*, int type) {
    if (type == UIChatToolbarButtonSend) send();
}

void SendVideoViewController::send() {
    const QString typed = textLinkAddress_ ? textLinkAddress_->toPlainText() : QString();
    if (typed.isEmpty()) return;
    // Returns silently; without this test linkToSend would give an empty link for the hint text
    // and raise the alert.
    if (typed.trimmed() == kLinkPlaceholder) return;
    const QString link = linkToSend(typed);
    // Nothing has been stored or closed yet, so the user can correct the address and send again.
    if (link.isEmpty()) return ShareMethods::showAlertBy(kInvalidLinkText);
    const QString description = text();
    const QString colour = toolbar_ ? toolbar_->textColor() : QString();
    GetData& session = GetData::data();
    if (communicateType == kHandBack) {
        session.setAudioOrPictureText(description);
        session.setAudioOrPictureColor(colour);
        if (callback) callback(link);
        return;
    }
    // Copied before back(), since closing may end this screen's life; the steps after it use only
    // locals and the session.
    const QString target = opt_id;
    const int kind = communicateType;
    back();
    session.setAudioOrPictureText(description);
    session.setAudioOrPictureColor(colour);
    if (kind == kActivity) {
        if (const auto sendActivity = GroupChatSeams::current().sendActivityMessage)
            sendActivity(target, kVideoContentType, description, colour, link, kind);
        return;
    }
    // This call takes no description or colour, which is why both were put into the session first.
    session.sendMessageToServerById(target, kVideoContentType, link, kind);
}

void SendVideoViewController::installComposer() {
    ChatToolbarComposers::shared().video = [](const QString& text,
                                              ChatToolbarComposers::Done done) -> platform::ViewController* {
        auto* screen = new SendVideoViewController;
        screen->communicateType = kHandBack;
        screen->setText(text);
        // The callback is stored in the screen itself and may be copied out of it, so it holds the
        // screen weakly; if the screen is gone, done gets the link with an empty description.
        QPointer<SendVideoViewController> weak(screen);
        screen->callback = [weak, done](const QString& link) {
            if (done) done(link, weak ? weak->text() : QString());
        };
        return screen;
    };
}
