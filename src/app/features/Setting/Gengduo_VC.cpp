/*
 * Builds the static menu that leads to the personal, wallet, organisation, general, do-not-disturb
 * and about screens, and handles logging out. viewDidLoad adds the rows once, choosing the wallet
 * and organisation entries by the user's rights and the session, and each row carries its own tap
 * action. Logging out goes through a confirmation sheet held in actionSheet_, and only its confirm
 * handler reaches the server call. The title lookups and tapRow work on the cells actually built,
 * so they follow whichever entries were added.
 */
#include "Gengduo_VC.h"

#include <QtWidgets/QLabel>

#include "AboutUs_VC.h"
#include "DisturbSetting_ViewController.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "GeneralSetting_ViewController.h"
#include "client/NoticeManager/UnreadCode.h"
#include "client/NoticeManager/UnreadView.h"
#include "PersonalSetting_VC.h"
#include "SettingCells.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/DBDataAccess_New.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewCellEx.h"

namespace {

// Shared by all instances of the screen. The rows look at these when tapped, not when built, so an
// action may be set after the menu is on screen; while one is empty, its row does nothing.
std::function<void()> gGengduoOrgSettingAction;
std::function<void()> gGengduoWalletAction;

const QString kGengduoPersonalIcon = QString(QChar(0xE80D));
const QString kGengduoWalletIcon = QString(QChar(0xE818));
const QString kGengduoOrgIcon = QString(QChar(0xE880));
const QString kGengduoGeneralIcon = QString(QChar(0xE812));
const QString kGengduoDisturbIcon = QString(QChar(0xE819));
const QString kGengduoAboutIcon = QString(QChar(0xE885));
const QString kGengduoLogoutIcon = QString(QChar(0xE895));
constexpr double kGengduoDotRightInset = 28;

}  // namespace

Gengduo_VC::Gengduo_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

Gengduo_VC::~Gengduo_VC() {
    // A confirmation left on screen goes with the screen, without logging out.
    if (actionSheet_) {
        // The callback is emptied before hiding, so that closing the sheet cannot call back into a
        // screen that is being destroyed.
        actionSheet_->setCallback({});
        actionSheet_->hide();
        actionSheet_ = nullptr;
        AlertView_Manager::shared().removeAllAlertViews();
    }
}

void Gengduo_VC::setOrganizationSettingsAction(std::function<void()> action) {
    gGengduoOrgSettingAction = std::move(action);
}

void Gengduo_VC::setWalletAction(std::function<void()> action) { gGengduoWalletAction = std::move(action); }

void Gengduo_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    // The first screen of its tab: there is nothing to go back to.
    detachLeftBackButton();
    setTitle(kTitle);

    GetData& session = GetData::data();
    const std::shared_ptr<CD_User> me = CD_UserManager::getUserByUid(session.myUid());
    // Both the user and the rights may be null; either case leaves seesWallet false.
    const auto rights = me ? me->manageAuthority() : nullptr;
    const bool seesWallet = rights && rights->see_person_wallet();
    // Without the user's record neither the wallet nor the organisation entry shows.
    const bool orgUser = me && session.checkIsOrgUser();
    // The row builder and the tap action are stored and may run after this call has returned, so
    // they own copies of the code, the name and the action instead of referring to the parameters.
    const auto entry = [this](const QString& code, const QString& name, std::function<void()> tap) {
        addStaticCellWithBlock([this, code, name](QObject*) { return buildCellWithIconCode(code, name); },
                               [tap = std::move(tap)](StaticCellOBJ*, QObject*) {
                                   if (tap) tap();
                               });
    };
    const auto space = [this] {
        auto* header = new QWidget;
        header->resize(int(viewWidth()), int(kSectionSpace));
        addStaticHeader(header, nullptr);
    };

    space();
    entry(kGengduoPersonalIcon, kPersonalTitle,
          [] { BaseViewController::pushViewController(new PersonalSetting_VC, true); });
    // Two independent conditions: the user's own right to see the wallet and the session's licence
    // for it.
    if (seesWallet && session.isLicenceUseWallet()) {
        entry(kGengduoWalletIcon, kWalletTitle, [] {
            if (gGengduoWalletAction) gGengduoWalletAction();
        });
    }

    space();
    if (orgUser) {
        entry(kGengduoOrgIcon, kOrgSettingTitle, [] {
            if (gGengduoOrgSettingAction) gGengduoOrgSettingAction();
        });
    }
    entry(kGengduoGeneralIcon, kGeneralTitle, [] {
        UnreadCode::shared().pn_gengduo_general().read();
        BaseViewController::pushViewController(new GeneralSetting_ViewController, true);
    });
    // Must directly follow the general entry, because the last cell of the last section is taken
    // to be that row. An entry added in between would get the dot instead.
    if (auto* cell = tableItems().last()->cells().last()->cellView()) {
        auto* dot = UnreadView::unreadViewWithObj(UnreadCode::shared().pn_gengduo_general(), cell);
        PNView::setPosition_1_m(dot, QPointF(PNView::width(cell) - kGengduoDotRightInset, PNView::height(cell) / 2));
        generalDot_ = dot;
    }
    entry(kGengduoDisturbIcon, kDisturbTitle,
          [] { BaseViewController::pushViewController(new DisturbSetting_ViewController, true); });

    space();
    entry(kGengduoAboutIcon, kAboutTitle, [] { BaseViewController::pushViewController(new AboutUs_VC, true); });

    space();
    entry(kGengduoLogoutIcon, kLogoutTitle, platform::guard(this, [this] {
        _handleLogoutAction();
    }));
    reloadData();
}

