/*
 * Builds a form that grants another person the right to create organisations in one of the
 * signed-in user's scopes. Each appearance refills industrys_, first from stored rights and then
 * from a network reply, and activeIndex_ picks the scope whose quotas bound the form.
 * _loadLicenseView rebuilds the whole table from that state. The done button checks the input,
 * looks the person up by phone unless one was preset, and opens a confirmation. Only its handler
 * sends the grant, by uid for a known person and by phone number otherwise.
 */
#include "LicenseOrganization_VC.h"

#include <QtWidgets/QLabel>

#include <algorithm>

#include "AlertView_LicenseCreater.h"
#include "foundation/LicenseModel.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "LicenseMemberList_VC.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

const QString kLicenseVcAlertTitle = QStringLiteral("温馨提示");
constexpr double kLicenseFormX = 15;
constexpr double kLicenseFieldHeight = 35;
constexpr QSizeF kLicenseCountSize(180, 35);

// One shape for the quotas of both kinds of scope, so the form and the quota rows need not know
// where the counts come from. A missing record leaves them all at 0.
struct ScopeCounts {
    qint64 maxOrg = 0, org = 0, maxAuth = 0, auth = 0, level = 0;
};

ScopeCounts countsOfUser(const std::shared_ptr<CD_User>& user) {
    ScopeCounts c;
    const auto info = user ? user->orgManageInfo() : nullptr;
    if (!info) return c;
    c.maxOrg = info->max_org_count();
    c.org = info->org_count();
    c.maxAuth = info->max_authorize_normal_manager_count();
    c.auth = info->authorize_normal_manager_count();
    c.level = info->authorize_normal_manager_level();
    return c;
}

// The public scope takes its counts from its user's record, while an industry carries them in its
// own model. A scope that lacks its source gives zeros.
ScopeCounts countsOfScope(const SelectIndustryModel& scope) {
    if (scope.pellion) return countsOfUser(scope.user ? scope.user->user() : nullptr);
    ScopeCounts c;
    if (!scope.model) return c;
    c.maxOrg = scope.model->max_org_count;
    c.org = scope.model->org_count;
    c.maxAuth = scope.model->max_authorize_normal_manager_count;
    c.auth = scope.model->authorize_normal_manager_count;
    c.level = scope.model->authorize_normal_manager_level;
    return c;
}

// The label is sized to its text before it is returned, because callers place the next item from
// its right or bottom edge. Without a colour the label keeps the default one.
QLabel* licenseLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colorHex = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (!colorHex.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    label->adjustSize();
    return label;
}

QFont licenseSystemFont(double size, bool bold = false) {
    QFont f;
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

}  // namespace

LicenseOrganization_VC::LicenseOrganization_VC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

LicenseOrganization_VC::~LicenseOrganization_VC() { *alive_ = false; }

NumberInputView* LicenseOrganization_VC::orgNumberView() const { return orgNumberView_; }

NumberInputView* LicenseOrganization_VC::authNumberView() const { return authNumberView_; }

// Points into industrys_, so the result is valid only until that list changes; fetch it again
// after a rebuild and do not keep it in a callback.
const SelectIndustryModel* LicenseOrganization_VC::activeIndustry() const {
    return activeIndex_ >= 0 && activeIndex_ < industrys_.size() ? &industrys_[activeIndex_] : nullptr;
}

// An index outside the list is ignored, so a call with 0 on an empty list changes nothing.
void LicenseOrganization_VC::setActiveIndustry(int index) {
    if (index < 0 || index >= industrys_.size()) return;
    activeIndex_ = index;
    _loadLicenseView();
}

void LicenseOrganization_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _handleRightDoneEvent(); });
    setTitle(kTitle);
}

// Runs on each appearance and not only on the first, so coming back from a member list refreshes
// the scopes and quotas.
void LicenseOrganization_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    _buildIndustryItems();
}

