/*
 * Shows a division tree as a flat, indented table in which one node can be chosen, and reports the
 * outcome once. The rows come from the fetched tree and open_, the set of unfolded nodes; a change
 * to either is followed by rebuildRows and then reloadData, in that order, because the table
 * callbacks read rows_ by index. A tap runs choose, which updates the chosen node, its id and its
 * name path together. The done button hands the screen to selectedCallback_ or sends the id to the
 * server, and savedCallback_ is emptied by whichever path answers first.
 */
#include "ChooseAdministrationMapViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/NavigationController.h"

namespace {

// Indexed by row depth, so a reader must check the depth against the three entries first.
const char* const kAdministrationDepthBackgrounds[] = {"fafafa", "f0f0f0", "ffffff"};
const QString kAdministrationAlertTitle = QStringLiteral("温馨提示");

}  // namespace

// The organisation id, the stored level and the callback are set before the push, because loading
// the screen starts the fetch and takeTree needs mapString_ to find the stored node. An
// organisation that is not in the store leaves mapString_ empty, and the picker still opens.
ChooseAdministrationMapViewController* ChooseAdministrationMapViewController::open(
    platform::ViewController* host, const QString& orgId, std::function<void(bool saved)> done) {
    auto* picker = new ChooseAdministrationMapViewController;
    picker->setOrgId(orgId);
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId))
        picker->setMapString(org->org_administration_name());
    picker->savedCallback_ = std::move(done);
    // A picker popped without the done button still answers.
    std::weak_ptr<bool> alive = picker->alive_;
    // The handler keeps a weak pointer to alive_, so a call after the picker is destroyed does
    // nothing. The cast holds because the handler is set on this picker alone.
    picker->setBackCallback([alive](BaseViewController* vc) {
        if (alive.lock()) static_cast<ChooseAdministrationMapViewController*>(vc)->finish(false);
    });
    if (host && host->navigationController()) {
        host->navigationController()->pushViewController(picker, true);
    } else {
        BaseViewController::pushViewController(picker, true);
    }
    return picker;
}

ChooseAdministrationMapViewController::ChooseAdministrationMapViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

ChooseAdministrationMapViewController::~ChooseAdministrationMapViewController() {
    *alive_ = false;
    // Answers when the picker goes away without its back handler having run; if the callback was
    // already used, this does nothing.
    finish(false);
}

void ChooseAdministrationMapViewController::finish(bool saved) {
    // The callback is moved out before it is called, so a second finish, for example from the
    // destructor after the back handler, finds it empty.
    if (auto cb = std::exchange(savedCallback_, nullptr)) cb(saved);
}

void ChooseAdministrationMapViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    view()->setStyleSheet(QStringLiteral("background-color: %1;")
                              .arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    attachRightDoneButtonWithTarget([this] { _handleMenuDoneEvent(); });
    // The callback keeps to the screen's life: a reply after it closed does nothing.
    std::weak_ptr<bool> alive = alive_;
    GetData::data().getAdministrationCollection([this, alive](const RtData& result) {
        if (!alive.lock()) return;
        if (!result.status()) {
            AlertView_Alert::alertWithRtdata(result);
            return;
        }
        takeTree(result.data().toMap());
    });
}

// The level in mapString_ goes into the build so that the tree can mark the matching node. Neither
// alert ends the method: the rows are rebuilt even for a bad tree, so no row of an earlier tree
// stays on screen.
void ChooseAdministrationMapViewController::takeTree(const QVariantMap& data) {
    tree_ = AdministrationTree::build(data, mapString_);
    chosen_.reset();
    // open_ holds raw pointers to nodes owned by the tree, so it has to be emptied whenever the
    // tree is replaced.
    open_.clear();
    if (!tree_.isValid()) {
        AlertView_Alert::alertWithTitle(kAdministrationAlertTitle, kBadTreeText);
    } else if (tree_.isTruncated()) {
        AlertView_Alert::alertWithTitle(kAdministrationAlertTitle, kTruncatedText);
    }
    // The matched node stays in sight: its branch starts open.
    if (const auto mark = tree_.expanded()) {
        for (const auto& node : tree_.pathTo(mark)) open_.insert(node.get());
    }
    rebuildRows();
    reloadData();
}

