/*
 * Shows a fixed list of three fields as table rows and keeps the chosen one as text. The mark is
 * not stored in the cells: cellForRow asks isRowMarked, which compares the row's field with the
 * chosen text, so a change of choice shows after a reload. A tap stores the field, reloads the
 * table and goes back, leaving the choice for the opener to read through selectedStr.
 */
#include "BeGoodAtViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"

const QString BeGoodAtViewController::kTitle = QStringLiteral("选择擅长");
const QStringList BeGoodAtViewController::kFields{QStringLiteral("教育"), QStringLiteral("医疗"), QStringLiteral("其他")};

BeGoodAtViewController::BeGoodAtViewController(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

BeGoodAtViewController::~BeGoodAtViewController() = default;

void BeGoodAtViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    view()->setStyleSheet(QStringLiteral("background-color: white;"));
    // The table's own separators are off because cellForRow draws a line into each cell; with
    // both, rows would be divided twice.
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView()->reloadData();
}

// The choice is matched by text, so a preset that equals none of the fields, or no choice at all,
// marks no row. The range test comes first and guards the index.
bool BeGoodAtViewController::isRowMarked(int row) const { return row >= 0 && row < kFields.size() && kFields[row] == selectedStr_; }

int BeGoodAtViewController::numberOfRows(platform::TableView*, int) { return int(kFields.size()); }

platform::TableViewCell* BeGoodAtViewController::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    const auto theme = PNColor::c();
    // A new cell is made on every call, so no line, mark or label from an earlier use has to be
    // cleared first.
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("personalSettingCell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    const double width = viewWidth();
    cell->resize(int(width), int(kRowHeight));
    // The line takes the last half unit of the row, from 47.5 to 48.
    PNView::attachLine(cell->contentView(), QRectF(0, kRowHeight - 0.5, width, 0.5), PNString::color(theme->pn_cell_line()));
    const bool marked = isRowMarked(ip.row);
    QLabel* mark = PNIcon::imageViewWithCode(marked ? PNIconCodes::E849 : PNIconCodes::E854,
                                             PNString::color(marked ? theme->pn_common() : theme->pn_btngray_n()),
                                             kMarkSize);
    mark->setParent(cell->contentView());
    mark->setObjectName(QStringLiteral("mark"));
    // The mark at the row's right end, the text at its left.
    mark->setGeometry(int(width - 10 - kMarkSize), int((kRowHeight - kMarkSize) / 2), int(kMarkSize), int(kMarkSize));
    // value() gives an empty text for a row out of range, where indexing would not be allowed.
    auto* text = new QLabel(kFields.value(ip.row), cell->contentView());
    text->setTextFormat(Qt::PlainText);
    text->setFont(PNFont::font().pn_middle());
    text->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    text->setGeometry(15, int((kRowHeight - 30) / 2), 200, 30);
    return cell;
}

void BeGoodAtViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // A row out of range is deselected but changes nothing and leaves the screen open.
    if (ip.row < 0 || ip.row >= kFields.size()) return;
    // The choice must be stored before the reload, since the new cells read it, and before going
    // back, so that the opener finds it.
    selectedStr_ = kFields[ip.row];
    tv->reloadData();
    backAnimated(true);
}
