/*
 * Builds three password fields and takes a change through local checks, one request and a timer.
 * _onUpdatePassword numbers each request, and request_ holds that number while the answer is
 * awaited. The answer and the timer both compare their own number with it, so whichever comes
 * first ends the wait and the other leaves button and screen alone. No change can start before
 * cellForRow has built all three fields.
 */
#include "ModifyPassword_ViewController.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "SettingCells.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/Keychain.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

struct PasswordRow {
    const char* label;
    const char* placeholder;
};
// The order is fixed: cellForRow uses the row number as index here and also to choose the member
// that keeps the field, 0 for the old password, 1 for the new one, 2 for the confirmation.
constexpr PasswordRow kPasswordRows[3] = {
    {"原密码:", "请输入原密码"}, {"新密码:", "请输入新密码"}, {"确认新密码:", "请再次输入新密码"}};
// The least width of the title column; cellForRow widens it when a title needs more.
constexpr double kPasswordLabelWidth = 95;

}  // namespace

ModifyPassword_ViewController::ModifyPassword_ViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

ModifyPassword_ViewController::~ModifyPassword_ViewController() {
    // Ends only the wait. The request goes on, and its answer then takes the tellResult branch in
    // _onUpdatePassword.
    if (waitTimer_) waitTimer_->invalidate();
}

void ModifyPassword_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    if (tableView()) tableView()->setScrollEnabled(false);
    doneButton_ = attachRightDoneButtonWithTarget([this] { _onUpdatePassword(); });
    reloadData();
}

void ModifyPassword_ViewController::viewDidAppear(bool animated) {
    BaseTable_ViewController::viewDidAppear(animated);
    if (originalPWText_) originalPWText_->setFocus();
}

void ModifyPassword_ViewController::viewDidDisappear(bool animated) {
    BaseTable_ViewController::viewDidDisappear(animated);
    // Does not disturb a change under way: the request was given its own strings, and
    // finishRequest reads none of the fields.
    clearFields();
}

void ModifyPassword_ViewController::clearFields() {
    for (UITextFieldEx* field : {originalPWText_.data(), newPWText_.data(), confirmNewPWText_.data()})
        if (field) field->clear();
}

int ModifyPassword_ViewController::numberOfRows(platform::TableView*, int) { return 3; }

qreal ModifyPassword_ViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* ModifyPassword_ViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // Keeps the index inside the three entries; a row of 3 would be treated as 2.
    const int row = qBound(0, ip.row, 2);
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("tableCell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    PNView::setBackgroundColor(cell, Qt::white);
    const QString titleRule = SettingCells::colorRule(PNColor::c()->pn_cell_title());
    auto* label = new QLabel(QString::fromUtf8(kPasswordRows[row].label), cell->contentView());
    QFont labelFont = label->font();
    labelFont.setPointSizeF(16);
    label->setFont(labelFont);
    label->setStyleSheet(titleRule);
    // The fields line up after the widest of the three titles, each shown whole.
    double labelWidth = kPasswordLabelWidth;
    // Measures all three titles for each row, not just its own, so that every row arrives at the
    // same width. If the widest is 100, then 100 + 6 beats 95 and all labels become 106 wide.
    for (const PasswordRow& r : kPasswordRows)
        labelWidth = std::max(labelWidth, double(QFontMetrics(labelFont).horizontalAdvance(QString::fromUtf8(r.label)) + 6));
    PNView::setFrame(label, QRectF(15, 0, labelWidth, kRowHeight));
    auto* field = new UITextFieldEx(cell->contentView());
    QFont fieldFont = field->font();
    fieldFont.setPointSizeF(15);
    field->setFont(fieldFont);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; }")
                             .arg(SettingCells::color(PNColor::c()->pn_cell_title()).name()));
    field->setPlaceholderText(QString::fromUtf8(kPasswordRows[row].placeholder));
    field->setEchoMode(QLineEdit::Password);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setDelegate(this);
    const double left = PNView::rightSide(label);
    // The field takes what is left up to a margin of 15: in a table 320 wide with a label of 106
    // it starts at 15 + 106 = 121 and is 184 wide.
    PNView::setFrame(field, QRectF(left, 0, PNView::width(tv) - 15 - left, kRowHeight));
    (row == 0 ? originalPWText_ : row == 1 ? newPWText_ : confirmNewPWText_) = field;
    return cell;
}

