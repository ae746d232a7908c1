/*
 * Shows people in sections whose headers carry a radio button, and keeps one choice per page. When
 * the page loads, buildHeaders makes the sections for its source, addTableItem wires their
 * callbacks and rebuildSections receives them. A tap on a row or on a header button ends in
 * handleChooseUser, which drops the former choice, records the new one and reports through
 * chosenCallback. Headers hold their own mark, while cells are marked from the page's chosenUser_
 * each time they are filled, so a change of person needs a table reload.
 */
#include "RadioUser_View.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_User.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"

namespace {

const QString kRadioUserCellId = QStringLiteral("userCell");

QPixmap radioGlyph(const QString& code, const QString& hexColor) {
    return QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(code, hexColor, ContactHeaderView_Radio::kGlyphSize));
}

}  // namespace

// A null person counts as not belonging to an organisation, so such a row is refused rather than
// dereferenced.
bool radioIsOrganizationUser(const std::shared_ptr<CD_User_Protocol>& person) {
    return person && person->personLook().isOrg;
}

// --- headers ---

ContactHeaderView_Radio::ContactHeaderView_Radio(const QSizeF& size, QWidget* parent)
    : ContactHeaderView(size, parent) {}

// The hidden flag, mark, name and filter may all be set before the widgets exist. The setters
// store them in fields, and this method reads those fields to bring the new widgets up to date.
void ContactHeaderView_Radio::buildContent() {
    const double h = PNView::height(this);
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, rightView());
    PNView::setSize(radioBtn_, QSizeF(kRadioWidth, h));
    radioBtn_->onTouchUpInside([this] { _handleCheckBtnClick(); });
    // The right view is 10 wider than the button: in a header 320 wide it starts at 260 and takes
    // the last 60.
    rightView()->setFrame(QRectF(PNView::width(this) - kRadioWidth - 10, 0, kRadioWidth + 10, h));
    radioBtn_->setVisible(!hiddenChooseButton_);
    applyGlyph();
    nameLbl_ = new QLabel(leftView());
    // Names are data, and QLabel would otherwise guess the format and could render a name that
    // looks like markup.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setFont(PNFont::font().pn_middle());
    nameLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(
        PNString::color(PNColor::c()->pn_tongxunlu_header_text()).name()));
    // Qt keeps a child hidden when it is created under a parent already on screen, until it is
    // shown explicitly.
    nameLbl_->show();
    applyTitle();
}

platform::Button* ContactHeaderView_Radio::radioBtn() {
    ensureBuilt();
    return radioBtn_;
}

QLabel* ContactHeaderView_Radio::nameLbl() {
    ensureBuilt();
    return nameLbl_;
}

// The flag does more than hide the button: _handleCheckBtnClick also tests it, so a direct call
// cannot choose a header whose button is hidden.
void ContactHeaderView_Radio::setHiddenChooseButton(bool hidden) {
    hiddenChooseButton_ = hidden;
    if (radioBtn_) radioBtn_->setVisible(!hidden);
}

QString ContactHeaderView_Radio::glyphCode() const { return chosen_ ? PNIconCodes::E849 : PNIconCodes::E854; }

// Before the button exists there is nothing to draw. A mark set that early stays in chosen_ and is
// drawn when buildContent calls this again.
void ContactHeaderView_Radio::applyGlyph() {
    if (!radioBtn_) return;
    const auto theme = PNColor::c();
    radioBtn_->setImage(radioGlyph(glyphCode(), chosen_ ? theme->pn_common() : theme->pn_btngray_n()));
}

void ContactHeaderView_Radio::setChosen(bool chosen) {
    chosen_ = chosen;
    applyGlyph();
}

// A tap chooses and does not toggle: tapping a chosen header leaves it chosen and reports again.
// The header marks itself before the callback, because handleChooseUser unmarks the old header but
// does not mark the new one.
void ContactHeaderView_Radio::_handleCheckBtnClick() {
    if (hiddenChooseButton_) return;
    setChosen(true);
    if (choseCallback) choseCallback(this);
}

