#include "PellionUserAdd_VC.h"

#include <QtWidgets/QLabel>

#include "AddUserViewController.h"
#include "PellionUserAdd_View.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/SDProgressView.h"
#include "uikit/SNPageBar.h"
#include "ui/Button.h"

namespace {
const QString kStripCellId = QStringLiteral("listCell");
const QString kNoticeTitle = QStringLiteral("温馨提示");
}  // namespace

PellionUserAdd_VC::PellionUserAdd_VC(QObject* parent)
    : BaseViewController(parent), choice_(std::make_shared<AddPeopleChoice>()) {}

PellionUserAdd_VC::~PellionUserAdd_VC() = default;

platform::Button* PellionUserAdd_VC::doneButton() const { return doneButton_; }
SDProgressView* PellionUserAdd_VC::progressView() const { return progressView_; }

QList<PellionUserAdd_View*> PellionUserAdd_VC::pages() const {
    QList<PellionUserAdd_View*> out;
    for (const auto& page : pages_)
        if (page) out << page;
    return out;
}

void PellionUserAdd_VC::_askFilterUids() {
    filterUids_.clear();
    if (communicateType == AddUserViewController::kFriends) {
        for (const auto& row : CD_FriendGroupUserManager::getAllUsersInMyGroups()) filterUids_ << row->uid();
        filterUids_ << GetData::data().myUid();
    } else if (communicateType == AddUserViewController::kOrganization) {
        for (const auto& row : CD_OrganizationUserManager::getOrganizationUsersByOrgId(belongId)) filterUids_ << row->uid();
    } else if (communicateType == AddUserViewController::kQun) {
        for (const auto& row : CD_QunUserManager::getQunUsersByQid(belongId)) filterUids_ << row->uid();
    }
    filterUids_.removeDuplicates();
}

void PellionUserAdd_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(AddUserViewController::kContactsTitle);
    attachLeftBackButton();
    doneButton_ = attachRightDoneButtonWithTarget([this] { _handlePellionDone(); });
    view()->setAttribute(Qt::WA_StyledBackground, true);
    _askFilterUids();

    tabPageBar_ = new SNPageBar(QRectF(0, 0, viewWidth(), kTabBarHeight), view());
    const QRectF frame(0, 0, viewWidth(), viewHeight() - kTabBarHeight);
    auto addPage = [&](const QString& title, PellionUserAdd_View* page) {
        page->filterUids = filterUids_;
        page->choice = choice_;
        page->chosenCallback = platform::guard(this, [this](PellionUserAdd_View* p) { reloadChosenUserWithoutView(p); });
        auto* item = new SNPageBarItem(title);
        item->setContentView(page);
        tabPageBar_->addItem(item);
        pages_ << page;
    };
    if (communicateType != AddUserViewController::kFriends)
        addPage(QStringLiteral("联系人"), new PellionUserAddFriend_View(frame));
    auto* orgPage = new PellionUserAddORG_View(frame);
    if (communicateType == AddUserViewController::kOrganization) orgPage->filterOid = belongId;
    addPage(QStringLiteral("组织"), orgPage);
    auto* qunPage = new PellionUserAddQun_View(frame);
    if (communicateType == AddUserViewController::kQun) qunPage->filterQid = belongId;
    addPage(QStringLiteral("群组"), qunPage);
    tabPageBar_->show();
    tabPageBar_->layoutSubviews();
    tabPageBar_->selectItemWithIndex(0, false, true);

    hListView_ = AddPeopleStripCell::makeStrip(
        QRectF(0, viewHeight() - AddPeopleStripCell::kStripHeight, viewWidth(), AddPeopleStripCell::kStripHeight), this,
        view());
}

QStringList PellionUserAdd_VC::itemTitles() const {
    QStringList out;
    if (!tabPageBar_) return out;
    for (PNTabBarItem* item : tabPageBar_->items()) out << (item->titleLabel() ? item->titleLabel()->text() : QString());
    return out;
}

bool PellionUserAdd_VC::selectTab(const QString& title) {
    const qsizetype index = itemTitles().indexOf(title);
    if (index < 0) return false;
    tabPageBar_->selectItemWithIndex(index, false, true);
    return true;
}

void PellionUserAdd_VC::reloadChosenUserWithoutView(PellionUserAdd_View* page) {
    if (hListView_) {
        hListView_->reloadData();
        hListView_->setVisible(!choice_->isEmpty());
        if (hListView_->isVisible()) {
            hListView_->raise();
            if (const qint64 last = numberOfColumnsInListView(hListView_) - 1; last >= 0 && page)
                hListView_->scrollToColumnAtColumn(last, PNHListView::ScrollPosition::Right, true);
        }
    }
    for (PellionUserAdd_View* other : pages())
        if (other != page) other->reloadViewData();
    layoutPages();
}

