/*
 * Builds the form page of the sign-up composer and turns what was entered into the map that is
 * sent. The controller puts the form below the settings panel, hands it the validity end whenever
 * the settings change, and goes on to the base's submit only once buildBaomingModel() has accepted
 * the form. The form refills its whole table in reloadView(), where the limit, end time and
 * visibility rows exist only while the "更多设置" switch is on. Their values live in members, so they
 * outlast a refill.
 */
#include "Annment_NewBaoming_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/AnnouncementCompose/Announce_SettingView.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UINotify.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"

namespace {

// The position is the picker's index, so index 0 stands for code 1 and index 1 for code 2; a new
// order here must be followed in resultVisibleText() and displayResultDisplayWithCell().
const QStringList kSignUpVisibility{QStringLiteral("报名后可见"), QStringLiteral("始终可见")};  // codes 1, 2

}  // namespace

AnnmentBaoming_Form::AnnmentBaoming_Form(const QRectF& frame, QWidget* parent) : Annment_PageNew_View(frame, parent) {}

void AnnmentBaoming_Form::viewLoaded() {
    Annment_PageNew_View::viewLoaded();
    // Has to precede reloadView(), which prints the code in its row; a code set before this call
    // is overwritten.
    visibleType_ = 2;
    // Switched on again, the limit starts over at "不限"; the rest is kept.
    moreSetting()->onValueChanged(platform::guard(this, [this] {
        // The input is null until addLimitRow() has run, and a new one starts out empty anyway.
        if (moreSettingOn() && maxBaomingCount_) maxBaomingCount_->setNumber(NumberInputArrowView::kEmptyNumber);
    }));
    reloadView();
}

QString AnnmentBaoming_Form::resultVisibleText(unsigned code) {
    return code == 2 ? kSignUpVisibility[1] : kSignUpVisibility[0];
}

// With the switch off, a time picked earlier is passed over for the default one, which is also the
// time the note in reloadView() shows.
QVariant AnnmentBaoming_Form::signup_close_item() const {
    return closeTimeOf(moreSettingOn() ? endTime() : endTimeDefault());
}

void AnnmentBaoming_Form::reloadView() {
    if (!staticView()) return;
    // The rows are appended below, so without clearing first each refill would add them a second
    // time.
    clearTable();
    staticView()->addStaticSpaceHeaderWithSpace(10, QColor());
    initVoteTitle();
    initVoteExplain();
    vateExplainField()->setPlaceholder(QStringLiteral("请输入报名说明"));
    initMainImage();
    staticView()->addStaticSpaceHeaderWithSpace(10, QColor());
    initMoreSetting();
    if (moreSettingOn()) {
        addLimitRow();
        addValueRow(QStringLiteral("结束时间"), endTimeStringWithDate(endTime()), platform::guard(this, [this](platform::TableViewCell* c) {
            displayTimePickerWithCell(c);
        }));
        addValueRow(QStringLiteral("报名结果显示"), resultVisibleText(visibleType_), platform::guard(this, [this](platform::TableViewCell* c) {
            displayResultDisplayWithCell(c);
        }));
    } else {
        // "结束" follows only a real default end time; without one, the text of
        // endTimeStringWithDate() stands alone after "报名".
        addNote(QStringLiteral("默认不限制报名人数，报名%1%2，报名结果始终可见")
                    .arg(endTimeStringWithDate(endTimeDefault()), endTimeDefault() ? QStringLiteral("结束") : QString()));
    }
    reloadTable();
}

void AnnmentBaoming_Form::addLimitRow() {
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(PNString::color(PNColor::c()->pn_page_light_bg()));
    auto* label = new QLabel(QStringLiteral("最多报名人数"), cell->contentView());
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: %1").arg(PNString::color(PNColor::c()->pn_text_black()).name()));
    label->adjustSize();
    PNView::setPosition(label, QPointF(15, (kRowHeight - PNView::height(label)) / 2));
    // Built once and reused by later refills, so the number typed survives them. The QPointer
    // turns null if the input was destroyed, and then a new empty one is made.
    if (!maxBaomingCount_) {
        maxBaomingCount_ = new NumberInputArrowView(QRectF(0, 0, 140, 36), this);
        maxBaomingCount_->setNumber(NumberInputArrowView::kEmptyNumber);
        maxBaomingCount_->setMinNumber(1);
        maxBaomingCount_->setPlaceholder(kNoLimitText);
        maxBaomingCount_->addAction(platform::ControlEventFlag::TouchDown, platform::guard(this, [this](platform::Control*) {
            _handleMaxBaomingNumberChanged();
        }));
        maxBaomingCount_->textField()->avoidWhenKeyboardCoverWithScrollView(this);
        PNView::addHideKeyboardWhenTouchIn(this, maxBaomingCount_->textField());
        keep(maxBaomingCount_);
    }
    // Qt hides a widget when its parent changes, so the show() below is needed each time the input
    // moves to a new cell.
    maxBaomingCount_->setParent(cell->contentView());
    // 140 and 36 repeat the input's size from its construction and 4 is the right margin: in a
    // cell 375 wide, x is 231.
    PNView::setPosition(maxBaomingCount_, QPointF(PNView::width(cell) - 4 - 140, (kRowHeight - 36) / 2));
    maxBaomingCount_->show();
    staticView()->addStaticCell(cell, nullptr);
}