void ContactHeaderView_Radio::takePeople(const QString& name, Rows people) {
    name_ = name;
    if (!filterUids_.isEmpty()) {
        // A set keeps the test for each person cheap when both the filter and the section are
        // long.
        const QSet<QString> out(filterUids_.cbegin(), filterUids_.cend());
        people.erase(std::remove_if(people.begin(), people.end(),
                                    [&](const auto& row) { return !row || out.contains(row->uid()); }),
                     people.end());
    }
    setUsers(std::move(people));
    itemsSort();
    applyTitle();
}

// The title shows count until the loader runs, so the caller must already have taken the filtered
// people out of it.
void ContactHeaderView_Radio::takePeopleLater(const QString& name, qsizetype count, std::function<Rows()> load) {
    name_ = name;
    laterCount_ = count;
    // The loader reads filterUids_ when it runs, not when it is stored, so a filter set in between
    // still applies.
    setUsersLoader([this, load = std::move(load)] {
        // From here title() counts the rows themselves instead of the announced number.
        laterCount_ = -1;
        Rows people = load();
        if (!filterUids_.isEmpty()) {
            const QSet<QString> out(filterUids_.cbegin(), filterUids_.cend());
            people.erase(std::remove_if(people.begin(), people.end(),
                                        [&](const auto& row) { return !row || out.contains(row->uid()); }),
                         people.end());
        }
        return people;
    });
    itemsSort();
    applyTitle();
}

// Filters the rows the header holds at this moment, so it narrows the present list. An empty list
// is just stored and leaves the rows alone. Subclass constructors call this before handing over
// their people, so that the filter is in place when those are taken.
void ContactHeaderView_Radio::setFilterUids(const QStringList& uids) {
    filterUids_ = uids;
    if (uids.isEmpty()) return;
    takePeople(name_, users());
}

// With the name "Team" and laterCount_ 12 this gives "Team (12)" without asking for users(), so a
// title does not force the people to be read. Zero is a real count and shows as "(0)", which is
// why -1 marks the absence of one.
QString ContactHeaderView_Radio::title() const {
    return QStringLiteral("%1 (%2)").arg(name_).arg(laterCount_ >= 0 ? laterCount_ : users().size());
}

void ContactHeaderView_Radio::applyTitle() {
    if (!nameLbl_) return;
    nameLbl_->setText(title());
    onLeftViewFrameChanged();
}

// The label fills the whole left view. The check covers a frame change that comes before the label
// is made.
void ContactHeaderView_Radio::onLeftViewFrameChanged() {
    if (nameLbl_) PNView::setFrame(nameLbl_, QRectF(QPointF(0, 0), PNView::frame(leftView()).size()));
}

ContactHeaderView_RadioFriend::ContactHeaderView_RadioFriend(const QSizeF& size,
                                                             const std::shared_ptr<CD_FriendGroup>& group,
                                                             const QStringList& filterUids, QWidget* parent)
    : ContactHeaderView_Radio(size, parent), friendGroup_(group) {
    // A friend group itself cannot be a choice, just the people in it.
    setHiddenChooseButton(true);
    Rows rows;
    for (const auto& row : group->users()) rows << row;
    setFilterUids(filterUids);
    takePeople(group->group_name(), std::move(rows));
}

QString ContactHeaderView_RadioFriend::headerId() const { return friendGroup_->gid(); }

ContactHeaderView_RadioORG::ContactHeaderView_RadioORG(const QSizeF& size,
                                                       const std::shared_ptr<CD_Organization>& org,
                                                       const QStringList& filterUids, qint64 offered,
                                                       QWidget* parent)
    : ContactHeaderView_Radio(size, parent), objORG_(org) {
    // Members who asked for quiet inside the organisation are not offered as targets there. A
    // page lists every organisation of the user: the members are counted at once and read when
    // the section first needs them.
    setFilterUids(filterUids);
    // The loader runs later, so it carries its own copy of the id.
    const QString orgId = org->org_id();
    takePeopleLater(org->org_name(), qsizetype(offered), [this, orgId] {
        Rows rows;
        for (const auto& row : CD_OrganizationUserManager::getOrganizationUserRowsByOrgId(orgId))
            if (!row->values().noDisturb) rows << row;
        return rows;
    });
}

