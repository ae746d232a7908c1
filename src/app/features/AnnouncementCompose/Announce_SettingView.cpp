/*
 * Keeps the form's choices in plain members and turns them into table rows, description texts and
 * a filled record. Taps change those members; some then call refreshView, which drops all rows and
 * builds them again, while others repaint the rows on show and call updateDescriptions. The
 * section headers outlive a rebuild because their selected flag decides whether a section is open.
 * The lower organisations come through a callback that refills the shared id list and maps and
 * rebuilds. errorString and submitData read the same members, so what is shown, checked and sent
 * comes from one state.
 */
#include "Announce_SettingView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "AnnmentBuildRadio_Cell.h"
#include "AnnouncementHeaderView.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "features/Contacts/OrganizationChoose_Cell.h"
#include "foundation/PNStringExtension.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "stores/CD_Organization.h"
#include "client/GetData/GetData.h"
#include "uikit/PNDatePicker.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Clock.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

// The organisation client's list of direct lower organisations; it answers only a success.
void askOrganizationClient(const QString& orgId, const QString& uid,
                           std::function<void(std::optional<Announce_SettingView::Organizations>)> answer) {
    // The list is passed on as a filled optional even when it is empty, so an organisation with no
    // lower ones counts as loaded and is not asked about again.
    OrganizationNetManage::getDirectorSubordinate(
        orgId, uid, [answer](const QList<OrganizationNetManage::OrgPtr>& list) { answer(list); });
}

// One lookup shared by all views, built at first use. Replacing it affects the next request of
// views that are already open, not one already sent.
Announce_SettingView::SubordinateLookup& subordinateLookup() {
    static Announce_SettingView::SubordinateLookup lookup = askOrganizationClient;
    return lookup;
}

const QString kOwnText = QStringLiteral("本组织");
const QString kAllText = QStringLiteral("所有下级组织");
const QString kDirectText = QStringLiteral("直属下级组织");
constexpr double kSettingSectionHeight = 50;

QDateTime settingNow() { return QDateTime::fromMSecsSinceEpoch(platform::nowMs()); }

QColor settingColor(const QString& code) { return PNString::color(code); }

// A header that the view keeps across rebuilds travels in a fresh holder each time: the
// table's record owns (and deletes) the holder, never the header.
QWidget* holderFor(QWidget* header, double width) {
    // setParent hides a widget, and refreshView has hidden the header as well, so the show() at
    // the end is needed for it to appear inside the new holder.
    auto* holder = new QWidget;
    holder->resize(int(width), header->height());
    header->setParent(holder);
    header->move(0, 0);
    header->show();
    return holder;
}

}  // namespace

void Announce_SettingView::setSubordinateLookup(SubordinateLookup lookup) {
    subordinateLookup() = lookup ? std::move(lookup) : SubordinateLookup(askOrganizationClient);
}

Announce_SettingView* Announce_SettingView::initWithOrgId(const QString& orgId, double viewHeight, int smsType,
                                                          QWidget* parent) {
    return new Announce_SettingView(orgId, viewHeight, smsType, false, parent);
}

Announce_SettingView* Announce_SettingView::initExcludeSettingWithOrgId(const QString& orgId, double viewHeight,
                                                                        int smsType, QWidget* parent) {
    return new Announce_SettingView(orgId, viewHeight, smsType, true, parent);
}

