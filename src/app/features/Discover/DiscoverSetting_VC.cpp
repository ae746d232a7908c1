/*
 * Shows the stored top-level applications as rows with a switch. Each showing builds the rows from
 * the store at once, then asks the server for the list and builds them again when the callback
 * runs. _buildSettingAppCell() turns a record into a model, and the cell's setModel() creates the
 * views and fixes its own height from the texts. A flipped switch travels through _handleSwitch()
 * to the cell's callback, which sends the record's id to ApplicationManager.
 */
#include "DiscoverSetting_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "foundation/Guard.h"
#include "DiscoverImages.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/ApplicationManager.h"
#include "Logic/IndustryManager.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "client/GetData/GetData.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

constexpr double kSettingIconSide = 37;
constexpr double kSettingHeaderHeight = 10;

QLabel* settingLabel(QWidget* parent, const QFont& font, const QString& colorHex) {
    auto* label = new QLabel(parent);
    // Plain text keeps QLabel from guessing the format and rendering markup found in an
    // application's title or description.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(colorHex).name()));
    return label;
}

}  // namespace

DiscoverSetting_Cell::DiscoverSetting_Cell(QWidget* parent)
    : UITableViewCellEx(Style::Default, QStringLiteral("cell"), parent) {
    setSelectionStyle(SelectionStyle::None);
}

// Replaces all views, so pointers taken earlier from titleLbl(), pnswitch() and the like no longer
// belong to the row. The layout needs two passes: the switch's position limits the text width, the
// wrapped text gives the height, and only then can avatar and switch be centred.
void DiscoverSetting_Cell::setModel(const DiscoverSettingModel& model) {
    model_ = model;
    QWidget* content = contentView();
    PNView::removeAllSubviews(content);
    const double screenW = platform::ScreenMetrics::applicationFrame().width();
    const auto theme = PNColor::c();

    avatarView_ = new PNAvatarView(QRectF(15, 8, kSettingIconSide, kSettingIconSide), content);
    DiscoverImages::registerDrawnImages();  // the applications' pictures are ours, drawn on first use
    const QPixmap placeholder = platform::Images::named(model.imageName);
    if (!placeholder.isNull()) avatarView_->setAvatarImage(placeholder.toImage());
    if (!model.imageUrl.isEmpty()) avatarView_->setAvatarPath(model.imageUrl);

    pnswitch_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 30, 24));
    pnswitch_->setParent(content);
    // The state is set before the handler is attached, so filling in a row cannot send a
    // subscription request.
    pnswitch_->setOn(model.selected);
    pnswitch_->setFrame(QRectF(screenW - 10 - pnswitch_->width(), 8, pnswitch_->width(), pnswitch_->height()));
    pnswitch_->onValueChanged(platform::guard(this, [this] {
        _handleSwitch();
    }));

    const double iconRight = 15 + kSettingIconSide;
    const double textX = iconRight + 5;
    // The text lies between avatar and switch. On a screen 375 wide with a switch 30 wide, the
    // switch starts at 335 and the text gets 335 - 52 - 5 = 278, from 57 to 335. The lower bound
    // of 0 covers very narrow screens.
    const double textW = std::max(0.0, pnswitch_->x() - iconRight - 5);
    titleLbl_ = settingLabel(content, PNFont::font().pn_middle(), theme->pn_cell_title());
    titleLbl_->setText(model.titleName);
    // Where the label reports no positive height for this width, one line of its font is used.
    const double titleH = titleLbl_->heightForWidth(int(textW)) > 0 ? titleLbl_->heightForWidth(int(textW))
                                                                     : titleLbl_->fontMetrics().height();
    PNView::setFrame(titleLbl_, QRectF(textX, 5, textW, titleH));

    descLbl_ = settingLabel(content, PNFont::font().pn_small(), theme->pn_cell_desc());
    // A blank replaces a missing description, so the row keeps the height of one description line.
    const QString desc = model.describe.isEmpty() ? QStringLiteral(" ") : model.describe;
    const QFontMetrics fm = descLbl_->fontMetrics();
    const int lineH = fm.lineSpacing();
    const QRect all = fm.boundingRect(QRect(0, 0, int(textW), 10000), Qt::TextWordWrap, desc);
    // Rounds up to whole lines: with a line height of 17, a text 34 high counts as 2 lines and one
    // 50 high as 3.
    int lines = std::max(1, (all.height() + lineH - 1) / lineH);
    QString shown = desc;
    if (lines > 2) {
        // The text is cut to the length of two lines less two average characters, which leaves
        // room for the space word wrap loses at the end of the first line.
        shown = fm.elidedText(desc, Qt::ElideRight, int(textW) * 2 - fm.averageCharWidth() * 2);
        lines = 2;
    }
    descLbl_->setText(shown);
    const double descY = 5 + titleH + 5;
    PNView::setFrame(descLbl_, QRectF(textX, descY, textW, lines * lineH));

    // With a title 20 high and two lines of 17 this is 30 + 34 + 5 = 69, which puts the avatar's
    // top at (69 - 37) / 2 = 16.
    const double height = std::ceil(descY + lines * lineH + 5);
    resize(int(screenW), int(height));
    PNView::setFrame(avatarView_, QRectF(15, (height - kSettingIconSide) / 2, kSettingIconSide, kSettingIconSide));
    pnswitch_->setFrame(QRectF(screenW - 10 - pnswitch_->width(), height / 2 - pnswitch_->height() / 2,
                               pnswitch_->width(), pnswitch_->height()));
    // Qt keeps children added to an already visible parent hidden until they are shown, which
    // happens when the cell is filled again on screen.
    for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->show();
}