// Starts again from an empty list. The public scope is added at once from the stored rights, and
// industries follow when the network answers, so the form can show before the reply.
void LicenseOrganization_VC::_buildIndustryItems() {
    industrys_.clear();
    activeIndex_ = -1;
    // Each run gets a new number, and a reply carrying an older one is dropped. If the screen
    // appears twice before the first reply, only the reply to run 2 is used.
    const int generation = ++generation_;
    GetData& session = GetData::data();
    const auto row = GetData::getUserInfoFromDBBy(session.myUid());
    const auto me = row ? row->user() : nullptr;
    const auto rights = me ? me->manageAuthority() : nullptr;
    if (rights && rights->create_normal_manager()) {
        SelectIndustryModel scope = SelectIndustryModel::publicScope(row);
        industrys_ << scope;
    }
    if (rights && rights->authorize_industry_general_manager()) {
        std::weak_ptr<bool> alive = alive_;
        IndustryLogic::getIndustryManagerListFromNetByUid(
            session.myUid(), [this, alive, generation](bool ok, const QList<IndustryModel>& industries) {
                // A reply for an earlier appearance would list its industries twice.
                if (!alive.lock() || !ok || generation != generation_) return;
                // Industries go behind what is already listed, so the public scope, when present,
                // keeps index 0 and an active index still names the same scope.
                for (const IndustryModel& industry : industries) industrys_ << SelectIndustryModel::industryScope(industry);
                // With a scope already chosen only the rows need rebuilding; otherwise the first
                // industry becomes the active one.
                if (activeIndustry()) {
                    _loadLicenseView();
                } else {
                    setActiveIndustry(0);
                }
            });
    }
    if (!industrys_.isEmpty()) {
        setActiveIndustry(0);
    } else {
        // With no scope yet, the form is still built, with an empty scope button and zero quotas.
        _loadLicenseView();
    }
}

QString LicenseOrganization_VC::scopeQuota(const SelectIndustryModel& scope) const {
    const ScopeCounts c = countsOfScope(scope);
    return QStringLiteral("您可创建%1个组织，已创建%2个；可授权%3个人，已授权%4个人")
        .arg(c.maxOrg)
        .arg(c.org)
        .arg(c.maxAuth)
        .arg(c.auth);
}

// For the public scope the count comes from myUser_, which _loadLicenseView reads again from the
// store at each rebuild, and not from the user held in the scope. Without an active scope it is 0.
qint64 LicenseOrganization_VC::maxOrgCount() const {
    const SelectIndustryModel* scope = activeIndustry();
    if (!scope) return 0;
    return scope->pellion ? countsOfUser(myUser_).maxOrg : countsOfScope(*scope).maxOrg;
}

qint64 LicenseOrganization_VC::maxAuthCount() const {
    const SelectIndustryModel* scope = activeIndustry();
    if (!scope) return 0;
    return scope->pellion ? countsOfUser(myUser_).maxAuth : countsOfScope(*scope).maxAuth;
}

// The two kinds of scope use different thresholds: level 1 offers the onward field in an industry
// but not in the public scope, which needs at least 2.
bool LicenseOrganization_VC::offersOnward() const {
    const SelectIndustryModel* scope = activeIndustry();
    if (!scope) return false;
    return scope->pellion ? countsOfUser(myUser_).level > 1 : countsOfScope(*scope).level != 0;
}