Announce_SettingView::Announce_SettingView(const QString& orgId, double viewHeight, int smsType, bool excludeSetting,
                                           QWidget* parent)
    : UIStaticTableView(platform::TableView::Style::Grouped, parent),
      orgId_(orgId),
      viewHeight_(viewHeight),
      smsType_(smsType),
      isExcludeSetting_(excludeSetting) {
    // The picker starts one day (86400 seconds) ahead. The value counts only while the expiry
    // switch is on; until then the record gets 0.
    timeNumber = settingNow().addSecs(86400);
    const double w = platform::ScreenMetrics::applicationFrame().width();
    sendForHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, kSettingSectionHeight), this);
    sendForHeader_->titleLbl()->setText(QStringLiteral("发送给"));
    sendForHeader_->onTouchUpInside([this] { toggleSection(sendForHeader_); });
    // smsHeader_ stays null in the relay variant and for kNoSms, and the rest of the class takes
    // that null to mean there is no SMS section.
    if (!isExcludeSetting_ && smsType_ != kNoSms) {
        smsHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, kSettingSectionHeight), this);
        smsHeader_->titleLbl()->setText(QStringLiteral("短信发送"));
        if (smsType_ == kOptionalSms) {
            smsHeader_->setAccessoryType(AnnouncementHeaderView::kSwitch);
            // The section's open flag is flipped on each change of the switch rather than read
            // from it. The first opening turns smsIndex_ from -1 (nothing picked) into 1, which
            // also drops the "默认" from the SMS description.
            smsHeader_->addAction(platform::ControlEventFlag::ValueChanged, [this](platform::Control*) {
                smsHeader_->setSelected(!smsHeader_->isSelected());
                if (smsHeader_->isSelected() && smsIndex_ == -1) smsIndex_ = 1;
                refreshView();
            });
        } else {
            // There is no switch here, so a tap only opens or closes the section and smsIndex_
            // stays -1 until a mode is tapped.
            smsHeader_->onTouchUpInside([this] { toggleSection(smsHeader_); });
        }
    }
    timeHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, kSettingSectionHeight), this);
    timeHeader_->titleLbl()->setText(QStringLiteral("有效期至"));
    timeHeader_->setAccessoryType(AnnouncementHeaderView::kSwitch);
    // Serves both the switch and a tap on the header. Switching on opens the picker, a tap while
    // on folds it away without losing the expiry, and switching off forces the section shut so
    // that no picker shows for a time that does not count.
    const auto timeChanged = [this](platform::Control*) {
        if (timeSwitchOn()) timeHeader_->setSelected(!timeHeader_->isSelected());
        else timeHeader_->setSelected(false);
        updateDescriptions();
        refreshView();
    };
    timeHeader_->addAction(platform::ControlEventFlag::TouchUpInside | platform::ControlEventFlag::ValueChanged,
                           timeChanged);
    sendToHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, kSettingSectionHeight), this);
    sendToHeader_->titleLbl()->setText(QStringLiteral("发布到"));
    sendToHeader_->resizeDescLabel();
    if (isExcludeSetting_) sendToHeader_->setSelected(true);
    sendToHeader_->onTouchUpInside([this] {
        toggleSection(sendToHeader_);
        // A first request may still be running at this point; that is harmless to the choices,
        // since each answer carries them over.
        if (sendToHeader_->isSelected() && !lowerLoaded_) askLowerOrganizations();
    });
    // Without a holder the headers would show at the top left of the view itself; refreshView
    // places and shows them.
    for (AnnouncementHeaderView* h : {sendForHeader_, smsHeader_, timeHeader_, sendToHeader_})
        if (h) h->hide();
    // Has to come before the first refreshView, which takes a missing summary row to mean that the
    // view is always open.
    if (!isExcludeSetting_) buildSummaryRow();

    // Built now with the own organisation as the target; the lower organisations follow.
    refreshView();
    askLowerOrganizations();
}

Announce_SettingView::~Announce_SettingView() = default;

void Announce_SettingView::askLowerOrganizations() {
    // A list that never came (the client answers only a success) is asked for again.
    subordinateLookup()(orgId_, GetData::data().myUid(), platform::guard(this, [this](std::optional<Organizations> list) {
        // lowerLoaded_ stays false and the rows already on show are left alone.
        if (!list) return;  // asked again when "发布到" is opened
        lowerLoaded_ = true;
        lowerOrder_.clear();
        lowerOrgs_.clear();
        // With a ticked and b not, a new list of b and c gives b its old false, c a fresh false,
        // and drops a.
        const QHash<QString, bool> before = lowerChosen_;  // a later answer keeps the choices
        lowerChosen_.clear();
        for (const auto& org : *list) {
            // Entries without an id, and repeats of an id, are skipped, so lowerOrder_ and
            // lowerOrgs_ hold the same unique ids.
            if (!org || org->org_id().isEmpty() || lowerOrgs_.contains(org->org_id())) continue;
            lowerOrder_ << org->org_id();
            lowerOrgs_.insert(org->org_id(), org);
            // A served organisation gets no entry in lowerChosen_. The tap handlers change only
            // ids that have one, which is what keeps served rows from being chosen.
            if (!served_.contains(org->org_id()))
                lowerChosen_.insert(org->org_id(), before.value(org->org_id()));
        }
        refreshView();
    }));
}