void PellionUserAdd_VC::layoutPages() {
    const double strip = hListView_ && hListView_->isVisible() ? AddPeopleStripCell::kStripHeight : 0;
    const double h = viewHeight() - kTabBarHeight - strip;
    for (PellionUserAdd_View* page : pages()) {
        QRectF f = PNView::frame(page);
        f.setHeight(h);
        PNView::setFrame(page, f);
    }
    if (tabPageBar_) tabPageBar_->updateContentFrame();
}

void PellionUserAdd_VC::_removeUserFromHListView(const QString& uid) {
    const qsizetype at = choice_->remove(uid);
    if (at >= 0 && hListView_) hListView_->deleteColumnAtColumn(at);
    reloadChosenUserWithoutView(nullptr);
}

qint64 PellionUserAdd_VC::numberOfColumnsInListView(PNHListView*) { return qint64(choice_->chosen().size()); }

double PellionUserAdd_VC::listViewWidthForColumn(PNHListView*, quint64) { return AddPeopleStripCell::kColumnWidth; }

PNHListViewCell* PellionUserAdd_VC::listViewCellForColumn(PNHListView* list, quint64 column) {
    auto* cell = qobject_cast<PellionUser_HListViewCell*>(list->dequeueReusableCellWithIdentifier(kStripCellId));
    if (!cell) cell = new PellionUser_HListViewCell(kStripCellId);
    const auto person = choice_->chosen().value(qsizetype(column));
    cell->setUser(person);
    const QString uid = person ? person->uid() : QString();
    cell->removeCallback = platform::guard(this, [this, uid](AddPeopleStripCell*) {
        // Removing may delete the column: the work waits for the tap to end.
        QMetaObject::invokeMethod(this, platform::guard(this, [this, uid] { _removeUserFromHListView(uid); }), Qt::QueuedConnection);
    });
    return cell;
}

QString PellionUserAdd_VC::confirmationText(qsizetype count) const {
    switch (communicateType) {
    case AddUserViewController::kFriends: return QStringLiteral("您将发送%1条加好友邀请").arg(count);
    case AddUserViewController::kOrganization: {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(belongId);
        return QStringLiteral("您将添加%1人到[%2]组织").arg(count).arg(org ? org->org_name() : QString());
    }
    case AddUserViewController::kQun: {
        const auto qun = CD_QunManager::getQunByQid(belongId);
        return QStringLiteral("您将邀请%1人加入[%2]群").arg(count).arg(qun ? qun->qun_name() : QString());
    }
    default: return QString();
    }
}

void PellionUserAdd_VC::_handlePellionDone() {
    if (choice_->isEmpty()) {
        AlertView_Alert::alertWithTitle(QString(), kNoneChosenText);
        return;
    }
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(kNoticeTitle, confirmationText(choice_->chosen().size()));
    if (!ask) return;
    ask->setConfirmHandler([this] { sendChoice(); }, this);
}

void PellionUserAdd_VC::sendChoice() {
    auto done = platform::guard(this, [this](const RtData& outcome) {
        finish(outcome.msg(), outcome.status());
    });
    GetData& data = GetData::data();
    const QStringList uids = choice_->uids();
    switch (communicateType) {
    case AddUserViewController::kFriends: data.addFriendByUids(uids, done); break;
    case AddUserViewController::kOrganization:
        data.addOrganizationMemberWithUid(data.myUid(), belongId, choice_->chosen(), done);
        break;
    case AddUserViewController::kQun: data.inviteUsersToQunByUids(belongId, uids, done); break;
    default: return;
    }
    progressView_ = new SDProgressView(QRectF(QPointF(0, 0), view()->size()), QStringLiteral("正在处理中"), view());
    progressView_->show();
    progressView_->raise();
    if (doneButton_) doneButton_->setEnabled(false);
}

void PellionUserAdd_VC::finish(const QString& msg, bool succeeded) {
    if (!msg.isEmpty()) AlertView_Alert::alertWithTitle(kNoticeTitle, msg);
    if (succeeded) {
        auto* nav = navigationController();
        if (nav && nav->topViewController() == this) nav->popViewController(true);
        return;
    }
    if (progressView_) progressView_->removeFromSuperview();
    if (doneButton_) doneButton_->setEnabled(true);
}
