/*
 * Shows one organisation's detail page as a static table of header, sections and an optional
 * hierarchy button, rebuilt whole from orgObjOpt_ and userOpt_. Each appearance runs _reloadData,
 * which draws the stored organisation first and draws again when getOrgInfo answers. A build asks
 * plan and planButton what the viewer's rights allow, and the row builders then turn that plan
 * into cells. Taps come back through tapRow and tapButton, which test rights again where a row is
 * visible to members who may not change it. orgId_ is the organisation the viewer acts for and
 * orgIdOpt_ the one displayed; they are equal on a page opened by openOwn.
 */
#include "Organization_Detail_VC.h"

#include <QtWidgets/QLabel>

#include "stores/ConversationCategory.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/OrganizationNetManage.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "OrgDetailSeams.h"
#include "Organization_ApplySubordinateViewController.h"
#include "Organization_LowerList_VC.h"
#include "Organization_MemberList_VC.h"
#include "Organization_ModifyIntro_VC.h"
#include "Organization_SearchSuperiorViewController.h"
#include "Organization_UpperListViewController.h"
#include "uikit/UITextFieldEx.h"  // before the rename screen, whose inline getter needs it
#include "Organization_UserRename_VC.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/ChatTables.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UICommonButton.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Gesture.h"

namespace {

using Row = Organization_Detail_VC::Row;

constexpr double kDetailRowHeight = 48;
constexpr double kDetailHeaderHeight = 30;
constexpr double kDetailAvatarSize = 52;
constexpr double kDetailIconSize = 16;
constexpr QSizeF kDetailSwitchSize(51, 31);
const QString kDetailNotice = QStringLiteral("温馨提示");
// The lowest org_user_level() that may change the avatar, 300 itself included.
// _handleOrgAvatarViewClick tests it in addition to the edit_org_avatar right that makes the
// avatar tappable.
constexpr int kDetailManagerLevel = 300;
constexpr int kOrgChatCategory = categoryValue(ConversationCategory::Organization);
constexpr int kOrgAnnouncementCategory = categoryValue(ConversationCategory::Announcement);

// Style sheets need the colour as text. QColor::name() gives #rrggbb, so an alpha part in the
// input does not survive this call.
QString detailHex(const QString& hex) { return PNString::color(hex).name(); }

// Plain text format keeps names and introductions that contain markup from being interpreted as
// rich text. The final adjustSize matters to the callers: they read width() and height() straight
// away to place neighbouring views, long before a layout pass or a show event. The parent owns the
// label.
QLabel* detailLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colorHex) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setText(text);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(detailHex(colorHex)));
    l->adjustSize();
    return l;
}

// Works on its own copy of the middle font, so only the returned font takes the new point size.
QFont detailSystemFont(int points) {
    QFont f = PNFont::font().pn_middle();
    f.setPointSizeF(points);
    return f;
}

// The glyph shown beside four switch titles; it is coloured while its switch is on.
QString switchGlyph(Row row) {
    switch (row) {
    case Row::MeetingMode: return QString(QChar(0xE84D));
    case Row::Invisible: return QString(QChar(0xE84C));
    case Row::BlockMsg: return QString(QChar(0xE87B));
    case Row::NoDisturb: return QString(QChar(0xE859));
    default: return {};
    }
}

QString switchDescription(Row row) {
    switch (row) {
    case Row::MeetingMode: return QStringLiteral("开启此功能后，本组织内仅管理员和VIP可以发言，普通成员将不能发言");
    case Row::ConfCall: return QStringLiteral("开启此功能后，成员之间可使用本组织钱包拨打会议电话");
    case Row::ConfCallOut:
        return QStringLiteral("开启此功能后，该组织成员可使用本组织钱包向任何Pellion用户拨打会议电话");
    case Row::MutualCall: return QStringLiteral("开启此功能后，本组织内成员之间可相互拨打手机电话");
    case Row::WalletShare:
        return QStringLiteral("开启此功能后，下级组织用户可以使用该组织钱包拨打任意Pellion用户会议电话");
    case Row::Invisible:
        return QStringLiteral("开启此功能后，您将在本组织中处于离线状态，同时在朋友地图中本组织用户也无法查看您的位置");
    case Row::BlockMsg: return QStringLiteral("开启此功能后，您将不再收到本组织的对话消息");
    case Row::Ring: return QStringLiteral("开启此功能后，您所收到的组织消息提示为铃声");
    case Row::Vibration: return QStringLiteral("开启此功能后，您所收到的组织消息提示为震动");
    case Row::NoDisturb: return QStringLiteral("开启此功能后，本组织用户将不能一对一给您发消息和打电话");
    default: return {};
    }
}

// A row counts as a switch exactly when switchDescription has a text for it. A new switch row
// therefore needs its text there, or _buildRow makes a plain disclosure cell of it, and it also
// needs a case in storedOn, or it is always drawn as off.
bool isSwitchRow(Row row) { return !switchDescription(row).isEmpty(); }

QString countText(qint64 n) { return QStringLiteral("%1个").arg(n); }

}  // namespace

// ---------------------------------------------------------------- the plan