QString ContactHeaderView_RadioORG::headerId() const { return objORG_->org_id(); }

ContactHeaderView_RadioQun::ContactHeaderView_RadioQun(const QSizeF& size, const std::shared_ptr<CD_Qun>& qun,
                                                       const QStringList& filterUids, QWidget* parent)
    : ContactHeaderView_Radio(size, parent), qunOBj_(qun) {
    Rows rows;
    for (const auto& row : qun->users()) rows << row;
    setFilterUids(filterUids);
    takePeople(qun->qun_name(), std::move(rows));
}

QString ContactHeaderView_RadioQun::headerId() const { return qunOBj_->qid(); }

// --- cell ---

RadioUser_Cell::RadioUser_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    setBackgroundColor(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()));
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    // Mouse events pass through the button to the cell, so a tap on the glyph selects the row like
    // a tap anywhere else on it and arrives in didSelectRow.
    radioBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setSize(radioBtn_, QSizeF(ContactHeaderView_Radio::kRadioWidth, kRowHeight));
    setRightView(radioBtn_);
    setChosen(false);
}

// user_ has to be assigned before setChosen, which looks at it to decide whether this person may
// be chosen at all.
void RadioUser_Cell::setUser(const std::shared_ptr<CD_User_Protocol>& user, bool chosen) {
    user_ = user;
    showPerson(user, user ? user->displayName() : QString());
    setChosen(chosen);
}

// Picks one of three glyphs. A person outside an organisation, where one is required, gets the
// grey E804 whatever is passed in; otherwise chosen selects between E849 and E854.
void RadioUser_Cell::setChosen(bool chosen) {
    const auto theme = PNColor::c();
    if (mustOrganizationUsr_ && !radioIsOrganizationUser(user_)) {
        glyphCode_ = PNIconCodes::E804;
        radioBtn_->setImage(radioGlyph(glyphCode_, theme->pn_text_gray1()));
        return;
    }
    chosen_ = chosen;
    glyphCode_ = chosen ? PNIconCodes::E849 : PNIconCodes::E854;
    radioBtn_->setImage(radioGlyph(glyphCode_, chosen ? theme->pn_common() : theme->pn_btngray_n()));
}

// --- pages ---

RadioUser_View::RadioUser_View(const QRectF& frame, QWidget* parent) : Contact_View(frame, parent) {}

QSizeF RadioUser_View::headerSize() const {
    return QSizeF(width(), ContactHeaderView_Radio::kHeaderHeight);
}

// buildHeaders is virtual and reads the page's filters now. The page's setters merely store their
// values, so filters must be set before the page loads to shape its sections.
void RadioUser_View::viewLoaded() {
    Contact_View::viewLoaded();
    QList<ContactHeaderView*> headers;
    for (ContactHeaderView_Radio* header : buildHeaders()) addTableItem(header, headers);
    rebuildSections(headers);
}

// Wires the choice callback and appends the header. The filter uids have already reached it
// through its constructor in buildHeaders.
void RadioUser_View::addTableItem(ContactHeaderView_Radio* header, QList<ContactHeaderView*>& into) {
    header->choseCallback = platform::guard(this, [this](ContactHeaderView_Radio* h) {
        handleChooseUser(nullptr, h);
    });
    into << header;
}

void RadioUser_View::resetChosenStatus() { handleChooseUser(nullptr, nullptr); }

