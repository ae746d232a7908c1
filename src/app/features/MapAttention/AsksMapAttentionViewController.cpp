/*
 * Shows the members of one organisation that a batch request can apply to, lets the user tick
 * them, and sends the request. funType_ steers the whole screen: 0 asks for attention, any other
 * value ends it. The list is filtered once on load into members_, and ticks are kept apart from it
 * as uids in uids_. Row taps and the select-all bar both change uids_ and all_, then redraw the
 * tick and the table. The done button leads through a confirmation to send(), which picks the
 * request and closes the screen.
 */
#include "AsksMapAttentionViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "foundation/PNIconCodes.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "features/Contacts/OrganizationChooseUser_VC.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {
const QString kAsksCellId = QStringLiteral("cell");
}

AsksMapAttentionViewController::AsksMapAttentionViewController(QObject* parent) : BaseViewController(parent) {}

// Compares the members with the user's own active relations. With members A, B, C and relations to
// C and then A, type 0 strikes out A and C and returns B, while any other type collects C, A.
// Without relations, type 0 returns all members and the other types return none.
QList<std::shared_ptr<CD_OrganizationUser>> AsksMapAttentionViewController::getAndFilterDataSource() const {
    QList<std::shared_ptr<CD_OrganizationUser>> members = CD_OrganizationUserManager::getOrganizationUsersByOrgId(orgId_);
    // The loop below dereferences each member, so null entries have to go first.
    members.removeAll(nullptr);
    if (members.isEmpty()) return {};
    QList<std::shared_ptr<CD_OrganizationUser>> attended;
    const auto relations = MapAttentionUserListManager::shareInstance().getModelsByTypeCalling(
        MapAttentionUserListModel::kStatusActive, GetData::data().myUid());
    for (const auto& r : relations) {
        for (qsizetype i = 0; i < members.size();) {
            if (members[i]->uid() != r.calledUid) {
                ++i;
                continue;
            }
            if (funType_ != 0) {
                attended << members[i];
                ++i;
            } else {
                // The index stays put here, because removal moves the next member into this slot.
                members.removeAt(i);
            }
        }
    }
    return funType_ != 0 ? attended : members;
}

// The organisation id and function type must be set before the view loads: the title and the
// member list are worked out from them here and not again.
void AsksMapAttentionViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(funType_ != 0 ? QStringLiteral("批量解除地图关注") : QStringLiteral("批量申请地图关注"));
    const double w = viewWidth();
    table_ = new platform::TableView(platform::TableView::Style::Plain, view());
    table_->setGeometry(0, int(kBarHeight), int(w), int(viewHeight() - kBarHeight));
    table_->setDataSource(this);
    table_->setDelegate(this);
    uids_.clear();
    members_ = getAndFilterDataSource();
    // With nobody to list, the done button, the select-all bar and its tick are not created and
    // their pointers stay null.
    if (!members_.isEmpty()) {
        doneBtn_ = attachRightDoneButtonWithTarget([this] { submitMember(); });
        allBtn_ = new platform::Button(platform::Button::Type::Custom, view());
        allBtn_->setGeometry(0, 0, int(w), int(kBarHeight));
        allBtn_->setBackgroundColor(Qt::white);
        allBtn_->onTouchUpInside([this] { clickAllUserBtn(); });
        auto* label = new QLabel(kAllMembers, allBtn_);
        label->setFont(PNFont::font().pn_middle());
        PNView::setFrame(label, QRectF(10, 0, 100, kBarHeight));
        // Lets clicks on the text fall through to the button beneath; the tick image needs the
        // same.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        allTick_ = new platform::ImageView(allBtn_);
        allTick_->setAttribute(Qt::WA_TransparentForMouseEvents);
        all_ = false;
        showAllTick();
        PNView::attachLine(view(), QRectF(0, kBarHeight, w, 0.5), PNHexColor::colorWithHexString(PNColor::c()->pn_cell_line()));
        allBtn_->show();
        UserHelper::sortUsersWithUsers(members_, UserHelper::kSortAll);
    }
    table_->reloadData();
    table_->show();
}