QList<Organization_Detail_VC::Section> Organization_Detail_VC::plan(const RightTest& right, bool own, bool walletOn,
                                                                    int userLevel, bool phoneVisible) {
    // An empty RightTest counts as having no rights at all, so plan can be called without one and
    // still returns the rows that need no right.
    const auto r = [&](const char* name) { return right && right(QString::fromLatin1(name)); };
    QList<Section> all;
    all.append({QStringLiteral("行业类别"), {Row::Industry}});
    all.append({QStringLiteral("组织简介"), {Row::Introduction}});
    Section wallet{QStringLiteral("组织钱包"), {}};
    // The wallet row needs both the member's right and the licence flag; either one alone leaves
    // the section empty, and it is dropped at the end.
    if (r("see_org_wallet") && walletOn) wallet.rows << Row::Wallet;
    all.append(wallet);
    Section relation{QStringLiteral("组织关系"), {}};
    if (r("see_org_user_list")) relation.rows << Row::Members;
    if (r("see_higher_org_list")) relation.rows << Row::Superiors;
    if (r("see_lower_org_list")) relation.rows << Row::Subordinates;
    all.append(relation);
    Section message{QStringLiteral("组织消息"), {}};
    if (r("promotional_activity")) message.rows << Row::MeetingActivity;
    all.append(message);
    Section settings{QStringLiteral("组织设置"), {}};
    if (r("add_user")) settings.rows << Row::AddMember;
    // Rows added for own alone are visible to every member of his own organisation, whether or not
    // he may change the setting. The check for the right comes later, in _buildRow for the
    // switches and in tapRow for the tap.
    if (own) settings.rows << Row::AdminLevel;
    if (r("set_chat_mode")) settings.rows << Row::MeetingMode;
    if (own && walletOn) settings.rows << Row::ConfCall << Row::ConfCallOut;
    if (own) settings.rows << Row::MutualCall;
    // Unlike the conference rows above, this one is listed only for a member who already holds the
    // right, which is why _buildRow does not compute an enabled state for it.
    if (walletOn && own && r("set_share_wallet_to_lower_org_all")) settings.rows << Row::WalletShare;
    all.append(settings);
    Section personal{QStringLiteral("个人设置"), {}};
    if (r("set_my_org_remark")) personal.rows << Row::Remark;
    if (own) personal.rows << Row::DeleteHistory;
    // Two separate ways lead to the export: the explicit right, or being an ordinary member of an
    // organisation whose phone numbers are visible. A userLevel of 0, passed when there is no user
    // record, has to equal kLevelNormal to take the second way.
    if (r("lead_out_to_mobile_address_list") || (userLevel == CD_Organization::kLevelNormal && phoneVisible))
        personal.rows << Row::Export;
    if (r("set_org_user_visible")) personal.rows << Row::Invisible;
    if (r("set_org_black_msg")) personal.rows << Row::BlockMsg;
    if (own) personal.rows << Row::Ring << Row::Vibration;
    if (r("set_org_no_disturb")) personal.rows << Row::NoDisturb;
    all.append(personal);
    // Sections left without rows are removed here, so no heading stands alone. For example, with
    // no rights, own and walletOn false, userLevel at kLevelNormal and phoneVisible true, three
    // sections remain: industry, introduction, and personal settings holding only Export.
    QList<Section> shown;
    for (const Section& s : all)
        if (!s.rows.isEmpty()) shown << s;
    return shown;
}

// The page has room for one hierarchy action, so the order of the tests is the priority: a viewer
// who holds both the dismiss and the apply right is offered Dismiss. SearchSuperior comes last and
// appears only when neither of the other two applies.
Organization_Detail_VC::HierarchyButton Organization_Detail_VC::planButton(const RightTest& right) {
    if (!right) return HierarchyButton::None;
    if (right(QStringLiteral("remove_the_lower_organizations_relationship"))) return HierarchyButton::Dismiss;
    if (right(QStringLiteral("apply_to_become_a_subordinate_organization"))) return HierarchyButton::Apply;
    if (right(QStringLiteral("find_org_list_relation"))) return HierarchyButton::SearchSuperior;
    return HierarchyButton::None;
}

// The switch has no default, which lets the compiler warn when a new Row is added without a title.
// The empty string after it is reached only by a value outside the enumeration.
QString Organization_Detail_VC::rowTitle(Row row) {
    switch (row) {
    case Row::Industry: return QStringLiteral("行业类别");
    case Row::Introduction: return QStringLiteral("组织简介");
    case Row::Wallet: return QStringLiteral("组织钱包");
    case Row::Members: return QStringLiteral("组织成员");
    case Row::Superiors: return QStringLiteral("上级组织");
    case Row::Subordinates: return QStringLiteral("下级组织");
    case Row::MeetingActivity: return QStringLiteral("创建会议活动");
    case Row::AddMember: return QStringLiteral("添加组织成员");
    case Row::AdminLevel: return QStringLiteral("行政级别");
    case Row::MeetingMode: return QStringLiteral("会议模式");
    case Row::ConfCall: return QStringLiteral("会议电话");
    case Row::ConfCallOut: return QStringLiteral("会议电话外呼");
    case Row::MutualCall: return QStringLiteral("互拨电话");
    case Row::WalletShare: return QStringLiteral("组织钱包分享");
    case Row::Remark: return QStringLiteral("修改我的组织备注名");
    case Row::DeleteHistory: return QStringLiteral("删除聊天记录");
    case Row::Export: return QStringLiteral("导出为通讯录文件");
    case Row::Invisible: return QStringLiteral("对组织隐身");
    case Row::BlockMsg: return QStringLiteral("屏蔽组织消息");
    case Row::Ring: return QStringLiteral("组织消息铃声");
    case Row::Vibration: return QStringLiteral("组织消息闪烁提醒");
    case Row::NoDisturb: return QStringLiteral("组织内免打扰");
    }
    return {};
}

// None yields an empty title, which is stored in shownButton_ but never drawn, since _reloadView
// adds the button block only for the other values.
QString Organization_Detail_VC::buttonTitle(HierarchyButton button) {
    switch (button) {
    case HierarchyButton::Dismiss: return QStringLiteral("解除直属下级关系");
    case HierarchyButton::Apply: return QStringLiteral("申请成为直属下级");
    case HierarchyButton::SearchSuperior: return QStringLiteral("寻找上级组织");
    case HierarchyButton::None: break;
    }
    return {};
}

// ---------------------------------------------------------------- life

Organization_Detail_VC::Organization_Detail_VC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

