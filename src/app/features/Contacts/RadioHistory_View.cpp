/*
 * Resolves the stored forward history to live objects and shows them in a table with a single
 * choice. The rows are loaded once, in the page's constructor, and the table then reads them from
 * tableItems_. A tap goes through handleChooseHistory, which moves the mark, reloads the table and
 * tells the owner; the owner clears the page by the same path with index -1. The index chosen_ and
 * the selected flag of its row describe the same choice and have to change together.
 */
#include "RadioHistory_View.h"

#include <QtWidgets/QLabel>

#include <algorithm>
#include <vector>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNStyleImageHelper.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_Common_TranspondHostory.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"

namespace {

const QString kHistoryCellId = QStringLiteral("userCell");
constexpr double kHistoryRadioWidth = 50;
constexpr double kHistoryGlyphSize = 25;

// Organisation member rows by uid and organisation, read for many records at once (those
// whose kept row key no longer finds them).
using HistoryOrgRows = QHash<QPair<QString, QString>, std::shared_ptr<CD_OrganizationUser>>;

// The person row the record was chosen from, else any local row of the uid.
std::shared_ptr<CD_User_Protocol> historyPerson(const CD_Common_TranspondHostoryManager::Entry& record,
                                                const std::shared_ptr<CD_OrganizationUser>& chosenRow,
                                                const HistoryOrgRows& orgRows) {
    // The recorded kind of row decides which store is asked. An unknown kind, or a miss in that
    // store, falls back to a look-up by uid alone, so the row returned need not belong to
    // belongId. Null means the person was not found at all, and the caller drops the record.
    const QString& uid = record.optId;
    const QString& belong = record.belongId;
    std::shared_ptr<CD_User_Protocol> row;
    switch (record.userType) {
        case 1:
            row = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid);
            break;
        case 2:
            // The row found by its kept key wins; otherwise the uid and organisation pair is
            // looked up, which gives null when absent.
            row = chosenRow ? chosenRow : orgRows.value({uid, belong});
            break;
        case 3:
            row = CD_QunUserManager::getQunUserByUid(uid, belong);
            break;
        case 4:
            row = CD_ActivityUserManager::getActivityUserByUid(uid, belong);
            break;
        default:
            break;
    }
    return row ? row : GetData::getUserInfoFromDBBy(uid);
}

}  // namespace

QString ForwardTarget::displayName() const {
    // Goes by which object is set, not by targetType; with none set the name is empty.
    if (person) return person->displayName();
    if (organization) return organization->org_name();
    if (qun) return qun->qun_name();
    return {};
}

// --- cell ---

RadioHistory_Cell::RadioHistory_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    const auto theme = PNColor::c();
    setBackgroundColor(PNString::color(theme->pn_tongxunlu_cell_bg()));
    avatarView_ = new PNAvatarView(QRectF(15, 0, kAvatarSize, kAvatarSize), contentView());
    avatarView_->setUserInteractionEnabled(false);
    nameLbl_ = new QLabel(contentView());
    // Keeps a name containing markup from being rendered as rich text.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setFont(PNFont::font().pn_middle());
    nameLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(PNString::color(theme->pn_cell_user_name()).name()));
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, contentView());
    // The mark only displays the state: mouse events pass through it, so a tap there counts as a
    // tap on the row.
    radioBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the mark its first image, so it has to come after the button is created.
    setChosen(false);
}

// Cells are reused, so each of the three kinds sets the online state, placeholder and path anew;
// the qun case empties the path because the cell may have shown a person before. Other kinds never
// arrive from loadHistoryModels, which keeps only rows with a resolved object.
void RadioHistory_Cell::setHistoryModel(const RadioHistoryModel& row) {
    const ForwardTarget& t = row.target;
    nameLbl_->setText(t.displayName());
    switch (t.targetType) {
        case 1: {
            avatarView_->setOnline(t.person && t.person->online());
            avatarView_->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("avatar_pic.png")));
            const auto user = t.person ? t.person->user() : nullptr;
            avatarView_->setAvatarPath(user ? user->thumbnail_avatar_url() : QString());
            break;
        }
        case 2:
            avatarView_->setOnline(false);
            avatarView_->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("trv_pic.png")));
            avatarView_->setAvatarPath(t.organization ? t.organization->org_avatar_breviary_img_url() : QString());
            break;
        case 3:
            avatarView_->setOnline(false);
            avatarView_->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("qun_pic.png")));
            avatarView_->setAvatarPath(QString());
            break;
        default:
            break;
    }
    setChosen(row.selected);
}