void ModifyPassword_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
}

// Return moves from the old password to the new one, then to the confirmation, and there submits
// just as the done button does.
bool ModifyPassword_ViewController::textFieldShouldReturn(UITextFieldEx* field) {
    if (field == originalPWText_ && newPWText_) newPWText_->setFocus();
    else if (field == newPWText_ && confirmNewPWText_) confirmNewPWText_->setFocus();
    else if (field == confirmNewPWText_) _onUpdatePassword();
    return true;
}

// The checks run in the order empty, old password, format, mismatch. The first to fail shows its
// text and returns, with nothing sent and the button still enabled.
void ModifyPassword_ViewController::_onUpdatePassword() {
    if (!originalPWText_ || !newPWText_ || !confirmNewPWText_) return;
    const QString oldPassword = originalPWText_->text();
    const QString newPassword = newPWText_->text();
    const QString confirm = confirmNewPWText_->text();
    if (oldPassword.isEmpty() || newPassword.isEmpty() || confirm.isEmpty()) {
        return UINotify::notifyBottomWithText(kEmptyText);
    }
    const QString stored = platform::Keychain::shared().valueOr(GetData::kPasswordSecret);
    // The keychain entry is a hash, so the typed password has to be hashed before the two can be
    // compared.
    if (ShareMethodsCore::changeToSHA1(oldPassword) != stored) return UINotify::notifyBottomWithText(kWrongOldText);
    if (!ShareMethodsClient::judgePasswordFormat(newPassword)) return UINotify::notifyBottomWithText(kFormatText);
    if (confirm != newPassword) return UINotify::notifyBottomWithText(kMismatchText);

    // Disabled only once all checks have passed; from here on the timer or finishRequest has to
    // enable it again.
    if (doneButton_) doneButton_->setEnabled(false);
    // Counts up before use, so the first request is 1 and 0 stays free to mean that none is
    // awaited.
    const quint64 request = ++lastRequest_;
    request_ = request;
    // The link's time-out answers nothing: without a reply the button comes back by itself.
    if (waitTimer_) waitTimer_->invalidate();
    waitTimer_ = platform::runOnMainAfter(kReplyWaitMs, platform::guard(this, [this, request] {
        if (request_ != request) return;
        request_ = 0;
        if (doneButton_) doneButton_->setEnabled(true);
    }));
    const auto finish = platform::guard(this, [this, request](const RtData& result) { finishRequest(request, result); });
    // The outer lambda holds only the guarded finish, not the screen, and tellResult is static, so
    // an answer can still be shown after the screen has been deleted.
    GetData::data().updateUserPasswordByOld_pwd(oldPassword, newPassword, [finish](const RtData& result) {
        if (finish.alive()) finish(result);
        else tellResult(result);  // the screen is gone: the user is told all the same
    });
}

void ModifyPassword_ViewController::tellResult(const RtData& result) {
    UINotify::notifyBottomWithText(result.status() ? kDoneText : result.msg());
}

void ModifyPassword_ViewController::finishRequest(quint64 request, const RtData& result) {
    // Whenever the answer comes the user is told it: the change may have been made after the
    // wait was given up. Only the answer awaited gives the button back and leaves the screen.
    tellResult(result);
    // Suppose request 1 timed out and request 2 was sent. A late answer to 1 shows its text, but 1
    // differs from 2, so the button stays disabled and the timer of 2 runs on.
    if (request != request_) return;
    request_ = 0;
    if (waitTimer_) waitTimer_->invalidate();
    if (doneButton_) doneButton_->setEnabled(true);
    // A refused change keeps the screen open with the typed text, ready for another try.
    if (!result.status()) return;
    // Leaves the navigation stack alone when another screen lies on top of this one.
    if (platform::NavigationController* nav = rootNavController(); nav && nav->topViewController() == this) {
        PNNavigationController::popViewControllerByClass<ModifyPassword_ViewController>(nav, true);
    }
}