// Rebuilds the rows and the form from industrys_ and activeIndex_. The order counts: typed values
// are read first, then the old items are cleared, myUser_ is refreshed, and only then is the form
// built, since its limits depend on myUser_.
void LicenseOrganization_VC::_loadLicenseView() {
    if (!isViewLoaded()) return;
    // A rebuild (the industries arriving after the form showed) keeps what the person typed: the
    // number always, the counts while the scope is the one they were typed for.
    const QString typedPhone = licensePhoneNum_ && !optUser_ ? licensePhoneNum_->text() : QString();
    // -1 marks a field that did not exist, so the restoring step below can tell it from a typed 0.
    const qint64 typedOrgs = orgNumberView_ ? orgNumberView_->number() : -1;
    const qint64 typedAuths = authNumberView_ ? authNumberView_->number() : -1;
    // _buildForm overwrites formScope_, so the old value is kept to compare with afterwards.
    const QString typedScope = formScope_;
    tableItems().clear();
    scopeRowTexts_.clear();
    myUser_ = CD_UserManager::getUserByUid(GetData::data().myUid());
    addStaticHeaderWithBlock(
        [this](QObject*) {
            auto* header = new QWidget;
            PNView::setFrame(header, QRectF(0, 0, viewWidth(), 30));
            QLabel* label = licenseLabel(header, QStringLiteral("您的权限"), licenseSystemFont(12), QStringLiteral("999999"));
            PNView::setPosition(label, QPointF(15, (30 - label->height()) / 2.0));
            return header;
        },
        nullptr);
    for (int i = 0; i < industrys_.size(); ++i) {
        // The public scope is listed and sent with an empty industry id.
        if (industrys_[i].pellion) industrys_[i].industryId = QStringLiteral("");
        // Copied for the tap handler, so the handler does not depend on industrys_ still holding
        // this entry.
        const QString industryId = industrys_[i].industryId;
        // The cell block finds its scope by index when it runs, so any change to industrys_ has to
        // be followed by a rebuild of these rows.
        addStaticCellWithBlock([this, i](QObject*) { return _buildAuthCell(industrys_[i], i); },
                               [industryId](StaticCellOBJ*, QObject*) {
                                   auto* list = new LicenseMemberList_VC;
                                   // Must come before the push, because the list sends its first
                                   // request as soon as its view loads.
                                   list->setIndustryId(industryId);
                                   BaseViewController::pushViewController(list, true);
                               });
    }
    addStaticHeader(_buildForm(), nullptr);
    // With a preset person typedPhone is empty, so his name in the field is not overwritten.
    if (licensePhoneNum_ && !typedPhone.isEmpty()) licensePhoneNum_->setText(typedPhone);
    if (formScope_ == typedScope) {
        // A kept count is cut to the new limit: 50 typed against a maximum that is now 20 becomes
        // 20.
        if (orgNumberView_ && typedOrgs >= 0) orgNumberView_->setNumber(std::min(typedOrgs, orgNumberView_->maxNumber()));
        if (authNumberView_ && typedAuths >= 0) authNumberView_->setNumber(std::min(typedAuths, authNumberView_->maxNumber()));
    }
    reloadData();
}

// Stacks the scope name and its wrapped quota sentence, then sizes the cell to fit them, 5 below
// the text.
platform::TableViewCell* LicenseOrganization_VC::_buildAuthCell(const SelectIndustryModel& scope, int) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    const QString titleColor = PNColor::c()->pn_cell_title();
    QLabel* name = licenseLabel(cell, scope.name, licenseSystemFont(18), titleColor);
    PNView::setPosition(name, QPointF(15, 5));
    const QString quota = scopeQuota(scope);
    // Recorded as the rows are built; _loadLicenseView empties the list first, so texts from an
    // earlier build do not remain.
    scopeRowTexts_ << quota;
    QLabel* text = licenseLabel(cell, quota, licenseSystemFont(14), titleColor);
    text->setWordWrap(true);
    // The width has to be fixed before the second adjustSize, so that the height measured is that
    // of the wrapped text. Starting at 15 and 35 narrower than the view, the text leaves 20 free
    // on the right.
    text->setFixedWidth(int(viewWidth() - 35));
    text->adjustSize();
    PNView::setPosition(text, QPointF(15, PNView::bottomSide(name) + 3));
    PNView::setFrame(cell, QRectF(0, 0, viewWidth(), PNView::bottomSide(text) + 5));
    return cell;
}

