/*
 * Shows whether a payment-method row is the chosen one by giving it a new accessory mark at each
 * change of status.
 */
#include "Charge_Cell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNIcon.h"

namespace {
const QString kChargeCellSelectedGlyph = QStringLiteral("\ue849");
const QString kChargeCellUnselectedGlyph = QStringLiteral("\ue854");
}  // namespace

Charge_Cell::Charge_Cell(platform::TableViewCell::Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    // Gives a new row its unselected mark at once, before Charge_VC chooses a row.
    setSelectedStatus(false);
}

// Changes this row alone; keeping a single row selected is up to the caller, as
// Charge_VC::setSelectedChargeCell does.
void Charge_Cell::setSelectedStatus(bool selected) {
    selectedStatus_ = selected;
    const auto theme = PNColor::c();
    const QColor color = PNString::color(selected ? theme->pn_common() : theme->pn_btngray_n());
    auto* mark = new QLabel;
    mark->setPixmap(QPixmap::fromImage(
        PNIcon::imageWithCode(selected ? kChargeCellSelectedGlyph : kChargeCellUnselectedGlyph, color, kMarkSize)));
    mark->resize(int(kMarkSize), int(kMarkSize));
    mark->setObjectName(selected ? QStringLiteral("chargeMarkSelected") : QStringLiteral("chargeMarkUnselected"));
    setAccessoryView(mark);
}
