#include "OrganizationChat_VC.h"

#include "stores/ConversationCategory.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "foundation/Guard.h"
#include "foundation/OrgManageNotice.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatRules.h"
#include "OrganizationChat_View.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/StorageSession.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/SNPageBar.h"
#include "foundation/NotificationCenter.h"

namespace {

constexpr int kOrgChatRowCategory = categoryValue(ConversationCategory::Organization);
constexpr int kOrgAnnRowCategory = categoryValue(ConversationCategory::Announcement);

platform::NotificationCenter& orgChatVcCenter() { return platform::NotificationCenter::defaultCenter(); }

std::optional<OrganizationChat_VC::Row> orgChatRowOf(const QString& orgId, int category) {
    const auto row = MessageManage_New::getModelByOptId(orgId, category);
    if (!row) return std::nullopt;
    return OrganizationChat_VC::Row{row->time, row->unreadCount};
}

}  // namespace

OrganizationChat_VC::OrganizationChat_VC(QObject* parent) : BaseViewController(parent) {}

OrganizationChat_VC::~OrganizationChat_VC() {
    orgChatVcCenter().removeObserver(this);
    // A voice message of this chat must not play on after the screen has closed.
    ChatVoicePlayer::instance().stopAudio();
}

OrganizationChat_VC* OrganizationChat_VC::open(const QString& orgId, bool forceAnn) {
    auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    if (!org) return nullptr;
    auto* screen = new OrganizationChat_VC;
    screen->setOrganization(std::move(org));
    screen->setForceAnn(forceAnn);
    pushViewController(screen, true);
    return screen;
}

void OrganizationChat_VC::installEntryPoints() {
    ChatHandlerHooks::update([](ChatHandlerHooks& h) {
        h.gotoOrgChatVC = [](const QString& orgId) { open(orgId, false); };
        h.gotoAnnChatVC = [](const QString& orgId) { open(orgId, true); };
    });
}

bool OrganizationChat_VC::annFirst(const std::optional<Row>& annRow, const std::optional<Row>& chatRow,
                                   bool forceAnn) {
    if (!annRow && !chatRow) return false;
    const double annTime = annRow ? annRow->time : 0;
    const double chatTime = chatRow ? chatRow->time : 0;
    if (annTime < chatTime) return false;
    return forceAnn || (annRow && annRow->unreadCount > 0);
}

void OrganizationChat_VC::setOrganization(std::shared_ptr<CD_Organization> organization) {
    organization_ = std::move(organization);
    orgId_ = organization_ ? organization_->org_id() : QString();
}

QString OrganizationChat_VC::noticeConversationId() const { return orgId_; }

bool OrganizationChat_VC::visibleORG() const { return pageBar_ && pageBar_->selectedIndex() == 0; }

bool OrganizationChat_VC::isAnnForLastMessage() const {
    return annFirst(orgChatRowOf(orgId_, kOrgAnnRowCategory), orgChatRowOf(orgId_, kOrgChatRowCategory),
                    forceAnn_);
}

void OrganizationChat_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    if (organization_) setTitle(organization_->org_name());
    initChatView();
    setOrganizationOrQunTitle();
    setPopInteractive(true);
}

void OrganizationChat_VC::initChatView() {
    pageBar_ = new SNPageBar(QRectF(0, 0, viewWidth(), kPageBarHeight), view());
    pageBar_->setAutoFillBackground(true);
    QPalette pal = pageBar_->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_dark_bg()));
    pageBar_->setPalette(pal);
    const QRectF frame(0, 0, viewWidth(), viewHeight() - kPageBarHeight);

    viewChat_ = new OrganizationChat_View(frame, orgId_, this);
    viewChat_->willVisibleEvent = platform::guard(this, [this](OrganizationChat_View* page) {
        if (!page) return;
        QPointer<OrganizationChat_View> weakPage(page);
        attachRightDetailButtonWithTarget([weakPage] {
            if (weakPage) weakPage->handleRightMenuEvent();
        });
    });
    auto* chatItem = new SNPageBarItem(QStringLiteral("消息"));
    chatItem->setContentView(viewChat_);
    pageBar_->addItem(chatItem);

    // The announcement list of the organisation shows here.
    auto* annPage = new AnnouncementList_View(frame);
    annPage->setOid(orgId_);
    annPage->willVisibleEvent = platform::guard(this, [this](AnnouncementList_View* page) {
        if (!page) return;
        QPointer<AnnouncementList_View> weakPage(page);
        attachRightMenuButtonWithTarget([weakPage] {
            if (weakPage) weakPage->handleRightMenuEvent();
        });
    });
    viewAnn_ = annPage;
    auto* annItem = new SNPageBarItem(QStringLiteral("公告"));
    annItem->setContentView(viewAnn_);
    pageBar_->addItem(annItem);

    pageBar_->setSelectedIndex(isAnnForLastMessage() ? 1 : 0);
    pageBar_->show();
    pageBar_->layoutSubviews();
    pageBar_->selectItemWithIndex(pageBar_->selectedIndex(), false, true);
    pageBar_->relayout();
    viewChat_->handleUnreandCount();
    annPage->handleUnreandCount();

    auto& center = orgChatVcCenter();
    center.addObserver(this, OrgManageNotice::kName, [this](const platform::Notification& n) {
        // Another organisation's change is not this screen's.
        if (!OrgManageNotice::concerns(n.userInfo, orgId_)) return;
        const auto effect = GroupChatRules::manageChangeEffect(n.object.toString());
        if (effect.redraw && viewChat_) viewChat_->reloadData();
        if (effect.retitle) setOrganizationOrQunTitle();
    });
    center.addObserver(this, QStringLiteral("postOrganizationUserStatusChanged"),
                       [this](const platform::Notification& n) {
                           const auto row = n.object.value<std::shared_ptr<CD_OrganizationUser>>();
                           if (row && row->uid() == StorageSession::myUid()) setOrganizationOrQunTitle();
                       });
}

void OrganizationChat_VC::setOrganizationOrQunTitle() {
    using namespace GroupChatRules;
    const auto me = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), orgId_);
    MemberStanding standing;
    if (me) {
        standing = {me->org_user_visible(), me->org_black_msg(), me->org_no_disturb(), int(me->org_user_level())};
    }
    // The stored record, so that a change saved since the screen opened counts.
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId_);
    const SpeakingRights rights = speakingRights(standing, org ? int(org->chat_mode()) : 0);
    if (viewChat_) viewChat_->setDisabledText(rights.enabled ? QString() : rights.disabledText);
    titleIconCount_ = int(rights.icons.size());
    navigationItem()->setTitleView(ChatViewController::makeOrganizationTitleView(
        org ? org->org_name() : title(), rights.icons));
}
