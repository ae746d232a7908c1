#include "PellionUserAdd_View.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User.h"
#include "stores/CD_User_Protocol.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {
const QString kCheckCellId = QStringLiteral("userCell");
constexpr double kMarkWidth = 50;
constexpr double kMarkSize = 25;
constexpr double kBadgeSize = 20;
}  // namespace

// --- choice ---

qsizetype AddPeopleChoice::indexOf(const QString& uid) const {
    for (qsizetype i = 0; i < chosen_.size(); ++i)
        if (chosen_[i] && chosen_[i]->uid() == uid) return i;
    return -1;
}

bool AddPeopleChoice::toggle(const Person& person) {
    if (!person) return false;
    const qsizetype at = indexOf(person->uid());
    if (at >= 0) {
        chosen_.removeAt(at);
        return false;
    }
    chosen_.append(person);
    return true;
}

qsizetype AddPeopleChoice::remove(const QString& uid) {
    const qsizetype at = indexOf(uid);
    if (at >= 0) chosen_.removeAt(at);
    return at;
}

QStringList AddPeopleChoice::uids() const {
    QStringList out;
    for (const Person& p : chosen_) out << p->uid();
    return out;
}

// --- strip ---

AddPeopleStripCell::AddPeopleStripCell(const QString& reuseIdentifier, QWidget* parent)
    : PNHListViewCell(reuseIdentifier, parent) {
    avatarView_ = new PNAvatarViewEx(QRectF(6, 8, 47, 47), this);
    avatarView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLbl_ = new QLabel(this);
    nameLbl_->setTextFormat(Qt::PlainText);
    QFont font = nameLbl_->font();
    font.setPixelSize(14);
    nameLbl_->setFont(font);
    nameLbl_->setAlignment(Qt::AlignCenter);
    nameLbl_->setGeometry(5, 57, 47, 15);
    nameLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_text_black()).name()));
    auto* badge = new platform::ImageView(this);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E804, PNColor::c()->pn_red(), kBadgeSize)));
    badge->setGeometry(int(49 - kBadgeSize / 2), int(10 - kBadgeSize / 2), int(kBadgeSize), int(kBadgeSize));
}

void AddPeopleStripCell::mouseReleaseEvent(QMouseEvent* e) {
    PNHListViewCell::mouseReleaseEvent(e);
    if (removeCallback && rect().contains(e->position().toPoint())) removeCallback(this);
}

PNHListView* AddPeopleStripCell::makeStrip(const QRectF& frame, PNHListViewDelegate* delegate, QWidget* parent) {
    auto* strip = new PNHListView(frame, parent);
    strip->setDelegate(delegate);
    strip->setAllowsSelection(false);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    strip->setPalette(pal);
    auto* line = new QWidget(strip);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    line->setGeometry(0, 0, int(frame.width()), 1);
    strip->hide();
    return strip;
}

void PellionUser_HListViewCell::setUser(const std::shared_ptr<CD_User_Protocol>& user) {
    user_ = user;
    const QString name = user ? user->displayName() : QString();
    nameLbl()->setText(nameLbl()->fontMetrics().elidedText(name, Qt::ElideRight, 47));
    avatarView()->setUser(user);
}

// --- row ---

PellionUserCheck_Cell::PellionUserCheck_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    setBackgroundColor(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()));
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    radioBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setSize(radioBtn_, QSizeF(kMarkWidth, kRowHeight));
    setRightView(radioBtn_);
    setChosen(false);
}

void PellionUserCheck_Cell::setUser(const std::shared_ptr<CD_User_Protocol>& user, bool chosen) {
    user_ = user;
    showPerson(user, user ? user->displayName() : QString());
    setChosen(chosen);
}

QString PellionUserCheck_Cell::glyphCode() const { return chosen_ ? PNIconCodes::E853 : PNIconCodes::E83F; }

void PellionUserCheck_Cell::setChosen(bool chosen) {
    chosen_ = chosen;
    const auto theme = PNColor::c();
    radioBtn_->setImage(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(glyphCode(), chosen ? theme->pn_common() : theme->pn_btngray_n(), kMarkSize)));
}

