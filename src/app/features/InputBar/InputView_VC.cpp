/*
 * Shows one text field in a static table and passes the edited line to a callback on done. Values
 * set before loading wait in members, and makeField copies them into the field when the view
 * loads. From then on text() reads the field, and user edits flow back into text_ and switch the
 * done button.
 */
#include "features/InputBar/InputView_VC.h"

#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"

InputView_VC::InputView_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

QString InputView_VC::text() const { return textField_ ? textField_->text() : text_; }

void InputView_VC::setText(const QString& text) {
    text_ = text;
    if (textField_) textField_->setText(text);
}

void InputView_VC::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    if (textField_) textField_->setPlaceholderText(shownPlaceholder());
}

QString InputView_VC::shownPlaceholder() const {
    if (!placeholder_.isEmpty() && maxLength_ > 0) return placeholder_ + QStringLiteral("(%1字以内)").arg(maxLength_);
    return placeholder_;
}

void InputView_VC::viewDidLoad() {
    // The field must exist before the row is built, because the row adopts it as a child.
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { onMenuDoneClickEvent(); });

    auto* header = new QWidget;
    PNView::setFrame(header, QRectF(0, 0, viewWidth(), kHeaderHeight));
    addStaticHeader(header, nullptr);

    makeField();
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral(""));
    PNView::setFrame(cell, QRectF(0, 0, viewWidth(), kFieldHeight));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    textField_->setParent(cell->contentView());
    // Qt hides a widget when its parent changes, so the field has to be shown again.
    textField_->show();
    addStaticCell(cell, nullptr);
    reloadData();
    PNView::addHideKeyboardWhenTouchIn(view(), textField_);
}

void InputView_VC::makeField() {
    textField_ = new UITextFieldEx;
    PNView::setFrame(textField_, QRectF(12, 0, viewWidth() - 22, kFieldHeight));
    textField_->setClearButtonEnabled(true);
    textField_->setFrame(false);
    textField_->setDelegate(this);
    textField_->setPlaceholderText(shownPlaceholder());
    // The text and limit are taken once here, so setMaxLength has to be called before the view
    // loads.
    textField_->setText(text_);
    // No limit for the initial -1 (any negative limit reads as none).
    textField_->limitInputLenght(maxLength_, false);
    // Qt emits textEdited for user edits only, so setText never runs this handler.
    connect(textField_, &QLineEdit::textEdited, this, [this] {
        text_ = textField_->text();
        done_->setEnabled(!text_.isEmpty());
    });
}

void InputView_VC::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (textField_) textField_->setFocus(Qt::OtherFocusReason);
}

bool InputView_VC::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

void InputView_VC::onMenuDoneClickEvent() {
    // Editing ends first and the screen closes last, so the callback can still read text() from
    // the field.
    if (textField_) textField_->clearFocus();
    if (modifyCallback_) modifyCallback_(this);
    back();
}
