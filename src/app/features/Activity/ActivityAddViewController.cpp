/*
 * Lays out the activity form and carries it from input to a stored activity. Sending is a chain:
 * sendTextWithContent checks the fields and asks, _handleSendSms requests a cost quote, a second
 * dialog confirms the charge, create places the order under the quote's id, and takeCreateReply
 * stores the result and leaves the screen. sendState_ covers the chain from the quote onwards and
 * has to return to Idle on each way out, or the form could not send again. The members and the SMS
 * choice are kept in fields, from which refreshMembersRow and showSmsChoice redraw the widgets.
 */
#include "ActivityAddViewController.h"

#include <QtWidgets/QLabel>

#include "ActivitySelectUser_VC.h"
#include "AlertView_SMSConfirm.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNSkinImages.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/ActivityManager.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "features/Home/HomeViewController.h"
#include "features/InputBar/UIChatToolbar.h"
#include "foundation/NotificationCenter.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "uikit/PNViewHideKeyboard_Internal.h"

namespace {

constexpr double kActivityAddStatsHeight = 40;
constexpr double kActivityAddRowMin = 40;
constexpr double kActivityAddButton = 40;
constexpr double kActivityAddMargin = 15;
constexpr int kActivityAddChoiceHeight = 31;

// The label is sized to its text at once because viewDidLoad places the next row from its height.
QLabel* activityAddLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->adjustSize();
    return l;
}

QFont activityAddBold14() {
    QFont f;
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}

}  // namespace

ActivityAddViewController::ActivityAddViewController(QObject* parent) : BaseBar_ViewController(parent) {}

// The first line is about the organisation, the second about the user. For example, (3, 40, 1, 12)
// reads as 3 activities and 40 messages, then 1 activity and 12 messages.
QString ActivityAddViewController::statisticsText(int orgActivities, int orgSms, int myActivities, int mySms) {
    return QString::asprintf("  本组织已创建 %d 次活动，总计发送短信 %d 条 ", orgActivities, orgSms) + QLatin1Char('\n') +
           QString::asprintf("  您已在本组织创建 %d 次活动，总计发送短信 %d 条", myActivities, mySms);
}

