/*
 * Lets the user pick member levels, an expiry and receiving organisations, then relays the
 * announcement to them. RelayChecks holds the choices and the rules between them, and the screen
 * draws them: a tap on an organisation changes RelayChecks and then calls reloadTable, which
 * builds the organisation rows anew. The level rows, the switch and the date picker are built once
 * and carried from one rebuild to the next. confirm turns the choices into a request or a refusal
 * text, and a successful reply marks the entries reached and leaves the screen.
 */
#include "AnnouncementRelay_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "AnnouncementCheckView.h"
#include "AnnouncementHeaderView.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Announcement/OrganizationFromDicCell.h"
#include "uikit/PNDatePicker.h"
#include "uikit/PNSwitch.h"
#include "uikit/SDProgressView.h"
#include "uikit/StatusButton.h"
#include "uikit/UINotify.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

QString relayEntryId(const QVariant& entry) { return entry.toMap().value(QStringLiteral("org_id")).toString(); }

QDateTime relayNow() { return QDateTime::fromMSecsSinceEpoch(platform::nowMs()); }

// The upper block travels in a fresh holder at each rebuild; the table's record owns the holder.
QWidget* relayHolder(QWidget* block, int width) {
    auto* holder = new QWidget;
    holder->resize(width, block->height());
    block->setParent(holder);
    block->move(0, 0);
    // setParent hides a widget, so the block has to be shown again after each move.
    block->show();
    return holder;
}

}  // namespace

// --- RelayChecks ---

void RelayChecks::setEntries(const QVariantList& entries, bool allRelayedAlready) {
    entries_ = entries;
    allRelayed_ = allRelayedAlready;
    // Earlier picks are dropped, and entries that hold the announcement start as chosen. The all,
    // direct and createType choices are left as they were.
    chosen_.clear();
    for (const QVariant& e : entries_)
        if (e.toMap().value(QStringLiteral("is_relay_already")).toBool()) chosen_.insert(relayEntryId(e), true);
}

bool RelayChecks::relayed(const QString& orgId) const {
    for (const QVariant& e : entries_)
        if (relayEntryId(e) == orgId) return e.toMap().value(QStringLiteral("is_relay_already")).toBool();
    return false;
}

bool RelayChecks::directRelayedAlready() const {
    for (const QVariant& e : entries_)
        if (!relayed(relayEntryId(e))) return false;
    return true;
}

void RelayChecks::toggleAll() {
    // Switching on ticks each entry not yet relayed; switching off clears them all, including rows
    // picked one by one before. Direct follows along, because all lower organisations include the
    // direct ones.
    all = !all;
    createType = all ? 2 : 3;
    direct = all;
    for (const QVariant& e : entries_)
        if (!relayed(relayEntryId(e))) chosen_[relayEntryId(e)] = all;
}

void RelayChecks::toggleDirect() {
    // While all is on, the direct choice is implied and cannot be changed by itself.
    if (all) return;
    direct = !direct;
    createType = direct ? 1 : 3;
    for (const QVariant& e : entries_)
        if (!relayed(relayEntryId(e))) chosen_[relayEntryId(e)] = direct;
}

void RelayChecks::toggleRow(const QString& orgId) {
    // Rows are locked while all or direct is on, and a relayed row cannot be changed at all.
    if (all || direct || relayed(orgId)) return;
    chosen_[orgId] = !chosen_.value(orgId);
    createType = 1;
    bool every = true;
    for (const QVariant& e : entries_) every = every && (chosen_.value(relayEntryId(e)) || relayed(relayEntryId(e)));
    // Ticking the last open row switches direct on. With A relayed and B and C open, ticking B
    // changes only B; ticking C then sets direct, and from there rowState gives 2 for the rows, so
    // they are released only through the direct header.
    if (every) direct = true;
}

int RelayChecks::rowState(const QString& orgId) const {
    if (all || direct) return 2;
    return chosen_.value(orgId) ? 1 : 0;
}

QString RelayChecks::levelDescription() const {
    QStringList names;
    for (int i = 0; i < 4; ++i)
        if (levels[i]) names << kLevelNames[i];
    // The default wording shows until a level row is tapped; ticking all four again later gives
    // the plain wording. With only the first and third level on, the text is "发送给主管、VIP".
    if (names.size() == 4) return levelsTouched ? QStringLiteral("发送给所有成员") : QStringLiteral("默认发送给所有成员");
    if (names.isEmpty()) return QStringLiteral("请选择要发送给的成员");
    return QStringLiteral("发送给") + names.join(QStringLiteral("、"));
}