void RadioHistory_Cell::setChosen(bool chosen) {
    chosen_ = chosen;
    const auto theme = PNColor::c();
    radioBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        chosen ? PNIconCodes::E849 : PNIconCodes::E854,
        chosen ? theme->pn_common() : theme->pn_btngray_n(), kHistoryGlyphSize)));
}

void RadioHistory_Cell::layoutSubviews() {
    UITableViewCellEx::layoutSubviews();
    const double w = PNView::width(contentView()), h = PNView::height(contentView());
    PNView::setPosition_0_m(avatarView_, QPointF(15, h / 2));
    // The mark is centred 35 from the right edge: in a content view 375 wide it spans 315 to 365.
    PNView::setFrame(radioBtn_, QRectF(w - 35 - kHistoryRadioWidth / 2, 0, kHistoryRadioWidth, h));
    const double left = PNView::rightSide(avatarView_) + 5;
    // The name fills the space between avatar and mark; the lower bound of 0 prevents a negative
    // width in a very narrow cell.
    PNView::setFrame(nameLbl_, QRectF(left, h / 2 - 15, std::max(0.0, PNView::leftSide(radioBtn_) - left), 30));
}

// --- page ---

QList<RadioHistoryModel> RadioHistory_View::loadHistoryModels() {
    // Works in passes: collect the kept keys, read those rows together, check each against its
    // record, query the remaining uids together, then build the result in history order.
    QList<RadioHistoryModel> out;
    const auto history = CD_Common_TranspondHostoryManager::getAllHistoryEntries();
    // People chosen from organisation lists are the usual recent targets: their rows come by
    // the keys the records kept, in one read, and those not found so (a row stored again, an
    // older record) by their uids in one query, rather than one look-up each.
    auto isMemberRecord = [](const CD_Common_TranspondHostoryManager::Entry& record) {
        return record.historyType == 1 && record.userType == 2;
    };
    QList<qint64> keys;
    for (const auto& record : history)
        if (isMemberRecord(record) && record.rowKey > 0) keys << record.rowKey;
    // In key order, looked up by halving.
    const auto byKey = CD_OrganizationUserManager::getOrganizationUsersByKeys(keys);
    auto rowOfKey = [&byKey](qint64 key) -> std::shared_ptr<CD_OrganizationUser> {
        // Needs byKey in ascending order. With keys 3, 7 and 9, asking for 7 stops at 7 and
        // matches; asking for 8 stops at 9, whose key differs, and gives null; asking for 10
        // reaches the end.
        const auto it = std::lower_bound(byKey.cbegin(), byKey.cend(), key,
                                         [](const auto& row, qint64 k) { return row->objectId() < k; });
        return it != byKey.cend() && (*it)->objectId() == key ? *it : nullptr;
    };
    // A kept key stands for the row only while that row is still the person's in that
    // organisation.
    std::vector<std::shared_ptr<CD_OrganizationUser>> chosen(size_t(history.size()));
    QStringList memberUids;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const auto& record = history[i];
        if (!isMemberRecord(record)) continue;
        // A record without a positive key was not in the read, so it finds nothing here and goes
        // to the uid query.
        auto row = rowOfKey(record.rowKey);
        if (row && row->uid() == record.optId && row->org_id() == record.belongId) chosen[size_t(i)] = std::move(row);
        else memberUids << record.optId;
    }
    // A person may belong to several organisations, so the uid alone would not tell his rows
    // apart. If two rows share both uid and organisation, the later one replaces the earlier.
    HistoryOrgRows orgRows;
    for (const auto& row : CD_OrganizationUserManager::getOrganizationUsersByUids(memberUids))
        if (row) orgRows.insert({row->uid(), row->org_id()}, row);
    out.reserve(history.size());
    for (qsizetype i = 0; i < history.size(); ++i) {
        const auto& record = history[i];
        RadioHistoryModel row;
        // The record's history type uses the same numbers as targetType; any other value resolves
        // to nothing and the record is skipped below.
        row.target.targetType = int(record.historyType);
        row.target.targetId = record.optId;
        switch (row.target.targetType) {
            case 1:
                row.target.person = historyPerson(record, chosen[size_t(i)], orgRows);
                break;
            case 2:
                row.target.organization = CD_OrganizationManager::getOrganizationByOrgId(record.optId);
                break;
            case 3:
                row.target.qun = CD_QunManager::getQunByQid(record.optId);
                break;
            default:
                break;
        }
        // A target no longer stored (an organisation left, a person forgotten) is skipped.
        if (row.target.person || row.target.organization || row.target.qun) out.append(std::move(row));
    }
    return out;
}