platform::TableViewCell* Gengduo_VC::buildCellWithIconCode(const QString& code, const QString& name) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    cell->textLabel()->setText(name);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_more_cell_text()));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->imageView()->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_more_cell_icon(), kIconSize)));
    // The frame is set here because viewDidLoad places the red dot from the cell's width and
    // height before the table has been reloaded.
    PNView::setFrame(cell, QRectF(0, 0, viewWidth(), kCellHeight));
    return cell;
}

// A section without titles still adds an empty list, so that a position in the result stays the
// section number tapRow needs.
QList<QStringList> Gengduo_VC::sectionTitles() const {
    QList<QStringList> out;
    for (const auto& section : const_cast<Gengduo_VC*>(this)->tableItems()) {
        QStringList titles;
        for (const auto& row : section->cells())
            if (row->cellView()) titles << row->cellView()->textLabel()->text();
        out << titles;
    }
    return out;
}

QStringList Gengduo_VC::rowTitles() const {
    QStringList all;
    for (const QStringList& section : sectionTitles()) all << section;
    return all;
}

// Selects the first row with this title through didSelectRow and returns false if there is none.
// With the titles [[A], [B, C]], C is not found in section 0 and has index 1 in section 1, so the
// row selected is {1, 1}.
bool Gengduo_VC::tapRow(const QString& title) {
    const QList<QStringList> sections = sectionTitles();
    for (int s = 0; s < sections.size(); ++s) {
        const int row = int(sections[s].indexOf(title));
        if (row < 0) continue;
        didSelectRow(tableView(), {s, row});
        return true;
    }
    return false;
}

void Gengduo_VC::_handleLogoutAction() {
    // One confirmation at a time; one fading out has had its answer, so a new tap asks again.
    if (actionSheet_ && actionSheet_->isVisible() && !actionSheet_->isHiding()) return;
    auto* sheet = AlertView_Alert::alertYesAndNoWithTitle(QString(), kLogoutConfirmText);
    // Kept so that the next tap and the destructor can find the sheet. A refusal does not clear it
    // here, which is why the test above asks whether the sheet is visible and not just whether
    // there is one.
    actionSheet_ = sheet;
    sheet->setConfirmHandler([this] { logoutConfirmed(); }, this);
}

void Gengduo_VC::logoutConfirmed() {
    // Dropped first: the sheet has been answered, so the destructor has nothing left to take down.
    actionSheet_ = nullptr;
    // The callback captures nothing of this screen, so it can still finish after the screen is
    // gone. It ignores its argument: whenever it is called, the login flag is cleared and then the
    // database is closed.
    GetData::data().userLogoutFromServer([](const QVariant&) {
        GetData::data().setIsLogined(false);
        DBDataAccess_New::shareInstance()->close();
    });
}