// The single place where the choice changes. Passing a person drops the chosen header, passing a
// header drops the chosen person, and two nulls drop both.
void RadioUser_View::handleChooseUser(const std::shared_ptr<CD_User_Protocol>& user,
                                      ContactHeaderView_Radio* header) {
    bool reload = false;
    // belongId is compared too, so the same person met through another organisation or group is a
    // different choice. The reset decides the result when user is null; a new person overwrites
    // the old one below in either case.
    if (chosenUser_ && (!user || chosenUser_->uid() != user->uid() ||
                        chosenUser_->belongId() != user->belongId())) {
        chosenUser_.reset();
        reload = true;
    }
    // Tapping the chosen header again passes the same pointer, so its mark stays. chosenHeader_ is
    // a QPointer and turns null by itself if the header is deleted.
    if (chosenHeader_ && chosenHeader_ != header) {
        chosenHeader_->setChosen(false);
        chosenHeader_ = nullptr;
    }
    if (user) {
        chosenUser_ = user;
        reload = true;
    }
    if (header) chosenHeader_ = header;
    // Headers redraw their own glyph, so moving from one header to another needs no reload. Cells
    // learn of a change of person just by being filled again.
    if (reload && tableView()) tableView()->reloadData();
    // Runs on every call, even when the same choice is repeated, so the receiver must cope with
    // repeats.
    if (chosenCallback) chosenCallback(this);
}

void RadioUser_View::chooseRow(const platform::IndexPath& ip) {
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row < 0 || ip.row >= header->users().size()) return;
    const auto& row = header->users()[ip.row];
    // The same test that gives the cell its grey glyph, so a row that looks barred also cannot be
    // chosen.
    if (mustOrganizationUsr_ && !radioIsOrganizationUser(row)) return;
    // The chosen row is kept and sent on: the stored record it stands for, read now.
    if (const auto chosen = CD_User_Protocol::wholeRecord(row)) handleChooseUser(chosen, nullptr);
}

platform::TableViewCell* RadioUser_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<RadioUser_Cell*>(tv->dequeueReusableCell(kRadioUserCellId));
    if (!cell) cell = new RadioUser_Cell(kRadioUserCellId);
    // Must come before setUser, which picks the glyph by this flag; a reused cell could otherwise
    // follow an outdated setting.
    cell->setMustOrganizationUsr(mustOrganizationUsr_);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) {
        const auto& row = header->users()[ip.row];
        // The same person shows the same mark in every section that lists him.
        cell->setUser(row, chosenUser_ && row && chosenUser_->uid() == row->uid());
    }
    return cell;
}

qreal RadioUser_View::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return RadioUser_Cell::kRowHeight;
}

// The highlight is removed at once because the radio glyph shows the choice.
void RadioUser_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    chooseRow(ip);
}

// Headers get the page as their Qt parent, which deletes them with it.
QList<ContactHeaderView_Radio*> RadioUserFriend_View::buildHeaders() {
    QList<ContactHeaderView_Radio*> out;
    for (const auto& group : CD_FriendGroupManager::getAllFriendGroups())
        if (group) out << new ContactHeaderView_RadioFriend(headerSize(), group, filterUids(), this);
    return out;
}

QList<ContactHeaderView_Radio*> RadioUserORG_View::buildHeaders() {
    QList<ContactHeaderView_Radio*> out;
    const QSet<QString> skip(filterOids.cbegin(), filterOids.cend());
    // Counts are fetched once for all organisations, instead of one request per section inside the
    // loop.
    const auto counts = CD_OrganizationUserManager::countOrganizationUsersByOrg(filterUids());
    for (const auto& org : CD_OrganizationManager::getAllOrganizationsBySorting()) {
        if (!org || skip.contains(org->org_id())) continue;
        const auto count = counts.value(org->org_id());
        // If an organisation has 20 members and 3 are among the filtered uids, its title offers 17
        // before any member is read.
        auto* header = new ContactHeaderView_RadioORG(headerSize(), org, filterUids(), count.all - count.among, this);
        header->setHiddenChooseButton(hiddenHeaderRadio);
        out << header;
    }
    return out;
}

// Unlike organisations, quns hand over their members in the header's constructor, so their titles
// count actual rows from the start.
QList<ContactHeaderView_Radio*> RadioUserQun_View::buildHeaders() {
    QList<ContactHeaderView_Radio*> out;
    const QSet<QString> skip(filterQids.cbegin(), filterQids.cend());
    for (const auto& qun : CD_QunManager::getAllQuns()) {
        if (!qun || skip.contains(qun->qid())) continue;
        auto* header = new ContactHeaderView_RadioQun(headerSize(), qun, filterUids(), this);
        header->setHiddenChooseButton(hiddenHeaderRadio);
        out << header;
    }
    return out;
}
