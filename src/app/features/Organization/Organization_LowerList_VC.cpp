#include "Organization_LowerList_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/OrganizationNetManage.h"
#include "OrganizationListCell.h"
#include "Organization_Detail_VC.h"
#include "Organization_SearchLower_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewEx.h"

namespace {

constexpr int kLowerVipLevel = 200;

QLabel* lowerLabel(QWidget* parent, const QString& text, const QFont& font, const QString& hex, double maxWidth) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(true);
    l->setText(text);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(hex).name()));
    // Wrapped within the whole width: a wrapping label left to size itself picks a quarter of
    // it for a short text and broke "直属下级组织" inside the word.
    l->resize(int(maxWidth), l->heightForWidth(int(maxWidth)));
    return l;
}

// A figure as the server sends it, number or text.
QString figure(const QVariantMap& data, const char* key) { return data.value(QString::fromLatin1(key)).toString(); }

}  // namespace

Organization_LowerList_VC::Organization_LowerList_VC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

Organization_LowerList_VC::~Organization_LowerList_VC() = default;

void Organization_LowerList_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_page_light_bg()).name()));
    attachRightMenuButtonWithTarget(platform::guard(this, [this] {
        handleSearchBtn();
    }));
    refreshData(isNoRepeat_);
}

void Organization_LowerList_VC::refreshData(bool noRepeat) {
    const std::weak_ptr<int> alive = life_;
    auto take = platform::guard(this, [this, alive, noRepeat](const QVariant& data) {
        if (!alive.lock()) return;
        isNoRepeat_ = noRepeat;
        takeStatistics(data.toMap());
    });
    if (noRepeat) OrganizationNetManage::getDirectorOrgListAndStatisticsNoRepeatByOrgId(optOrgId_, take);
    else OrganizationNetManage::getDirectorOrgListAndStatistics(uid_, optOrgId_, take);
}

AlertActions Organization_LowerList_VC::menuActions() {
    AlertActions items;
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(uid_, optOrgId_);
    if (mine && mine->org_user_level() >= kLowerVipLevel) {
        items.append({kSearchItem, [this] {
                          auto* vc = new Organization_SearchLower_VC;
                          vc->setUid(uid_);
                          vc->setOrgId(orgId_);
                          vc->setOpt_org_id(optOrgId_);
                          vc->setDirect(1);
                          vc->setLevel(level_);
                          BaseViewController::pushViewController(vc, true);
                      }});
    }
    // Either mode's item switches to the other.
    items.append(
        {isNoRepeat_ ? kRepeatItem : kNoRepeatItem, [this] { refreshData(!isNoRepeat_); }});
    return items;
}

QStringList Organization_LowerList_VC::menuItems() { return alertActionTexts(menuActions()); }

AlertView_Choose* Organization_LowerList_VC::handleSearchBtn() {
    return AlertView_Choose::alertWithTitle(QStringLiteral("功能"), menuActions(), this);
}

void Organization_LowerList_VC::takeStatistics(const QVariantMap& data) {
    // Bad input (no list, or not a list) is an empty list. The rows shown so far stay held
    // while the reply is stored: the objects they hold are the live ones the save refills, so
    // it need not make them again from the file; organisations stored as the reply has them
    // are not made at all until their rows are shown.
    auto rows =
        CD_OrganizationManager::saveListWithDictionaries(data.value(QStringLiteral("direct_lower_orgs")).toList());
    parseStatistic(data);
    _loadOrganizationCells(std::move(rows));
}

// The headers are made anew; the table is reloaded once the rows are in.
void Organization_LowerList_VC::parseStatistic(const QVariantMap& data) {
    tableItems().clear();
    headerTexts_.clear();
    const QString all = QStringLiteral("总成员%1个,其中下级组织%2个,成员%3人")
                            .arg(figure(data, "org_user_count_all"), figure(data, "lower_org_count_all"),
                                 figure(data, "lower_org_user_count_all"));
    const QString direct =
        QStringLiteral("%1个组织,共%2个成员").arg(figure(data, "lower_org_count"), figure(data, "lower_org_user_count"));
    headerTexts_ << all << direct;
    addStaticHeader(_buildHeaderViewWithTitle(QStringLiteral("组织概况"), all), nullptr);
    addStaticHeader(_buildHeaderViewWithTitle(QStringLiteral("直属下级组织"), direct), nullptr);
}

