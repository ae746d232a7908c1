/*
 * Shows an organisation's read and unread members on two tab pages. Loading the view builds both
 * pages empty and then asks for the members once; the reply is sorted, counted into the tab titles
 * and handed to the pages. The announcement id, organisation id and annModel are read during
 * loading, so the opener must set them first.
 */
#include "AnnouncementReadUsers_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "AnnouncementReadUsers_View.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_OrganizationUser.h"
#include "uikit/PNPageTabBar.h"

namespace {

constexpr double kReadTabHeight = 44;
constexpr unsigned kSortByPinyin = 4;

}  // namespace

AnnouncementReadUsers_VC::AnnouncementReadUsers_VC(QObject* parent) : BaseViewController(parent) {}

// An index outside the built pages, or a call before the view has loaded, gives null.
AnnouncementReadUsers_View* AnnouncementReadUsers_VC::page(int type) const { return pages_.value(type); }

void AnnouncementReadUsers_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    pageTabBar_ = new PNPageTabBar(QRectF(0, 0, viewWidth(), kReadTabHeight), view());
    // Creation order matters: the read page must land at index 0 and the unread page at 1, as
    // _loadReadUsersWithData() addresses them by position.
    _buildViewWithTitle(kReadTab, 0);
    _buildViewWithTitle(kUnreadTab, 1);
    pageTabBar_->show();
    // A failed request does not call back, so the titles then stay without counts.
    AnnouncementCommentLogic::getOrgUsersByAnnounceId(ori_ann_id, orgid, platform::guard(this, [this](const AnnouncementCommentLogic::Readers& r) {
        _loadReadUsersWithData(r);
    }));
}

void AnnouncementReadUsers_VC::_buildViewWithTitle(const QString& title, unsigned readUserType) {
    auto* item = new PNPageTabBarItem(title);
    auto* content = new AnnouncementReadUsers_View;
    content->setFrame(QRectF(0, 0, viewWidth(), viewHeight() - kReadTabHeight));
    // Set before the content is attached, because the page reads its type only once, in
    // viewLoaded(), to choose its empty-list text.
    content->readUsersType = readUserType;
    content->annModel = annModel;
    item->setContentView(content);
    pageTabBar_->addItem(item);
    pages_ << content;
}

void AnnouncementReadUsers_VC::_loadReadUsersWithData(const AnnouncementCommentLogic::Readers& data) {
    // Appends to the lists, so a second call adds to the members already held and the counts cover
    // both.
    readUsers += data.read;
    unraedUsers += data.unread;
    UserHelper::sortUsersWithUsers(readUsers, kSortByPinyin);
    UserHelper::sortUsersWithUsers(unraedUsers, kSortByPinyin);
    const auto& items = pageTabBar_->items();
    if (items.size() >= 2) {
        items[0]->titleLabel()->setText(QStringLiteral("%1(%2)").arg(kReadTab).arg(readUsers.size()));
        items[1]->titleLabel()->setText(QStringLiteral("%1(%2)").arg(kUnreadTab).arg(unraedUsers.size()));
    }
    if (pages_.size() >= 2) {
        pages_[0]->setUsers(readUsers);
        pages_[1]->setUsers(unraedUsers);
    }
}