void DiscoverSetting_Cell::_handleSwitch() {
    if (switchCallback_) switchCallback_(this);
}

DiscoverSetting_VC::DiscoverSetting_VC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

void DiscoverSetting_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("应用列表"));
}

void DiscoverSetting_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    _initSettingView();
    ApplicationManager::shareInstance().getMyAppList(platform::guard(this, [this] {
        _initSettingView();
    }));
}

// Runs more than once per showing, so the table's items and cells_ are both emptied first;
// otherwise rows would double and cells_ would hold rows of the former table.
void DiscoverSetting_VC::_initSettingView() {
    tableItems().clear();
    cells_.clear();
    auto* header = new QWidget;
    header->resize(int(viewWidth()), int(kSettingHeaderHeight));
    addStaticHeader(header, nullptr);
    for (const auto& app : CD_ApplicationsManager::getAppListByLevel(0, QStringLiteral(""))) {
        if (!app) continue;
        if (DiscoverSetting_Cell* cell = _buildSettingAppCell(app)) {
            cells_ << cell;
            addStaticCell(cell, nullptr);
        }
    }
    reloadData();
}

DiscoverSetting_Cell* DiscoverSetting_VC::_buildSettingAppCell(const std::shared_ptr<CD_Application>& app) {
    // A record without an icon gets no row. The test comes before the industry's logo is filled
    // in, so it applies to industries too.
    if (app->aplication_icon_url().isEmpty()) return nullptr;
    DiscoverSettingModel model{app->aplication_icon_url(), QString(), app->aplication_title(), app->app_description(),
                               app->isEnable()};
    // An industry shows its own logo, name and detail in place of the record's. If the industry is
    // not found, the three are emptied but the row and its switch remain, whereas the discover tab
    // leaves such an entry out.
    if (app->aplication_type() == 8) {
        const auto industry =
            IndustryManager::shareInstance().getIndustryModelById(app->industry_id(), GetData::data().myUid());
        model.imageUrl = industry ? industry->logo : QString();
        model.titleName = industry ? industry->name : QString();
        model.describe = industry ? industry->industry_detail : QString();
    }
    auto* cell = new DiscoverSetting_Cell;
    cell->setApp(app);
    cell->setModel(model);
    // The switch changes nothing locally: the stored record follows the server's answer.
    cell->setSwitchCallback([](DiscoverSetting_Cell* c) {
        const auto record = c->app();
        if (!record || !c->pnswitch()) return;
        // The switch has already moved when this runs, so isOn() is the state the user wants: on
        // subscribes, off cancels.
        if (c->pnswitch()->isOn())
            ApplicationManager::shareInstance().subscribeApplicationByApplicationID(record->aplication_id());
        else
            ApplicationManager::shareInstance().cancelSubscribeApplicationByApplicationID(record->aplication_id());
    });
    return cell;
}
