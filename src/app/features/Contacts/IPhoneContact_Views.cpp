/*
 * Draws address-book entries in three forms: a table row with a check mark, a column for the strip
 * of chosen entries, and a table of search results. Entries are held through shared pointers and
 * the choice lives in the entry's own selected flag, so a row keeps no copy of it and must be
 * given its entry again after the flag changes. A tap in the results flips the flag, redraws that
 * row and then passes the entry to selectCallback, which is how the owner learns of it.
 */
#include "IPhoneContact_Views.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNStyleImageHelper.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/ImageView.h"

namespace {
const QString kResultCellId = QStringLiteral("cell");

// Plain text keeps a "<" in an address-book name from being read as markup.
QLabel* contactLabel(QWidget* parent, const QFont& font, const QString& colorHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    return label;
}
}  // namespace

// --- row ---

IPhoneContact_Cell::IPhoneContact_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    const auto theme = PNColor::c();
    checkView_ = new platform::ImageView(contentView());
    checkView_->resize(int(kMarkSize), int(kMarkSize));
    nameLbl_ = contactLabel(contentView(), PNFont::font().pn_middle(), theme->pn_cell_title());
    numberLbl_ = contactLabel(contentView(), PNFont::font().pn_small(), theme->pn_cell_desc());
    // Comes last because it fills and lays out both labels and the mark, so all three must exist
    // by now.
    setContactItem(nullptr);
}

QString IPhoneContact_Cell::glyphCode() const {
    return contactItem_ && contactItem_->selected ? PNIconCodes::E849 : PNIconCodes::E854;
}

void IPhoneContact_Cell::setContactItem(const std::shared_ptr<PNContactItem>& item) {
    contactItem_ = item;
    const QString number = item ? item->number : QString();
    // An entry without a name shows its number on both lines; no entry leaves both empty.
    const QString name = item && !item->name().isEmpty() ? item->name() : number;
    nameLbl_->setText(name);
    numberLbl_->setText(number);
    const auto theme = PNColor::c();
    const bool chosen = item && item->selected;
    checkView_->setImage(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(glyphCode(), chosen ? theme->pn_common() : theme->pn_btngray_n(), kMarkSize)));
    layoutRow();
}

void IPhoneContact_Cell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    layoutRow();
}

// Places the mark first and gives the text what is left. With a width of 320 and extensionLeft
// set, the mark's right edge is at 285 and its left at 260, and the text runs from 15 to 255.
// Changing extensionLeft moves nothing by itself; the next resize or setContactItem applies it.
void IPhoneContact_Cell::layoutRow() {
    const double w = width(), h = height() > 0 ? height() : kRowHeight;
    const double markRight = w - (extensionLeft ? 35 : 10);
    checkView_->move(int(markRight - kMarkSize), int((h - kMarkSize) / 2));
    // Below a width of 55 (80 with extensionLeft) the sum turns negative, hence the floor of zero.
    const double textWidth = std::max(0.0, markRight - kMarkSize - 5 - 15);
    const int nameHeight = nameLbl_->sizeHint().height();
    nameLbl_->setGeometry(15, 7, int(textWidth), nameHeight);
    // Shortens the entry's full name, not the label's current text, which may already be cut: a
    // row that grows wider gets its letters back.
    nameLbl_->setText(nameLbl_->fontMetrics().elidedText(
        contactItem_ && !contactItem_->name().isEmpty() ? contactItem_->name() : numberLbl_->text(), Qt::ElideRight,
        int(textWidth)));
    const int numberHeight = numberLbl_->sizeHint().height();
    numberLbl_->setGeometry(15, int(h - 7 - numberHeight), int(textWidth), numberHeight);
}

// --- strip column ---

IPhoneContact_HListCell::IPhoneContact_HListCell(const QString& reuseIdentifier, QWidget* parent)
    : AddPeopleStripCell(reuseIdentifier, parent) {
    // The same placeholder for every entry: address-book people have no avatar here.
    avatarView()->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("avatar_pic.png")));
}

void IPhoneContact_HListCell::setItem(const std::shared_ptr<PNContactItem>& item) {
    item_ = item;
    // Clipped, not ended with an ellipsis.
    nameLbl()->setText(item ? item->name() : QString());
}

// --- search results ---

IPhoneContactSearch_View::IPhoneContactSearch_View(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    tableView_ = new UITableViewEx(QRectF(QPointF(0, 0), frame.size()), platform::TableView::Style::Plain, this);
    tableView_->setTableFooterView(new QWidget);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
}

void IPhoneContactSearch_View::resizeEvent(QResizeEvent*) { tableView_->setGeometry(rect()); }

void IPhoneContactSearch_View::setTableItems(const QList<std::shared_ptr<PNContactItem>>& items) {
    tableItems_ = items;
    // A hidden view skips the reload, so whoever shows it must call reloadData() afterwards.
    // isHidden() looks at this widget's own state, so a shown view inside a hidden parent still
    // reloads.
    if (!isHidden()) tableView_->reloadData();
}

void IPhoneContactSearch_View::reloadData() { tableView_->reloadData(); }

int IPhoneContactSearch_View::numberOfRows(platform::TableView*, int) { return int(tableItems_.size()); }

qreal IPhoneContactSearch_View::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return IPhoneContact_Cell::kRowHeight;
}

platform::TableViewCell* IPhoneContactSearch_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<IPhoneContact_Cell*>(tv->dequeueReusableCell(kResultCellId));
    if (!cell) cell = new IPhoneContact_Cell(kResultCellId);
    // value() gives null for a row past the end, which the cell shows as an empty, unchosen row.
    cell->setContactItem(tableItems_.value(ip.row));
    return cell;
}

void IPhoneContactSearch_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    const auto item = tableItems_.value(ip.row);
    if (!item) return;
    // The flag is flipped before the redraw and the callback, so both see the new choice. The
    // local pointer keeps the entry alive even if the callback replaces the list.
    item->selected = !item->selected;
    if (auto* cell = qobject_cast<IPhoneContact_Cell*>(tv->cellForRow(ip))) cell->setContactItem(item);
    if (selectCallback) selectCallback(item);
}