// Covers the observers of viewDidLoad and also the one that tapRow may have added for the
// subordinate count, in case no update arrived before the page closed.
Organization_Detail_VC::~Organization_Detail_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Opens the page on the viewer's own organisation, so both ids are the same. Relation 1 has a bit
// within the mask 3, so _reloadView attaches no home button.
Organization_Detail_VC* Organization_Detail_VC::openOwn(const QString& orgId) {
    auto* vc = new Organization_Detail_VC;
    vc->setUid(StorageSession::myUid());
    vc->setOrg_id(orgId);
    vc->setOrg_id_opt(orgId);
    vc->setOrgRelation(1);
    // Taken before the push, so that the caller receives null rather than a dangling pointer
    // should the page be destroyed while it is being pushed.
    QPointer<Organization_Detail_VC> page(vc);
    BaseViewController::pushViewController(vc, true);
    return page;
}

void Organization_Detail_VC::openFromWalk(const QString& uid, const QString& orgId, const QString& shownOrgId,
                                          qint32 level, qint32 direct, qint32 relation) {
    // All fields must be set before the push, because viewDidLoad reads level_ and direct_ and
    // compares the organisations for the title. The level passed in is that of the page the step
    // started from; the new page adds its own step.
    auto* vc = new Organization_Detail_VC;
    vc->setUid(uid);
    vc->setOrg_id(orgId);
    vc->setOrg_id_opt(shownOrgId);
    vc->setLevel(level);
    vc->setDirect(direct);
    vc->setOrgRelation(relation);
    BaseViewController::pushViewController(vc, true);
}

void Organization_Detail_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(_isCurrentOrganization() ? kOwnTitle : kOtherTitle);
    // Counts the step that led here, whichever way it went: opened with level 1 and direct -1, the
    // page stands at level 2, while direct 0 leaves the level as given. It belongs in viewDidLoad
    // because viewWillAppear runs again on each return from a pushed screen and would count the
    // same step repeatedly.
    if (direct_ != 0) ++level_;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kSetOrgAdministrationMap, platform::guard(this, [this](const platform::Notification& n) {
        // The notification carries the outcome of the level change as an RtData. Only a success is
        // worth a reload, as a failure has changed nothing to show.
        if (n.object.value<RtData>().status()) _reloadData();
    }));
    center.addObserver(this, OrganizationNetManage::kModifiedOrganizationAvator, platform::guard(this, [this](const platform::Notification&) {
        _reloadData();
    }));
}

void Organization_Detail_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    // Runs on every return as well, so that changes made on the screens pushed from here, such as
    // the remark or the introduction, are picked up.
    _reloadData();
}

// Draws in two passes. The stored copy gives the page content at once, and the reply of getOrgInfo
// then replaces orgObjOpt_ and causes a second build. Without a stored copy nothing is built until
// the reply, and a null reply leaves the page as it is. userOpt_ comes from the store only, so the
// second pass still uses the record read here.
void Organization_Detail_VC::_reloadData() {
    userOpt_ = CD_OrganizationUserManager::getOrganizationUserByUid(uid_, orgIdOpt_);
    orgObjOpt_ = CD_OrganizationManager::getOrganizationByOrgId(orgIdOpt_);
    if (orgObjOpt_) _rebuild();
    // A weak copy is enough to notice that the page has let go of life_, and it does not prolong
    // that life while the request is under way.
    const std::weak_ptr<int> alive = life_;
    OrganizationNetManage::getOrgInfo(orgId_, orgIdOpt_, uid_, platform::guard(this, [this, alive](const OrganizationNetManage::OrgPtr& org) {
        // A reply after the page has gone changes nothing.
        if (!alive.lock() || !org) return;
        orgObjOpt_ = org;
        _rebuild();
    }));
}

// Needs orgObjOpt_ to be set, since the builders dereference it. The maps must be emptied together
// with the table items: they are keyed by row, and a row that is no longer planned would otherwise
// still answer in switchOf or rowSubtitle with something from the last build.
void Organization_Detail_VC::_rebuild() {
    tableItems().clear();
    switches_.clear();
    iconPainters_.clear();
    subtitles_.clear();
    shown_.clear();
    _reloadView();
    // The static items have to be complete before the table is told to read them; before the view
    // exists there is no table to tell.
    if (tableView()) tableView()->reloadData();
}

// Answers false while there is no organisation or no authority record, so everything that depends
// on a right stays hidden or disabled until the data is there.
bool Organization_Detail_VC::right(const QString& name) const {
    const auto rights = orgObjOpt_ ? orgObjOpt_->orgAuthority() : nullptr;
    return rights && rights->valueForKey(name).toBool();
}

void Organization_Detail_VC::_reloadView() {
    // Of the relations in use only the pages reached from the subordinate list have it.
    homeButton_ = (orgRelation_ & 3) == 0;
    if (homeButton_) {
        attachRightHomeButtonWithTarget(platform::guard(this, [this] {
            _handleRightHomeButtonClick();
        }));
    }
    // The order of the calls is the order on screen: the header first, then the planned sections,
    // then the hierarchy button.
    addStaticHeader(_buildHeader(), nullptr);
    const RightTest test = [this](const QString& name) { return right(name); };
    // Without a user record the level falls back to 0, so plan can still run.
    const int userLevel = userOpt_ ? int(userOpt_->org_user_level()) : 0;
    const OrgDetailSeams& seams = OrgDetailSeams::shared();
    for (Section s :
         plan(test, _isCurrentOrganization(), GetData::data().isLicenceUseWallet(), userLevel, orgObjOpt_->phone_visible())) {
        // A row whose screen is not built here is not offered: it would do nothing.
        s.rows.removeIf([&seams](Row row) {
            return (row == Row::Wallet && !seams.openWallet) || (row == Row::MeetingActivity && !seams.openMeetingActivity);
        });
        // Checked a second time because removing the rows without a screen can empty a section
        // that plan had returned with rows, such as the wallet section, whose only row is Wallet.
        if (!s.rows.isEmpty()) _buildSection(s);
    }
    button_ = planButton(test);
    shownButton_ = buttonTitle(button_);
    if (button_ != HierarchyButton::None) addStaticHeader(_buildButtonWithTitle(shownButton_), nullptr);
    // Must follow the loop over the sections, since only then are both conference switches
    // registered in switches_. Without the ConfCall row there is no pair to bring into line.
    if (switches_.contains(int(Row::ConfCall))) conferencePairChanged(switches_.value(int(Row::ConfCall))->isOn());
}

