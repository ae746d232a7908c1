/*
 * Shows the profession tree as a flat table. loadTree() fills the shared State once, rebuildRows()
 * turns the open branches into rows_, and the table callbacks look up rows_ by row index. A tap on
 * a branch changes the open set, rebuilds the rows and reloads the table, in that order, since the
 * table must not ask for rows that rows_ no longer matches. A tap on a profession writes the
 * result into the State and pops the screen.
 */
#include "ChooseProfessionViewController.h"

#include <QtWidgets/QLabel>

#include "AccountWidgets.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNResourceConfig.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/TableViewCell.h"

namespace {

// A missing key or an entry of another type yields an empty name, and an empty list in the
// function below, so malformed data gives blank or childless rows.
QString professionNameOf(const QVariant& entry) { return entry.toMap().value(QStringLiteral("name")).toString(); }

QVariantList professionChildsOf(const QVariant& entry) {
    return entry.toMap().value(QStringLiteral("childs")).toList();
}

}  // namespace

ChooseProfessionViewController::ChooseProfessionViewController(std::shared_ptr<State> state,
                                                               QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent),
      state_(state ? std::move(state) : std::make_shared<State>()) {}

void ChooseProfessionViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    setTitle(QStringLiteral("职业"));
    attachLeftBackButton();
    AccountWidgets::setBackground(view(), QColor(240, 240, 240));
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // A State that was loaded before must not be loaded again: allDataArray would get every entry
    // twice, and the open set holds raw pointers that match only the objects made the first time.
    if (!state_->loaded) loadTree();
    rebuildRows();
    reloadData();
}

void ChooseProfessionViewController::loadTree() {
    state_->loaded = true;
    const QString given = state_->professionString;
    QString groupPart, leafPart;
    const QStringList parts = given.split(QLatin1Char('/'));
    // The text is split at its last slash, so a group name may itself contain one: "A/B/C" gives
    // leaf "C" and group "A/B" (5 - 1 - 1 = 3 characters). Text without a slash leaves both parts
    // empty and nothing is highlighted.
    if (!given.isEmpty() && parts.size() >= 2) {
        leafPart = parts.last();
        groupPart = given.left(given.size() - leafPart.size() - 1);
    }
    const QVariantList data =
        PNResourceConfig::object(kResourceName).value(QStringLiteral("data")).toList();
    for (const QVariant& first : data) {
        QList<TreeDataObject::Ptr> groups;
        for (const QVariant& second : professionChildsOf(first)) {
            const QString groupName = professionNameOf(second);
            QList<TreeDataObject::Ptr> leaves;
            for (const QVariant& third : professionChildsOf(second)) {
                auto leaf = TreeDataObject::dataObjectWithName(professionNameOf(third), {});
                // The group is compared as well, because the same profession name may occur in
                // several groups. If a pair occurs twice, the last one wins.
                if (!leafPart.isEmpty() && leaf->name() == leafPart && groupName == groupPart) state_->expanded = leaf;
                leaves << leaf;
            }
            groups << TreeDataObject::dataObjectWithName(groupName, leaves);
        }
        state_->allDataArray << TreeDataObject::dataObjectWithName(professionNameOf(first), groups);
    }
}

void ChooseProfessionViewController::rebuildRows() {
    rows_.clear();
    // Lists each item before its children and descends into open items only. With A and its group
    // G1 open, the rows are A (0), G1 (1), its professions (2), G2 (1), B (0). The lambda needs a
    // named std::function to call itself; it captures by reference, which holds because it runs
    // only within this method.
    std::function<void(const QList<TreeDataObject::Ptr>&, const TreeDataObject::Ptr&, int)> add =
        [&](const QList<TreeDataObject::Ptr>& items, const TreeDataObject::Ptr& parent, int depth) {
            for (const auto& item : items) {
                rows_.append({item, parent, depth});
                if (state_->open.contains(item.get())) add(item->children(), item, depth + 1);
            }
        };
    add(state_->allDataArray, nullptr, 0);
}

int ChooseProfessionViewController::numberOfRows(platform::TableView*, int) { return int(rows_.size()); }

qreal ChooseProfessionViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

platform::TableViewCell* ChooseProfessionViewController::cellForRow(platform::TableView* tv,
                                                                   const platform::IndexPath& ip) {
    const Row& row = rows_.at(ip.row);
    auto* cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("cell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    QLabel* label = cell->textLabel();
    label->setTextFormat(Qt::PlainText);
    label->setText(row.item->name());
    label->setFont(PNFont::font().pn_middle());
    label->setIndent(kIndentPerLevel * row.depth);
    // Compares object identity, not names. The accent marks the profession found at load and does
    // not move when another one is tapped.
    const QString hex = row.item == state_->expanded ? PNColor::c()->pn_common() : QStringLiteral("333333");
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(hex).name()));
    auto* line = new QWidget(cell);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    // Takes the place of the table's own separators, which viewDidLoad() turns off.
    PNView::setFrame(line, QRectF(0, kRowHeight - 0.5, PNView::width(tv), 0.5));
    return cell;
}

void ChooseProfessionViewController::willDisplayCell(platform::TableView*, platform::TableViewCell* cell,
                                                    const platform::IndexPath& ip) {
    static const char* const kDepthBackgrounds[] = {"fafafa", "f0f0f0", "ffffff"};
    const int depth = rows_.at(ip.row).depth;
    // The test keeps the index inside the three-colour array; loadTree() builds depths 0 to 2.
    if (depth < 3) cell->setBackgroundColor(PNString::color(QLatin1String(kDepthBackgrounds[depth])));
}

void ChooseProfessionViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // A copy, because rebuildRows() empties rows_ further down.
    const Row row = rows_.at(ip.row);
    if (row.depth == 2) {
        // Depth 2 rows always have a parent, the group. The first-level name is left out, so the
        // result is in the same "group/profession" form that loadTree() splits.
        state_->professionString = QStringLiteral("%1/%2").arg(row.parent->name(), row.item->name());
        if (navigationController()) navigationController()->popViewController(true);
        return;
    }
    if (row.item->children().isEmpty()) return;
    if (state_->open.contains(row.item.get())) {
        // Only this item is removed. Groups open beneath it stay in the set and show open again
        // when it is reopened.
        state_->open.remove(row.item.get());
    } else {
        state_->open.insert(row.item.get());
    }
    rebuildRows();
    reloadData();
}