void Announce_SettingView::buildSummaryRow() {
    const int w = platform::ScreenMetrics::applicationFrame().width();
    settingView_ = new QWidget(this);
    settingView_->resize(w, int(kSummaryHeight));
    settingView_->setAutoFillBackground(true);
    QPalette pal = settingView_->palette();
    pal.setColor(QPalette::Window, settingColor(PNColor::c()->pn_cell_bg_n()));
    settingView_->setPalette(pal);
    settingArrow_ = PNIcon::imageViewWithCodeHexColor(QString(QChar(0xE827)), QStringLiteral("#a9a9a9"), 12);
    settingArrow_->setParent(settingView_);
    settingArrow_->move(5, (int(kSummaryHeight) - settingArrow_->sizeHint().height()) / 2);
    auto* title = new QLabel(QStringLiteral("设置"), settingView_);
    title->setFont(PNFont::font().pn_middle());
    title->adjustSize();
    title->setMaximumWidth(50);
    title->move(settingArrow_->geometry().right() + 6, (int(kSummaryHeight) - title->height()) / 2);
    settingDesc_ = new QLabel(QStringLiteral("默认发送给所有成员，永久有效，发布到本组织"), settingView_);
    settingDesc_->setFont(PNFont::font().pn_smallest());
    settingDesc_->setStyleSheet(QStringLiteral("color: %1").arg(settingColor(PNColor::c()->pn_text_gray1()).name()));
    settingDesc_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The description takes the width left of the title. With w = 375 and the title ending at 60
    // it is 295 wide and starts at 75, leaving 5 at the right edge; max() avoids a negative width
    // on a narrow screen.
    const int descWidth = std::max(0, w - title->geometry().right() - 20);
    settingDesc_->setGeometry(w - 5 - descWidth, 0, descWidth, int(kSummaryHeight));
    settingView_->hide();
    // A tap on the dimmed area below a short open view closes it back to the summary row; taps
    // on the rows themselves go on to the table as before.
    new platform::TapGestureRecognizer(tableView(), [this](platform::GestureRecognizer& g) {
        // The tap position is moved by the scroll offset to compare it with the content height.
        // With content 300 high in a table of 500, a tap at 400 closes the view and one at 200
        // does not; content that fills the table leaves no area to tap.
        if (g.state() != platform::GestureRecognizer::State::Ended || !summaryExpanded_) return;
        const double contentHeight = tableView()->contentSize().height();
        if (contentHeight >= tableView()->height()) return;
        if (g.locationIn(tableView()).y() + tableView()->contentOffset().y() <= contentHeight) return;
        setSelectedSettingView(false);
    });
    if (chosenSettingAction) chosenSettingAction(this);
}

// Scrolls to the top even when nothing else changes, and does only that in the relay variant. The
// callback runs before the rebuild, so it sees the new selectedSettingView() but still the old
// height of the view.
void Announce_SettingView::setSelectedSettingView(bool selected) {
    tableView()->setContentOffset(QPointF(tableView()->contentOffset().x(), 0));
    if (!settingView_ || selected == summaryExpanded_) return;
    summaryExpanded_ = selected;
    if (chosenSettingAction) chosenSettingAction(this);
    refreshView();
}

void Announce_SettingView::toggleSection(AnnouncementHeaderView* header) {
    header->setSelected(!header->isSelected());
    refreshView();
}

// Also false for an SMS announcement, whose header is given no switch here; callers therefore test
// smsType_ separately.
bool Announce_SettingView::smsSwitchOn() const {
    return smsHeader_ && smsHeader_->accessorySwitch() && smsHeader_->accessorySwitch()->isOn();
}

bool Announce_SettingView::timeSwitchOn() const {
    return timeHeader_->accessorySwitch() && timeHeader_->accessorySwitch()->isOn();
}