void AsksMapAttentionViewController::showAllTick() {
    // The tick is missing when the list came up empty.
    if (!allTick_) return;
    const auto theme = PNColor::c();
    const QImage tick = PNIcon::imageWithCodeHexColor(all_ ? PNIconCodes::E849 : PNIconCodes::E854,
                                                      all_ ? theme->pn_common() : theme->pn_btngray_n(), 25);
    allTick_->setImage(QPixmap::fromImage(tick));
    // Converts image pixels to layout units. A 50 pixel image at ratio 2 is laid out as 25, so it
    // sits 11 below the top of the 47 high bar.
    const QSizeF size = QSizeF(tick.size()) / std::max(1.0, tick.devicePixelRatio());
    PNView::setFrame(allTick_, QRectF(viewWidth() - 10 - size.width(), (kBarHeight - size.height()) / 2, size.width(),
                                      size.height()));
}

platform::TableViewCell* AsksMapAttentionViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<OrganizationChooseUser_Cell*>(tv->dequeueReusableCell(kAsksCellId));
    if (!cell) cell = new OrganizationChooseUser_Cell(kAsksCellId);
    if (ip.row >= 0 && ip.row < members_.size()) {
        const auto& m = members_[ip.row];
        // The tick is looked up by uid on each call, so a reused cell does not keep the tick of
        // its former row.
        cell->setUser(m, uids_.contains(m->uid()));
    }
    return cell;
}

void AsksMapAttentionViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    tickRow(ip.row);
}

// Keeps all_ in step with the single ticks. With three members, ticking the third turns the
// select-all tick on, and unticking one of them turns it off again.
void AsksMapAttentionViewController::tickRow(int row) {
    if (row < 0 || row >= members_.size()) return;
    const QString uid = members_[row]->uid();
    if (uids_.contains(uid)) {
        uids_.removeAll(uid);
        all_ = false;
    } else {
        uids_ << uid;
        if (uids_.size() == members_.size()) all_ = true;
    }
    showAllTick();
    if (table_) table_->reloadData();
}

void AsksMapAttentionViewController::clickAllUserBtn() {
    // Cleared in both directions, so that members already ticked are not added twice. With two of
    // three ticked, all_ is still false, and a tap ticks all three; the next tap clears them.
    uids_.clear();
    all_ = !all_;
    if (all_)
        for (const auto& m : members_) uids_ << m->uid();
    showAllTick();
    if (table_) table_->reloadData();
}

void AsksMapAttentionViewController::submitMember() {
    // The check for an empty selection is made here, before the question is asked; send() does not
    // repeat it.
    if (uids_.isEmpty()) {
        ShareMethodsClient::showAlertBy(kNobodyText);
        return;
    }
    const bool ask = funType_ == 0;
    auto* confirm = AlertView_Alert::alertYesAndNoWithTitle(
        ask ? QStringLiteral("批量关注") : QStringLiteral("批量解除"),
        ask ? QStringLiteral("您确定地图关注选中的成员吗？") : QStringLiteral("您确定解除地图关注选中的成员吗？"));
    confirm->setConfirmHandler([this] { send(); }, this);
}

void AsksMapAttentionViewController::send() {
    GetData& session = GetData::data();
    if (funType_ == 0) {
        session.asksForMapAttentionBy(uids_);
    } else {
        // Ending needs both sides of each relation, with the user as the calling side, whereas
        // asking passes the bare uids.
        QVariantList pairs;
        for (const QString& uid : uids_)
            pairs << QVariantMap{{QStringLiteral("calling_uid"), session.myUid()}, {QStringLiteral("called_uid"), uid}};
        session.disbandsMapAttentionBy(pairs);
    }
    // Runs right after the request is handed over, without waiting for a result.
    back();
}