// Walks the tree depth first and goes below a node only while it is in open_. With an open root A
// holding B and C, and a closed root D, the rows are A at depth 0, B and C at depth 1, then D at
// depth 0.
void ChooseAdministrationMapViewController::rebuildRows() {
    rows_.clear();
    std::function<void(const QList<TreeDataObject::Ptr>&, int)> add = [&](const QList<TreeDataObject::Ptr>& items,
                                                                         int depth) {
        for (const auto& item : items) {
            rows_.append({item, depth});
            if (open_.contains(item.get())) add(item->children(), depth + 1);
        }
    };
    add(tree_.roots(), 0);
}

// Compares node identity and not names, so two places with the same name are told apart.
int ChooseAdministrationMapViewController::rowOf(const TreeDataObject::Ptr& item) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].item == item) return i;
    return -1;
}

// Until a tap sets chosen_, the node matching the stored level is highlighted; afterwards only the
// chosen one is.
QColor ChooseAdministrationMapViewController::textColorOf(const TreeDataObject::Ptr& item) const {
    const bool marked = chosen_ ? item == chosen_ : item == tree_.expanded();
    return PNString::color(marked ? PNColor::c()->pn_common() : PNColor::c()->pn_text_black());
}

int ChooseAdministrationMapViewController::numberOfRows(platform::TableView*, int) { return int(rows_.size()); }

qreal ChooseAdministrationMapViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

platform::TableViewCell* ChooseAdministrationMapViewController::cellForRow(platform::TableView* tv,
                                                                          const platform::IndexPath& ip) {
    const Row& row = rows_.at(ip.row);
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("cell"));
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    QLabel* label = cell->textLabel();
    label->setTextFormat(Qt::PlainText);
    label->setText(row.item->name());
    label->setFont(PNFont::font().pn_middle());
    // Three steps of the tree view's indentation per level.
    label->setIndent(10 * kIndentPerLevel * row.depth);
    auto* line = new QWidget(cell);
    // The line lies on top of the cell, so it has to let clicks pass through to it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    // Drawn in the last half unit of the row, from 43.5 to 44, in place of the table's own
    // separators, which viewDidLoad turns off.
    PNView::setFrame(line, QRectF(0, kRowHeight - 0.5, PNView::width(tv), 0.5));
    return cell;
}

void ChooseAdministrationMapViewController::willDisplayCell(platform::TableView*, platform::TableViewCell* cell,
                                                           const platform::IndexPath& ip) {
    const Row& row = rows_.at(ip.row);
    // A row deeper than 2 keeps the cell's own background, since the array has no entry for it.
    if (row.depth < 3) cell->setBackgroundColor(PNString::color(QLatin1String(kAdministrationDepthBackgrounds[row.depth])));
    cell->textLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(textColorOf(row.item).name()));
}

void ChooseAdministrationMapViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    if (ip.row < 0 || ip.row >= rows_.size()) return;
    choose(rows_.at(ip.row).item);
}

void ChooseAdministrationMapViewController::choose(const TreeDataObject::Ptr& item) {
    // A node that is not in the current tree is ignored before it is dereferenced or changes
    // anything.
    if (tree_.depthOf(item.get()) < 0) return;
    chosen_ = item;
    objId_ = item->objId();
    // The names come from the node's own ancestors, so that the text and the id always name
    // the same place, whichever branches were chosen before.
    mapString_ = tree_.mapStringFor(item);
    // Each tap on a branch folds or unfolds it, and it stays chosen either way; a leaf is only
    // chosen. Folding removes just this node from open_, so deeper branches that were open show
    // open again when it is unfolded.
    if (!item->children().isEmpty()) {
        if (open_.contains(item.get())) {
            open_.remove(item.get());
        } else {
            open_.insert(item.get());
        }
    }
    rebuildRows();
    reloadData();
}

// With no selectedCallback_ and no chosen id nothing is sent, and savedCallback_ stays in place so
// that closing the screen answers false.
void ChooseAdministrationMapViewController::_handleMenuDoneEvent() {
    if (selectedCallback_) {
        selectedCallback_(this);
    } else if (!objId_.isEmpty()) {
        // The callback has to leave savedCallback_ before back() runs, otherwise closing would
        // answer false while the request is still under way. The reply handler holds only this
        // callback and no pointer to the screen, so it can answer after the screen has closed.
        auto done = std::exchange(savedCallback_, nullptr);
        GetData::data().setOrgAdministrationMapById(objId_, orgId_, [done](const RtData& result) {
            if (done) done(result.status());
        });
    }
    back();
}
