/*
 * Shows one stored flag per organisation as a switch and sends changes to the server. Three lists
 * run in parallel by row number: the organisations, the positions shown and the switches on
 * screen. refreshData rebuilds all three from the store, and the table then draws from them. A
 * user's change goes through switchRow or switchAll, which update the shown positions at once and
 * then call send; its reply leads back to refreshData.
 */
#include "OrganizationSwitch_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "OrgSettingSenders.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/StorageSession.h"
#include "uikit/PNFont.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewCellEx.h"

namespace {

constexpr QSizeF kOrgSwitchSize(67, 30);

QString orgSwitchOnText(OrganizationSwitch_VC::Kind kind) {
    switch (kind) {
    case OrganizationSwitch_VC::Kind::Visible: return QStringLiteral("现身");
    case OrganizationSwitch_VC::Kind::ReceiveMessages: return QStringLiteral("接收");
    // Ring and vibration share this wording.
    default: return QStringLiteral("开启");
    }
}

QString orgSwitchOffText(OrganizationSwitch_VC::Kind kind) {
    switch (kind) {
    case OrganizationSwitch_VC::Kind::Visible: return QStringLiteral("隐身");
    case OrganizationSwitch_VC::Kind::ReceiveMessages: return QStringLiteral("屏蔽");
    default: return QStringLiteral("关闭");
    }
}

}  // namespace

OrganizationSwitch_VC::OrganizationSwitch_VC(Kind kind, QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent), kind_(kind) {}

OrganizationSwitch_VC::~OrganizationSwitch_VC() = default;

PNSwitch* OrganizationSwitch_VC::allSwitch() const { return allSwitch_; }

QString OrganizationSwitch_VC::titleOf(Kind kind) {
    switch (kind) {
    case Kind::Visible: return QStringLiteral("对组织隐身/现身");
    case Kind::ReceiveMessages: return QStringLiteral("屏蔽/接收组织消息");
    case Kind::Ring: return QStringLiteral("组织消息铃声开启/关闭");
    case Kind::Vibration: return QStringLiteral("组织消息闪烁提醒开启/关闭");
    }
    return {};
}

void OrganizationSwitch_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(titleOf(kind_));
    refreshData();
}

bool OrganizationSwitch_VC::storedOn(const CD_Organization& org) const {
    const auto me = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), org.org_id());
    switch (kind_) {
    // Visible and ReceiveMessages are the reverse of the stored value: a true org_user_visible
    // puts the switch off, which reads "隐身". send turns the position round in the same way.
    // Without an own record both are on.
    case Kind::Visible: return !(me && me->org_user_visible());
    case Kind::ReceiveMessages: return !(me && me->org_black_msg());
    // Without an own record the notices ring and vibrate.
    case Kind::Ring: return !me || me->whether_the_bell();
    case Kind::Vibration: return !me || me->whether_vibration();
    }
    return false;
}

// An empty list counts as all on; a single false, as in [true, false], turns the result off.
bool OrganizationSwitch_VC::allOn() const { return !shownOn_.contains(false); }

PNSwitch* OrganizationSwitch_VC::rowSwitch(int row) const { return rowSwitches_.value(row); }

void OrganizationSwitch_VC::refreshData() {
    organizations_ = CD_OrganizationManager::getAllOrganizationsBySorting();
    shownOn_.clear();
    // A missing organisation still gets an entry, shown as off, so that row numbers keep matching
    // across the lists.
    for (const auto& org : organizations_) shownOn_.append(org && storedOn(*org));
    // Filled with null pointers of the right length before the reload, because cellForRow stores a
    // switch only where a slot exists.
    rowSwitches_ = QList<QPointer<PNSwitch>>(organizations_.size());
    if (allSwitch_) allSwitch_->setOn(allOn());
    reloadData();
}

// The switch is returned without a parent, so the caller has to give it one. Callers attach their
// handler afterwards, so setting the starting position here cannot reach it.
PNSwitch* OrganizationSwitch_VC::makeSwitch(bool on) {
    PNSwitch* s = PNSwitch::switchDefalutWithFrame(QRectF(QPointF(0, 0), kOrgSwitchSize));
    s->setTextOn(orgSwitchOnText(kind_));
    s->setTextOff(orgSwitchOffText(kind_));
    s->setOn(on);
    return s;
}

void OrganizationSwitch_VC::switchRow(int row, bool on) {
    if (row < 0 || row >= organizations_.size() || !organizations_[row]) return;
    // Has to come before allOn is asked, which reads this list to place the "全选" switch.
    shownOn_[row] = on;
    // Null while the row has no living switch; the position is then kept in shownOn_ alone and
    // used when the cell is made.
    if (PNSwitch* s = rowSwitch(row)) s->setOn(on);
    if (allSwitch_) allSwitch_->setOn(allOn());
    send({organizations_[row]->org_id()}, on);
}

