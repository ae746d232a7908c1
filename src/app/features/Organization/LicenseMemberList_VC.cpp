/*
 * Lists the people returned for one scope and lets the user revoke their rights through a menu and
 * a confirmation. _reload fetches the list, _loadViewData turns its dictionaries into stored
 * users, and the table reads users_ by row. Row heights come from a hidden sizing cell filled by
 * the same setUser as the visible ones, so measuring and drawing agree. Both revocations end in
 * another _reload instead of editing users_ in place. Asynchronous handlers hold a weak pointer to
 * alive_ and stop once the screen is gone.
 */
#include "LicenseMemberList_VC.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>

#include "foundation/LicenseModel.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/SDProgressView.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

const QString kMemberListCell = QStringLiteral("tableCell");
// The sizing cell has an identifier of its own, apart from the cells the table reuses.
const QString kMemberListSizing = QStringLiteral("tableCell1");
const QString kMemberListAlertTitle = QStringLiteral("温馨提示");
constexpr double kMemberAvatarX = 15;
constexpr double kMemberAvatarY = 10;
constexpr double kMemberAvatarSide = 40;

// Null in gives null out, and a user may have no quota record, so callers test the result before
// reading counts.
std::shared_ptr<CD_User_OrgManageInfo> infoOf(const std::shared_ptr<CD_User>& user) {
    return user ? user->orgManageInfo() : nullptr;
}

}  // namespace

// --- The cell ---

LicenseMemberList_Cell::LicenseMemberList_Cell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    avatarView_ = new PNAvatarViewEx(QRectF(kMemberAvatarX, kMemberAvatarY, kMemberAvatarSide, kMemberAvatarSide), this);
    avatarView_->setForceOnline(true);
    // The text column starts 5 to the right of the avatar, at 15 + 40 + 5 = 60, and ends 10 before
    // the screen edge. On a screen 320 wide that leaves 250.
    const double left = PNView::rightSide(avatarView_) + 5;
    const double width = platform::ScreenMetrics::applicationFrame().width() - 10 - left;
    nameLbl_ = new QLabel(this);
    // Names are shown as plain text, so markup characters in them appear literally.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setWordWrap(true);
    nameLbl_->setFont(PNFont::font().pn_middle());
    nameLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_cell_title()).name()));
    PNView::setFrame(nameLbl_, QRectF(left, 6, width, 20));
    descLbl_ = new QLabel(this);
    descLbl_->setTextFormat(Qt::PlainText);
    descLbl_->setWordWrap(true);
    descLbl_->setFont(PNFont::font().pn_small());
    descLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_cell_desc()).name()));
    PNView::setFrame(descLbl_, QRectF(left, 30, width, 16));
    // Only the Began state fires, so one long press opens one menu however long it is held.
    new platform::LongPressGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began && longPressed) longPressed(this);
    });
}

// A context menu request, such as a right click, takes the same path as a long press. Accepting
// the event keeps it from going on to the parent widget.
void LicenseMemberList_Cell::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    if (longPressed) longPressed(this);
}

// The longer sentence with the onward counts appears for any non-zero onward maximum, the same
// test longTapClicked uses to offer taking that right away. A user without a quota record gets an
// empty line.
QString LicenseMemberList_Cell::descriptionFor(const std::shared_ptr<CD_User>& user) {
    const auto info = infoOf(user);
    if (!info) return {};
    if (qint32(info->max_authorize_normal_manager_count()) != 0) {
        return QStringLiteral("可以创建%1个组织，已创建%2个组织，可授权%3个人，已授权%4个人")
            .arg(info->max_org_count())
            .arg(info->org_count())
            .arg(info->max_authorize_normal_manager_count())
            .arg(info->authorize_normal_manager_count());
    }
    return QStringLiteral("可以创建%1个组织，已创建%2个组织").arg(info->max_org_count()).arg(info->org_count());
}

