/*
 * Builds the list from which the target of a wallet transfer is chosen: a first row supplied by
 * the subclass, a row for organisations, and the recent targets found in the transfer history. The
 * rows and both pickers end in choose(), which keeps the target, writes it to the history and
 * tells the owner through chosenCallback. The list is rebuilt at each appearance, so a target
 * picked a moment ago is among the recent ones on return. The user and organisation variants
 * differ in whose history they use and in the picker behind the first row.
 */
#include "GetTransferWallet_VC.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNAvatarView.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/OrganizationChooseUser_VC.h"
#include "features/Contacts/OrganizationChoose_VC.h"
#include "features/Contacts/RadioContact_VC.h"
#include "features/Organization/OrganizationListCell.h"
#include "stores/CD_Common_TransferHistory.h"
#include "stores/CD_Common_TransferHistoryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {

// These values are written to the history as the target's type and compared with opt_type() when
// it is read back, so changing them would make entries already stored match the wrong kind or
// none.
constexpr int kTransferTargetPerson = 1;
constexpr int kTransferTargetOrg = 2;
constexpr double kTransferChooserImage = 38;

}  // namespace

void GetTransferWallet_VC::registerImages() {
    // A person's head and shoulders, on the contacts' green or the members' blue.
    const struct {
        const char* name;
        QRgb colour;
    } people[] = {{"icon_contact.png", 0x45c01a}, {"icon_user.png", 0x3d8af7}};
    for (const auto& p : people) {
        // The colour is copied out so that the painter holds its own value and does not refer to
        // the local array, which is gone when this method returns. QColor built from a QRgb
        // ignores the alpha bits, so 0x45c01a is drawn opaque.
        const QRgb colour = p.colour;
        platform::Images::registerPainted(QString::fromLatin1(p.name), QSizeF(38, 38), [colour](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(colour));
            painter.drawRoundedRect(QRectF(0, 0, 38, 38), 5, 5);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(13, 7, 12, 12));
            // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn and gives
            // the upper half of the ellipse: shoulders from y 21 down to a flat edge at y 31. Head
            // and shoulders are both centred on x 19, the middle of the 38 wide icon.
            painter.drawChord(QRectF(8, 21, 22, 20), 0, 180 * 16);
        });
    }
}

GetTransferWallet_VC::GetTransferWallet_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

void GetTransferWallet_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
}

// Rebuilding here and not in viewDidLoad is what brings in history written while a picker was on
// top of this screen.
void GetTransferWallet_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    rebuild();
}

// Makes a fixed row with an icon and a name. The name is part of the reuse identifier, so rows
// with different names never share one.
platform::TableViewCell* GetTransferWallet_VC::buildCellWithIcon(const QString& image, const QString& name) {
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("transferFixed:") + name);
    const double width = viewWidth();
    cell->resize(int(width), int(kRowHeight));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    auto* icon = new QLabel(cell);
    icon->setGeometry(15, int((kRowHeight - kTransferChooserImage) / 2), int(kTransferChooserImage), int(kTransferChooserImage));
    icon->setPixmap(platform::Images::named(image).scaled(int(kTransferChooserImage), int(kTransferChooserImage),
                                                          Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setStyleSheet(QStringLiteral("border-radius: 5px;"));
    auto* label = new QLabel(cell);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_cell_user_name()).name()));
    label->setText(name);
    // The text starts at 15 + 38 + 10 = 63, and 30 is kept free on the right for the disclosure
    // arrow.
    const int x = 15 + int(kTransferChooserImage) + 10;
    label->setGeometry(x, 0, int(width) - x - 30, int(kRowHeight));
    return cell;
}

platform::TableViewCell* GetTransferWallet_VC::buildOrganizationCell(const std::shared_ptr<CD_Organization>& org) {
    auto* cell = new OrganizationListCell(platform::TableViewCell::Style::Default, QStringLiteral("transferOrg"));
    cell->resize(int(viewWidth()), int(kRowHeight));
    cell->setModel(org);
    return cell;
}