// ---------------------------------------------------------------- builders

QWidget* Organization_Detail_VC::_buildHeader() {
    const auto theme = PNColor::c();
    const double w = viewWidth();
    auto* header = new QWidget;
    // Read before orgAvatarView_ is replaced below. The picture on display is carried over to the
    // new header, so a rebuild does not fall back to the organisation's local image unless the old
    // view had none.
    if (orgAvatarView_) lastAvatarImage_ = orgAvatarView_->avatarImage();
    auto* avatar = new PNAvatarView(QRectF(10, 5, kDetailAvatarSize, kDetailAvatarSize), header);
    avatar->setAvatarImage(!lastAvatarImage_.isNull() ? lastAvatarImage_ : orgObjOpt_->org_avatar_local_image());
    avatar->setAvatarPath(orgObjOpt_->org_avatar_breviary_img_url());
    if (right(QStringLiteral("edit_org_avatar"))) {
        avatar->addTarget(platform::ControlEventFlag::TouchUpInside, platform::guard(this, [this](platform::Control*) {
            _handleOrgAvatarViewClick();
        }));
    }
    orgAvatarView_ = avatar;
    const double left = PNView::rightSide(avatar) + 5;
    // The text column starts 5 to the right of the avatar and ends 10 before the edge. The avatar
    // spans 10 to 62, so at a view width of 360 the column starts at 67 and is 283 wide.
    const double maxWidth = std::max(0.0, w - left - 10);
    orgNameLbl_ = detailLabel(header, orgObjOpt_->org_name(), PNFont::font().pn_middle(), theme->pn_text_black());
    // Only narrows the label, never widens it, so a long name stays inside the header and a short
    // one keeps its natural width.
    orgNameLbl_->setFixedWidth(int(std::min<double>(orgNameLbl_->width(), maxWidth)));
    double height = PNView::bottomSide(avatar) + 5;
    const QString levelName = ShareMethods::getDisplayAdministrationName(orgObjOpt_->org_administration_name());
    adminLbl_ = nullptr;
    // In his own organisation the member finds the level in the AdminLevel row instead, so the
    // header leaves it out there. An empty level name leaves it out too, and the name is then
    // centred on the avatar.
    if (!_isCurrentOrganization() && !orgObjOpt_->org_administration_name().isEmpty()) {
        adminLbl_ = detailLabel(header, levelName, detailSystemFont(15), theme->pn_cell_desc());
        adminLbl_->setFixedWidth(int(std::min<double>(adminLbl_->width(), maxWidth)));
        const double textHeight = orgNameLbl_->height() + 2 + adminLbl_->height();
        // The height starts at 62, avatar plus margins, and grows only when both lines need more.
        // Lines of 20 and 18 make 40 with the gap, so the header stays at 62 and the text starts
        // at 11; a text block of 60 raises it to 70 and moves the avatar down to 9.
        height = std::max(height, textHeight + 10);
        const double top = (height - textHeight) / 2;
        orgNameLbl_->move(int(left), int(top));
        adminLbl_->move(int(left), int(top + orgNameLbl_->height() + 2));
        avatar->move(10, int((height - kDetailAvatarSize) / 2));
    } else {
        orgNameLbl_->move(int(left), int(PNView::center(avatar).y() - orgNameLbl_->height() / 2.0));
    }
    PNView::setSize(header, QSizeF(w, height));
    return header;
}

// Reads the label itself, so it returns what is displayed, and an empty string before the first
// build.
QString Organization_Detail_VC::headerName() const { return orgNameLbl_ ? orgNameLbl_->text() : QString(); }
QString Organization_Detail_VC::headerLevelText() const { return adminLbl_ ? adminLbl_->text() : QString(); }
// Only the three rows with a count record a subtitle, so other rows return an empty string,
// including AdminLevel, which does show a subtitle on its cell.
QString Organization_Detail_VC::rowSubtitle(Row row) const { return subtitles_.value(int(row)); }
// Null for a row that is not a switch or that the current build did not list; callers have to
// check.
PNSwitch* Organization_Detail_VC::switchOf(Row row) const { return switches_.value(int(row)); }

void Organization_Detail_VC::_buildSection(const Section& section) {
    const auto theme = PNColor::c();
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("background-color: %1;").arg(detailHex(theme->pn_header_bg())));
    PNView::setSize(header, QSizeF(viewWidth(), kDetailHeaderHeight));
    QLabel* title = detailLabel(header, section.title, PNFont::font().pn_smallest(), theme->pn_cell_desc());
    // Replaces the size that detailLabel has set: the label takes the full height of the strip,
    // which centres its text vertically.
    title->setGeometry(10, 0, int(viewWidth() - 10), int(kDetailHeaderHeight));
    addStaticHeader(header, nullptr)->setHiddenWhenEmptyCell(true);
    QStringList titles;
    for (Row row : section.rows) {
        platform::TableViewCell* cell = _buildRow(row);
        addStaticCell(cell, platform::guard(this, [this, row](StaticCellOBJ*, QObject*) {
            tapRow(row);
        }));
        // shown_ records what the row really displays. These two rows show content instead of a
        // fixed name: the industry's name from the cell's pnTitle property and the text of the
        // introduction label.
        if (row == Row::Industry || row == Row::Introduction) {
            titles << (row == Row::Introduction && introLbl_ ? introLbl_->text() : cell->property("pnTitle").toString());
        } else {
            titles << rowTitle(row);
        }
    }
    shown_.append({section.title, titles});
}