void OrganizationSwitch_VC::switchAll(bool on) {
    QStringList ids;
    for (int i = 0; i < organizations_.size(); ++i) {
        shownOn_[i] = on;
        if (PNSwitch* s = rowSwitch(i)) s->setOn(on);
        if (organizations_[i]) ids << organizations_[i]->org_id();
    }
    if (allSwitch_) allSwitch_->setOn(on);
    if (kind_ == Kind::Ring || kind_ == Kind::Vibration) {
        // One request carries every organisation.
        send(ids, on);
        return;
    }
    // These two kinds take one organisation per request: three organisations lead to three calls
    // of send, each with its own reply.
    for (const QString& id : ids) send({id}, on);
}

void OrganizationSwitch_VC::send(const QStringList& orgIds, bool on) {
    if (orgIds.isEmpty()) return;
    // life_ dies with the screen, so a reply that comes later finds the weak pointer empty and
    // leaves the destroyed object alone.
    const std::weak_ptr<int> alive = life_;
    // Every reply shows the stored flags: a refused change goes back, a taken one stays.
    const OrgSettingSenders::Done done = [this, alive](bool) {
        if (alive.lock()) refreshData();
    };
    const OrgSettingSenders senders = OrgSettingSenders::current();
    switch (kind_) {
    // Only the first id is used for this kind and the next, so callers must pass one at a time.
    // The senders take the opposite of the position: switching to "现身" sends false to
    // setInvisible.
    case Kind::Visible: senders.setInvisible(orgIds.first(), !on, done); break;
    case Kind::ReceiveMessages: senders.setBlackMsg(orgIds.first(), !on, done); break;
    case Kind::Ring: senders.setRing(orgIds, on, done); break;
    case Kind::Vibration: senders.setVibration(orgIds, on, done); break;
    }
}

int OrganizationSwitch_VC::numberOfRows(platform::TableView*, int) { return int(organizations_.size()); }

platform::TableViewCell* OrganizationSwitch_VC::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    const auto theme = PNColor::c();
    // A new cell is made for every request and none is reused, so the row captured by the handler
    // below stays tied to this one switch.
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    const auto org = organizations_.value(ip.row);
    auto* name = new QLabel(org ? org->org_name() : QString(), cell->contentView());
    name->setTextFormat(Qt::PlainText);
    name->setFont(PNFont::font().pn_middle());
    name->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(theme->pn_text_gray1()).name()));
    const int width = int(viewWidth());
    PNSwitch* s = makeSwitch(shownOn_.value(ip.row));
    s->setParent(cell->contentView());
    s->setFrame(QRectF(QPointF(width - 10 - kOrgSwitchSize.width(), (kRowHeight - kOrgSwitchSize.height()) / 2),
                       kOrgSwitchSize));
    // Needs the switch's frame to be set first, since its x is read here. In a view 320 wide the
    // switch starts at 320 - 10 - 67 = 243, and the name gets 243 - 5 - 15 = 223, ending 5 before
    // it.
    name->setGeometry(15, 0, int(s->x()) - 5 - 15, int(kRowHeight));
    const int row = ip.row;
    QPointer<PNSwitch> weak(s);
    s->onValueChanged([this, row, weak] {
        if (weak) switchRow(row, weak->isOn());
    });
    if (row < rowSwitches_.size()) rowSwitches_[row] = s;
    return cell;
}

qreal OrganizationSwitch_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

qreal OrganizationSwitch_VC::heightForHeader(platform::TableView*, int) { return kHeaderHeight; }

QWidget* OrganizationSwitch_VC::viewForHeader(platform::TableView*, int) {
    const auto theme = PNColor::c();
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_header_bg()).name()));
    auto* label = new QLabel(QStringLiteral("全选"), header);
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(PNString::color(theme->pn_cell_title()).name()));
    label->setGeometry(10, 0, 268, int(kHeaderHeight));
    // The starting position comes from shownOn_, so a header made again after a change agrees with
    // the rows.
    PNSwitch* s = makeSwitch(allOn());
    s->setParent(header);
    s->setFrame(QRectF(QPointF(viewWidth() - 10 - kOrgSwitchSize.width(), (kHeaderHeight - kOrgSwitchSize.height()) / 2),
                       kOrgSwitchSize));
    QPointer<PNSwitch> weak(s);
    s->onValueChanged([this, weak] {
        if (weak) switchAll(weak->isOn());
    });
    // Points to the switch of the latest header and turns null when that switch is destroyed,
    // hence the null tests wherever it is used.
    allSwitch_ = s;
    return header;
}

void OrganizationSwitch_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // A tap beside the switch changes nothing; only the highlight is removed.
    tv->deselectRow(ip, false);
}