// The row is remembered by its text until the next rebuild. Capturing disabled by value is enough,
// because each change of toAll_ rebuilds the rows.
void Announce_SettingView::addTargetHeader(const QString& text, bool chosen, bool disabled, std::function<void()> tap) {
    auto* row = new AnnmentBuildRadio_Cell;
    row->setText(text);
    row->setChosen(chosen);
    row->setEnabled(!disabled);
    row->resize(platform::ScreenMetrics::applicationFrame().width(), 50);
    targetRows_.insert(text, row);
    addStaticHeader(row, [tap, disabled](StaticHeaderOBJ*, QObject*) {
        if (!disabled) tap();
    });
}

// Rebuilds everything from the members. The order matters: first the kept headers are moved out of
// their holders, then the pointers to old rows are forgotten, then the records are dropped, and
// only after the new ones are complete does the table reload.
void Announce_SettingView::refreshView() {
    const double w = platform::ScreenMetrics::applicationFrame().width();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 51));
    setPalette(pal);
    // Keep the reused headers out of the records about to go.
    for (QWidget* h : {static_cast<QWidget*>(sendForHeader_), static_cast<QWidget*>(smsHeader_),
                       static_cast<QWidget*>(timeHeader_), static_cast<QWidget*>(sendToHeader_), settingView_}) {
        if (!h) continue;
        h->setParent(this);
        h->hide();
    }
    smsCells_.clear();
    targetRows_.clear();
    lowerRows_.clear();
    timeNumberView_ = nullptr;
    tableItems().clear();

    // A closed view is only cut down to 48 pixels; its sections are still built below the summary
    // row, so their headers and descriptions stay up to date.
    const bool open = !settingView_ || summaryExpanded_;
    resize(int(w), int(open ? viewHeight_ : kSummaryHeight));
    if (settingView_) {
        settingArrow_->setPixmap(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
            QString(QChar(summaryExpanded_ ? 0xE81B : 0xE827)), QStringLiteral("#a9a9a9"), 12)));
        addStaticHeader(holderFor(settingView_, w), [this](StaticHeaderOBJ*, QObject*) {
            setSelectedSettingView(!summaryExpanded_);
        });
    }

    // Member levels.
    addStaticHeader(holderFor(sendForHeader_, w), nullptr);
    if (sendForHeader_->isSelected()) {
        for (const QString& name : kLevelNames) {
            auto* cell = new AnnmentBuildRadio_Cell;
            cell->setText(name);
            cell->setChosen(sendForSelectedArr_.contains(name));
            cell->resize(int(w), 44);
            addStaticCell(cell, [this, name](StaticCellOBJ*, QObject*) { tapLevel(name); });
        }
    }
    // SMS.
    if (smsHeader_) {
        addStaticHeader(holderFor(smsHeader_, w), nullptr);
        if (smsHeader_->isSelected()) {
            // With nothing picked yet, the offline-only row is marked but the choice is not
            // stored.
            const int effective = smsIndex_ == -1 ? 1 : smsIndex_;
            for (int i = 0; i < kSmsModes.size(); ++i) {
                auto* cell = new AnnmentBuildRadio_Cell;
                cell->setText(kSmsModes[i]);
                cell->setChosen(i == effective);
                cell->resize(int(w), 44);
                // Added in the order of kSmsModes, so a cell's position is its mode index;
                // tapSmsMode relies on that.
                smsCells_ << cell;
                addStaticCell(cell, [this, i](StaticCellOBJ*, QObject*) { tapSmsMode(i); });
            }
        }
    }
    // Expiry.
    addStaticHeader(holderFor(timeHeader_, w), nullptr);
    if (timeHeader_->isSelected()) {
        auto* holder = new QWidget;
        timeNumberView_ = new PNDatePicker(QRectF(0, 0, w, 150), holder);
        holder->resize(int(w), timeNumberView_->height());
        timeNumberView_->setDate(timeNumber);
        timeNumberView_->setMinDate(settingNow());
        // The handler holds the picker weakly, since the next rebuild replaces it.
        QPointer<PNDatePicker> picker(timeNumberView_);
        timeNumberView_->onValueChanged([this, picker] {
            if (!picker) return;
            // Only the texts are updated: a rebuild here would replace the picker while it is
            // reporting its own change.
            timeNumber = picker->date();
            updateDescriptions();
        });
        addStaticHeader(holder, nullptr);
    }
    // Publish to.
    addStaticHeader(holderFor(sendToHeader_, w), nullptr);
    if (sendToHeader_->isSelected()) {
        addTargetHeader(kOwnText, toOwn_, false, [this] { tapOwnOrganization(); });
        // Offered only once there is at least one lower organisation; the direct row below is
        // there from the start, and is marked and disabled while "all" is on.
        if (!lowerOrder_.isEmpty()) addTargetHeader(kAllText, toAll_, false, [this] { tapAllLower(); });
        addTargetHeader(kDirectText, toDirect_ || toAll_, toAll_, [this] { tapDirectLower(); });
        for (const QString& id : lowerOrder_) {
            const auto org = lowerOrgs_.value(id);
            // A factory may return null for an organisation to get the standard row.
            OrganizationChoose_Cell* cell = lowerRowFactory_ ? lowerRowFactory_(id, org) : nullptr;
            if (!cell) {
                cell = new OrganizationChoose_Cell;
                cell->setOrganization(org);
                if (!org) cell->showPerson(nullptr, id);
            }
            cell->setIsCheckStyle(true);
            // "All lower organisations" marks and locks every row; a served row stays final.
            if (served_.contains(id)) cell->setChooseStatus(OrganizationChoose_Cell::Issued);
            else if (toAll_) cell->setChooseStatus(OrganizationChoose_Cell::Locked);
            else cell->setChosen(lowerChosen_.value(id));
            cell->resize(int(w), int(OrganizationChoose_Cell::kRowHeight));
            lowerRows_.insert(id, cell);
            addStaticCell(cell, [this, id](StaticCellOBJ*, QObject*) {
                // toAll_ is read at the time of the tap; served ids are turned away inside
                // tapLowerOrganization.
                if (!toAll_) tapLowerOrganization(id);
            });
        }
    }
    updateDescriptions();
    tableView()->reloadData();
}