// Rows are stacked from the top, each placed from the bottom edge of the one above, so the order
// of the blocks matters. The two SMS choices are only sized here: their position depends on how
// tall the member names make their row, which refreshMembersRow works out.
void ActivityAddViewController::viewDidLoad() {
    BaseBar_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    const double w = viewWidth();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view()->setPalette(pal);

    remarkLabel_ = new QLabel(view());
    remarkLabel_->setObjectName(QStringLiteral("activityStatistics"));
    remarkLabel_->setTextFormat(Qt::PlainText);
    QFont small;
    small.setPixelSize(13);
    remarkLabel_->setFont(small);
    remarkLabel_->setStyleSheet(QStringLiteral("background: rgb(240,240,240); color: rgb(102,102,102);"));
    remarkLabel_->setGeometry(0, 0, int(w), int(kActivityAddStatsHeight));
    // Zeroes fill the line until the reply to refreshData arrives.
    remarkLabel_->setText(statisticsText(0, 0, 0, 0));

    auto* scroll = new platform::ScrollView(view());
    scroll->setGeometry(0, int(kActivityAddStatsHeight), int(w), int(viewHeight() - 80));
    form_ = scroll->contentView();
    const double fieldW = w - 2 * kActivityAddMargin;
    auto* nameTitle = activityAddLabel(QStringLiteral("活动名称:"), activityAddBold14(), form_);
    nameTitle->move(int(kActivityAddMargin), 10);
    txtActivityTitle_ = new UITextFieldEx(form_);
    txtActivityTitle_->setObjectName(QStringLiteral("activityName"));
    txtActivityTitle_->setPlaceholderText(QStringLiteral("请输入活动名称"));
    txtActivityTitle_->setStyleSheet(QStringLiteral("background: white; border: 1px solid rgb(204,204,204); border-radius: 5px; padding-left: 3px;"));
    txtActivityTitle_->setGeometry(int(kActivityAddMargin), nameTitle->y() + nameTitle->height() + 5, int(fieldW), 35);
    // The delegate calls bring edits of the name to textField, where the length limit is kept.
    txtActivityTitle_->setDelegate(this);

    auto* daysTitle = activityAddLabel(QStringLiteral("存在时长(有效范围1-60天):"), activityAddBold14(), form_);
    daysTitle->move(int(kActivityAddMargin), txtActivityTitle_->y() + txtActivityTitle_->height() + 10);
    validNumberView_ = new NumberInputView(
        QRectF(kActivityAddMargin, daysTitle->y() + daysTitle->height() + 5, 180, 35), form_);
    validNumberView_->setObjectName(QStringLiteral("activityDays"));
    validNumberView_->setMinNumber(kMinDays);
    validNumberView_->setMaxNumber(kMaxDays);
    validNumberView_->setNumber(kDefaultDays);
    validNumberView_->addAction(platform::ControlEventFlag::TouchDown, platform::guard(this, [this](platform::Control*) {
        _handleValidNumberChanged();
    }));

    // A tap on the form ends the editing of the name and of the lifetime.
    PNView::addHideKeyboardWhenTouchIn(form_, txtActivityTitle_);
    if (validNumberView_->textField()) PNView::addHideKeyboardWhenTouchIn(form_, validNumberView_->textField());

    auto* membersTitle = activityAddLabel(QStringLiteral("活动成员:"), activityAddBold14(), form_);
    membersTitle->move(int(kActivityAddMargin), validNumberView_->y() + validNumberView_->height() + 10);
    namesView_ = new QWidget(form_);
    namesView_->setObjectName(QStringLiteral("activityMembersRow"));
    // The id selector keeps the border on the row itself; a rule without it would also apply to
    // the label and the button inside.
    namesView_->setStyleSheet(QStringLiteral("#activityMembersRow { border: 1px solid rgb(204,204,204); border-radius: 5px; }"));
    namesView_->setAttribute(Qt::WA_StyledBackground);
    namesView_->setGeometry(int(kActivityAddMargin), membersTitle->y() + membersTitle->height() + 5, int(fieldW),
                            int(kActivityAddRowMin));
    txtActivityNames_ = new QLabel(namesView_);
    txtActivityNames_->setObjectName(QStringLiteral("activityMemberNames"));
    txtActivityNames_->setTextFormat(Qt::PlainText);
    txtActivityNames_->setWordWrap(true);
    txtActivityNames_->setFont(PNFont::font().pn_middle());
    btnAddUser_ = new platform::Button(namesView_);
    btnAddUser_->setObjectName(QStringLiteral("activityAddMember"));
    btnAddUser_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E86C, PNColor::c()->pn_common(), 25)));
    btnAddUser_->resize(int(kActivityAddButton), int(kActivityAddButton));
    btnAddUser_->onTouchUpInside(platform::guard(this, [this] {
        addUserView();
    }));

    // Each choice is one button, its mark and its text: a tap on either chooses it.
    PNSkinImages::registerImages();
    // The marks are looked up by name, which is why the skin images are registered first. The
    // lambda captures locals by reference and so must not be kept beyond this method.
    const auto makeChoice = [&](const QString& text, const QString& name) {
        auto* b = new platform::Button(form_);
        b->setObjectName(name);
        b->setImage(platform::Images::named(QString::fromLatin1(PNSkinImages::kChoiceOff)));
        b->setImage(platform::Images::named(QString::fromLatin1(PNSkinImages::kChoiceOn)), platform::ControlStateFlag::Selected);
        b->setTitle(text);
        b->setTitleColor(PNString::color(PNColor::c()->pn_text_black()));
        b->setTitleFont(PNFont::font().pn_middle());
        b->setTitleEdgeInsets(QMargins(6, 0, 0, 0));
        b->setContentHorizontalAlignment(Qt::AlignLeft);
        b->setAdjustsImageWhenHighlighted(false);
        b->resize(int(fieldW), kActivityAddChoiceHeight);
        return b;
    };
    btnSendDefault_ = makeChoice(QStringLiteral("仅向离线成员发送短信提醒（默认）"), QStringLiteral("smsOffline"));
    btnSendAll_ = makeChoice(QStringLiteral("向所有成员发送短信提醒"), QStringLiteral("smsAll"));
    btnSendDefault_->onTouchUpInside(platform::guard(this, [this] {
        radioSendDefault();
    }));
    btnSendAll_->onTouchUpInside(platform::guard(this, [this] {
        radioSendAll();
    }));
    // This and the next call skip buttons that do not exist yet, so they have to come after both
    // choices are made; earlier, neither button would be marked or placed.
    showSmsChoice();
    refreshMembersRow();
    scroll->show();

    // With another kind of toolbar the settings are skipped and the rest of the form still works.
    if (auto* bar = qobject_cast<UIChatToolbar*>(messageToolbar())) {
        bar->setSmsMode(true);
        // An empty invitation may be sent because _handleSendSms puts kDefaultDescription in its
        // place.
        bar->setDisableSendWhenEmptyText(false);
        if (bar->textView()) bar->textView()->setPlaceholder(QStringLiteral("请输入内容"));
    }
    refreshData();
}