// Creates new input fields each time and points the members at them, so values typed earlier
// survive only if the caller saves and restores them. Items are placed downwards, each from the
// bottom edge of the one before, so a new field means moving the anchor of the next.
QWidget* LicenseOrganization_VC::_buildForm() {
    auto* form = new QWidget;
    const SelectIndustryModel* built = activeIndustry();
    // A tag for the scope this form was built for, empty when there is none. The prefix keeps an
    // industry apart from the public scope whatever its id is.
    formScope_ = !built ? QString() : built->pellion ? QStringLiteral("public") : QStringLiteral("industry:") + built->industryId;
    const double width = viewWidth();
    const double fieldWidth = width - 30;
    const QFont small = PNFont::font().pn_small();

    QLabel* scopeTitle = licenseLabel(form, QStringLiteral("选择行业类别"), licenseSystemFont(14, true));
    PNView::setPosition(scopeTitle, QPointF(kLicenseFormX, 10));

    auto* scopeButton = new platform::Button(form);
    scopeButton->setObjectName(QStringLiteral("scopeButton"));
    scopeButton->setStyleSheet(QStringLiteral("background: white; border-radius: 5px; border: 0.5px solid rgb(207, 207, 207);"
                                              " text-align: left; padding-left: 10px;"));
    const SelectIndustryModel* scope = activeIndustry();
    scopeButton->setTitle(scope ? scope->name : QString());
    scopeButton->setTitleColor(Qt::black);
    scopeButton->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(0xE821)), QStringLiteral("999999"), 15)));
    PNView::setFrame(scopeButton, QRectF(kLicenseFormX, PNView::bottomSide(scopeTitle) + 5, fieldWidth, kLicenseFieldHeight));
    scopeButton->onTouchUpInside([this] { _handleIndustryClick(); });

    // A preset person turns the number field into a read-only display of his name, with a title to
    // match.
    QLabel* personTitle =
        licenseLabel(form, optUser_ ? QStringLiteral("被授权人姓名") : QStringLiteral("被授权手机号"), small);
    PNView::setPosition(personTitle, QPointF(kLicenseFormX, PNView::bottomSide(scopeButton) + 10));

    licensePhoneNum_ = new UITextFieldEx(form);
    // Makes this screen the field's delegate, which is how the length limit and the return key
    // handling below come into play.
    licensePhoneNum_->setDelegate(this);
    licensePhoneNum_->setFont(licenseSystemFont(13));
    PNView::setFrame(licensePhoneNum_, QRectF(kLicenseFormX, PNView::bottomSide(personTitle) + 5, fieldWidth, kLicenseFieldHeight));
    if (optUser_) {
        licensePhoneNum_->setText(optUser_->displayName());
        licensePhoneNum_->setReadOnly(true);
    } else {
        licensePhoneNum_->setPlaceholderText(QStringLiteral("请输入手机号"));
        licensePhoneNum_->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    licensePhoneNum_->avoidWhenKeyboardCoverWithScrollView(tableView());
    PNView::addHideKeyboardWhenTouchIn(view(), licensePhoneNum_);

    const qint64 maxOrg = maxOrgCount();
    QLabel* orgTitle = licenseLabel(form, QStringLiteral("可创建组织数量："), small);
    PNView::setPosition(orgTitle, QPointF(kLicenseFormX, PNView::bottomSide(licensePhoneNum_) + 10));
    QLabel* orgRange = licenseLabel(form, QStringLiteral("(%1 ~ %2)").arg(1).arg(maxOrg), small, QStringLiteral("999999"));
    orgRange->setObjectName(QStringLiteral("orgRange"));
    PNView::setPosition(orgRange, QPointF(PNView::rightSide(orgTitle), PNView::topSide(orgTitle)));

    orgNumberView_ = new NumberInputView(QRectF(QPointF(kLicenseFormX, PNView::bottomSide(orgTitle) + 5), kLicenseCountSize), form);
    // The limits are set before the starting value, which is the quota itself or kOrgStartCap,
    // whichever is smaller.
    orgNumberView_->setMaxNumber(maxOrg);
    orgNumberView_->setMinNumber(1);
    orgNumberView_->setNumber(std::min(maxOrg, kOrgStartCap));
    orgNumberView_->textField()->avoidWhenKeyboardCoverWithScrollView(tableView());
    PNView::addHideKeyboardWhenTouchIn(view(), orgNumberView_->textField());
    orgNumberView_->addAction(platform::ControlEventFlag::TouchDown, [this](platform::Control*) { _handleOrgNumberChanged(); });
    double bottom = PNView::bottomSide(orgNumberView_);

    // Cleared first, so that a scope without onward rights leaves it null; later code takes null
    // to mean an onward count of 0.
    authNumberView_ = nullptr;
    if (offersOnward()) {
        const qint64 maxAuth = maxAuthCount();
        QLabel* authTitle = licenseLabel(form, QStringLiteral("可授权创建员数量："), small);
        PNView::setPosition(authTitle, QPointF(kLicenseFormX, bottom + 10));
        QLabel* authRange =
            licenseLabel(form, QStringLiteral("(%1 ~ %2)").arg(0).arg(maxAuth), small, QStringLiteral("999999"));
        authRange->setObjectName(QStringLiteral("authRange"));
        PNView::setPosition(authRange, QPointF(PNView::rightSide(authTitle), PNView::topSide(authTitle)));
        authNumberView_ =
            new NumberInputView(QRectF(QPointF(kLicenseFormX, PNView::bottomSide(authTitle) + 5), kLicenseCountSize), form);
        authNumberView_->setMaxNumber(maxAuth);
        authNumberView_->setMinNumber(0);
        // Starts at 0, so onward rights are granted only when the user raises the number.
        authNumberView_->setNumber(0);
        authNumberView_->textField()->avoidWhenKeyboardCoverWithScrollView(tableView());
        PNView::addHideKeyboardWhenTouchIn(view(), authNumberView_->textField());
        // The mask has all its bits set, so the check runs on every control event, while the
        // organisation field above reacts to touch down only.
        authNumberView_->addAction(platform::ControlEvents(0xFFFFFFFFu),
                                   [this](platform::Control*) { _handleAuthNumberChanged(); });
        bottom = PNView::bottomSide(authNumberView_);
    }
    // The form ends 11 below its last field, whichever of the two number fields that is.
    PNView::setFrame(form, QRectF(0, 0, width, bottom + 1 + 10));
    return form;
}