std::optional<RelayChecks::Relay> RelayChecks::confirm(const QDateTime& now, QString* error) const {
    Relay r;
    // Levels and codes share their index: the first and last level on gives 400 and 100.
    for (int i = 0; i < 4; ++i)
        if (levels[i]) r.levels << kLevelCodes[i];
    // The checks run in the order levels, expiry, receivers, and only the first refusal is
    // reported. `error` must not be null, as it is written without a test.
    if (r.levels.isEmpty()) {
        *error = kNoLevelText;
        return std::nullopt;
    }
    // An expiry equal to now is refused too. With the switch off the date is ignored, even if it
    // has passed.
    if (expiryOn && expiry <= now) {
        *error = kPastText;
        return std::nullopt;
    }
    r.containThisOrg = own ? 1 : 2;
    QStringList ids;
    // For type 2 the ids stay empty, as the type alone stands for all lower organisations.
    // Otherwise relayed entries are left out, although setEntries marked them as chosen.
    if (createType != 2)
        for (const QVariant& e : entries_)
            if (const QString id = relayEntryId(e); !id.isEmpty() && chosen_.value(id) && !relayed(id)) ids << id;
    // A relay must reach someone: the own organisation, all lower ones, or a chosen one.
    const bool lower = createType == 2 || !ids.isEmpty();
    if (!own && !lower) {
        *error = kNobodyText;
        return std::nullopt;
    }
    // The type is worked out again from the ids, because the stored one can be out of step:
    // ticking a row and clearing it leaves createType at 1 with no ids, which is sent as 3. The
    // untouched 0 with only the own organisation on also becomes 3.
    r.createType = createType == 2 ? 2 : (ids.isEmpty() ? 3 : 1);
    r.ids = ids.join(QLatin1Char(','));
    // Milliseconds since the epoch, or 0 when no expiry is set.
    r.overdue = expiryOn ? double(expiry.toMSecsSinceEpoch()) : 0;
    return r;
}

void RelayChecks::markRelayed(const QString& ids) {
    const QStringList list = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QVariant& e : entries_) {
        // toMap returns a copy, so the changed map has to be written back into the entry. Type 2
        // marks each entry because its id list is empty.
        QVariantMap m = e.toMap();
        if (createType == 2 || list.contains(m.value(QStringLiteral("org_id")).toString())) {
            m.insert(QStringLiteral("is_relay_already"), 1);
            e = m;
        }
    }
}

// --- AnnouncementRelay_VC ---

AnnouncementRelay_VC::AnnouncementRelay_VC(QObject* parent) : BaseViewController(parent) {
    // The picker starts one day ahead (86400 seconds), so switching the expiry on does not begin
    // with a date already past.
    checks_.expiry = relayNow().addSecs(86400);
}

void AnnouncementRelay_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("下发公告"));
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { confirm(); });
    const int w = platform::ScreenMetrics::applicationFrame().width();
    table_ = new UIStaticTableView(QRectF(0, 0, w, viewHeight()), platform::TableView::Style::Plain, view());
    buildUpperBlock();
    reloadTable();
    table_->show();
    // Until this runs the entries are empty, and the table shows the upper block and the own
    // organisation only. The opener must have set result by then.
    platform::runOnMainAfter(500, platform::guard(this, [this] {
        loadRows();
    }));
}

void AnnouncementRelay_VC::loadRows() {
    checks_.setEntries(result, this_is_relay_this_org_notice_board_all == 1);
    reloadTable();
}

