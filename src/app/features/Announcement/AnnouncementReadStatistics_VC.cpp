#include "AnnouncementReadStatistics_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "AnnouncementReadUsers_VC.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/AnnouncementCommentLogic.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_Statistics.h"
#include "stores/CD_Org_Ann_StatisticsManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/NavigationController.h"

namespace {

// A row holding a ready view, as high as the view, with a line at its bottom.
platform::TableViewCell* statisticsRow(QWidget* body, double width) {
    auto* cell = new UITableViewCellEx;
    cell->resize(int(width), body->height());
    body->setParent(cell);
    body->move(0, 0);
    body->show();
    PNView::attachTableViewLine(cell, QPointF(0, body->height() - 0.5), width,
                                PNString::color(PNColor::c()->pn_cell_line()));
    return cell;
}

QString orgNameOf(const QString& orgId) {
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    return org ? org->org_name() : QString();
}

}  // namespace

AnnouncementReadStatistics_VC::AnnouncementReadStatistics_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

void AnnouncementReadStatistics_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    getAnnounceStatisticsFromNetAndRefresh();
    if (!isRoot) attachRightHomeButtonWithTarget([this] { _handleRightHomeButtonClick(); });
}

void AnnouncementReadStatistics_VC::getAnnounceStatisticsFromNetAndRefresh() {
    AnnouncementCommentLogic::getAnnouncementStatisticsContainDirectByOrgId(
        orgId, ori_notice_id, platform::guard(this, [this](auto model) { createViewByCurStatisticsModel(model); }));
}

QWidget* AnnouncementReadStatistics_VC::_buildHeaderViewWithTitle(const QString& title, const QString& desc) const {
    const double width = viewWidth();
    auto* block = new QWidget;
    block->setAttribute(Qt::WA_StyledBackground, true);
    block->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNColor::c()->pn_page_dark_bg()));
    auto* titleLbl = new QLabel(block);
    titleLbl->setObjectName(QStringLiteral("title"));
    titleLbl->setTextFormat(Qt::PlainText);
    titleLbl->setWordWrap(true);
    titleLbl->setFont(PNFont::font().pn_middle());
    titleLbl->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_cell_title()));
    titleLbl->setText(title);
    titleLbl->setFixedWidth(int(width - 45));
    titleLbl->setMaximumHeight(QFontMetrics(titleLbl->font()).lineSpacing() * 2 + 2);
    titleLbl->adjustSize();
    titleLbl->move(15, 7);
    auto* descLbl = new QLabel(block);
    descLbl->setObjectName(QStringLiteral("desc"));
    descLbl->setTextFormat(Qt::PlainText);
    descLbl->setWordWrap(true);
    descLbl->setFont(PNFont::font().pn_small());
    descLbl->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_cell_desc()));
    descLbl->setText(desc);
    descLbl->setFixedWidth(int(width - 30));
    descLbl->adjustSize();
    descLbl->move(15, titleLbl->geometry().bottom() + 1 + 6);
    block->resize(int(width), descLbl->geometry().bottom() + 1 + 7);
    return block;
}

void AnnouncementReadStatistics_VC::createViewByCurStatisticsModel(const std::shared_ptr<CD_Org_Ann_Statistics>& model) {
    const double width = viewWidth();
    const auto stored = AnnouncementChatManager::getModelByID(ori_notice_id);
    const qint64 replies = stored ? stored->reply_user_count : 0;
    const qint64 comments = stored ? stored->total_comment_number : 0;
    const int sent = model ? model->send_total_user_count() : 0;
    const int read = model ? model->had_read_total_user_count() : 0;

    auto* overview = statisticsRow(_buildHeaderViewWithTitle(kOverviewTitle, QStringLiteral("共发送给%1人，已读%2人，%3人回复，%4条评论")
                                                                                 .arg(sent).arg(read).arg(replies).arg(comments)),
                                   width);
    overview->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    addStaticCell(overview, nullptr);
    auto* own = statisticsRow(
        _buildHeaderViewWithTitle(QStringLiteral("本组织(%1)").arg(orgNameOf(model ? model->org_id() : orgId)),
                                  QStringLiteral("共发送给%1人，已读%2人。")
                                      .arg(model ? model->send_my_org_user_count() : 0)
                                      .arg(model ? model->had_read_my_org_user_count() : 0)),
        width);
    own->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    addStaticCell(own, platform::guard(this, [this](StaticCellOBJ*, QObject*) { openOwnOrganisation(); }));

    if (model && model->direct_under_level_count() != 0) {
        auto* direct = statisticsRow(_buildHeaderViewWithTitle(kDirectTitle, QStringLiteral("共发送给%1个直属下级组织，共%2人，已读%3人。")
                                                                                  .arg(model->direct_under_level_count())
                                                                                  .arg(model->send_du_org_user_count())
                                                                                  .arg(model->had_read_du_org_user_count())),
                                     width);
        direct->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        addStaticCell(direct, nullptr);
        for (const QVariant& id : model->directly_under_level_orgs_id()) {
            const QString subId = id.toString();
            const auto org = CD_OrganizationManager::getOrganizationByOrgId(subId);
            const auto sub = CD_Org_Ann_StatisticsManager::getModelByAnnounceId(ori_notice_id, subId);
            auto* row = new QWidget;
            row->resize(int(width), int(kOrgRowHeight));
            auto* avatar = new PNAvatarView(QRectF(15, 9.5, 37, 37), row);
            if (org) {
                avatar->setAvatarImage(org->org_avatar_local_image());
                avatar->setAvatarPath(org->org_avatar_original_img_url());
            }
            QWidget* text = _buildHeaderViewWithTitle(org ? org->org_name() : QString(),
                                                      QStringLiteral("共发送%1人，已读%2人。")
                                                          .arg(sub ? sub->send_total_user_count() : 0)
                                                          .arg(sub ? sub->had_read_total_user_count() : 0));
            text->setParent(row);
            text->setStyleSheet(QStringLiteral("background: transparent;"));
            text->move(int(avatar->geometry().right() + 1 + 5), int((kOrgRowHeight - text->height()) / 2));
            auto* cell = statisticsRow(row, width);
            cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
            addStaticCell(cell, platform::guard(this, [this, subId](StaticCellOBJ*, QObject*) { openSubordinate(subId); }));
        }
    }
    if (tableView()) tableView()->reloadData();
}

void AnnouncementReadStatistics_VC::openOwnOrganisation() {
    auto* users = new AnnouncementReadUsers_VC;
    users->annModel = annModel;
    users->orgid = orgId;
    users->ori_ann_id = ori_notice_id;
    pushViewController(users, QStringLiteral("本组织"));
}

void AnnouncementReadStatistics_VC::openSubordinate(const QString& subOrgId) {
    auto* next = new AnnouncementReadStatistics_VC;
    next->annModel = annModel;
    next->ori_notice_id = ori_notice_id;
    next->orgId = subOrgId;
    next->isRoot = false;
    // Straight on the stack: a statistics screen opens over another one.
    if (auto* nav = rootNavController()) nav->pushViewController(next, true);
}

void AnnouncementReadStatistics_VC::_handleRightHomeButtonClick() {
    platform::NavigationController* nav = rootNavController();
    if (!nav) return;
    // The nearest detail screen below, found by its class.
    const QList<platform::ViewController*> stack = nav->viewControllers();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i]->inherits(homeScreenClass.constData())) {
            nav->popToViewController(stack[i], true);
            return;
        }
    }
}