// Lays the cell out from top to bottom: the name takes the height its wrapped text needs, the
// description starts 4 below it, and the cell height follows. The order matters, because each
// frame is computed from the one before.
void LicenseMemberList_Cell::setUser(const std::shared_ptr<CD_User_Protocol>& user) {
    user_ = user;
    avatarView_->setUser(user);
    nameLbl_->setText(user ? user->displayName() : QString());
    const double width = PNView::width(nameLbl_);
    PNView::setFrame(nameLbl_, QRectF(PNView::leftSide(nameLbl_), 6, width, nameLbl_->heightForWidth(int(width))));
    descLbl_->setText(descriptionFor(user ? user->user() : nullptr));
    PNView::setFrame(descLbl_, QRectF(PNView::leftSide(descLbl_), PNView::bottomSide(nameLbl_) + 4, width,
                                      descLbl_->heightForWidth(int(width))));
    // The row is at least 40 + 2 * 10 = 60 high, so the avatar keeps its margins beside short
    // text. With text ending at 84 the height is 90, and the avatar is centred at y = 25.
    const double height = std::max(PNView::bottomSide(descLbl_) + 6, kMemberAvatarSide + 2 * kMemberAvatarY);
    PNView::setHeight(this, height);
    PNView::setPosition(avatarView_, QPointF(kMemberAvatarX, (height - kMemberAvatarSide) / 2));
}

// --- The list ---

LicenseMemberList_VC::LicenseMemberList_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

LicenseMemberList_VC::~LicenseMemberList_VC() {
    *alive_ = false;
    // The pointer is a QPointer, so an overlay that was already destroyed reads as null here.
    if (progress_) progress_->removeFromSuperview();
}

// The overlay doubles as the loading flag, so whatever ends a load has to clear progress_.
bool LicenseMemberList_VC::isLoading() const { return !progress_.isNull(); }

void LicenseMemberList_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    _reload();
}

// A value of the wrong type becomes an empty list: data that is not a map converts to an empty
// map, and its missing entry then fails the type check.
QVariantList LicenseMemberList_VC::listOf(const QVariant& data, bool industry) {
    const QVariant list = industry ? data : data.toMap().value(QStringLiteral("manager_list"));
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
}

// A reload while the overlay is still up reuses it instead of stacking a second one. A failed
// reply removes the overlay and leaves the previous rows as they were.
void LicenseMemberList_VC::_reload() {
    if (!progress_) {
        progress_ = new SDProgressView(QRectF(platform::ScreenMetrics::applicationFrame()), QStringLiteral("加载中..."));
        addScreenOverlay(progress_);  // the screen's own: it goes with the screen, answered or not
    }
    LicenseModel model;
    model.my_uid = GetData::data().myUid();
    // Both ids are the signed-in user's, since the list asked for is his own.
    model.opt_uid = model.my_uid;
    model.industry_id = industryId_.isNull() ? QStringLiteral("") : industryId_;
    // Worked out before sending and captured, because the shape of the reply depends on the scope
    // that was asked for and not on a later industryId_.
    const bool industry = model.isIndustry();
    std::weak_ptr<bool> alive = alive_;
    GetData::data().getLisencedUserList(model, [this, alive, industry](const RtData& result) {
        if (!alive.lock()) return;
        if (progress_) progress_->removeFromSuperview();
        progress_ = nullptr;
        if (result.status()) _loadViewData(listOf(result.data(), industry));
    });
}

// Entries that are not maps, and those the store returns no user for, are skipped. The limit
// therefore counts rows kept and not entries read.
void LicenseMemberList_VC::_loadViewData(const QVariantList& list) {
    users_.clear();
    for (const QVariant& entry : list) {
        if (users_.size() >= kMaxRows) break;
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        if (auto user = CD_UserManager::saveWithDictionary(entry.toMap())) users_ << user;
    }
    reloadData();
}

int LicenseMemberList_VC::numberOfRows(platform::TableView*, int) { return int(users_.size()); }

// Fills the sizing cell with the row's user and reads the height setUser gave it. The cell is made
// on first use and belongs to this screen, not to the table.
qreal LicenseMemberList_VC::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (!sizingCell_) sizingCell_ = std::make_unique<LicenseMemberList_Cell>(UITableViewCellEx::Style::Default, kMemberListSizing);
    if (ip.row < 0 || ip.row >= users_.size()) return 0;
    sizingCell_->setUser(users_[ip.row]);
    return PNView::height(sizingCell_.get());
}