// Only shows a notice; the number itself is not changed here.
void LicenseOrganization_VC::_handleOrgNumberChanged() {
    if (orgNumberView_ && orgNumberView_->curNumber() > orgNumberView_->maxNumber())
        UINotify::notifyBottomWithText(QStringLiteral("授权创建组织上限为%1").arg(orgNumberView_->maxNumber()));
}

void LicenseOrganization_VC::_handleAuthNumberChanged() {
    if (authNumberView_ && authNumberView_->curNumber() > authNumberView_->maxNumber())
        UINotify::notifyBottomWithText(QStringLiteral("授权组织创建员数量上限为%1").arg(authNumberView_->maxNumber()));
}

// Offers one entry for each scope, in list order. Choosing one goes through setActiveIndustry,
// which rebuilds the form with that scope's limits and ignores an index that is no longer in the
// list.
void LicenseOrganization_VC::_handleIndustryClick() {
    std::weak_ptr<bool> alive = alive_;
    AlertActions names;
    for (int i = 0; i < industrys_.size(); ++i) {
        names.append({industrys_[i].name, [this, alive, i] {
                          if (alive.lock()) setActiveIndustry(i);
                      }});
    }
    AlertView_Choose::alertWithTitle(QStringLiteral("选择行业类别"), names, nullptr);
}

bool LicenseOrganization_VC::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

// Refuses an edit that would make the number too long. The length is that of the result: 5
// characters with 2 replaced by 3 give 6. Other fields, and the name of a preset person, are not
// limited.
bool LicenseOrganization_VC::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    if (field != licensePhoneNum_ || optUser_) return true;
    return field->text().size() - length + replacement.size() <= kMaxNumberLength;
}

