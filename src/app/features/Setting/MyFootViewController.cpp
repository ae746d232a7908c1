/*
 * Shows a single row with a switch and a hint below it, and turns the switch into a stored flag
 * and a server request. cellForRow reads the flag of the current user through GetData, and
 * switchAction writes it under that user's key before it asks for map attention to start or stop.
 * The outcome of the request is not looked at here, so what the switch shows after a reload comes
 * from the stored flag.
 */
#include "MyFootViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "SettingCells.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/UserDefaults.h"

namespace {
constexpr double kFootHintFontSize = 12;
// Measured from the right edge of the view to the centre of the switch, not to its edge.
constexpr double kFootSwitchRightInset = 40;
}  // namespace

MyFootViewController::MyFootViewController(QObject* parent) : BaseViewController(parent) {}

void MyFootViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    PNView::setBackgroundColor(view(), QColor(240, 240, 240));
    // Has to be filled before reloadData, because numberOfRows counts this list.
    m_arrData = {kRowTitle};
    m_footTableView = new UITableViewEx(QRectF(0, 13, viewWidth(), kRowHeight), platform::TableView::Style::Plain, view());
    // The table is exactly as tall as its one row, so there is nothing to scroll.
    m_footTableView->setScrollEnabled(false);
    m_footTableView->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    m_footTableView->setDataSource(this);
    m_footTableView->setDelegate(this);
    m_footTableView->show();

    auto* hint = new QLabel(view());
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    QFont font = hint->font();
    font.setPointSizeF(kFootHintFontSize);
    hint->setFont(font);
    hint->setStyleSheet(SettingCells::colorRule(QColor::fromRgbF(0.4, 0.4, 0.4)));
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hint->setText(kHint);
    // The label spans y 50 to 150 and centres its text vertically, which puts the lines around y
    // 100, below the table that ends at 13 + 45 = 58.
    PNView::setFrame(hint, QRectF(10, 50, 300, 100));
    hint->show();
    m_footTableView->reloadData();
}

int MyFootViewController::numberOfRows(platform::TableView*, int) { return int(m_arrData.size()); }

qreal MyFootViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* MyFootViewController::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    const QString id = QStringLiteral("myFootSettingCell");
    // One row: a cell of its own each time, its switch showing the key as stored now.
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, id);
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    PNView::setBackgroundColor(cell->contentView(), Qt::white);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_cell_title()));
    // The table's own separators are off, so the cell draws its two lines itself, at y 0 and at y
    // 45.
    PNView::attachTableViewLine(cell, QPointF(0, 0), viewWidth(), SettingCells::color(PNColor::c()->pn_cell_line()));
    PNView::attachTableViewLine(cell, QPointF(0, kRowHeight), viewWidth(), SettingCells::color(PNColor::c()->pn_cell_line()));
    PNSwitch* aSwitch = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 30, 20));
    aSwitch->setParent(cell);
    // In a view 320 wide the centre lies at x 280 and y 22.5, so a switch 30 wide reaches from 265
    // to 295.
    PNView::setCenter(aSwitch, QPointF(viewWidth() - kFootSwitchRightInset, kRowHeight / 2));
    // Set before the handler is attached, so showing the stored state cannot trigger a request.
    aSwitch->setOn(GetData::myFootIsValid(GetData::data().myUid()));
    QPointer<PNSwitch> weak(aSwitch);
    aSwitch->onValueChanged([this, weak] {
        if (weak) switchAction(weak);
    });
    aSwitch->show();
    // value() gives an empty string for a row outside the list instead of failing.
    cell->textLabel()->setText(m_arrData.value(ip.row));
    return cell;
}

// Works because cellForRow makes the switch a child of the cell. Gives nullptr before the view has
// loaded or while the table has no cell for the row.
PNSwitch* MyFootViewController::footSwitch() const {
    if (!m_footTableView) return nullptr;
    platform::TableViewCell* cell = m_footTableView->cellForRow({0, 0});
    if (!cell) return nullptr;
    return cell->findChild<PNSwitch*>();
}

void MyFootViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
}

void MyFootViewController::switchAction(PNSwitch* aSwitch) {
    GetData& session = GetData::data();
    // Read once, so that the stored key and the request concern the same user.
    const QString uid = session.myUid();
    const bool on = aSwitch->isOn();
    // Kept at once, whatever the server answers; the next attention list writes its state over it.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(on, GetData::myFootIsValidKey(uid));
    defaults.synchronize();
    if (on) session.askForMapAttentionBy(uid);
    else session.disbandMapAttentionBy(uid, uid);
}
