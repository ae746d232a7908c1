/*
 * Shows the origin and the properties of an announcement as a static table. Loading the view asks
 * for the detail by announceId and orgId; the answer is stored in announceDetailModel and the
 * whole table is built from it. The properties come from annModel instead, so the host has to set
 * that and both ids before the view loads. The last section depends on the user's own level in the
 * organisation and on the detail.
 */
#include "AnnmentOriginal_VC.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "Logic/AnnouncementManager.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "OrganizationDetailCell.h"
#include "OrganizationFromDicCell.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"

namespace {

constexpr double kOriginRowHeight = 60;
constexpr double kPropertyRowHeight = 50;

// Wraps a plain widget as a table row of the same size. The cell becomes the body's parent and so
// its owner; setParent() hides a widget, which is why show() follows it.
platform::TableViewCell* originRowOf(QWidget* body) {
    auto* cell = new UITableViewCellEx;
    cell->resize(body->size());
    body->setParent(cell);
    body->move(0, 0);
    body->show();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    return cell;
}

// An unknown code gives an empty name, and so does text that is not a number, since toInt() then
// returns 0. The caller leaves such codes out.
QString levelName(int code) {
    switch (code) {
        case 400: return QStringLiteral("主管");
        case 300: return QStringLiteral("协管");
        case 200: return QStringLiteral("VIP");
        case 100: return QStringLiteral("普通成员");
        default: return {};
    }
}

}  // namespace

AnnmentOriginal_VC::AnnmentOriginal_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

QString AnnmentOriginal_VC::stringSendtoLevelsWithModel(const AnnouncementModel& model) {
    QStringList names;
    for (const QString& code : model.to_org_user_levels) {
        const QString name = levelName(code.trimmed().toInt());
        if (!name.isEmpty()) names << name;
    }
    // The names keep the order of the codes: "300", "400" reads "协管、主管". Codes without a name do
    // not count, so a list of nothing but unknown codes also reads as all members.
    if (names.size() == 4 || names.isEmpty()) return kAllMembers;
    return names.join(QStringLiteral("、"));
}

QString AnnmentOriginal_VC::stringVaildTimeWithModel(const AnnouncementModel& model) {
    // The time is in milliseconds since 1970, and 0 stands for no end.
    if (model.be_overdue_time == 0) return kForever;
    return QDateTime::fromMSecsSinceEpoch(qint64(model.be_overdue_time)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void AnnmentOriginal_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    arrRelayOrg.clear();
    getAnnounceDetailFromNetAndRefresh();
}

void AnnmentOriginal_VC::getAnnounceDetailFromNetAndRefresh() {
    AnnouncementManager::shareInstance().getAnnouncementDetailByID(announceId, orgId, platform::guard(this, [this](const AnnouncementDetailModel& d) {
        announceDetailModel = d;
        createView();
    }));
}

// Does nothing until a detail has arrived. It empties the table and arrRelayOrg before filling
// them, so it can run again for a newer detail without doubling rows. Each header is added before
// the rows that belong under it.
void AnnmentOriginal_VC::createView() {
    if (!announceDetailModel) return;
    const AnnouncementDetailModel& d = *announceDetailModel;
    const double width = viewWidth();
    arrRelayOrg.clear();
    tableItems().clear();

    addStaticHeader(UIStaticTableView::newHeaderViewWithTitle(QStringLiteral("公告发布组织详情")), nullptr);
    auto* original = new OrganizationDetailCell(QRectF(0, 0, width, kOriginRowHeight));
    original->setInfo(d.original_org_name, QStringLiteral("发布人:%1").arg(d.original_user_name),
                      d.original_org_notice_board_create_time, d.original_org_avatar_original_img_url);
    addStaticCell(originRowOf(original), nullptr);

    addStaticHeader(UIStaticTableView::newHeaderViewWithTitle(QStringLiteral("公告来源组织详情")), nullptr);
    auto* relay = new OrganizationDetailCell(QRectF(0, 0, width, kOriginRowHeight));
    relay->setInfo(d.relay_org_name, QStringLiteral("下发人:%1").arg(d.relay_user_name),
                   d.relay_org_notice_board_relay_time, d.relay_org_avatar_original_img_url);
    addStaticCell(originRowOf(relay), nullptr);

    addStaticHeader(UIStaticTableView::newHeaderViewWithTitle(QStringLiteral("公告属性")), nullptr);
    // One row of title and value, without the accessory view. It captures the locals by reference
    // and is used only inside this method.
    const auto property = [&](const QString& title, const QString& desc) {
        auto* row = new AnnouncementHeaderView(QRectF(0, 0, width, kPropertyRowHeight));
        row->hiddenAccessoryView();
        QFont f = row->titleLbl()->font();
        f.setPixelSize(16);
        row->titleLbl()->setFont(f);
        row->titleLbl()->setText(title);
        row->describeLbl()->setText(desc);
        addStaticCell(originRowOf(row), nullptr);
    };
    property(QStringLiteral("发送给"), stringSendtoLevelsWithModel(annModel));
    property(QStringLiteral("有效期至"), stringVaildTimeWithModel(annModel));

    const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    // Level 100 is an ordinary member, so 200, 300 and 400 pass. A user with no member record in
    // this organisation does not get the section, nor does anyone when is_directly_status is not
    // set.
    if (member && member->org_user_level() > 100 && d.is_directly_status) {
        addStaticHeader(UIStaticTableView::newHeaderViewWithTitle(QStringLiteral("已下发到")), nullptr);
        // When the announcement went to all lower organisations, one centred line replaces the
        // list and arrRelayOrg stays empty.
        if (d.this_is_relay_this_org_notice_board_all) {
            auto* all = new UITableViewCellEx;
            all->resize(int(width), 44);
            all->setAttribute(Qt::WA_StyledBackground, true);
            all->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNColor::c()->pn_cell_bg_n()));
            auto* label = new QLabel(kAllLower, all);
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(0, 0, int(width), 44);
            all->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
            addStaticCell(all, nullptr);
        } else {
            for (const QVariant& entry : d.this_lower_directly_under_level_org_list) {
                const QVariantMap org = entry.toMap();
                // A missing key reads as false, so an organisation is listed only when it is
                // explicitly marked as relayed. arrRelayOrg ends up with the same entries as the
                // rows, in the same order.
                if (!org.value(QStringLiteral("is_relay_already")).toBool()) continue;
                arrRelayOrg << org;
                auto* cell = new OrganizationFromDicCell;
                cell->setInfo(org);
                cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
                addStaticCell(cell, nullptr);
            }
        }
    }
    if (tableView()) tableView()->reloadData();
}