// The picker's callback only stores the chosen members; this redraw, when the screen comes back,
// is what shows them.
void ActivityAddViewController::viewWillAppear(bool animated) {
    BaseBar_ViewController::viewWillAppear(animated);
    refreshMembersRow();
}

// Focus goes to the name only while it is empty, so returning from the picker with a name typed
// does not start editing it again.
void ActivityAddViewController::viewDidAppear(bool animated) {
    BaseBar_ViewController::viewDidAppear(animated);
    if (txtActivityTitle_ && txtActivityTitle_->text().isEmpty()) txtActivityTitle_->setFocus();
}

// The organisation id goes into the request as it is now, so setOrg_id has to be called before the
// view loads.
void ActivityAddViewController::refreshData() {
    const QVariantMap body{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("org_id"), org_id_}};
    // A failure shows zeroes, as an empty reply does.
    GetData::data().request(kStatisticsRoute, body, RequestOptions{}, platform::guard(this, [this](const RequestAnswer& answer) {
        const QVariantMap reply = answer.reply();
        // The label is tracked by its own QPointer, so it is tested apart from the guard on the
        // controller.
        if (!remarkLabel_) return;
        const QVariantMap d = reply.value(QStringLiteral("data")).toMap();
        const bool ok = answer.ok();
        const auto n = [&](const char* key) { return ok ? PNDictionary::intForKey(d, QLatin1String(key)) : 0; };
        remarkLabel_->setText(statisticsText(n("activities_count_by_org"), n("server_sms_count_by_org"),
                                                   n("activities_count_by_org_manager"),
                                                   n("server_sms_count_by_org_manager")));
    }));
}

// This only informs the user and leaves the number as it is. Both limits are allowed: 1 and 60
// pass silently, 61 brings the first notice and 0 the second.
void ActivityAddViewController::_handleValidNumberChanged() {
    if (!validNumberView_) return;
    const qint64 aimed = validNumberView_->curNumber();
    if (aimed > kMaxDays) UINotify::notifyBottomWithText(QStringLiteral("存在时间最大为%1天").arg(kMaxDays));
    else if (aimed < kMinDays) UINotify::notifyBottomWithText(QStringLiteral("活动至少存在一天"));
}

// Only the name field is limited; other fields are let through. The test uses the text the field
// holds now: with a limit of 20, a length of 19 still accepts input and a length of 20 does not.
bool ActivityAddViewController::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    Q_UNUSED(location);
    if (field != txtActivityTitle_ || replacement.isEmpty()) return true;
    // Adding is refused once the name is full; deleting is always accepted.
    Q_UNUSED(length);
    return field->text().size() < kNameLimit;
}

bool ActivityAddViewController::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

// The toolbar is closed and the name loses focus before the picker covers the form. The picker
// starts from the current members.
void ActivityAddViewController::addUserView() {
    if (messageToolbar()) messageToolbar()->close();
    if (txtActivityTitle_) txtActivityTitle_->clearFocus();
    auto* picker = new ActivitySelectUser_VC;
    picker->setOrg_id(org_id_);
    picker->setDefaultUsers(chosedUsers_);
    picker->setSelectedCallback(platform::guard(this, [this](ActivitySelectUser_VC* p) {
        if (!p) return;
        // The list is replaced, not extended, so whoever is no longer selected in the picker drops
        // out.
        chosedUsers_ = p->selectedUsers();
    }));
    BaseViewController::pushViewController(picker, ActivitySelectUser_VC::kTitle);
}

