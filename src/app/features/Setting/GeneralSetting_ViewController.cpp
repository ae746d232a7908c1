/*
 * Shows a section of switches stored in the user defaults and a second section with one row that
 * opens the skin chooser. rowsOfSection0_ is the model of the first section; it is computed from
 * the sound setting and replaced whenever that setting changes. A flipped switch goes to
 * switchChanged, which stores the value, runs the row's own handler if it has one and then
 * synchronizes the defaults.
 */
#include "GeneralSetting_ViewController.h"

#include <QtWidgets/QLabel>

#include "ChangeSkin_VC.h"
#include "foundation/PNColor.h"
#include "client/NoticeManager/UnreadCode.h"
#include "client/NoticeManager/UnreadView.h"
#include "SettingCells.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/UserDefaults.h"

namespace {
constexpr double kGeneralSkinDotRightInset = 26;
constexpr double kGeneralSkinDotMiddle = 16;
}  // namespace

GeneralSetting_ViewController::GeneralSetting_ViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

// Gives four rows with the sound on and three with it off. The night row has to stay at index 1,
// because soundChanged inserts and deletes exactly that row in the table.
QList<GeneralSetting_ViewController::SwitchRow> GeneralSetting_ViewController::switchRowsFor(bool soundOn) {
    QList<SwitchRow> rows{{kSoundTitle, kSoundKey, &GeneralSetting_ViewController::soundChanged}};
    if (soundOn) rows.append({kNightTitle, kNightKey, &GeneralSetting_ViewController::nightChanged});
    rows.append({kShakeTitle, kShakeKey, nullptr});
    rows.append({kDownloadTitle, kDownloadKey, nullptr});
    return rows;
}

QStringList GeneralSetting_ViewController::titlesOfSection0() const {
    QStringList titles;
    for (const SwitchRow& row : rowsOfSection0_) titles << row.title;
    return titles;
}

void GeneralSetting_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    if (tableView()) tableView()->setScrollEnabled(false);
    // The list must be filled before the reload, since numberOfRows counts it.
    rowsOfSection0_ = switchRowsFor(platform::UserDefaults::standard().boolForKey(kSoundKey));
    reloadData();
}

int GeneralSetting_ViewController::numberOfSections(platform::TableView*) { return 2; }

int GeneralSetting_ViewController::numberOfRows(platform::TableView*, int section) {
    return section == 0 ? int(rowsOfSection0_.size()) : 1;
}

qreal GeneralSetting_ViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* GeneralSetting_ViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    const std::shared_ptr<PNColor> theme = PNColor::c();
    if (ip.section == 0) {
        auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("generalSettingCell"));
        PNView::setBackgroundColor(cell, SettingCells::color(theme->pn_cell_bg_n()));
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        const SwitchRow row = rowsOfSection0_.value(ip.row);
        cell->textLabel()->setText(row.title);
        cell->textLabel()->setFont(PNFont::font().pn_small());
        cell->textLabel()->setStyleSheet(SettingCells::colorRule(theme->pn_cell_title()));
        PNSwitch* aSwitch = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 50, 26));
        aSwitch->setParent(cell);
        PNView::setPosition_1_m(aSwitch, QPointF(PNView::width(tv) - 15, kStandardRowHeight / 2));
        // The state is set before the handler is attached, so building a cell does not count as a
        // change and writes nothing.
        aSwitch->setOn(platform::UserDefaults::standard().boolForKey(row.key));
        QPointer<PNSwitch> weak(aSwitch);
        // The row is captured by value. Rows below the sound switch move when the night row comes
        // or goes, and the copy keeps each switch tied to its own key and handler whatever its
        // index has become.
        aSwitch->onValueChanged([this, weak, row] {
            if (weak) switchChanged(row, weak->isOn());
        });
        aSwitch->show();
        return cell;
    }
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Value1, QStringLiteral("cell"));
    cell->textLabel()->setText(kThemeTitle);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(SettingCells::colorRule(theme->pn_cell_title()));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    // The name of the current style; appStyleChanged reloads the table, which refreshes it after a
    // switch.
    cell->detailTextLabel()->setText(theme->styleName());
    auto* dot = UnreadView::unreadViewWithObj(UnreadCode::shared().pn_gengduo_general_skin(), cell);
    PNView::setPosition_1_m(dot, QPointF(viewWidth() - kGeneralSkinDotRightInset, kGeneralSkinDotMiddle));
    return cell;
}

PNSwitch* GeneralSetting_ViewController::switchForRow(int row) const {
    if (!tableView()) return nullptr;
    platform::TableViewCell* cell = tableView()->cellForRow({0, row});
    return cell ? cell->findChild<PNSwitch*>() : nullptr;
}

void GeneralSetting_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    // Taps beside a switch in section 0 do nothing more than clear the selection.
    if (ip.section != 1) return;
    BaseViewController::pushViewController(new ChangeSkin_VC, true);
    UnreadCode::shared().pn_gengduo_general_skin().read();
}

// Synchronizing comes last so that it also covers what the handler wrote: turning the sound on
// stores both kSoundKey and kNightKey. The vibration and download rows have a null handler and
// only keep their key.
void GeneralSetting_ViewController::switchChanged(const SwitchRow& row, bool on) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(on, row.key);
    if (row.changed) (this->*row.changed)(on);
    defaults.synchronize();
}

void GeneralSetting_ViewController::soundChanged(bool on) {
    if (on) {
        // Sound back on brings the quiet hours back on too; the server copy is left as it is.
        platform::UserDefaults::standard().setBool(true, kNightKey);
        // The model changes before the table is told, so that numberOfRows already answers 4
        // instead of 3 for the inserted row.
        rowsOfSection0_ = switchRowsFor(true);
        tableView()->insertRows({{0, 1}});
    } else {
        // Only the row goes; the stored value of kNightKey is not touched. The count drops from 4
        // to 3 before the deletion is announced.
        rowsOfSection0_ = switchRowsFor(false);
        tableView()->deleteRows({{0, 1}});
    }
}

// Runs only for a flip of the night switch itself. soundChanged writes kNightKey straight to the
// defaults and so does not pass through here.
void GeneralSetting_ViewController::nightChanged(bool on) {
    GetData::data().updateSettingToServerByDic({{kNightServerKey, on}});
}

void GeneralSetting_ViewController::appStyleChanged(quint64 style) {
    BaseTable_ViewController::appStyleChanged(style);
    reloadData();
}