platform::TableViewCell* Organization_Detail_VC::_buildCellWithText(const QString& title, const QString& subtitle,
                                                                     bool indicator) {
    const auto theme = PNColor::c();
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Value1, QString());
    // The title and, further down, the subtitle label are left on the cell as properties, because
    // _buildSection and _buildRow need them again after the cell has been returned.
    cell->setProperty("pnTitle", title);
    if (indicator) cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    const double w = viewWidth();
    double height = kDetailRowHeight;
    QLabel* titleLbl = detailLabel(cell->contentView(), title, PNFont::font().pn_middle(), theme->pn_cell_title());
    QLabel* subLbl = nullptr;
    if (!subtitle.isEmpty()) {
        subLbl = detailLabel(cell->contentView(), subtitle, detailSystemFont(17), theme->pn_cell_desc());
        // What remains for the subtitle after 28 at the right for the indicator side, the title
        // with its margin of 15, and a gap of 10. At a width of 360 with a title 60 wide that is
        // 247. A wider subtitle wraps, and its width is fixed before adjustSize so that the height
        // is worked out for the wrapped lines.
        const double maxWidth = std::max(0.0, w - 28 - (15 + titleLbl->width()) - 10);
        if (subLbl->width() > maxWidth) {
            subLbl->setWordWrap(true);
            subLbl->setFixedWidth(int(maxWidth));
            subLbl->adjustSize();
        }
        // Keeps at least 15 of vertical space around the subtitle: up to a height of 33 the row
        // stays at 48, while a subtitle 40 high makes it 55.
        if (subLbl->height() > height - 15) height = subLbl->height() + 15;
        subLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        subLbl->move(int(w - 28 - subLbl->width()), int((height - subLbl->height()) / 2));
    }
    // Placed last, since a wrapped subtitle may have raised the height in which the title is
    // centred.
    titleLbl->move(15, int((height - titleLbl->height()) / 2));
    PNView::setSize(cell, QSizeF(w, height));
    // Stored as a QObject pointer, null when there is no subtitle. _buildRow casts it back to
    // reach the subordinate count, which can change without a rebuild.
    cell->setProperty("pnSubtitle", QVariant::fromValue(static_cast<QObject*>(subLbl)));
    return cell;
}

// The text is displayed to everyone, but only a member who may edit it sees the disclosure arrow;
// tapRow makes the same check before opening the editor. An empty introduction is shown as a
// placeholder word, so the row never looks blank.
platform::TableViewCell* Organization_Detail_VC::_setOrgIntroduction(const QString& text) {
    const auto theme = PNColor::c();
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QString());
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    if (right(QStringLiteral("edit_org_introduction")))
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    const double w = viewWidth();
    introLbl_ = detailLabel(cell->contentView(), text.isEmpty() ? QStringLiteral("无") : text, PNFont::font().pn_middle(),
                            theme->pn_cell_title());
    introLbl_->setWordWrap(true);
    introLbl_->setFixedWidth(int(std::max(0.0, w - 40)));
    introLbl_->adjustSize();
    // Short texts keep the normal row height; longer ones get 15 more than the label. A label 20
    // high gives 48, one of 60 gives 75.
    const double height = std::max(kDetailRowHeight, 5 + introLbl_->height() + 10.0);
    introLbl_->move(15, int((height - introLbl_->height()) / 2));
    PNView::setSize(cell, QSizeF(w, height));
    return cell;
}

platform::TableViewCell* Organization_Detail_VC::_buildCellSwitch(Row row, const QString& describe, bool on,
                                                                   bool enabled) {
    const auto theme = PNColor::c();
    const double w = viewWidth();
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QString());
    // A disabled switch cannot respond by itself, so its row takes the tap and shows it with grey
    // feedback; tapRow then tells the member why the setting is locked. With an enabled switch the
    // row needs no feedback.
    cell->setSelectionStyle(enabled ? platform::TableViewCell::SelectionStyle::None
                                    : platform::TableViewCell::SelectionStyle::Gray);
    QLabel* title = detailLabel(cell->contentView(), rowTitle(row), PNFont::font().pn_middle(), theme->pn_cell_title());
    title->move(15, 5);
    PNSwitch* sw = PNSwitch::switchDefalutWithFrame(QRectF(QPointF(0, 0), kDetailSwitchSize));
    sw->setParent(cell->contentView());
    // The state is set before any handler is attached, so building a row cannot reach
    // switchChanged and be mistaken for a change by the member.
    sw->setOn(on);
    sw->setEnabled(enabled);
    QLabel* desc = detailLabel(cell->contentView(), describe, PNFont::font().pn_small(), theme->pn_cell_desc());
    desc->setWordWrap(true);
    // Leaves room for the switch. At a width of 360 the description is 279 wide and ends at 294,
    // and the switch starts at 299.
    desc->setFixedWidth(int(std::max(0.0, w - 15 - kDetailSwitchSize.width() - 15)));
    desc->adjustSize();
    desc->move(15, PNView::bottomSide(title) + 5);
    const double height = PNView::bottomSide(desc) + 5;
    // The switch can be placed only now, because the row height it is centred in follows from the
    // wrapped description.
    sw->setFrame(QRectF(QPointF(w - 10 - kDetailSwitchSize.width(), (height - kDetailSwitchSize.height()) / 2),
                        kDetailSwitchSize));
    const QString glyph = switchGlyph(row);
    if (!glyph.isEmpty()) {
        // The icon follows its switch both ways: coloured while on, grey while off.
        auto* icon = new QLabel(cell->contentView());
        const auto paint = [icon, glyph, theme](bool isOn) {
            icon->setPixmap(QPixmap::fromImage(PNIcon::imageWithCode(
                glyph, isOn ? PNString::color(theme->pn_tongxunlu_user_mode()) : QColor(Qt::gray), kDetailIconSize)));
            icon->setProperty("on", isOn);
        };
        paint(on);
        iconPainters_.insert(int(row), paint);
        icon->setGeometry(int(PNView::rightSide(title) + 5), int(PNView::center(title).y() - kDetailIconSize / 2),
                          int(kDetailIconSize), int(kDetailIconSize));
        QPointer<PNSwitch> weakSwitch(sw);
        sw->onValueChanged([paint, weakSwitch] {
            if (weakSwitch) paint(weakSwitch->isOn());
        });
    }
    PNView::setSize(cell, QSizeF(w, height));
    QPointer<PNSwitch> weak(sw);
    // This is a second handler on a switch that may already have the icon's, so it relies on
    // onValueChanged adding handlers rather than replacing them. The weak pointer keeps the
    // handler from owning the switch.
    sw->onValueChanged(platform::guard(this, [this, weak, row] {
        if (weak) switchChanged(row, weak->isOn());
    }));
    switches_.insert(int(row), sw);
    return cell;
}