// Sizes the row to the wrapped names and then moves everything below it, so it must run again
// whenever the members change. With no names it shows the gray hint at the minimum height.
void ActivityAddViewController::refreshMembersRow() {
    // The appearance callbacks also lead here, so missing widgets simply mean there is nothing to
    // lay out.
    if (!namesView_ || !txtActivityNames_ || !btnAddUser_) return;
    QStringList names;
    for (const auto& m : chosedUsers_) {
        if (m) names << m->displayName();
    }
    QString text = names.join(QLatin1Char(';'));
    text.remove(QStringLiteral("\r\n"));
    const int rowW = namesView_->width();
    // The button's width and a gap of 10 are taken off: a row 345 wide leaves 295 for the names.
    const int textW = rowW - int(kActivityAddButton) - 10;
    int rowH = int(kActivityAddRowMin);
    if (!text.isEmpty()) {
        txtActivityNames_->setText(text);
        txtActivityNames_->setStyleSheet(QStringLiteral("color: #%1;").arg(PNColor::c()->pn_text_black()));
        // The height of 100000 is just room enough not to limit the measurement; the width is what
        // makes the text wrap.
        const QRect bound = txtActivityNames_->fontMetrics().boundingRect(QRect(0, 0, textW, 100000),
                                                                          Qt::TextWordWrap, text);
        // Names 54 high give a row of 64 with the text at 5; names 17 high would need 27, so the
        // minimum of 40 holds and the text sits at 11.
        rowH = std::max(rowH, bound.height() + 10);
        txtActivityNames_->setGeometry(8, (rowH - bound.height()) / 2, textW, bound.height());
    } else {
        txtActivityNames_->setText(kNoMemberText);
        txtActivityNames_->setStyleSheet(QStringLiteral("color: #%1;").arg(PNColor::c()->pn_text_gray1()));
        txtActivityNames_->setGeometry(8, 0, textW, rowH);
    }
    namesView_->resize(rowW, rowH);
    // The button keeps its size and is centred beside the names: in a row of 64 it sits at 12.
    btnAddUser_->move(rowW - int(kActivityAddButton), (rowH - int(kActivityAddButton)) / 2);
    // The first choice starts 5 below the row and the second 31 further down, so both follow the
    // row as it grows or shrinks.
    const int choiceY = namesView_->y() + rowH + 5;
    if (btnSendDefault_) btnSendDefault_->move(int(kActivityAddMargin), choiceY);
    if (btnSendAll_) btnSendAll_->move(int(kActivityAddMargin), choiceY + kActivityAddChoiceHeight);
    // The scroll range has to follow the row height, or the lower choice could end up out of
    // reach. It ends 10 below the second choice: a choiceY of 300 gives 372. This relies on form_
    // being a direct child of the scroll view; otherwise the size is left alone.
    if (auto* scroll = qobject_cast<platform::ScrollView*>(form_ ? form_->parentWidget() : nullptr))
        scroll->setContentSize(QSizeF(scroll->width(), choiceY + 2 * kActivityAddChoiceHeight + 10));
}

// Both marks come from the one flag, so the two buttons cannot show the same state.
void ActivityAddViewController::showSmsChoice() {
    if (btnSendDefault_) btnSendDefault_->setSelected(!activityAll_);
    if (btnSendAll_) btnSendAll_->setSelected(activityAll_);
}

void ActivityAddViewController::radioSendDefault() {
    activityAll_ = false;
    showSmsChoice();
}

void ActivityAddViewController::radioSendAll() {
    activityAll_ = true;
    showSmsChoice();
}

// The ids keep the order of the chosen list, and null entries are skipped.
QStringList ActivityAddViewController::chosenUids() const {
    QStringList uids;
    for (const auto& m : chosedUsers_) {
        if (m) uids << m->uid();
    }
    return uids;
}

// The text passed in is not used, as _handleSendSms reads the toolbar itself after the user has
// agreed. The checks stop at the first problem, so one alert is shown at a time.
void ActivityAddViewController::sendTextWithContent(const QString&) {
    if (sending()) return;
    const QString name = txtActivityTitle_ ? txtActivityTitle_->text() : QString();
    // Trimming serves this test only: a name of three spaces is refused, while a name with outer
    // spaces goes on unchanged.
    if (name.trimmed().isEmpty()) {
        ShareMethods::showAlertBy(QStringLiteral("活动名称不能为空!"));
        return;
    }
    if (chosedUsers_.isEmpty()) {
        ShareMethods::showAlertBy(QStringLiteral("活动成员不能为空!"));
        return;
    }
    auto* ask = AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("确定要创建此活动？"),
                                                QStringLiteral("确定"), QStringLiteral("取消"));
    ask->setConfirmHandler([this] { _handleSendSms(); }, this);
}