// The person must not be null, as his display name is read here; rebuild() skips history entries
// whose person is not found.
platform::TableViewCell* GetTransferWallet_VC::buildUserCell(const std::shared_ptr<CD_User_Protocol>& person) {
    auto* cell = new ContactCell_User(platform::TableViewCell::Style::Default, QStringLiteral("transferUser"));
    cell->resize(int(viewWidth()), int(kRowHeight));
    // A recent target is drawn online whatever his state: the row offers a payee, not a presence.
    if (cell->avatarView()) cell->avatarView()->setForceOnline(true);
    cell->showPerson(person, person->displayName());
    return cell;
}

// Clears the table items and the three lists kept beside them, then adds the rows again.
// rowTitles_ and rowActions_ have an entry per row, while shownHistory_ covers the recent targets
// alone: its entry 0 belongs to row 2, after the two fixed rows.
void GetTransferWallet_VC::rebuild() {
    tableItems().clear();
    rowTitles_.clear();
    rowActions_.clear();
    shownHistory_.clear();
    auto addRow = [this](platform::TableViewCell* cell, const QString& title, std::function<void()> action) {
        rowTitles_ << title;
        rowActions_ << action;
        // The index is taken after the action is appended, so it is that action's own position: 0
        // for the first row, 1 for the organisations, 2 for the first recent target. The cell's
        // tap goes through tapRow with this index, so calling tapRow directly has the same effect
        // as a tap.
        const int index = int(rowActions_.size()) - 1;
        addStaticCell(cell, platform::guard(this, [this, index](StaticCellOBJ*, QObject*) {
            tapRow(index);
        }));
    };
    addRow(buildCellWithIcon(firstRowImage(), firstRowTitle()), firstRowTitle(), platform::guard(this, [this] {
        pickFirst();
    }));
    addRow(buildCellWithIcon(QStringLiteral("trv_pic.png"), kOrgRowTitle), kOrgRowTitle, platform::guard(this, [this] {
        pickOrganization();
    }));

    bool headerAdded = false;
    // Turns a history entry into a row by looking its target up again in the local stores, so the
    // row shows the current name. Entries whose target is not found there are left out but stay in
    // the history.
    for (const auto& entry : CD_Common_TransferHistoryManager::findAllHistoryWithWalletType(historyWalletType(), historyUsedId())) {
        if (!entry) continue;
        const QString optId = entry->opt_id();
        platform::TableViewCell* cell = nullptr;
        QString name;
        std::function<void()> action;
        if (entry->opt_type() == kTransferTargetOrg) {
            const auto org = CD_OrganizationManager::getOrganizationByOrgId(optId);
            if (!org) continue;  // an organisation no longer stored is left out
            cell = buildOrganizationCell(org);
            name = org->org_name();
            // The action holds the shared pointer, so the organisation lives as long as the row
            // does, and the tap passes on the same object the row was drawn from.
            action = platform::guard(this, [this, org] {
                choose(kTransferTargetOrg, WalletTransferTarget{nullptr, org, nullptr}, org->org_id());
            });
        } else if (entry->opt_type() == kTransferTargetPerson) {
            const auto person = GetData::getUserInfoFromDBBy(optId);
            if (!person) continue;
            cell = buildUserCell(person);
            name = person->displayName();
            action = platform::guard(this, [this, person] {
                choose(kTransferTargetPerson, WalletTransferTarget{person, nullptr, nullptr}, person->uid());
            });
        } else {
            continue;  // an unknown kind of target has no row
        }
        // The header is added with the first entry that really gets a row, and before that row so
        // that it stands above it. With a missing organisation followed by a known person it
        // appears at the person; if no entry can be shown there is no header at all.
        if (!headerAdded) {
            headerAdded = true;
            auto* header = new QWidget;
            header->resize(int(viewWidth()), 30);
            header->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_header_bg()).name()));
            auto* label = new QLabel(header);
            label->setTextFormat(Qt::PlainText);
            label->setFont(PNFont::font().pn_small());
            label->setText(kRecentTitle);
            label->setGeometry(15, 0, int(viewWidth()) - 30, 30);
            addStaticHeader(header, nullptr);
        }
        shownHistory_ << entry;
        addRow(cell, name, action);
    }
    reloadData();
}

