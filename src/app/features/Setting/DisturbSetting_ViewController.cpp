/*
 * Shows one switch per server setting and keeps the values in settingStatusDic_, which stays unset
 * until a configuration arrives. Opening the screen asks the server, and the notice brings the
 * answer to showSetting, which replaces the map or takes back a refused change. A flipped switch
 * goes through _handleSwitch, which sends the one key and records it in the map without waiting
 * for the answer. Cells read their state from the map, so a reload is what brings the switches in
 * line with it.
 */
#include "DisturbSetting_ViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNDictionaryExtension.h"
#include "SettingCells.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"

namespace {
constexpr double kDisturbTitleFontSize = 14;
}

// Built once, on the first call. A position in this list is the row number and also the switch's
// tag, and kRowCount has to match its length: numberOfRows reports that constant and _handleSwitch
// uses it as the bound before indexing.
const QList<DisturbSetting_ViewController::Row>& DisturbSetting_ViewController::settingArray() {
    static const QList<Row> rows{
        {QStringLiteral("refuse_put_msg"), QStringLiteral("拒绝接收推送通知")},
        {QStringLiteral("refuse_stranger_msg"), QStringLiteral("拒绝接收陌生人的消息")},
        {QStringLiteral("refuse_searched"), QStringLiteral("拒绝被其他用户查找到")},
        {QStringLiteral("validate_add_friend"), QStringLiteral("加我为好友时需要验证")},
        {QStringLiteral("refuse_call_status"), QStringLiteral("拒绝接收Pellion电话")},
    };
    return rows;
}

DisturbSetting_ViewController::DisturbSetting_ViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

DisturbSetting_ViewController::~DisturbSetting_ViewController() {
    // The observer's lambda holds a bare this, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool DisturbSetting_ViewController::isOn(const QVariantMap& config, const QString& key) {
    return PNDictionary::boolForKey(config, key);
}

void DisturbSetting_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    if (tableView()) tableView()->setScrollEnabled(false);
    // Registered before the request below goes out, so the answer cannot arrive unheard.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<QObject*>(this), GetData::kServerSettingNotice,
        [this](const platform::Notification& n) { showSetting(n.object, n.userInfo); });
    // Draws the rows at once; with no configuration yet, each switch shows off.
    reloadData();
    GetData::data().getSettingFromServer();
}

// A present object replaces the whole map. Without one this is a failure: known keys in userInfo
// are undone, keys that match no row are ignored, and if no configuration was ever received there
// is nothing to undo and the rows are just redrawn.
void DisturbSetting_ViewController::showSetting(const QVariant& object, const QVariantMap& userInfo) {
    if (object.isValid() && !object.isNull()) {
        settingStatusDic_ = object.toMap();
    } else if (settingStatusDic_) {
        // Undo exactly what was refused; a failure that names nothing undoes the last row.
        QStringList keys;
        for (const Row& row : settingArray())
            if (userInfo.contains(row.key)) keys << row.key;
        if (userInfo.isEmpty() && !selectedKey_.isEmpty()) keys << selectedKey_;
        for (const QString& key : keys) {
            // A switch only flips, so the earlier value is the opposite of the refused one: a
            // refused "1" for refuse_searched puts "0" back. With an empty userInfo the map
            // already holds the new value of selectedKey_, so that value is inverted instead.
            const bool refused = PNDictionary::boolForKey(userInfo, key);
            // The row shows what it showed before the refused change.
            const bool before = userInfo.isEmpty() ? !isOn(*settingStatusDic_, key) : !refused;
            settingStatusDic_->insert(key, QString::number(before ? 1 : 0));
        }
    }
    reloadData();
}

int DisturbSetting_ViewController::numberOfRows(platform::TableView*, int) { return kRowCount; }

qreal DisturbSetting_ViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* DisturbSetting_ViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    const Row row = settingArray().value(ip.row);
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("noDisturbingSettingCell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(row.title);
    QFont font = cell->textLabel()->font();
    font.setPointSizeF(kDisturbTitleFontSize);
    cell->textLabel()->setFont(font);
    cell->textLabel()->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_cell_title()));
    PNSwitch* aSwitch = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 50, 26));
    aSwitch->setParent(cell);
    aSwitch->setProperty("tag", ip.row);
    PNView::setPosition_1_m(aSwitch, QPointF(PNView::width(tv) - 15, kRowHeight / 2));
    // Set before the change handler is attached, so showing the stored state cannot send it to the
    // server as a change.
    aSwitch->setOn(settingStatusDic_ && isOn(*settingStatusDic_, row.key));
    QPointer<PNSwitch> weak(aSwitch);
    aSwitch->onValueChanged([this, weak] {
        if (weak) _handleSwitch(weak);
    });
    aSwitch->show();
    return cell;
}

PNSwitch* DisturbSetting_ViewController::switchForRow(int row) const {
    if (!tableView()) return nullptr;
    platform::TableViewCell* cell = tableView()->cellForRow({0, row});
    return cell ? cell->findChild<PNSwitch*>() : nullptr;
}

void DisturbSetting_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
}

void DisturbSetting_ViewController::_handleSwitch(PNSwitch* aSwitch) {
    const int index = aSwitch->property("tag").toInt();
    if (index < 0 || index >= kRowCount) return;
    // Remembered for showSetting, which falls back on it when a failure names no key.
    selectedKey_ = settingArray().at(index).key;
    const QString value = aSwitch->isOn() ? QStringLiteral("1") : QStringLiteral("0");
    GetData::data().updateSettingToServerByDic({{selectedKey_, value}});
    // Before the first answer there is nothing to keep it in; the answer decides the switches.
    if (settingStatusDic_) settingStatusDic_->insert(selectedKey_, value);
}