void AnnouncementRelay_VC::buildUpperBlock() {
    // Creates the widgets of the upper block once; their vertical places are set by reloadTable,
    // so the zero origins here do not matter.
    const int w = platform::ScreenMetrics::applicationFrame().width();
    headerView_ = new QWidget(view());
    sendtoHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, 50), headerView_);
    sendtoHeader_->titleLbl()->setText(QStringLiteral("发送给"));
    sendtoHeader_->onTouchUpInside([this] {
        // The selected state of this header doubles as the open state of the level rows.
        sendtoHeader_->setSelected(!sendtoHeader_->isSelected());
        reloadTable();
    });
    for (int i = 0; i < 4; ++i) {
        auto* row = new AnnouncementCheckView(QRectF(0, 0, w, AnnouncementCheckView::kRowHeight), headerView_);
        row->titleLbl()->setText(RelayChecks::kLevelNames[i]);
        // Matches the levels in RelayChecks, which start switched on.
        row->setSelected(true);
        row->onTouchUpInside([this, i, row] {
            // The row has already flipped its tick when the tap arrives, so this reads the new
            // state. No heights change, so updating the description is enough and the table is not
            // rebuilt.
            checks_.levels[i] = row->isSelected();
            checks_.levelsTouched = true;
            sendtoHeader_->describeLbl()->setText(checks_.levelDescription());
        });
        sendtoLevelViews_ << row;
    }
    timeHeader_ = new AnnouncementHeaderView(QRectF(0, 0, w, 50), headerView_);
    timeHeader_->titleLbl()->setText(QStringLiteral("有效期至"));
    // Must come before the action below can fire: it reads accessorySwitch(), which is null for an
    // arrow header.
    timeHeader_->setAccessoryType(AnnouncementHeaderView::kSwitch);
    timePickerView_ = new PNDatePicker(QRectF(0, 0, w, 150), headerView_);
    timePickerView_->setDate(checks_.expiry);
    timePickerView_->setMinDate(relayNow());
    timePickerView_->onValueChanged([this] {
        checks_.expiry = timePickerView_->date();
        reloadTable();
    });
    timeHeader_->addAction(platform::ControlEventFlag::TouchUpInside | platform::ControlEventFlag::ValueChanged,
                           [this](platform::Control*) {
                               checks_.expiryOn = timeHeader_->accessorySwitch()->isOn();
                               // Turning the switch on opens the picker, a tap on the row while it
                               // is on closes or reopens it, and turning it off closes it in any
                               // case.
                               timeHeader_->setSelected(checks_.expiryOn ? !timeHeader_->isSelected() : false);
                               reloadTable();
                           });
}

// Builds a new header for each rebuild. `state` uses the same numbers as rowState: 0 not ticked, 1
// ticked, 2 ticked and disabled.
QWidget* AnnouncementRelay_VC::sectionHeader(const QString& title, int state, bool sentLabel, std::function<void()> tap) {
    const int w = platform::ScreenMetrics::applicationFrame().width();
    auto* header = new QWidget;
    header->resize(w, 50);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    auto* label = new QLabel(title, header);
    QFont f = label->font();
    f.setPointSizeF(18);
    label->setFont(f);
    label->setGeometry(15, 0, w - 100, 50);
    // The label takes the place of the check button, so a section already sent has nothing to tap
    // and `tap` is not used.
    if (sentLabel) {
        auto* sent = new QLabel(kSentLabel, header);
        sent->setObjectName(QStringLiteral("sent"));
        sent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sent->setStyleSheet(QStringLiteral("color: gray; font-size: 13pt"));
        sent->setGeometry(w - 25 - 60, 0, 60, 50);
    } else {
        auto* check = new StatusButton(header);
        check->setObjectName(QStringLiteral("check"));
        check->setGeometry(w - 35 - 23, 2, 47, 47);
        check->setStatus(state);
        check->onTouchUpInside([tap] { tap(); });
    }
    return header;
}