void AnnmentBaoming_Form::_handleMaxBaomingNumberChanged() {
    // Only tells the user: with the minimum of 1, a 0 brings up the toast and the number stays as
    // it is.
    if (maxBaomingCount_ && maxBaomingCount_->curNumber() < maxBaomingCount_->minNumber())
        UINotify::notifyBottomWithText(kTooFewText);
}

void AnnmentBaoming_Form::displayResultDisplayWithCell(platform::TableViewCell* cell) {
    displayChoicePicker(cell, kSignUpVisibility, visibleType_ == 1 ? 0 : 1, 120, 40, platform::guard(this, [this](int chosen) {
        visibleType_ = chosen == 0 ? 1 : 2;
    }));
}

// A refusal returns before definition_ is assigned, so the result of an earlier successful build
// stays in place; read definition() only after true.
bool AnnmentBaoming_Form::buildBaomingModel() {
    const auto refuse = [](const QString& text) {
        UINotify::notifyCenterWithText(text);
        return false;
    };
    const QString problem =
        titleAndExplainProblem(QStringLiteral("请输入报名说明"), QStringLiteral("报名说明文字超出限制"));
    if (!problem.isEmpty()) return refuse(problem);
    QVariantMap d{{QStringLiteral("signup_id"), provisionalId()},
                  {QStringLiteral("signup_title"), titleTextField()->text()},
                  {QStringLiteral("signup_content"), vateExplainField()->text()}};
    const QString picture = addMainImage(d, QStringLiteral("signup"));
    if (!picture.isEmpty()) return refuse(picture);
    const bool on = moreSettingOn();
    // 0 is sent for "no limit": switch off, no input built yet, input empty or showing "不限". A
    // typed 50 gives 50, but 0 once the switch is off.
    qint64 limit = 0;
    if (on && maxBaomingCount_ && !maxBaomingCount_->isEmpty() && maxBaomingCount_->textField()->text() != kNoLimitText)
        limit = maxBaomingCount_->number();
    d.insert(QStringLiteral("signup_usercount_limit"), int(limit));
    d.insert(QStringLiteral("signup_close_time"), signup_close_item());
    // With the switch off the chosen code is ignored and 2 is sent, as the note "报名结果始终可见"
    // promises.
    d.insert(QStringLiteral("signup_result_visible_type"), on ? int(visibleType_) : 2);
    definition_ = d;
    return true;
}

void Annment_NewBaoming_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QStringLiteral("编辑报名公告"));
    annBar()->hide();
    settingView()->chosenSettingAction = platform::guard(this, [this](Announce_SettingView*) {
        handleSettingViewStatusChanged();
    });
    form_ = new AnnmentBaoming_Form(QRectF(0, minSettingHeight(), viewWidth(), viewHeight() - minSettingHeight()), view());
    form_->viewLoaded();
    form_->show();
    // The form was added later and would otherwise lie above the settings panel where the two
    // overlap.
    settingView()->raise();
}

void Annment_NewBaoming_VC::handleSettingViewStatusChanged() {
    Annment_New_VC::handleSettingViewStatusChanged();
    AnnouncementHeaderView* validity = settingView()->timeHeader();
    const bool on = validity && validity->accessorySwitch() && validity->accessorySwitch()->isOn();
    // A missing header or switch counts as off and clears the time. form_ is checked because the
    // callback is installed before the form exists.
    if (form_) form_->setMaxTime(on ? std::optional<QDateTime>(settingView()->timeNumber) : std::nullopt);
}

void Annment_NewBaoming_VC::handleSubmit() {
    if (!form_ || !form_->buildBaomingModel()) return;
    AnnmentSubmitData& d = submitData();
    // The title and the definition must be in the submit data before the base's handleSubmit()
    // runs.
    d.annTitle = form_->definition().value(QStringLiteral("signup_title")).toString();
    d.pollDefinition = form_->definition();
    Annment_New_VC::handleSubmit();
}
