/*
 * Builds a one-cell grouped table around a text field and ties the done button, the length limit
 * and the callback to it. cellForRow creates the field and makes it the current one, its
 * textChanged signal drives updateDoneButton, and the done handler reads the field, calls back and
 * pops the screen. Type, text and limit have to be set before the view loads, since title and cell
 * are built from them and the setters refresh nothing.
 */
#include "InputViewController.h"

#include "uikit/PNFrameTransform.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

InputViewController::InputViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void InputViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    PNView::setBackgroundColor(view(), QColor(240, 240, 240));
    setTitle(type_ == 0 ? kNicknameTitle : kCompanyTitle);
    doneButton_ = attachRightDoneButtonWithTarget([this] { _onMenuDoneClickEvent(); });
    reloadData();
    // Leaves the button disabled either way: without a field the test is false, and a fresh field
    // still holds text_.
    updateDoneButton();
}

void InputViewController::viewDidAppear(bool animated) {
    BaseTable_ViewController::viewDidAppear(animated);
    if (nickTextField_) nickTextField_->setFocus();
}

int InputViewController::numberOfRows(platform::TableView*, int) { return 1; }

qreal InputViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* InputViewController::cellForRow(platform::TableView* tv, const platform::IndexPath&) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    auto* field = new UITextFieldEx(cell->contentView());
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setClearButtonEnabled(true);
    field->limitInputLenght(inputMaxLength_, false);
    field->setDelegate(this);
    field->setPlaceholderText((type_ == 0 ? QStringLiteral("请输入昵称") : QStringLiteral("请输入单位名字")) +
                              QStringLiteral("(%1字以内)").arg(inputMaxLength_));
    field->setText(text_);
    PNView::setFrame(field, QRectF(12, 0, PNView::width(tv) - 22, kRowHeight));
    // Connected after setText, so filling in the starting text does not count as an edit.
    connect(field, &QLineEdit::textChanged, this, [this] { updateDoneButton(); });
    nickTextField_ = field;
    return cell;
}

bool InputViewController::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

void InputViewController::updateDoneButton() {
    // Compares the untrimmed text: "abc " against "abc" enables the button, though the callback
    // then gets "abc".
    if (doneButton_) doneButton_->setEnabled(nickTextField_ && nickTextField_->text() != text_);
}

void InputViewController::_onMenuDoneClickEvent() {
    if (!nickTextField_) return;
    const QString trimmed = nickTextField_->text().trimmed();
    // Returns before the callback is taken out of cb_, so the user can correct the name and press
    // done again.
    if (type_ == 0 && trimmed.isEmpty()) return UINotify::notifyBottomWithText(kEmptyNicknameText);
    // Once: the screen is on its way out.
    std::function<void(const QString&)> cb = std::exchange(cb_, nullptr);
    if (cb) cb(trimmed);
    nickTextField_->clearFocus();
    if (platform::NavigationController* nav = navigationController()) nav->popViewController(true);
}