void AnnouncementRelay_VC::reloadTable() {
    // loadRows can be called before the view exists; the entries are then stored and drawn by the
    // first rebuild in viewDidLoad.
    if (!table_) return;
    const int w = platform::ScreenMetrics::applicationFrame().width();
    // The upper block: levels (open or closed), then the expiry.
    int y = 0;
    sendtoHeader_->move(0, y);
    y += 50;
    for (AnnouncementCheckView* row : sendtoLevelViews_) {
        // Hidden rows are still moved but add no height, so the expiry header closes up under the
        // levels header.
        row->setVisible(sendtoHeader_->isSelected());
        row->move(0, y);
        if (sendtoHeader_->isSelected()) y += int(AnnouncementCheckView::kRowHeight);
    }
    sendtoHeader_->describeLbl()->setText(checks_.levelDescription());
    timeHeader_->move(0, y);
    y += 50;
    timePickerView_->setVisible(timeHeader_->isSelected());
    timePickerView_->move(0, y);
    if (timeHeader_->isSelected()) y += timePickerView_->height();
    QLabel* desc = timeHeader_->describeLbl();
    // Worked out at each rebuild, so a date that passes while the screen stands still turns red at
    // the next one.
    const bool past = checks_.expiryOn && checks_.expiry < relayNow();
    desc->setText(checks_.expiryOn ? checks_.expiry.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                   : QStringLiteral("默认永久有效"));
    desc->setStyleSheet(past ? QStringLiteral("color: red; text-decoration: line-through")
                             : QStringLiteral("color: rgb(144,144,144)"));
    // With both parts closed the block is 50 + 50 = 100 high; four open level rows of 60 make it
    // 340, and an open picker adds its own height.
    headerView_->resize(w, y);
    // The block must leave its old holder before the items are cleared. The holder goes with its
    // record and would take the block, with the switch and the picker in it, along.
    for (const auto& item : table_->tableItems())
        if (item->headerView() && headerView_->parent() == item->headerView()) headerView_->setParent(view());
    table_->tableItems().clear();
    table_->addStaticHeader(relayHolder(headerView_, w), nullptr);

    // The organisations.
    table_->addStaticHeader(sectionHeader(QStringLiteral("本组织"), checks_.own ? 1 : 0, false, [this] {
        checks_.toggleOwn();
        reloadTable();
    }), nullptr);
    if (checks_.entries().isEmpty()) {
        table_->tableView()->reloadData();
        return;
    }
    table_->addStaticHeader(sectionHeader(QStringLiteral("所有下级组织"), checks_.all ? 1 : 0, checks_.allRelayedAlready(),
                                          [this] {
                                              checks_.toggleAll();
                                              reloadTable();
                                          }),
                            nullptr);
    // While all is on this check shows 2, in step with toggleDirect ignoring taps then.
    table_->addStaticHeader(sectionHeader(QStringLiteral("直属下级组织"), checks_.all ? 2 : (checks_.direct ? 1 : 0),
                                          checks_.directRelayedAlready(),
                                          [this] {
                                              checks_.toggleDirect();
                                              reloadTable();
                                          }),
                            nullptr);
    for (const QVariant& entry : checks_.entries()) {
        const QVariantMap e = entry.toMap();
        const QString id = e.value(QStringLiteral("org_id")).toString();
        auto* cell = new OrganizationFromDicCell;
        cell->setInfo(e);
        // An entry that holds the announcement gets a label instead of a check, so it offers no
        // tap.
        if (checks_.relayed(id)) {
            auto* done = new QLabel(kRelayedLabel, cell);
            done->setObjectName(QStringLiteral("relayed"));
            done->setAlignment(Qt::AlignCenter);
            done->setStyleSheet(QStringLiteral("color: #939393; font-size: 12pt"));
            done->setGeometry(w - 40 - 23, 6, 47, 47);
        } else {
            auto* check = new StatusButton(cell);
            check->setObjectName(QStringLiteral("check"));
            check->setGeometry(w - 35 - 23, 6, 47, 47);
            check->setStatus(checks_.rowState(id));
            // The id is captured by value, since the loop variable is gone when the tap comes. The
            // rebuild is needed because one tap can change the direct header and the other rows as
            // well.
            check->onTouchUpInside([this, id] {
                checks_.toggleRow(id);
                reloadTable();
            });
        }
        table_->addStaticCell(cell, nullptr);
    }
    table_->tableView()->reloadData();
}

void AnnouncementRelay_VC::confirm() {
    // A second tap on the done button does nothing while a relay waits for its reply.
    if (sending_) return;
    QString error;
    const auto relay = checks_.confirm(relayNow(), &error);
    if (!relay) {
        UINotify::notifyBottomWithText(error);
        return;
    }
    // Set after the refusal return, so a refused choice can be corrected and confirmed again.
    sending_ = true;
    QPointer<SDProgressView> progress;
    if (QWidget* host = view()->window()) {
        progress = new SDProgressView(QRectF(QPointF(0, 0), host->size()), QStringLiteral("加载中..."));
        addScreenOverlay(progress);  // the screen's own: it goes with the screen, answered or not
    }
    // Kept for the reply, which marks the organisations that were actually sent.
    const QString ids = relay->ids;
    const auto answered = platform::guard(this, [this, ids](const RtData& result) {
        // Cleared before the result is looked at, so a failed relay can be tried again with the
        // same choices.
        sending_ = false;
        if (!result.status()) {
            UINotify::notifyBottomWithText(AnnouncementManager::relayFailureText(result, kFailedText));
            return;
        }
        // Marked only once the server took the relay.
        checks_.markRelayed(ids);
        back();
    });
    AnnouncementManager::shareInstance().relayAnnouncement(
        org_id, org_notice_board_id, relay->createType, relay->ids, relay->containThisOrg, relay->overdue,
        relay->levels, [answered, progress](const RtData& result) {
            // Taken down before the answer is handled, since a success leaves the screen. The
            // pointer is null if the overlay has gone already.
            if (progress) progress->removeFromSuperview();
            answered(result);
        });
}