// The checks run from the cheapest to the network lookup, and each one that fails ends the method,
// so nothing is sent for bad input. A preset person skips both the digit check and the lookup,
// because the field then holds his name.
void LicenseOrganization_VC::_handleRightDoneEvent() {
    if (!licensePhoneNum_) return;
    licensePhoneNum_->clearFocus();
    const QString text = licensePhoneNum_->text();
    if (text.isEmpty()) {
        licensePhoneNum_->setFocus(Qt::OtherFocusReason);
        UINotify::notifyBottomWithText(kNoNumberText);
        return;
    }
    // Without a scope an authorisation would go out naming none.
    if (!activeIndustry()) {
        AlertView_Alert::alertWithTitle(kLicenseVcAlertTitle, kNoScopeText);
        return;
    }
    if (optUser_) {
        _alertViewWithOptUser(optUser_);
        return;
    }
    for (QChar c : text) {
        // isDigit alone also accepts digits of other scripts, such as the Arabic-Indic ones; the
        // second test keeps only 0 to 9.
        if (!c.isDigit() || c.unicode() > 0x7F) {
            AlertView_Alert::alertWithTitle(kLicenseVcAlertTitle, kBadNumberText);
            return;
        }
    }
    std::weak_ptr<bool> alive = alive_;
    GetData::data().getUserInfoByPhone(text, [this, alive](const RtData& result) {
        if (!alive.lock()) return;
        // A failed lookup is not an error here: found stays null and the confirmation opens for
        // the bare number, which is later granted by phone.
        std::shared_ptr<CD_User_Protocol> found;
        if (result.status()) found = result.data().value<std::shared_ptr<CD_User>>();
        _alertViewWithOptUser(found);
    });
}

// Reads the form once and uses the same values for the sentence shown and for the request, so what
// is confirmed is what is sent. If the scope or a required field is missing, no alert opens.
void LicenseOrganization_VC::_alertViewWithOptUser(const std::shared_ptr<CD_User_Protocol>& user) {
    const SelectIndustryModel* scope = activeIndustry();
    if (!scope || !licensePhoneNum_ || !orgNumberView_) return;
    const qint64 orgMax = orgNumberView_->number();
    const qint64 authMax = authNumberView_ ? authNumberView_->number() : 0;
    const QString number = licensePhoneNum_->text();
    auto* alert = AlertView_LicenseCreater::aleartWithOrgMax(orgMax, authMax, user, number, *scope);
    LicenseModel model;
    model.my_uid = GetData::data().myUid();
    model.max_org_limit = orgMax;
    model.max_authrize_limit = authMax;
    // The onward right follows from the count: 0 sends it off, 1 or more sends it on.
    model.is_transmit_authrize = authMax > 0;
    model.industry_id = scope->industryId.isNull() ? QStringLiteral("") : scope->industryId;
    model.is_create = true;
    std::weak_ptr<bool> alive = alive_;
    const QString uid = user ? user->uid() : QString();
    // The handler owns copies of the model, uid and number, because the form can be rebuilt and
    // the scope pointer can go stale while the alert is open. It is mutable because it fills in
    // the recipient just before sending.
    alert->setConfirmHandler([this, alive, model, uid, number]() mutable {
        // Shared by both requests. A refusal or a failure leaves the form open with its values;
        // success stores the returned record, closes the screen and then shows the message.
        const auto granted = [this, alive](const RtData& result) {
            if (!alive.lock() || !result.status()) return;
            CD_UserManager::saveWithDictionary(result.data().toMap());
            if (navigationController()) navigationController()->popViewController(true);
            ShareMethodsClient::showAlertBy(kDoneText);
        };
        // Exactly one of uid and phone number is filled in, matching the request that is used. A
        // null user gave an empty uid above and so takes the phone path.
        if (!uid.isEmpty()) {
            model.opt_uid = uid;
            GetData::data().setManagerByUid(model, granted);
        } else {
            model.mobile = number;
            GetData::data().setManagerByPhone(model, granted);
        }
    });
}