void ActivityAddViewController::_handleSendSms() {
    // The state is still Idle while the question is open, so it is tested again here in case a
    // send has started in the meantime.
    if (sending()) return;
    sendState_ = SendState::Quoting;
    // Title, description and lifetime are read once and captured by value, so the order is created
    // with the values that were quoted even if those fields change while the dialogs are open.
    const int lifecycle = validNumberView_ ? int(validNumberView_->number()) : kDefaultDays;
    const QString title = txtActivityTitle_ ? txtActivityTitle_->text() : QString();
    QString desc = messageToolbar() ? messageToolbar()->text() : QString();
    if (desc.isEmpty()) desc = kDefaultDescription;
    const QString orgId = org_id_;
    ActivityManager::shareInstance().getSMSActivityDeductInfo(
        orgId, title, chosenUids(), activityAll_, desc, lifecycle,
        platform::guard(this, [this, title, desc, lifecycle, orgId](const RtData& cost) {
            if (!cost.status()) {
                // Without this reset a failed quote would leave sending() true and block further
                // attempts.
                sendState_ = SendState::Idle;
                AlertView_Alert::alertWithRtdata(cost);
                return;
            }
            const QVariantMap data = cost.data().toMap();
            // The quote's id travels through the confirmation to create, which links the order to
            // the price the user saw.
            const QString orderId = PNDictionary::stringForKey(data, QStringLiteral("_id"));
            auto* confirm = AlertView_SMSConfirm::alertWithData(data, orgId, AlertView_SMSConfirm::kActivity);
            // Without a dialog no hide callback will ever run, so the state has to be reset here.
            if (!confirm) {
                sendState_ = SendState::Idle;
                return;
            }
            confirm->setConfirmHandler(platform::guard(this, [this, title, desc, lifecycle, orderId] {
                create(title, desc, lifecycle, orderId);
            }));
            // Closed without "确定": the form may send again.
            confirm->setHideCallback(platform::guard(this, [this](AlertView_Base*) {
                // Only an unconfirmed quote is reset. Once create has set Creating, hiding the
                // dialog must not reopen the form for sending; if the hide comes first, create
                // sets Creating afterwards, so either order works.
                if (sendState_ == SendState::Quoting) sendState_ = SendState::Idle;
            }));
        }));
}

// The state becomes Creating before the request goes out and stays so until takeCreateReply, which
// keeps a second order from starting in between.
void ActivityAddViewController::create(const QString& title, const QString& desc, int lifecycle,
                                       const QString& orderId) {
    sendState_ = SendState::Creating;
    ActivityManager::shareInstance().createActivityByOrgId(org_id_, title, chosenUids(), activityAll_, desc, lifecycle,
                                                           orderId, platform::guard(this, [this](const RtData& result) {
                                                               takeCreateReply(result);
                                                           }));
}

// The state is reset first because each branch below may return early. The balance code is tested
// before the general status, so that a short balance gets its own dialog and not the plain failure
// alert.
void ActivityAddViewController::takeCreateReply(const RtData& result) {
    sendState_ = SendState::Idle;
    // A short balance is the one refusal with its own way on: the charge screen.
    if (result.code() == ActivityManager::kBalanceShortCode) {
        auto* shortAlert = AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"),
                                                           QString::fromUtf8(ShareMethods::kBalanceShortText),
                                                           QString::fromUtf8(ShareMethods::kChargeTitle),
                                                           QStringLiteral("取消"));
        const QString orgId = org_id_;
        // The handler holds a copy of the id and not the controller, so it does not depend on this
        // screen still being there.
        shortAlert->setConfirmHandler(
            [orgId] { ShareMethodsSeams::current().openCharge(orgId, 2); });
        return;
    }
    if (!result.status()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("发送失败"), QString(),
                                        {QStringLiteral("取消"), QStringLiteral("确定")});
        return;
    }
    // A missing activity_info becomes an empty map, and saveWithDictionary decides whether that
    // yields an activity.
    const QVariantMap info = result.data().toMap().value(QStringLiteral("activity_info")).toMap();
    // Local storing depends on a usable reply, but the screen closes either way, since the server
    // has already reported success.
    if (const auto activity = CD_ActivityManager::saveWithDictionary(info)) {
        const QString activityId = activity->activity_id();
        for (const auto& m : chosedUsers_) CD_ActivityUserManager::saveWithOrgUser(m, activityId);
        // The user's own membership is stored as well, provided the organisation has a record for
        // this uid.
        if (const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), org_id_))
            CD_ActivityUserManager::saveWithOrgUser(mine, activityId);
        // The activity and its members are stored before the notification is posted, so that a
        // listener reading the store finds them there.
        activity->save();
        // The contacts tab lists activities: it shows the new one without waiting for a push.
        platform::NotificationCenter::defaultCenter().post(HomeViewController::kPostContactRefreshActivityAll);
    }
    backAnimated(true);
}

// Input is ended before the base class leaves the screen. takeCreateReply also comes through here
// after a success.
void ActivityAddViewController::backAnimated(bool animated) {
    if (messageToolbar()) messageToolbar()->close();
    if (txtActivityTitle_) txtActivityTitle_->clearFocus();
    BaseBar_ViewController::backAnimated(animated);
}