platform::TableViewCell* LicenseMemberList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<LicenseMemberList_Cell*>(tv->dequeueReusableCell(kMemberListCell));
    if (!cell) {
        cell = new LicenseMemberList_Cell(UITableViewCellEx::Style::Default, kMemberListCell);
        std::weak_ptr<bool> alive = alive_;
        // Set once when the cell is made and kept through reuse. It therefore asks the cell for
        // its user at the time of the press instead of capturing the row's user.
        cell->longPressed = [this, alive](LicenseMemberList_Cell* c) {
            if (alive.lock()) longTapClicked(std::dynamic_pointer_cast<CD_User>(c->user()));
        };
    }
    if (ip.row >= 0 && ip.row < users_.size()) cell->setUser(users_[ip.row]);
    return cell;
}

void LicenseMemberList_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
}

// The menu and its confirmations can outlive both the screen and the row's user, so the handlers
// hold weak pointers to both and check them again at each step. A null user, which a failed cast
// in the cell handler gives, opens no menu.
void LicenseMemberList_VC::longTapClicked(const std::shared_ptr<CD_User>& user) {
    if (!user) return;
    const auto info = infoOf(user);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<CD_User> weakUser = user;
    AlertActions items;
    if (info && qint32(info->max_authorize_normal_manager_count()) != 0) {
        items.append({kTakeOnward, [this, alive, weakUser] {
                          if (!alive.lock() || !weakUser.lock()) return;
                          AlertView_Alert::alertYesAndNoWithTitle(
                              kMemberListAlertTitle, QStringLiteral("该用户将不可再授权组织创建员"),
                              [this, alive, weakUser] {
                                  if (alive.lock()) takeOnwardRight(weakUser.lock());
                              });
                      }});
    }
    items.append({kTakeAll, [this, alive, weakUser] {
                      const auto u = weakUser.lock();
                      if (!alive.lock() || !u) return;
                      AlertView_Alert::alertYesAndNoWithTitle(
                          u->displayName(),
                          QStringLiteral("该用户不再拥有创建组织和传递授权的权限"),
                          [this, alive, weakUser] {
                              if (alive.lock()) takeCreationRight(weakUser.lock());
                          });
                  }});
    AlertView_Choose::alertWithTitle(user->displayName(), items, nullptr);
}

// Sends the person's present organisation limit back with the onward flag off, so a limit of 5
// goes out as 5. On success the returned record is stored before the list is fetched again; on
// failure nothing here changes.
void LicenseMemberList_VC::takeOnwardRight(const std::shared_ptr<CD_User>& user) {
    if (!user) return;
    const auto info = infoOf(user);
    LicenseModel model;
    model.my_uid = GetData::data().myUid();
    model.opt_uid = user->uid();
    model.max_org_limit = info ? info->max_org_count() : 0;
    model.is_transmit_authrize = false;
    model.industry_id = industryId_.isNull() ? QStringLiteral("") : industryId_;
    model.is_create = false;
    std::weak_ptr<bool> alive = alive_;
    GetData::data().setManagerByUid(model, [this, alive](const RtData& result) {
        if (!alive.lock() || !result.status()) return;
        CD_UserManager::saveWithDictionary(result.data().toMap());
        ShareMethodsClient::showAlertBy(QStringLiteral("取消授权可传递成功"));
        _reload();
    });
}

// Goes to the delete request and needs no limits, only the two ids and the scope. As above, only a
// successful reply stores the record and reloads.
void LicenseMemberList_VC::takeCreationRight(const std::shared_ptr<CD_User>& user) {
    if (!user) return;
    LicenseModel model;
    model.my_uid = GetData::data().myUid();
    model.opt_uid = user->uid();
    model.industry_id = industryId_.isNull() ? QStringLiteral("") : industryId_;
    model.is_create = false;
    std::weak_ptr<bool> alive = alive_;
    GetData::data().deleteLisenceManager(model, [this, alive](const RtData& result) {
        if (!alive.lock() || !result.status()) return;
        CD_UserManager::saveWithDictionary(result.data().toMap());
        _reload();
    });
}