// --- organisation section ---

PellionUserAddORG_HView::PellionUserAddORG_HView(const QSizeF& size, const std::shared_ptr<CD_Organization>& org,
                                                 const QStringList& filterUids, qint64 offered, QWidget* parent)
    : ContactHeaderView_Radio(size, parent), objORG_(org) {
    setHiddenChooseButton(true);
    setFilterUids(filterUids);
    const QString orgId = org->org_id();
    takePeopleLater(org->org_name(), qsizetype(offered), [this, orgId] {
        Rows rows;
        for (const auto& row : CD_OrganizationUserManager::getOrganizationUserRowsByOrgId(orgId)) rows << row;
        return rows;
    });
}

QString PellionUserAddORG_HView::headerId() const { return objORG_->org_id(); }

// --- pages ---

PellionUserAdd_View::PellionUserAdd_View(const QRectF& frame, QWidget* parent)
    : Contact_View(frame, parent), choice(std::make_shared<AddPeopleChoice>()) {}

QSizeF PellionUserAdd_View::headerSize() const { return QSizeF(width(), ContactHeaderView_Radio::kHeaderHeight); }

void PellionUserAdd_View::viewLoaded() {
    Contact_View::viewLoaded();
    rebuildSections(buildHeaders());
}

void PellionUserAdd_View::reloadViewData() {
    if (tableView()) tableView()->reloadData();
}

QStringList PellionUserAdd_View::sectionTitles() const {
    QStringList out;
    for (ContactHeaderView* header : headerViews())
        if (auto* radio = qobject_cast<ContactHeaderView_Radio*>(header)) out << radio->title();
    return out;
}

void PellionUserAdd_View::chooseRow(const platform::IndexPath& ip) {
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row < 0 || ip.row >= header->users().size() || !choice) return;
    // The choice keeps the stored record the row stands for, read now.
    const auto person = CD_User_Protocol::wholeRecord(header->users()[ip.row]);
    if (!person) return;
    choice->toggle(person);
    reloadViewData();
    if (chosenCallback) chosenCallback(this);
}

platform::TableViewCell* PellionUserAdd_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<PellionUserCheck_Cell*>(tv->dequeueReusableCell(kCheckCellId));
    if (!cell) cell = new PellionUserCheck_Cell(kCheckCellId);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) {
        const auto& row = header->users()[ip.row];
        cell->setUser(row, row && choice && choice->contains(row->uid()));
    }
    return cell;
}

qreal PellionUserAdd_View::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return PellionUserCheck_Cell::kRowHeight;
}

void PellionUserAdd_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    chooseRow(ip);
}

QList<ContactHeaderView*> PellionUserAddFriend_View::buildHeaders() {
    QList<ContactHeaderView*> out;
    for (const auto& group : CD_FriendGroupManager::getAllFriendGroups())
        if (group) out << new ContactHeaderView_RadioFriend(headerSize(), group, filterUids, this);
    return out;
}

QList<ContactHeaderView*> PellionUserAddORG_View::buildHeaders() {
    QList<ContactHeaderView*> out;
    const auto counts = CD_OrganizationUserManager::countOrganizationUsersByOrg(filterUids);
    for (const auto& org : CD_OrganizationManager::getAllOrganizationsBySorting()) {
        if (!org || (!filterOid.isEmpty() && org->org_id() == filterOid)) continue;
        out << new PellionUserAddORG_HView(headerSize(), org, filterUids, counts.value(org->org_id()).all, this);
    }
    return out;
}

QList<ContactHeaderView*> PellionUserAddQun_View::buildHeaders() {
    QList<ContactHeaderView*> out;
    for (const auto& qun : CD_QunManager::getAllQuns()) {
        if (!qun || (!filterQid.isEmpty() && qun->qid() == filterQid)) continue;
        auto* header = new ContactHeaderView_RadioQun(headerSize(), qun, filterUids, this);
        header->setHiddenChooseButton(true);
        out << header;
    }
    return out;
}
