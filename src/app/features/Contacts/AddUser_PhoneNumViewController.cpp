/*
 * Shows a two-field form, phone number and remark name, and adds that person to the friends, the
 * organisation or the qun given by nowCommunicateType and belongId. Done checks both fields
 * locally and then sends one request of the matching kind. One shared answer handler shows the
 * result and closes the form on success. The field pointers are filled while the table builds its
 * cells, so code that reads them allows for null.
 */
#include "AddUser_PhoneNumViewController.h"

#include <QtCore/QRegularExpression>

#include "foundation/Guard.h"
#include "AddUserViewController.h"
#include "foundation/RtData.h"
#include "foundation/PNStringExtension.h"
#include "Logic/UserHelper.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITextFieldEx.h"

AddUser_PhoneNumViewController::AddUser_PhoneNumViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void AddUser_PhoneNumViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    setTitle(AddUserViewController::kByPhoneTitle);
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _onDoneClickEvent(); });
    tableView()->setScrollEnabled(false);
    // These items are the placeholders, and cellForRow reads them by row: 0 is the number and 1
    // the remark, which fixes their order.
    setTableItems({QStringLiteral("请输入手机号码"), QStringLiteral("请输入备注名")});
    reloadData();
}

void AddUser_PhoneNumViewController::viewWillDisappear(bool animated) {
    BaseTable_ViewController::viewWillDisappear(animated);
    // Giving up the focus ends text input, so an on-screen keyboard does not stay behind when the
    // screen leaves.
    if (phoneText_) phoneText_->clearFocus();
    if (nicknameText_) nicknameText_->clearFocus();
}

platform::TableViewCell* AddUser_PhoneNumViewController::cellForRow(platform::TableView* tv,
                                                                    const platform::IndexPath& ip) {
    // Each row has a cell of its own, so that a reload gives back the field with its text.
    const QString identifier = QStringLiteral("tableCell%1").arg(ip.row);
    // A kept cell is returned untouched, so phoneText_ and nicknameText_ go on pointing at the
    // fields that the user typed into. With one shared identifier the two rows could swap fields.
    if (auto* kept = tv->dequeueReusableCell(identifier)) return kept;
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, identifier);
    auto* field = new UITextFieldEx(cell->contentView());
    // The field starts at 18 and is 25 narrower than the table, which leaves 7 free on the right:
    // in a table 320 wide it runs from 18 to 313.
    PNView::setFrame(field, QRectF(18, 0, PNView::width(tv) - 25, heightForRow(tv, ip)));
    field->setFrame(false);
    field->setPlaceholderText(tableItems().value(ip.row).toString());
    if (ip.row == 0) {
        field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        phoneText_ = field;
    } else {
        nicknameText_ = field;
    }
    return cell;
}

// Returns the text to show, or an empty string when the remark is acceptable. Outer spaces are
// ignored for the check: " 123 " is refused as digits, "   " as blank, and "Ann1" passes.
QString AddUser_PhoneNumViewController::remarkRefusal(const QString& remark) {
    const QString trimmed = PNString::trim(remark);
    if (trimmed.isEmpty()) return kBlankRemarkText;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (digitsOnly.match(trimmed).hasMatch()) return kDigitRemarkText;
    return QString();
}

// Checks run from cheap to costly: the number, the remark, then for friends the local lookup, and
// last the network. The fields keep their focus when one of the first two checks refuses, so
// typing can go on.
void AddUser_PhoneNumViewController::_onDoneClickEvent() {
    const QString number = phoneText_ ? phoneText_->text() : QString();
    if (number.isEmpty()) {
        UINotify::notifyBottomWithText(kNoNumberText);
        return;
    }
    const QString remark = nicknameText_ ? nicknameText_->text() : QString();
    if (const QString refusal = remarkRefusal(remark); !refusal.isEmpty()) {
        UINotify::notifyBottomWithText(refusal);
        return;
    }
    if (phoneText_) phoneText_->clearFocus();
    if (nicknameText_) nicknameText_->clearFocus();

    // Used by each of the three requests. The message is shown for success and failure alike, but
    // a failure leaves the form open with its text for another try.
    auto done = platform::guard(this, [this](const RtData& outcome) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), outcome.msg());
        if (!outcome.status()) return;
        auto* nav = navigationController();
        // The answer may come after the user has moved on; without this test the pop would close
        // whichever screen is on top by then.
        if (nav && nav->topViewController() == this) nav->popViewController(true);
    });
    GetData& data = GetData::data();
    switch (nowCommunicateType) {
    case AddUserViewController::kFriends: {
        // The number is resolved to a uid locally, and an unknown number skips the friend lookup.
        // A friend row with an empty gid does not count as an existing friend, so the request is
        // still sent.
        const QString uid = UserHelper::uidWithUserPhoneNumber(number);
        const auto row = uid.isEmpty() ? nullptr : CD_FriendGroupUserManager::getFriendGroupUserByUid(uid);
        if (row && !row->gid().isEmpty()) {
            UINotify::notifyBottomWithText(kFriendExistsText);
            return;
        }
        // Switched on right before the request and after the early return above, so a refused
        // duplicate does not leave it set.
        data.setShowLoadingViewForNetAsk(true);
        data.addFriendByPhones({QVariantMap{{QStringLiteral("phone"), number},
                                            {QStringLiteral("name"), remark},
                                            {QStringLiteral("nickname"), remark}}},
                               done);
        break;
    }
    case AddUserViewController::kOrganization:
        data.setShowLoadingViewForNetAsk(true);
        // The entry has no nickname here; the friend and qun requests send the remark as both name
        // and nickname.
        data.addOrgMemberByOrgId(belongId, {QVariantMap{{QStringLiteral("phone"), number}, {QStringLiteral("name"), remark}}},
                                 done);
        break;
    case AddUserViewController::kQun:
        data.setShowLoadingViewForNetAsk(true);
        data.inviteUsersToQunByPhones(belongId,
                                      {QVariantMap{{QStringLiteral("phone"), number},
                                                   {QStringLiteral("name"), remark},
                                                   {QStringLiteral("nickname"), remark}}},
                                      done);
        break;
    // With an unknown kind the input is checked, but no request goes out and the form stays open.
    default: break;
    }
}