RadioHistory_View::RadioHistory_View(const QRectF& frame, QWidget* parent)
    : SNPageBarContent(parent) {
    PNView::setFrame(this, frame);
    // Loaded before the table gets its data source, so the table's first row count is already the
    // real one.
    tableItems_ = loadHistoryModels();
    tableView_ = new platform::TableView(platform::TableView::Style::Grouped, this);
    tableView_->setGeometry(rect());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
}

void RadioHistory_View::resizeEvent(QResizeEvent* e) {
    SNPageBarContent::resizeEvent(e);
    // The table is null until the constructor creates it, and a resize may come before that.
    if (tableView_) tableView_->setGeometry(rect());
}

const RadioHistoryModel* RadioHistory_View::chosenHistory() const {
    // The pointer leads into tableItems_, so it is good only while that list is unchanged; copy
    // what has to last.
    return chosen_ >= 0 && chosen_ < tableItems_.size() ? &tableItems_[chosen_] : nullptr;
}

// Moves the choice to index; any index outside the list just clears it. From row 2 to row 5, row 2
// loses its flag, row 5 gains it and the table reloads once. Choosing the same row again keeps it
// chosen rather than toggling it off.
void RadioHistory_View::handleChooseHistory(int index) {
    bool reload = false;
    if (chosen_ >= 0 && chosen_ != index) {
        if (chosen_ < tableItems_.size()) tableItems_[chosen_].selected = false;
        chosen_ = -1;
        reload = true;
    }
    if (index >= 0 && index < tableItems_.size()) {
        tableItems_[index].selected = true;
        chosen_ = index;
        reload = true;
    }
    if (reload) tableView_->reloadData();
    // Runs last, when flags and index agree, because the owner reads chosenHistory from inside it.
    // It runs even when nothing changed, so the owner must accept a null choice.
    if (chosenCallback) chosenCallback(this);
}

int RadioHistory_View::numberOfRows(platform::TableView*, int) { return int(tableItems_.size()); }

platform::TableViewCell* RadioHistory_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // The cast gives null both when no cell is waiting for reuse and when it is of another class;
    // either way a new one is made.
    auto* cell = qobject_cast<RadioHistory_Cell*>(tv->dequeueReusableCell(kHistoryCellId));
    if (!cell) cell = new RadioHistory_Cell(kHistoryCellId);
    if (ip.row >= 0 && ip.row < tableItems_.size()) cell->setHistoryModel(tableItems_[ip.row]);
    return cell;
}

qreal RadioHistory_View::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return RadioHistory_Cell::kRowHeight;
}

void RadioHistory_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // Drops the table's own highlight, leaving the check mark as the sign of the choice.
    tv->deselectRow(ip, true);
    handleChooseHistory(ip.row);
}
