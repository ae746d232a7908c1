#include "OrganizationCreate_TVC.h"

#include <QtWidgets/QLabel>

#include "ChooseAdministrationMapViewController.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/OrganizationManager.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/InputTextView_VC.h"
#include "features/InputBar/InputView_VC.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewCellEx.h"

namespace {

const QString kCreateAlertTitle = QStringLiteral("温馨提示");
constexpr double kCreateHeaderHeight = 10;
constexpr double kCreateRowHeight = 56;
constexpr double kCreateScopeRowHeight = 63;
constexpr double kCreateAvatarSide = 37;
constexpr double kCreateRightSpace = 30;
constexpr double kCreateValueSpare = 120;

QLabel* createValueLabel(QWidget* cell, const QString& text, int pointSize, const QString& colorHex) {
    auto* label = new QLabel(cell);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // The system font at that size in points, which are the window's pixels: set in the
    // desktop's typographic points the quota line grew a third and ran over the separator.
    QFont font = label->font();
    font.setPixelSize(pointSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

UITableViewCellEx* createRowCell(const QString& title, double width, double height) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral(""));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(title);
    PNView::setFrame(cell, QRectF(0, 0, width, height));
    return cell;
}

}  // namespace

OrganizationCreate_TVC::OrganizationCreate_TVC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

OrganizationCreate_TVC::~OrganizationCreate_TVC() { *alive_ = false; }

PNAvatarView* OrganizationCreate_TVC::avatarView() const { return avatarView_; }

const SelectIndustryModel* OrganizationCreate_TVC::industryModel() const {
    return industryIndex_ >= 0 && industryIndex_ < industrys_.size() ? &industrys_[industryIndex_] : nullptr;
}