QWidget* Organization_Detail_VC::_buildButtonWithTitle(const QString& title) {
    const double w = viewWidth();
    auto* block = new QWidget;
    platform::Button* button = UICommonButton::buildCommonButtonWithTitle(title);
    button->setParent(block);
    button->setGeometry(5, 15, int(w - 10), 46);
    button->onTouchUpInside(platform::guard(this, [this] {
        tapButton();
    }));
    PNView::setSize(block, QSizeF(w, 15 + 46 + 15));
    return block;
}

platform::TableViewCell* Organization_Detail_VC::_buildRow(Row row) {
    const auto& org = *orgObjOpt_;
    const auto mine = userOpt_;
    switch (row) {
    case Row::Industry: {
        // An industry that cannot be found is shown as a public organisation, so the row always
        // has a title. It has no arrow and no selection, as tapRow has nothing to open for it.
        const auto industry = IndustryManager::shareInstance().getIndustryModelById(org.industry_id(), uid_);
        auto* cell = _buildCellWithText(industry ? industry->name : QStringLiteral("公共组织"), {}, false);
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        return cell;
    }
    case Row::Introduction: return _setOrgIntroduction(org.org_introduction());
    case Row::Members:
    case Row::Superiors:
    case Row::Subordinates: {
        const qint64 n = row == Row::Members ? org.count() : row == Row::Superiors ? org.higher_org_count() : org.lower_org_count();
        subtitles_.insert(int(row), countText(n));
        auto* cell = _buildCellWithText(rowTitle(row), countText(n), true);
        if (row == Row::Subordinates) {
            // Kept so that localOrganizationUpdated can change the number in place, without
            // building the table again.
            subOrgCell_ = cell;
            subOrgCountLbl_ = qobject_cast<QLabel*>(cell->property("pnSubtitle").value<QObject*>());
        }
        return cell;
    }
    case Row::AdminLevel:
        return _buildCellWithText(rowTitle(row), ShareMethods::getDisplayAdministrationName(org.org_administration_name()),
                                  true);
    default: break;
    }
    if (!isSwitchRow(row)) return _buildCellWithText(rowTitle(row), {}, true);
    bool enabled = true;
    // These three rows are listed for every member of his own organisation, so the right to change
    // them is tested here. Calling out additionally needs conference calls to be on in the stored
    // organisation: with the right but use_recallphone() false, its switch starts disabled. The
    // remaining switches keep enabled true, since plan lists them either with their right or as
    // the member's personal choice.
    if (row == Row::ConfCall) enabled = right(QStringLiteral("set_use_recallphone"));
    if (row == Row::ConfCallOut) enabled = right(QStringLiteral("set_use_recallphone_out")) && org.use_recallphone();
    if (row == Row::MutualCall) enabled = right(QStringLiteral("set_phone_visible"));
    return _buildCellSwitch(row, switchDescription(row), storedOn(row), enabled);
}

// The first five settings belong to the organisation and the last five to the member's own record
// in it. When the record concerned is missing the switch is drawn as off.
bool Organization_Detail_VC::storedOn(Row row) const {
    const auto& org = orgObjOpt_;
    const auto& me = userOpt_;
    switch (row) {
    case Row::MeetingMode: return org && org->chat_mode() == CD_Organization::kChatModeMeeting;
    case Row::ConfCall: return org && org->use_recallphone();
    case Row::ConfCallOut: return org && org->use_recallphone_out();
    case Row::MutualCall: return org && org->phone_visible();
    case Row::WalletShare: return org && org->share_wallet_to_lower_org_all();
    case Row::Invisible: return me && me->org_user_visible();
    case Row::BlockMsg: return me && me->org_black_msg();
    case Row::Ring: return me && me->whether_the_bell();
    case Row::Vibration: return me && me->whether_vibration();
    case Row::NoDisturb: return me && me->org_no_disturb();
    default: return false;
    }
}

// ---------------------------------------------------------------- rows and actions

