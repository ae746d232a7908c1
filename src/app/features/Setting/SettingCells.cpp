/*
 * Builds the header and row widgets of the settings screens and turns skin colours into label
 * style sheets. The row builder gives its description label a fixed object name, and descLabelOf
 * later finds the label by that name, so no pointer to it has to be kept.
 */
#include "SettingCells.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UITableViewCellEx.h"

namespace {
// Shared by buildCellWithTitle and descLabelOf; both must use the same name or the lookup finds
// nothing.
const char* const kSettingDescName = "settingDesc";
}

namespace SettingCells {

QColor color(const QString& hex) { return PNString::color(hex); }

QString colorRule(const QString& hex) { return colorRule(color(hex)); }

QString colorRule(const QColor& color) {
    // HexArgb keeps the alpha channel, so opaque red becomes "#ffff0000". The transparent
    // background lets the header's or row's own colour show behind the text.
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

QWidget* buildHeaderWithTitle(const QString& title, double width) {
    auto* header = new QWidget;
    header->resize(int(width), int(kHeaderHeight));
    PNView::setBackgroundColor(header, color(PNColor::c()->pn_header_bg()));
    QLabel* label = PNLabel::label1LineWithText(title, PNFont::font().pn_smallest());
    label->setParent(header);
    label->setStyleSheet(colorRule(PNColor::c()->pn_header_text()));
    PNView::setPosition_0_m(label, QPointF(10, kHeaderHeight / 2));
    return header;
}

UITableViewCellEx* buildCellWithTitle(const QString& title, const QString& desc, bool isArrow, double width) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    PNView::setFrame(cell, QRectF(0, 0, width, kRowHeight));
    cell->textLabel()->setText(title);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(colorRule(PNColor::c()->pn_cell_title()));
    if (isArrow) cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    if (!desc.isEmpty()) {
        // In a 360-wide row the description may take 260 and ends at x 330, so a full-length one
        // starts at x 70. An empty description creates no label at all.
        QLabel* label = PNLabel::label1LineWithText(desc, PNFont::font().pn_middle(), width - 100);
        label->setObjectName(QLatin1String(kSettingDescName));
        // Shows any markup in the description literally; a QLabel's default format would render
        // text that looks like HTML.
        label->setTextFormat(Qt::PlainText);
        label->setParent(cell);
        label->setStyleSheet(colorRule(PNColor::c()->pn_cell_desc()));
        PNView::setPosition_1_m(label, QPointF(width - 30, kRowHeight / 2));
        label->show();
    }
    return cell;
}

QLabel* descLabelOf(UITableViewCellEx* cell) {
    // The search covers direct children alone, which is why the label is parented to the cell
    // itself.
    return cell ? cell->findChild<QLabel*>(QLatin1String(kSettingDescName), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace SettingCells
