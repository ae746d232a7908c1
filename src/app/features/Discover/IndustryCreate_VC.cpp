/*
 * Builds a form of three rows from the logo, name and description kept in the screen. A tap on a
 * row opens a picker or an input screen, whose callback goes to the matching setter; the setter
 * stores the value and has _initView rebuild the table. The done button checks the texts, asks for
 * confirmation and then sends the request through IndustryLogic. The screen closes after a success
 * and stays open with its values after a refusal.
 */
#include "IndustryCreate_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/IndustryManager.h"
#include "features/InputBar/InputTextView_VC.h"
#include "features/InputBar/InputView_VC.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Images.h"

namespace {

const QString kIndustryAlertTitle = QStringLiteral("温馨提示");
constexpr double kIndustryRowHeight = 56;
constexpr double kIndustryRightSpace = 30;
// Subtracted from the table's width to get a value's width. At a width of 375 a value is 255 wide
// and starts at 375 - 30 - 255 = 90, so the title keeps the left 90 pixels at any width.
constexpr double kIndustryValueSpare = 120;

UITableViewCellEx* industryRow(const QString& title, double width) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral(""));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->textLabel()->setTextFormat(Qt::PlainText);
    cell->textLabel()->setText(title);
    PNView::setFrame(cell, QRectF(0, 0, width, kIndustryRowHeight));
    return cell;
}

// The cell is the label's parent and deletes it along with itself. Typed text is shown as plain
// text, so markup in a name stays literal, and mouse events pass through so that a tap on the
// value still reaches the row. The callers shorten the text afterwards, because eliding needs the
// metrics of the font set here.
QLabel* industryValue(QWidget* cell, const QString& text) {
    auto* label = new QLabel(cell);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: grey;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setText(text);
    label->setObjectName(QStringLiteral("value"));
    return label;
}

}  // namespace

IndustryCreate_VC::IndustryCreate_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {
    industryLogo_ = platform::Images::named(QStringLiteral("industry_icon.png")).toImage();
}

// May be called before the view is loaded: the value is kept, _initView returns at once, and
// viewDidLoad builds the rows with it later. The other two setters work the same way.
void IndustryCreate_VC::setIndustryLogo(const QImage& logo) {
    industryLogo_ = logo;
    _initView();
}

void IndustryCreate_VC::setIndustryName(const QString& name) {
    industryName_ = name;
    _initView();
}

void IndustryCreate_VC::setIndustryText(const QString& text) {
    industryText_ = text;
    _initView();
}

void IndustryCreate_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    setTitle(QStringLiteral("创建行业组织"));
    attachLeftBackButton();
    attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        _handleDoneClick();
    }));
    _initView();
}

// Rebuilds the rows from scratch rather than updating them, so the old items are cleared first;
// without that each setter call would append a second set.
void IndustryCreate_VC::_initView() {
    if (!isViewLoaded()) return;
    tableItems().clear();
    const double w = viewWidth();
    auto* header = new QWidget;
    header->resize(int(w), 10);
    addStaticHeader(header, nullptr);

    auto* logoRow = industryRow(QStringLiteral("行业Logo"), w);
    auto* logo = new QLabel(logoRow);
    const double side = kIndustryRowHeight - 10;
    logo->setPixmap(QPixmap::fromImage(industryLogo_));
    logo->setScaledContents(true);
    // At a width of 375 the logo is a 46 pixel square at x = 375 - 30 - 46 = 299, with 5 pixels
    // free above and below it in the 56 pixel row.
    logo->setGeometry(int(w - kIndustryRightSpace - side), 5, int(side), int(side));
    addStaticCell(logoRow, platform::guard(this, [this](StaticCellOBJ*, QObject*) {
        _handleLogoRow();
    }));

    auto* nameRow = industryRow(QStringLiteral("行业名称"), w);
    const double maxW = w - kIndustryValueSpare;
    QLabel* name = industryValue(nameRow, industryName_);
    name->setText(name->fontMetrics().elidedText(industryName_, Qt::ElideRight, int(maxW)));
    name->setGeometry(int(w - kIndustryRightSpace - maxW), 0, int(maxW), int(kIndustryRowHeight));
    addStaticCell(nameRow, platform::guard(this, [this](StaticCellOBJ*, QObject*) {
        _handleNameRow();
    }));

    auto* textRow = industryRow(QStringLiteral("行业简介"), w);
    QLabel* text = industryValue(textRow, industryText_);
    // Line breaks and runs of spaces become single spaces so that a description of several lines
    // fits the row. The stored text keeps its breaks and is what gets edited and sent.
    text->setText(text->fontMetrics().elidedText(industryText_.simplified(), Qt::ElideRight, int(maxW)));
    text->setGeometry(int(w - kIndustryRightSpace - maxW), 5, int(maxW), int(kIndustryRowHeight - 10));
    addStaticCell(textRow, platform::guard(this, [this](StaticCellOBJ*, QObject*) {
        _handleTextRow();
    }));
    reloadData();
}

// The picker is a shared object, so its options and callback are set again on each tap. A null
// picture leaves the current logo in place.
void IndustryCreate_VC::_handleLogoRow() {
    PicturePicker& picker = PicturePicker::shared();
    picker.setAllowsEditing(true);
    picker.setSourceTypeTitle(QStringLiteral("修改Logo"));
    picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
        if (!picture.isNull()) setIndustryLogo(picture);
    }));
}

void IndustryCreate_VC::_handleNameRow() {
    auto* input = new InputView_VC;
    input->setText(industryName_);
    input->setPlaceholder(QStringLiteral("请输入行业名称"));
    // The length limit is applied by the input screen; setIndustryName itself takes a text of any
    // length.
    input->setMaxLength(kNameMaxLength);
    input->setModifyCallback(platform::guard(this, [this](InputView_VC* s) {
        setIndustryName(s->text());
    }));
    pushViewController(input, QStringLiteral("行业名称"));
}

void IndustryCreate_VC::_handleTextRow() {
    auto* input = new InputTextView_VC;
    input->setText(industryText_);
    input->setModifyCallback(platform::guard(this, [this](InputTextView_VC* s) {
        setIndustryText(s->text());
    }));
    pushViewController(input, QStringLiteral("行业简介"));
}

// Trimming serves the test alone: a name of spaces counts as empty, while an accepted one is sent
// as typed. The name is tested first, so one alert shows at a time. The logo needs no test, since
// the constructor gives it a default picture.
void IndustryCreate_VC::_handleDoneClick() {
    if (industryName_.trimmed().isEmpty()) {
        AlertView_Alert::alertWithTitle(kIndustryAlertTitle, QStringLiteral("请输入行业名"));
        return;
    }
    if (industryText_.trimmed().isEmpty()) {
        AlertView_Alert::alertWithTitle(kIndustryAlertTitle, QStringLiteral("请输入行业简介"));
        return;
    }
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(kIndustryAlertTitle,
                                                        QStringLiteral("确认创建[%1]行业").arg(industryName_));
    if (!ask) return;
    ask->setConfirmHandler([this] { _create(); }, this);
}

void IndustryCreate_VC::_create() {
    // Made before the request so that the reply handler holds this guarded call and not the screen
    // itself; the alerts are static calls and need no screen.
    const auto leave = platform::guard(this, [this] { back(); });
    IndustryLogic::createIndustryByName(industryName_, industryText_, industryLogo_, [leave](const RtData& result) {
        if (!result.status()) {
            AlertView_Alert::alertWithRtdata(result);
            return;
        }
        leave();
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("创建成功"));
    });
}