void Organization_Detail_VC::tapRow(Row row) {
    if (!orgObjOpt_) return;
    const auto org = orgObjOpt_;
    const OrgDetailSeams& seams = OrgDetailSeams::shared();
    switch (row) {
    case Row::Introduction: {
        if (!right(QStringLiteral("edit_org_introduction"))) return;
        auto* vc = new Organization_ModifyIntro_VC;
        vc->setOpt_org_id(orgIdOpt_);
        vc->setUid(uid_);
        vc->setOrgId(orgId_);
        vc->setLevel(level_);
        vc->setDirect(direct_);
        vc->setModifyCallback(platform::guard(this, [this](const QString& text) {
            if (!introLbl_) return;
            _rebuild();
            Q_UNUSED(text);
        }));
        BaseViewController::pushViewController(vc, true);
        return;
    }
    case Row::Wallet:
        if (seams.openWallet) seams.openWallet(orgIdOpt_);
        return;
    case Row::Members: {
        auto* vc = new Organization_MemberList_VC;
        vc->setOpt_org_id(orgIdOpt_);
        vc->setOrgId(orgId_);
        vc->setUid(uid_);
        BaseViewController::pushViewController(vc, org->org_name());
        return;
    }
    case Row::Superiors: {
        // With a count of zero a short notice replaces the push, so the member does not land on an
        // empty list.
        if (org->higher_org_count() == 0) {
            UINotify::notifyBottomWithText(QStringLiteral("暂无上级组织"));
            return;
        }
        auto* vc = new Organization_UpperListViewController;
        vc->setOpt_org_id(orgIdOpt_);
        vc->setUid(uid_);
        vc->setOrgId(orgId_);
        // The level is handed on unchanged, here and for the subordinates; the step is counted in
        // viewDidLoad of the detail page that is opened with a direction other than 0.
        vc->setLevel(level_);
        vc->setDirect(1);
        BaseViewController::pushViewController(vc, true);
        return;
    }
    case Row::Subordinates: {
        if (org->lower_org_count() == 0) {
            UINotify::notifyBottomWithText(QStringLiteral("暂无下级组织"));
            return;
        }
        auto* vc = new Organization_LowerList_VC;
        vc->setOpt_org_id(orgIdOpt_);
        vc->setUid(uid_);
        vc->setOrgId(orgId_);
        vc->setLevel(level_);
        vc->setDirect(-1);
        BaseViewController::pushViewController(vc, true);
        // The flag holds the page to one registration however often the list is opened. With two,
        // a single dismissal would take two off the displayed count. localOrganizationUpdated
        // clears the flag, so the next opening registers again.
        if (!observingLower_) {
            observingLower_ = true;
            platform::NotificationCenter::defaultCenter().addObserver(
                this, kLocalOrganizationUpdated, platform::guard(this, [this](const platform::Notification&) {
                    localOrganizationUpdated();
                }));
        }
        return;
    }
    case Row::MeetingActivity:
        if (seams.openMeetingActivity) seams.openMeetingActivity(orgIdOpt_);
        return;
    case Row::AddMember:
        if (seams.openAddPeople) seams.openAddPeople(orgIdOpt_);
        return;
    case Row::AdminLevel:
        // The row is listed for every member of the organisation, so the right is tested at the
        // tap, and those without it are told that only administrators may do this.
        if (!right(QStringLiteral("set_administrative_level"))) {
            UINotify::notifyBottomWithText(kAdminOnlyText);
        } else if (seams.openLevelPicker) {
            seams.openLevelPicker(orgIdOpt_, org->org_administration_name());
        }
        return;
    case Row::Remark: {
        auto* vc = new Organization_UserRename_VC;
        vc->uid = uid_;
        vc->orgid = orgIdOpt_;
        BaseViewController::pushViewController(vc, true);
        return;
    }
    case Row::DeleteHistory: _deleteChatMessage(); return;
    case Row::Export: {
        // The handler runs only after the member confirms, so it holds a copy of the id and needs
        // nothing from the page.
        const QString orgId = org->org_id();
        AlertView_Alert::alertYesAndNoWithTitle(
            kDetailNotice, QStringLiteral("确定把组织成员的电话号码导出为通讯录文件"))
            ->setConfirmHandler(
                [orgId] { ShareMethods::exportTelephoneToAddressBookWithOrgId(orgId); });
        return;
    }
    case Row::ConfCall:
    case Row::MutualCall:
    case Row::WalletShare: {
        const char* needed = row == Row::ConfCall     ? "set_use_recallphone"
                             : row == Row::MutualCall ? "set_phone_visible"
                                                      : "set_share_wallet_to_lower_org_all";
        // Only explains a locked switch. A member with the right changes the setting on the switch
        // itself, and his tap on the row does nothing.
        if (!right(QString::fromLatin1(needed))) UINotify::notifyBottomWithText(kAdminOnlyText);
        return;
    }
    case Row::ConfCallOut: {
        // Two things can block calling out, and the missing right is reported first because
        // turning on conference calls would not help then. The second test reads the switch on
        // screen rather than the stored organisation, so it follows what the member sees at that
        // moment.
        const PNSwitch* conf = switchOf(Row::ConfCall);
        const bool may = right(QStringLiteral("set_use_recallphone_out"));
        if (!may) UINotify::notifyBottomWithText(kAdminOnlyText);
        else if (conf && !conf->isOn()) UINotify::notifyBottomWithText(QStringLiteral("开启此功能需要开启会议电话功能"));
        return;
    }
    default: return;
    }
}

void Organization_Detail_VC::tapButton() {
    switch (button_) {
    case HierarchyButton::Dismiss: _onDismissSubOrganization(); break;
    case HierarchyButton::Apply: _onApplySubOrganization(); break;
    case HierarchyButton::SearchSuperior: _onSearchSuperOrganization(); break;
    case HierarchyButton::None: break;
    }
}

void Organization_Detail_VC::tapAvatar() {
    if (right(QStringLiteral("edit_org_avatar"))) _handleOrgAvatarViewClick();
}