// A row outside the list is ignored.
void GetTransferWallet_VC::tapRow(int row) {
    if (row >= 0 && row < rowActions_.size()) rowActions_[row]();
}

// The order matters: saveHistoryWithOptId reads targetType_, so the type has to be set first, and
// the callback comes last so that its receiver finds the target set and the history written.
// Tapping a recent target comes through here too and saves it again.
void GetTransferWallet_VC::choose(qint32 type, const WalletTransferTarget& target, const QString& optId) {
    targetType_ = type;
    targetObj_ = target;
    saveHistoryWithOptId(optId);
    if (chosenCallback) chosenCallback(this);
}

// The entry is filed under the wallet type and the id of the paying side, the same pair rebuild()
// searches with, so users and organisations see their own recent targets.
void GetTransferWallet_VC::saveHistoryWithOptId(const QString& optId) {
    CD_Common_TransferHistoryManager::saveWithWalletType(historyWalletType(), historyUsedId(), optId, targetType_);
}

void GetTransferWallet_VC::pickOrganization() {
    auto* picker = new OrganizationChoose_VC;
    // Leaves the paying organisation out of the picker; with an empty id there is nothing to leave
    // out and no filter is set.
    if (!ownOrganizationId().isEmpty()) picker->setFilterOids({ownOrganizationId()});
    picker->chosenCallback = platform::guard(this, [this](OrganizationChoose_VC* chooser) {
        if (!chooser || chooser->chooseOids().isEmpty()) return;
        // A transfer has a single target, so the first id counts and further ones are ignored. An
        // empty choice returned early above, which leaves the previous target and the history
        // untouched.
        const QString orgId = chooser->chooseOids().first();
        choose(kTransferTargetOrg, WalletTransferTarget{nullptr, CD_OrganizationManager::getOrganizationByOrgId(orgId), nullptr},
                     orgId);
    });
    BaseViewController::pushViewController(picker, QStringLiteral("我所在的组织"));
}

// Uses the user given to the screen, or the signed-in one when none is set. pickFirst also takes
// this id as the payer to hide from the contacts.
QString GetTransferWalletUser_VC::historyUsedId() const { return user_ ? user_->uid() : GetData::data().myUid(); }

void GetTransferWalletUser_VC::pickFirst() {
    auto* picker = new RadioContact_VC;
    picker->filterUids = {historyUsedId()};  // nobody pays himself
    picker->hiddenHeaderRadio = true;       // groups are no targets
    picker->hiddenHistory = true;
    picker->mustOrganizationUsr = true;
    picker->chosenCallback = platform::guard(this, [this](RadioContact_VC* chooser) {
        if (!chooser) return;
        const ForwardTarget& t = chooser->target();
        // A target without a person cannot be paid from this row, so the user is asked to pick one
        // and nothing is stored or reported.
        if (t.isEmpty() || !t.person) {
            AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("请选择用户"));
            return;
        }
        choose(kTransferTargetPerson, WalletTransferTarget{t.person, nullptr, nullptr}, t.targetId);
    });
    BaseViewController::pushViewController(picker, kTitle);
}

// Without an organisation the id is empty, and pickFirst does nothing in that case because its
// picker lists that organisation's members.
QString GetTransferWalletORG_VC::historyUsedId() const { return organization_ ? organization_->org_id() : QString(); }

void GetTransferWalletORG_VC::pickFirst() {
    if (!organization_) return;
    auto* picker = new OrganizationChooseUser_VC;
    picker->setOrganization(organization_);
    picker->chosenCallback = platform::guard(this, [this](OrganizationChooseUser_VC* chooser) {
        if (!chooser || chooser->chooseUids().isEmpty()) return;
        const QString uid = chooser->chooseUids().first();
        // The uid is looked up within the paying organisation, whose id historyUsedId() returns,
        // so the target carries the member's record there and not a general contact.
        const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid, historyUsedId());
        choose(kTransferTargetPerson, WalletTransferTarget{member, nullptr, nullptr}, uid);
    });
    BaseViewController::pushViewController(picker, kFirstTitle);
}