// The factory runs again for each listed organisation at every rebuild, so it has to return a new
// row each time. An empty one brings back the standard rows.
void Announce_SettingView::setLowerRowFactory(LowerRowFactory factory) {
    lowerRowFactory_ = std::move(factory);
    refreshView();
}

// May be called before or after the list arrives: ids already loaded lose their entry here, and
// later ones are never given one.
void Announce_SettingView::setServedOrganizations(const QStringList& orgIds) {
    served_ = orgIds;
    for (const QString& id : served_) lowerChosen_.remove(id);
    refreshView();
}

// The row is repainted in place. A level switched back on goes to the end, so the description and
// the record's levels follow the order of taps: "主管" off and on again is named last. The name must
// be one of kLevelNames, because submitData finds its code by position.
void Announce_SettingView::tapLevel(const QString& name) {
    if (sendForSelectedArr_.contains(name)) sendForSelectedArr_.removeAll(name);
    else sendForSelectedArr_.append(name);
    for (const auto& section : tableItems())
        for (const auto& cell : section->cells())
            if (auto* radio = qobject_cast<AnnmentBuildRadio_Cell*>(cell->cellView()); radio && radio->text() == name)
                radio->setChosen(sendForSelectedArr_.contains(name));
    updateDescriptions();
}

void Announce_SettingView::tapSmsMode(int index) {
    const int effective = smsIndex_ == -1 ? 1 : smsIndex_;
    // A tap on the marked row is ignored only once a mode has been stored. At -1 a tap on row 1
    // still stores 1, which changes the wording from the default to a plain choice.
    if (index == effective && smsIndex_ != -1) return;
    for (int i = 0; i < smsCells_.size(); ++i) smsCells_[i]->setChosen(i == index);
    smsIndex_ = index;
    updateDescriptions();
}

// Independent of the lower targets. Both may end up off, and errorString then reports the missing
// target.
void Announce_SettingView::tapOwnOrganization() {
    toOwn_ = !toOwn_;
    if (auto* row = targetRows_.value(kOwnText)) row->setChosen(toOwn_);
    updateDescriptions();
}