void Organization_Detail_VC::localOrganizationUpdated() {
    // Unregistering first makes this a single response per opening of the subordinate list. The
    // count is then lowered by one and held at zero: 3 becomes 2, and 0 stays 0.
    platform::NotificationCenter::defaultCenter().removeObserver(this, kLocalOrganizationUpdated);
    observingLower_ = false;
    if (!orgObjOpt_) return;
    // Shown until the next build reads the organisation again; not saved here.
    orgObjOpt_->setLower_org_count(std::max<qint64>(0, orgObjOpt_->lower_org_count() - 1));
    const QString text = countText(orgObjOpt_->lower_org_count());
    subtitles_.insert(int(Row::Subordinates), text);
    if (subOrgCountLbl_) {
        subOrgCountLbl_->setText(text);
        subOrgCountLbl_->adjustSize();
    }
}

void Organization_Detail_VC::_deleteChatMessage() {
    // The id is copied for the confirm handler, with the id given to the page as fallback while no
    // organisation is loaded.
    const QString orgId = orgObjOpt_ ? orgObjOpt_->org_id() : orgIdOpt_;
    AlertView_Alert::alertYesAndNoWithTitle(kDetailNotice,
                                            QStringLiteral("将删除该组织的所有聊天记录"))
        ->setConfirmHandler([orgId] {
            // Looked up after the confirmation, so a message that arrived while the question was
            // open is taken into account. Its messageId goes with the request; with no stored
            // message there is no id to send, and the member gets a notice instead.
            const QVariantMap newest = OrgMemberChat::getTheOrganizationLastMessage(orgId);
            if (newest.isEmpty()) {
                UINotify::notifyBottomWithText(QStringLiteral("当前无聊天记录"));
                return;
            }
            GetData::data().deleteAllMessage(QStringLiteral("api.msgHandler.delete_normal_msg_all"),
                                             {{QStringLiteral("my_uid"), StorageSession::myUid()},
                                              {QStringLiteral("catagory"), QStringLiteral("org")},
                                              {QStringLiteral("msg_id"), newest.value(QStringLiteral("messageId")).toString()}},
                                             orgId);
        });
}

void Organization_Detail_VC::_onDismissSubOrganization() {
    const QString message = QStringLiteral("确定解除组织关系?");
    AlertView_Alert::alertYesAndNoWithTitle(
        kDetailNotice, message, platform::guard(this, [this, message] {
            // Asked twice, the second time with the confirming button on the right.
            const auto dismiss = platform::guard(this, [this] {
                // The page waits for the answer: a refusal keeps it with the server's text, so
                // that the member never believes in a dismissal that did not happen.
                const auto showDetail = platform::guard(this, [this] { gotoDetailView(); });
                // The reply handler captures showDetail and not the page, so a successful
                // dismissal is still announced to the pages below when this one has been closed in
                // the meantime. On failure neither the notification nor the return happens.
                OrganizationNetManage::dismissSubordinateOrganiztion(
                    uid_, orgId_, orgIdOpt_, [showDetail](const RtData& outcome) {
                        if (!outcome.status()) {
                            AlertView_Alert::alertWithRtdata(outcome);
                            return;
                        }
                        platform::NotificationCenter::defaultCenter().post(kLocalOrganizationUpdated);
                        showDetail();
                    });
            });
            AlertView_Alert::alertWithTitle(
                kDetailNotice, message,
                {{QStringLiteral("取消"), {}}, {QStringLiteral("确定"), dismiss}}, nullptr);
        }));
}

void Organization_Detail_VC::_onApplySubOrganization() {
    auto* vc = new Organization_ApplySubordinateViewController;
    vc->setUid(uid_);
    vc->setOrgId(orgId_);
    vc->setOpt_org_id(orgIdOpt_);
    BaseViewController::pushViewController(vc, true);
}

void Organization_Detail_VC::_onSearchSuperOrganization() {
    auto* vc = new Organization_SearchSuperiorViewController;
    vc->setUid(uid_);
    vc->setOrgId(orgId_);
    vc->setOpt_org_id(orgIdOpt_);
    vc->setDirect(1);
    vc->setLevel(level_);
    BaseViewController::pushViewController(vc, true);
}

void Organization_Detail_VC::_handleOrgAvatarViewClick() {
    // The avatar's tap target has tested the right already; this adds the level. A level of 300
    // passes, 299 does not, and neither does a missing user record.
    if (!userOpt_ || userOpt_->org_user_level() < kDetailManagerLevel) return;
    const auto edit = OrgDetailSeams::shared().editAvatar;
    if (!edit) return;
    PicturePicker& picker = PicturePicker::shared();
    picker.setAllowsEditing(true);
    picker.setSourceTypeTitle(QStringLiteral("修改组织头像"));
    // The picture is for the organisation shown, whichever organisation the walk began in.
    const QString uid = uid_, orgId = orgIdOpt_;
    picker.setPickCallback([edit, uid, orgId](const QImage& picture, PicturePicker*) {
        // A null picture is ignored, so the avatar is never replaced by nothing.
        if (!picture.isNull()) edit(picture, uid, orgId);
    });
}

void Organization_Detail_VC::_handleRightHomeButtonClick() {
    if (auto* nav = rootNavController())
        PNNavigationController::popToViewControllerAscendingByClass<Organization_Detail_VC>(nav, true);
}

void Organization_Detail_VC::gotoDetailView() {
    platform::NavigationController* nav = rootNavController();
    if (!nav) return;
    const auto stack = nav->viewControllers();
    // Starts one below the top of the stack and goes down, so it finds the nearest earlier detail
    // page. With detail, list, detail on the stack, i runs from 1 to 0 and the first page is the
    // target. If there is none, the member stays where he is.
    for (int i = int(stack.size()) - 2; i >= 0; --i) {
        // Compares the exact class, so a page of a class derived from this one that has its own
        // meta-object would not be taken as the target.
        if (stack[i]->metaObject() == &Organization_Detail_VC::staticMetaObject) {
            nav->popToViewController(stack[i], true);
            return;
        }
    }
}