void OrganizationCreate_TVC::setIndustryIndex(int index) {
    if (index < 0 || index >= industrys_.size()) return;
    industryIndex_ = index;
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::setOrgImage(const QImage& image) {
    orgImage_ = image;
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::setOrgName(const QString& name) {
    orgName_ = name;
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::setOrgJibie(const QString& names, const QString& id) {
    orgJibie_ = names;
    orgJibieId_ = id;
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::setOrgText(const QString& text) {
    orgText_ = text;
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    attachRightDoneButtonWithTarget([this] { _handleDoneClick(); });
    _buildIndustryItems();
    _initOrganizationCreateView();
}

void OrganizationCreate_TVC::_buildIndustryItems() {
    industrys_.clear();
    industryIndex_ = -1;
    GetData& session = GetData::data();
    const auto me = CD_UserManager::getUserByUid(session.myUid());
    const auto rights = me ? me->manageAuthority() : nullptr;
    if (rights && rights->create_org()) industrys_ << SelectIndustryModel::publicScope(me);
    if (rights && rights->create_industry_org()) {
        std::weak_ptr<bool> alive = alive_;
        IndustryLogic::getCreateOrgIndustryListFromNetByUid(
            session.myUid(), [this, alive](bool ok, const QList<IndustryModel>& industries) {
                if (!alive.lock() || !ok) return;
                for (const IndustryModel& industry : industries) industrys_ << SelectIndustryModel::industryScope(industry);
                if (industryIndex_ < 0 && !industrys_.isEmpty()) industryIndex_ = 0;
                _initOrganizationCreateView();
            });
    }
    if (!industrys_.isEmpty()) industryIndex_ = 0;
}

void OrganizationCreate_TVC::_initOrganizationCreateView() {
    if (!isViewLoaded()) return;
    tableItems().clear();
    auto* header = new QWidget;
    PNView::setFrame(header, QRectF(0, 0, viewWidth(), kCreateHeaderHeight));
    addStaticHeader(header, nullptr);
    using Owner = QObject*;
    const auto tap = [this](void (OrganizationCreate_TVC::*action)()) {
        return [this, action](StaticCellOBJ*, QObject*) { (this->*action)(); };
    };
    addStaticCellWithBlock([this](Owner) { return _createAvatarCell(); }, tap(&OrganizationCreate_TVC::_handleAvatarRow));
    addStaticCellWithBlock([this](Owner) { return _createIndustryCell(); },
                           tap(&OrganizationCreate_TVC::_handleIndustryRow));
    addStaticCellWithBlock([this](Owner) { return _cteateCellWithName(QStringLiteral("组织名称"), orgName_); },
                           tap(&OrganizationCreate_TVC::_handleNameRow));
    addStaticCellWithBlock([this](Owner) { return _cteateCellWithName(QStringLiteral("行政级别"), orgJibie_); },
                           tap(&OrganizationCreate_TVC::_handleLevelRow));
    addStaticCellWithBlock([this](Owner) { return _createTextCell(); }, tap(&OrganizationCreate_TVC::_handleTextRow));
    reloadData();
}

platform::TableViewCell* OrganizationCreate_TVC::_createAvatarCell() {
    auto* cell = createRowCell(QStringLiteral("组织头像"), viewWidth(), kCreateRowHeight);
    avatarView_ = new PNAvatarView(QRectF(viewWidth() - kCreateRightSpace - kCreateAvatarSide,
                                          (kCreateRowHeight - kCreateAvatarSide) / 2, kCreateAvatarSide,
                                          kCreateAvatarSide),
                                   cell);
    avatarView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const SelectIndustryModel* scope = industryModel();
    if (!orgImage_.isNull()) {
        avatarView_->setAvatarImage(orgImage_);
    } else if (!scope || scope->pellion) {
        avatarView_->setAvatarPath(QStringLiteral("trv_pic.png"));
    } else {
        avatarView_->setAvatarPath(IndustryModel::kDefaultLogo);
        // Only a web address is fetched (and within the downloader's size bound); a logo of
        // any other form leaves the shipped picture.
        const QString logo = scope->model ? scope->model->logo : QString();
        if (logo.startsWith(QStringLiteral("http://")) || logo.startsWith(QStringLiteral("https://")))
            avatarView_->setAvatarPath(logo);
    }
    return cell;
}

QString OrganizationCreate_TVC::quotaText() const {
    const SelectIndustryModel* scope = industryModel();
    if (!scope) return {};
    if (scope->pellion) {
        const auto me = std::dynamic_pointer_cast<CD_User>(scope->user);
        const auto info = me ? me->orgManageInfo() : nullptr;
        return QStringLiteral("您可创建%1个组织，已创建%2个")
            .arg(info ? qint32(info->max_org_count()) : 0)
            .arg(info ? qint32(info->org_count()) : 0);
    }
    return QStringLiteral("您可创建%1个组织，已创建%2个")
        .arg(scope->model ? scope->model->max_org_count : 0)
        .arg(scope->model ? scope->model->org_count : 0);
}

platform::TableViewCell* OrganizationCreate_TVC::_createIndustryCell() {
    auto* cell = createRowCell(QStringLiteral("行业类别"), viewWidth(), kCreateScopeRowHeight);
    const SelectIndustryModel* scope = industryModel();
    const double maxWidth = viewWidth() - kCreateValueSpare;
    const double right = viewWidth() - kCreateRightSpace;
    QLabel* name = createValueLabel(cell, scope ? scope->name : QString(), 16, QStringLiteral("666666"));
    name->setObjectName(QStringLiteral("scopeName"));
    const double nameHeight = 20;
    PNView::setFrame(name, QRectF(right - maxWidth, (kCreateScopeRowHeight - nameHeight) / 2, maxWidth, nameHeight));
    QLabel* quota = createValueLabel(cell, quotaText(), 12, QStringLiteral("999999"));
    quota->setObjectName(QStringLiteral("scopeQuota"));
    const double quotaHeight = 15;
    PNView::setFrame(quota, QRectF(right - maxWidth, kCreateScopeRowHeight - 2 - quotaHeight, maxWidth, quotaHeight));
    return cell;
}

platform::TableViewCell* OrganizationCreate_TVC::_cteateCellWithName(const QString& title, const QString& text) {
    auto* cell = createRowCell(title, viewWidth(), kCreateRowHeight);
    const double maxWidth = viewWidth() - kCreateValueSpare;
    QLabel* value = createValueLabel(cell, text, 16, QStringLiteral("999999"));
    value->setObjectName(QStringLiteral("value"));
    PNView::setFrame(value, QRectF(viewWidth() - kCreateRightSpace - maxWidth, 0, maxWidth, kCreateRowHeight));
    return cell;
}

platform::TableViewCell* OrganizationCreate_TVC::_createTextCell() {
    auto* cell = createRowCell(QStringLiteral("组织简介"), viewWidth(), kCreateRowHeight);
    const double maxWidth = viewWidth() - kCreateValueSpare;
    QLabel* value = createValueLabel(cell, orgText_, 16, QStringLiteral("999999"));
    value->setObjectName(QStringLiteral("value"));
    value->setWordWrap(true);
    PNView::setFrame(value, QRectF(viewWidth() - kCreateRightSpace - maxWidth, 5, maxWidth, kCreateRowHeight - 10));
    // The lines that fit, the last cut with an ellipsis.
    const QString elided = value->fontMetrics().elidedText(orgText_.simplified(), Qt::ElideRight, int(maxWidth) * 2);
    value->setText(elided);
    return cell;
}

void OrganizationCreate_TVC::_handleAvatarRow() {
    PicturePicker& picker = PicturePicker::shared();
    picker.setAllowsEditing(true);
    picker.setSourceTypeTitle(QStringLiteral("修改头像"));
    std::weak_ptr<bool> alive = alive_;
    picker.setPickCallback([this, alive](const QImage& picture, PicturePicker*) {
        if (alive.lock()) setOrgImage(picture);
    });
}

void OrganizationCreate_TVC::_handleIndustryRow() {
    std::weak_ptr<bool> alive = alive_;
    AlertActions names;
    for (int i = 0; i < industrys_.size(); ++i) {
        names.append({industrys_[i].name, [this, alive, i] {
                          if (alive.lock()) setIndustryIndex(i);
                      }});
    }
    AlertView_Choose::alertWithTitle(QStringLiteral("选择行业类别"), names, nullptr);
}

void OrganizationCreate_TVC::_handleNameRow() {
    auto* input = new InputView_VC;
    input->setText(orgName_);
    input->setPlaceholder(QStringLiteral("请输入组织名称"));
    input->setMaxLength(kNameMaxLength);
    std::weak_ptr<bool> alive = alive_;
    input->setModifyCallback([this, alive](InputView_VC* s) {
        if (alive.lock()) setOrgName(s->text());
    });
    BaseViewController::pushViewController(input, QStringLiteral("组织名字"));
}

void OrganizationCreate_TVC::_handleLevelRow() {
    auto* picker = new ChooseAdministrationMapViewController;
    picker->setMapString(orgJibie_);
    std::weak_ptr<bool> alive = alive_;
    picker->setSelectedCallback([this, alive](ChooseAdministrationMapViewController* p) {
        if (!alive.lock()) return;
        // Closed without a choice: the level shown keeps its id, so the organisation is not
        // created without the level the form shows.
        setOrgJibie(p->mapString(), p->objId().isEmpty() ? orgJibieId_ : p->objId());
    });
    BaseViewController::pushViewController(picker, true);
}

void OrganizationCreate_TVC::_handleTextRow() {
    auto* input = new InputTextView_VC;
    input->setText(orgText_);
    std::weak_ptr<bool> alive = alive_;
    input->setModifyCallback([this, alive](InputTextView_VC* s) {
        if (alive.lock()) setOrgText(s->text());
    });
    BaseViewController::pushViewController(input, QStringLiteral("组织简介"));
}

void OrganizationCreate_TVC::_handleDoneClick() {
    QString trimmed = orgName_;
    trimmed.remove(QLatin1Char(' '));
    if (trimmed.isEmpty()) {
        AlertView_Alert::alertWithTitle(kCreateAlertTitle, QStringLiteral("请输入有效的组织名"));
        return;
    }
    const SelectIndustryModel* scope = industryModel();
    // Without a scope there is nothing to create in: an industry request would go out without
    // its industry.
    if (!scope) {
        AlertView_Alert::alertWithTitle(kCreateAlertTitle, kNoScopeText);
        return;
    }
    auto* confirm = AlertView_Alert::alertYesAndNoWithTitle(
        kCreateAlertTitle, QStringLiteral("确认创建%1：%2").arg(scope->name, orgName_));
    std::weak_ptr<bool> alive = alive_;
    confirm->setConfirmHandler([this, alive] {
        if (alive.lock()) _handleCreate();
    });
}

void OrganizationCreate_TVC::_handleCreate() {
    const SelectIndustryModel* scope = industryModel();
    if (!scope) return;
    std::weak_ptr<bool> alive = alive_;
    auto answer = [this, alive](const RtData& result) {
        if (!alive.lock()) return;
        if (!result.status()) {
            AlertView_Alert::alertWithRtdata(result);
            return;
        }
        insertOrgInfoToTable(result);
        AlertView_Alert::alertWithTitle(kCreateAlertTitle, QStringLiteral("创建成功"));
    };
    OrganizationManager& manager = OrganizationManager::shareInstance();
    if (scope->pellion) {
        manager.createOrg(orgName_, QStringLiteral(""), orgText_, orgJibieId_, orgImage_, answer);
    } else {
        manager.createIndustryOrg(orgName_, QStringLiteral(""), orgText_, orgJibieId_, orgImage_, scope->industryId,
                                  answer);
    }
}

void OrganizationCreate_TVC::insertOrgInfoToTable(const RtData& result) {
    const auto org = CD_OrganizationManager::saveWithDictionary(result.data().toMap());
    if (org) GetData::data().getLeagueMembersListBy(org->org_id());
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshOrganizationAll);
    back();
}