QWidget* Organization_LowerList_VC::_buildHeaderViewWithTitle(const QString& title, const QString& desc) {
    const auto theme = PNColor::c();
    const double w = viewWidth();
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_page_light_bg()).name()));
    QLabel* t = lowerLabel(header, title, PNFont::font().pn_middle(), theme->pn_cell_title(), w - 30);
    t->move(15, 6);
    QLabel* d = lowerLabel(header, desc, PNFont::font().pn_small(), theme->pn_cell_desc(), w - 30);
    d->move(15, PNView::bottomSide(t) + 4);
    PNView::setSize(header, QSizeF(w, PNView::bottomSide(d) + 6));
    return header;
}

// By pinyin without regard to case, as UserHelper::sortedOrganizationsWithOrganizations orders
// organisations, here by the sort keys the rows carry.
void Organization_LowerList_VC::_loadOrganizationCells(QList<CD_OrganizationManager::ListedOrganization> rows) {
    QList<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) keyed.append({rows[i].pinyin.toLower(), i});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows_.clear();
    rows_.reserve(rows.size());
    for (const auto& entry : std::as_const(keyed)) rows_.append(std::move(rows[entry.second]));
    if (tableView()) tableView()->reloadData();
}

std::shared_ptr<CD_Organization> Organization_LowerList_VC::rowAt(int row) const {
    if (row < 0 || row >= rows_.size()) return nullptr;
    auto& entry = rows_[row];
    if (!entry.org) entry.org = CD_OrganizationManager::getOrganizationByOrgId(entry.orgId);
    return entry.org;
}

Organization_LowerList_VC::Orgs Organization_LowerList_VC::rows() const {
    Orgs out;
    out.reserve(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i) out.append(rowAt(i));
    return out;
}

namespace {
// The section of the direct subordinates' rows, under the second header.
constexpr int kLowerRowsSection = 1;
const QString kLowerCellId = QStringLiteral("lowerOrgCell");
}  // namespace

int Organization_LowerList_VC::numberOfRows(platform::TableView* tv, int section) {
    if (section == kLowerRowsSection && tableItems().size() > kLowerRowsSection) return int(rows_.size());
    return BaseStaticTable_VC::numberOfRows(tv, section);
}

platform::TableViewCell* Organization_LowerList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    if (ip.section != kLowerRowsSection) return BaseStaticTable_VC::cellForRow(tv, ip);
    // Rows taken off screen (or by a reload) are reused for the rows coming on.
    auto* cell = qobject_cast<OrganizationListCell*>(tv->dequeueReusableCell(kLowerCellId));
    if (!cell) {
        cell = new OrganizationListCell(platform::TableViewCell::Style::Default, kLowerCellId);
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        cell->setShowLowerCount(true);
    }
    cell->setModel(rowAt(ip.row));
    PNView::setSize(cell, QSizeF(viewWidth(), kRowHeight));
    return cell;
}

qreal Organization_LowerList_VC::heightForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    if (ip.section == kLowerRowsSection) return kRowHeight;
    return BaseStaticTable_VC::heightForRow(tv, ip);
}

void Organization_LowerList_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    if (ip.section != kLowerRowsSection) return BaseStaticTable_VC::didSelectRow(tv, ip);
    tv->deselectRow(ip, true);
    selectRow(ip.row);
}

void Organization_LowerList_VC::selectRow(int row) {
    const auto org = rowAt(row);
    if (org) Organization_Detail_VC::openFromWalk(uid_, orgId_, org->org_id(), level_, direct_, orgRelation_);
}