// Switching "all" on marks the direct row and the single rows too, and switching it off clears
// them all: rows ticked one by one before are not restored. Served ids have no entry and are
// passed over.
void Announce_SettingView::tapAllLower() {
    toAll_ = !toAll_;
    toDirect_ = toAll_;
    for (const QString& id : lowerOrder_)
        if (lowerChosen_.contains(id)) lowerChosen_[id] = toAll_;
    refreshView();
}

void Announce_SettingView::tapDirectLower() {
    if (toAll_) return;
    toDirect_ = !toDirect_;
    for (const QString& id : lowerOrder_)
        if (lowerChosen_.contains(id)) lowerChosen_[id] = toDirect_;
    refreshView();
}

// After the flip, toDirect_ is worked out again from all rows, with served ones counting as done.
// With a ticked, b not and c served, ticking b turns the direct row on; unticking a turns it off.
void Announce_SettingView::tapLowerOrganization(const QString& orgId) {
    if (!lowerChosen_.contains(orgId) || toAll_) return;
    lowerChosen_[orgId] = !lowerChosen_.value(orgId);
    bool every = !lowerOrder_.isEmpty();
    for (const QString& id : lowerOrder_) every = every && (lowerChosen_.value(id) || served_.contains(id));
    toDirect_ = every;
    refreshView();
}

AnnmentBuildRadio_Cell* Announce_SettingView::targetRow(const QString& text) const { return targetRows_.value(text); }

// Gives the ids in the server's order, not the order of taps; served ids have no entry and read as
// false.
QStringList Announce_SettingView::chosenLowerIds() const {
    QStringList out;
    for (const QString& id : lowerOrder_)
        if (lowerChosen_.value(id)) out << id;
    return out;
}

QString Announce_SettingView::sendForDescription() const {
    // Comparing sizes is enough, since tapLevel keeps each level in the list at most once.
    if (sendForSelectedArr_.size() == kLevelNames.size()) return QStringLiteral("默认发送给所有成员");
    if (sendForSelectedArr_.isEmpty()) return QStringLiteral("请选择要发送给的成员");
    return QStringLiteral("发送给") + sendForSelectedArr_.join(QStringLiteral("、"));
}

QString Announce_SettingView::smsDescription() const {
    // The empty text makes summaryText leave the SMS part out.
    if (!smsHeader_) return {};
    if (smsType_ == kOptionalSms && !smsSwitchOn()) return QStringLiteral("默认不发送短信");
    if (smsIndex_ == -1) return QStringLiteral("默认仅向离线成员发送短信");
    return kSmsModes.value(smsIndex_);
}

