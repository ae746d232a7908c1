/*
 * Builds the about page in viewDidLoad: a header, two rows that each push another screen, and a
 * footer label placed on the view itself rather than in the table. Header and rows are handed to
 * the base table as blocks, and reloadData() follows once they are all registered. The name,
 * version and publisher labels share one font size and colour through aboutLabel. tapRow finds a
 * row by its text and then takes the table's own selection path.
 */
#include "AboutUs_VC.h"

#include <QtWidgets/QLabel>

#include "FeedbackViewController.h"
#include "foundation/ConfigureManager.h"
#include "foundation/PNColor.h"
#include "foundation/PNResourceConfig.h"
#include "features/Account/AccountStandIns.h"
#include "PrivacyStatement_VC.h"
#include "SettingCells.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {
constexpr double kAboutIconSide = 57;
constexpr double kAboutIconRadius = 7;
constexpr double kAboutIconTop = 30;
constexpr double kAboutGap = 10;
constexpr double kAboutFontSize = 18;
constexpr double kAboutFooterBottomInset = 30;

QLabel* aboutLabel(const QString& text, QWidget* parent) {
    QFont font = PNFont::font().pn_middle();
    // The size is set before the label is made, so the label is created with the final font.
    font.setPointSizeF(kAboutFontSize);
    QLabel* label = PNLabel::label1LineWithText(text, font);
    label->setParent(parent);
    label->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_cell_title()));
    return label;
}
}  // namespace

AboutUs_VC::AboutUs_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

QWidget* AboutUs_VC::buildHeader() {
    // Our own drawing of the app's icon, shared with the login form.
    AccountStandIns::registerLoginImages();
    auto* header = new QWidget;
    const double width = viewWidth();
    auto* icon = new platform::ImageView(header);
    icon->setImage(platform::Images::named(QStringLiteral("icon.png")));
    icon->setCornerRadius(kAboutIconRadius);
    icon->resize(int(kAboutIconSide), int(kAboutIconSide));
    PNView::setPosition_m_0(icon, QPointF(width / 2, kAboutIconTop));
    QLabel* name = aboutLabel(kAppName, header);
    // Each element hangs from the one above: the icon starts at 30 and is 57 high, so it ends at
    // 87 and the name is placed at 97.
    PNView::setPosition_m_0(name, QPointF(width / 2, PNView::bottomSide(icon) + kAboutGap));
    versionLabel_ = aboutLabel(ConfigureManager::appVersion(), header);
    PNView::setPosition_m_0(versionLabel_, QPointF(width / 2, PNView::bottomSide(name) + kAboutGap));
    // The height depends on where the version label ended up, so the header is sized last, with 20
    // left below that label.
    header->resize(int(width), int(PNView::bottomSide(versionLabel_) + 20));
    return header;
}

void AboutUs_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    // The block needs this because buildHeader stores versionLabel_, which stays null until the
    // block has run.
    addStaticHeaderWithBlock([this](QObject*) { return buildHeader(); }, nullptr);
    const double width = viewWidth();
    // The width is captured by value, so the block does not depend on a local of viewDidLoad that
    // may be gone when it runs.
    addStaticCellWithBlock(
        [width](QObject*) { return SettingCells::buildCellWithTitle(kFeedbackTitle, QString(), true, width); },
        [](StaticCellOBJ*, QObject*) { BaseViewController::pushViewController(new FeedbackViewController, true); });
    addStaticCellWithBlock(
        [width](QObject*) { return SettingCells::buildCellWithTitle(kPrivacyTitle, QString(), true, width); },
        [](StaticCellOBJ*, QObject*) { BaseViewController::pushViewController(new PrivacyStatement_VC, true); });
    reloadData();

    // The publisher is the deployment's to name; without a name there is no footer text.
    publisherLabel_ = aboutLabel(PNResourceConfig::stringValue(kServicesFile, kPublisherKey), view());
    // Plain text keeps a configured name containing markup characters from being rendered as rich
    // text.
    publisherLabel_->setTextFormat(Qt::PlainText);
    // The point lies 30 above the view's bottom, for example at 570 in a view 600 high. It is
    // computed once, from the size the view has during loading.
    PNView::setPosition_m_1(publisherLabel_, QPointF(width / 2, viewHeight() - kAboutFooterBottomInset));
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    publisherLabel_->show();
}

bool AboutUs_VC::tapRow(const QString& title) {
    // The row showing the text, wherever it stands: it runs its own entry's block.
    const auto& sections = tableItems();
    for (int s = 0; s < sections.size(); ++s) {
        const auto& cells = sections[s]->cells();
        for (int r = 0; r < cells.size(); ++r) {
            // Rows without a cell view are skipped before their text is read. The first match ends
            // the search, so of two rows with equal text the earlier one is tapped.
            if (cells[r]->cellView() && cells[r]->cellView()->textLabel()->text() == title) {
                didSelectRow(tableView(), {s, r});
                return true;
            }
        }
    }
    return false;
}