QString Announce_SettingView::timeDescription() const {
    if (!timeSwitchOn()) return QStringLiteral("默认永久有效");
    return timeNumber.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Starts from the default wording and drops its first two characters once a lower target is added.
// Own alone gives "默认发布到本组织", own with direct gives "发布到本组织,直属下级组织", and nothing chosen leaves the
// bare prefix, which becomes the prompt that errorString looks for.
QString Announce_SettingView::sendToDescription() const {
    QString text = QStringLiteral("默认发布到");
    if (toOwn_) text += kOwnText;
    const QString sep = toOwn_ ? QStringLiteral(",") : QString();
    const auto undefault = [&text] {
        if (text.startsWith(QStringLiteral("默认"))) text.remove(0, 2);
    };
    if (toAll_) {
        text += sep + kAllText;
        undefault();
    } else if (toDirect_) {
        text += sep + kDirectText;
        undefault();
    } else if (const QStringList chosen = chosenLowerIds(); !chosen.isEmpty()) {
        QStringList names;
        for (const QString& id : chosen) {
            const auto org = lowerOrgs_.value(id);
            const QString name = org ? org->org_name() : id;
            // Organisations of the same name are named once here; their separate ids still all go
            // into the record.
            if (!names.contains(name)) names << name;
        }
        text += sep + names.join(QStringLiteral(","));
        undefault();
    }
    if (text == QStringLiteral("默认发布到")) return QStringLiteral("请选择要发布到的组织");
    return text;
}

// Only the level part keeps its "默认"; it is removed from the others. An untouched form with
// optional SMS reads "默认发送给所有成员，不发送短信，永久有效，发布到本组织".
QString Announce_SettingView::summaryText() const {
    QString text = sendForDescription();
    for (const QString& part : {smsDescription(), timeDescription(), sendToDescription()}) {
        if (part.isEmpty()) continue;
        text += QStringLiteral("，") + QString(part).remove(QStringLiteral("默认"));
    }
    return text;
}

void Announce_SettingView::updateDescriptions() {
    sendForHeader_->describeLbl()->setText(sendForDescription());
    if (smsHeader_) smsHeader_->describeLbl()->setText(smsDescription());
    QLabel* time = timeHeader_->describeLbl();
    time->setText(timeDescription());
    // A time already past is shown struck through in red; publishing then refuses it.
    const bool past = timeSwitchOn() && timeNumber < settingNow();
    time->setStyleSheet(past ? QStringLiteral("color: red; text-decoration: line-through")
                             : QStringLiteral("color: rgb(144,144,144)"));
    sendToHeader_->describeLbl()->setText(sendToDescription());
    if (settingDesc_) settingDesc_->setText(summaryText());
}

// Refills one record that lives as long as the view, so a later call changes what an earlier
// caller still refers to. It checks nothing; errorString does that.
AnnmentSubmitData& Announce_SettingView::submitData() {
    AnnmentSubmitData& d = submitData_;
    d.oid = orgId_;
    const QStringList chosen = chosenLowerIds();
    // 2 stands for all lower organisations, 1 for direct or picked ones, 3 for none of them. Own
    // plus two picked rows gives type 1 with both ids joined by a comma.
    d.org_notice_create_type = toAll_ ? 2 : ((toDirect_ || !chosen.isEmpty()) ? 1 : 3);
    // Milliseconds since the epoch, or 0 when the announcement does not expire.
    d.be_overdue_time = timeSwitchOn() ? double(timeNumber.toMSecsSinceEpoch()) : 0;
    d.is_contain_this_org = toOwn_ ? 1 : 2;
    // Every depth is reached by type 2 alone: a list of direct ones would only contradict it.
    d.subordinate_immediate_org_ids =
        (chosen.isEmpty() || toAll_) ? QStringLiteral("") : chosen.join(QLatin1Char(','));
    // The record is reused, so the levels of the previous call have to go first.
    d.toLevels.clear();
    // kLevelNames and kLevelCodes are matched by position: "协管" is at index 1 and gives 300. Both
    // must be changed together.
    for (const QString& name : sendForSelectedArr_) d.toLevels << kLevelCodes[kLevelNames.indexOf(name)];
    // Own plus two picked organisations reads "该条公告将发布到本组织及2个直属下级组织，确认发送？".
    QString alert = smsType_ == kSmsAnnouncement ? QStringLiteral("该条短信公告将发布到") : QStringLiteral("该条公告将发布到");
    if (d.is_contain_this_org == 1) alert += kOwnText;
    if (d.org_notice_create_type == 2) {
        if (d.is_contain_this_org == 1) alert += QStringLiteral("及");
        alert += kAllText;
    } else if (!chosen.isEmpty()) {
        if (d.is_contain_this_org == 1) alert += QStringLiteral("及");
        alert += QStringLiteral("%1个直属下级组织").arg(chosen.size());
    }
    alert += QStringLiteral("，确认发送？");
    d.customAlertText = alert;
    // Written only when an SMS is to go out. An index of -1 gives false, in line with the
    // offline-only row being the marked default.
    if (smsType_ == kSmsAnnouncement || smsSwitchOn()) d.isSmsNotifyAllUsers = smsIndex_ == 0;
    return d;
}

// Checks in the order levels, target, expiry and reports only the first problem. The target check
// recognises the prompt by its opening words, so that text in sendToDescription must keep them.
QString Announce_SettingView::errorString() {
    if (sendForSelectedArr_.isEmpty()) errorString_ = QStringLiteral("请选择要发送给的成员");
    else if (sendToDescription().startsWith(QStringLiteral("请选择"))) errorString_ = QStringLiteral("请选择要发布到的组织");
    else if (timeSwitchOn() && timeNumber <= settingNow()) errorString_ = kPastExpiryText;
    else errorString_ = QStringLiteral("");
    return errorString_;
}
