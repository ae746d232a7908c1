/*
 * Builds the rows a compose page is made of: title, explanation, main picture, settings switch,
 * notes and value rows, with the pickers behind them. The table is thrown away and built again
 * whenever its shape changes, so the views that hold input are made once, registered with keep()
 * and moved into a fresh cell each time. A rebuild therefore runs clearTable(), then the row
 * methods, then reloadTable(). The check methods at the end read the same views and answer with
 * the text of the first problem, or an empty string.
 */
#include "Annment_PageNew_View.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/ShareMethodsCore.h"
#include "features/AnnouncementCompose/AnnmentVoteBottomBoardView.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNPickerView.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/PickerView.h"
#include "ui/Window.h"

namespace {

QColor themed(const QString& code) { return PNString::color(code); }

QLabel* pageLabel(const QString& text, const QFont& font, const QString& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(themed(colour).name()));
    label->adjustSize();
    return label;
}

void centreVertically(QWidget* view, double rowHeight) {
    PNView::setPositiony(view, (rowHeight - PNView::height(view)) / 2);
}

}  // namespace

Annment_PageNew_View::Annment_PageNew_View(const QRectF& frame, QWidget* parent) : SNPageBarContent(parent) {
    PNView::setFrame(this, frame);
}

Annment_PageNew_View::~Annment_PageNew_View() = default;

// Makes the table, so it has to run before any method that adds a row: those use staticView_
// without a check, while clearTable() and reloadTable() tolerate its absence.
void Annment_PageNew_View::viewLoaded() {
    SNPageBarContent::viewLoaded();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, themed(PNColor::c()->pn_page_dark_bg()));
    setPalette(pal);
    staticView_ = new UIStaticTableView(QRectF(0, 0, PNView::width(this), PNView::height(this)),
                                        platform::TableView::Style::Grouped, this);
    staticView_->show();
}

// Registers a view that must survive rebuilds. A view is listed once however often it is passed,
// and the weak pointers mean a deleted view leaves a null entry, which clearTable() skips.
void Annment_PageNew_View::keep(QWidget* view) {
    if (view && !kept_.contains(view)) kept_ << view;
}

void Annment_PageNew_View::clearTable() {
    // The rows go with their records; the views that outlive a build wait on the page.
    for (const QPointer<QWidget>& v : kept_) {
        if (!v) continue;
        v->hide();
        // A Qt parent deletes its children, so a view left in its cell would die with the row and
        // take the user's input along. Changing the parent also hides a widget, which is why the
        // row methods call show() after placing one.
        v->setParent(this);
    }
    // Has to come after the loop, when the kept views have already left their cells.
    if (staticView_) staticView_->tableItems().clear();
}

void Annment_PageNew_View::reloadTable() {
    if (staticView_) staticView_->tableView()->reloadData();
}

// ---- rows and controls ----

UITableViewCellEx* Annment_PageNew_View::newViewCell() {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("newViewCell"));
    PNView::setFrame(cell, QRectF(0, 0, PNView::width(this), kRowHeight));
    return cell;
}

UITableViewCellEx* Annment_PageNew_View::newViewIconCellWithText(const QString& text) {
    UITableViewCellEx* cell = newViewCell();
    cell->setBackgroundColor(themed(PNColor::c()->pn_page_light_bg()));
    QLabel* icon = PNIcon::imageViewWithCodeHexColor(QStringLiteral("\ue870"), PNColor::c()->pn_common(), 25);
    icon->setParent(cell->contentView());
    PNView::setPositionx(icon, 15);
    centreVertically(icon, kRowHeight);
    QLabel* label = pageLabel(text, PNFont::font().pn_middle(), PNColor::c()->pn_common(), cell->contentView());
    PNView::setPositionx(label, PNView::rightSide(icon) + 5);
    centreVertically(label, kRowHeight);
    return cell;
}

// A title on the left, the current value on the right and an arrow. The pickers later write the
// new value straight into detailTextLabel().
UITableViewCellEx* Annment_PageNew_View::newViewCellWithText(const QString& text, const QString& detail) {
    auto* cell = new UITableViewCellEx(UITableViewCellEx::Style::Value1, QStringLiteral("newViewCell"));
    PNView::setFrame(cell, QRectF(0, 0, PNView::width(this), kRowHeight));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(QStringLiteral("color: %1").arg(themed(PNColor::c()->pn_text_black()).name()));
    cell->detailTextLabel()->setText(detail);
    cell->detailTextLabel()->setFont(PNFont::font().pn_middle());
    cell->detailTextLabel()->setStyleSheet(QStringLiteral("color: %1").arg(themed(PNColor::c()->pn_text_gray1()).name()));
    return cell;
}

platform::Button* Annment_PageNew_View::newRemoveBtnWithCell(platform::TableViewCell* cell,
                                                            std::function<void(platform::Button*)> action) {
    auto* button = new platform::Button(cell->contentView());
    button->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QStringLiteral("\ue804"), PNColor::c()->pn_common(), 25)),
                     platform::ControlStateFlag::Normal);
    // The button takes its height from the cell, so the cell must have its final height before
    // this is called. On a page 375 wide it starts at 330 and ends 15 short of the edge.
    PNView::setFrame(button, QRectF(PNView::width(this) - 15 - 30, 0, 30, PNView::height(cell)));
    QPointer<platform::Button> b(button);
    button->onTouchUpInside([b, action] {
        if (b && action) action(b);
    });
    button->show();
    return button;
}

UITextFieldEx* Annment_PageNew_View::newTextFieldWithText(const QString& text, const QString& placeholder) {
    auto* field = new UITextFieldEx(this);
    PNView::setFrame(field, QRectF(15, 0, PNView::width(this) - 30, kRowHeight));
    // Null and empty differ here: a null string leaves the field as it was made, an empty one is
    // set.
    if (!placeholder.isNull()) field->setPlaceholderText(placeholder);
    if (!text.isNull()) field->setText(text);
    field->setDelegate(this);
    field->setFont(PNFont::font().pn_middle());
    field->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none")
                             .arg(themed(PNColor::c()->pn_text_black()).name()));
    field->avoidWhenKeyboardCoverWithScrollView(this);
    PNView::addHideKeyboardWhenTouchIn(this, field);
    keep(field);
    return field;
}

// Moves the keyboard focus through the main queue, so the view is held weakly in case a rebuild or
// removal deletes it first. An AutoGrowingTextView has its own way of taking focus; other widgets
// use Qt's.
void Annment_PageNew_View::syncBecomeFirstResponder(QWidget* view) {
    QPointer<QWidget> target(view);
    platform::runOnMain([target] {
        if (!target) return;
        if (auto* grow = qobject_cast<AutoGrowingTextView*>(target.data())) grow->becomeFirstResponder();
        else target->setFocus();
    });
}

// ---- the first rows ----

AutoGrowingTextView* Annment_PageNew_View::makeTextView(int maxLines, const QString& placeholder, bool larger,
                                                        int limit) {
    auto* view = new AutoGrowingTextView(QRectF(11, 8, PNView::width(this) - 30, 30), this);
    // The font first: the line counts are measured in it.
    view->setFont(larger ? PNFontExtension::sd_add2(PNFont::font().pn_middle()) : PNFont::font().pn_middle());
    view->setMinNumberOfLines(1);
    view->setMaxNumberOfLines(maxLines);
    view->setDelegate(this);
    view->setPlaceholder(placeholder);
    view->setPlaceholderColor(themed(PNColor::c()->pn_text_gray0()));
    view->setTextColor(themed(PNColor::c()->pn_text_black()));
    view->setBackgroundColor(Qt::transparent);
    // titleAndExplainProblem() relies on this limit when it asks the inner text view whether it is
    // over.
    view->internalTextView()->limitInputLenght(limit, false);
    view->internalTextView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PNView::addHideKeyboardWhenTouchIn(this, view);
    keep(view);
    return view;
}

void Annment_PageNew_View::addTextRow(AutoGrowingTextView* view) {
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    // Leaves 8 above and 8 below the text, so a view 30 high gives a row of 46. The height is read
    // only here, hence the rebuild in growingTextViewDidChangeHeight().
    PNView::setHeight(cell, PNView::height(view) + 16);
    view->setParent(cell->contentView());
    PNView::setPosition(view, QPointF(11, 8));
    view->show();
    QPointer<AutoGrowingTextView> target(view);
    // A tap on the row outside the text still starts editing.
    staticView_->addStaticCell(cell, platform::guard(this, [this, target](StaticCellOBJ*, QObject*) {
        if (target) syncBecomeFirstResponder(target);
    }));
}

// The text view is made on the first build and reused afterwards, so the typed title outlasts
// every rebuild. The explanation below works the same way.
void Annment_PageNew_View::initVoteTitle() {
    if (!titleTextField_) {
        titleTextField_ = makeTextView(2, QStringLiteral("请输入标题"), true, kTitleLimit);
        titleTextField_->setReturnKeyType(PNReturnKeyType::Done);
    }
    addTextRow(titleTextField_);
}

void Annment_PageNew_View::initVoteExplain() {
    if (!vateExplainField_) {
        vateExplainField_ = makeTextView(4, QStringLiteral("请输入投票说明"), false, kExplainLimit);
        vateExplainField_->internalTextView()->setAdjustCursor(false);
    }
    addTextRow(vateExplainField_);
}

void Annment_PageNew_View::setMainImage(const QImage& image) {
    // A null image changes nothing: a picture already on the page stays.
    if (image.isNull()) return;
    // The 65 are the left margin of 15 and 50 for the remove button's side. On a page 375 wide the
    // picture is asked for at 310, from 15 to 325, and the button starts at 330.
    mainImageView_ = VoteImageItemView::initWithImage(image, PNView::width(this) - 65, kMainImageHeight);
    mainImageView_->setSourceTypeTitle(kAddMainImageText);
    mainImageView_->setUploadAction([](const RtData&) {});  // the state is read when the poll is built
    keep(mainImageView_);
    reloadView();
}

// Adds one of two rows: without a picture, the one that opens the picture picker; with one, the
// picture and its remove button. setMainImage() and _handleRemoveMainImage() switch between them
// by changing mainImageView_ and rebuilding.
void Annment_PageNew_View::initMainImage() {
    if (!mainImageView_) {
        // The list is this view's own: it builds its rows only while the view lives.
        staticView_->addStaticCellWithBlock(
            [this](QObject*) -> platform::TableViewCell* { return newViewIconCellWithText(kAddMainImageText); },
            platform::guard(this, [this](StaticCellOBJ*, QObject*) {
                PicturePicker& picker = PicturePicker::shared();
                picker.setPickerItems(
                    {PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, false, QString::fromUtf8(PicturePicker::kAlbumTitle)),
                     PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, true, QString::fromUtf8(PicturePicker::kAlbumEditTitle))});
                picker.setSourceTypeTitle(kAddMainImageText);
                picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
                    setMainImage(picture);
                }));
            }));
        return;
    }
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    // Set before the remove button is made, since the button copies the cell's height. The extra
    // 10 leave 5 above and 5 below the picture.
    PNView::setHeight(cell, PNView::height(mainImageView_) + 10);
    newRemoveBtnWithCell(cell, platform::guard(this, [this](platform::Button*) {
        _handleRemoveMainImage();
    }));
    mainImageView_->setParent(cell->contentView());
    PNView::setPosition(mainImageView_, QPointF(15, (PNView::height(cell) - PNView::height(mainImageView_)) / 2));
    mainImageView_->show();
    staticView_->addStaticCell(cell, nullptr);
}

void Annment_PageNew_View::_handleRemoveMainImage() {
    if (mainImageView_) {
        // Dropped from the list first, so that the rebuild below does not move a view that is
        // about to be deleted back onto the page.
        kept_.removeAll(QPointer<QWidget>(mainImageView_.data()));
        mainImageView_->deleteLater();
    }
    // Must be null before the rebuild, or initMainImage() would show the picture row again.
    mainImageView_ = nullptr;
    reloadView();
}

// ---- delegates ----

bool Annment_PageNew_View::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

bool Annment_PageNew_View::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

// A row's height is fixed when it is built, so a text that grows or shrinks by a line needs a
// rebuild. That hides the text view and moves it to another parent, which costs it the focus, so
// the focus is given back afterwards.
void Annment_PageNew_View::growingTextViewDidChangeHeight(AutoGrowingTextView* v, float) {
    reloadView();
    syncBecomeFirstResponder(v);
}

// ---- shared by the kinds ----

QString Annment_PageNew_View::endTimeStringWithDate(const std::optional<QDateTime>& date) {
    if (!date) return kPermanentText;
    return date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The end time as it goes into the record: 0 for no end, else milliseconds since 1970 in UTC as a
// double, so one minute after the epoch gives 60000.
QVariant Annment_PageNew_View::closeTimeOf(const std::optional<QDateTime>& date) {
    if (!date) return 0;
    return double(date->toMSecsSinceEpoch());
}

// One date serves as both the default and the latest end time. An end time already held is kept;
// only an empty one takes the new default.
void Annment_PageNew_View::setMaxTime(const std::optional<QDateTime>& date) {
    endTimeDefault_ = date;
    if (!endTime_) endTime_ = date;
    maxTime_ = date;
    // Before the view is loaded there is no table to rebuild, and the first build picks the values
    // up.
    if (isViewLoaded()) reloadView();
}

// Made on first use and kept, so its position survives the rebuild that each change of it sets off
// to show or hide the rows under it.
PNSwitch* Annment_PageNew_View::moreSetting() {
    if (!moreSetting_) {
        moreSetting_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 50, 26));
        moreSetting_->onValueChanged(platform::guard(this, [this] {
            reloadView();
        }));
        keep(moreSetting_);
    }
    return moreSetting_;
}

// Does not create the switch: before the first build the answer is simply off.
bool Annment_PageNew_View::moreSettingOn() const { return moreSetting_ && moreSetting_->isOn(); }

void Annment_PageNew_View::initMoreSetting() {
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    QLabel* label = pageLabel(QStringLiteral("更多设置"), PNFont::font().pn_middle(), PNColor::c()->pn_text_black(),
                              cell->contentView());
    PNView::setPositionx(label, 15);
    centreVertically(label, kRowHeight);
    PNSwitch* sw = moreSetting();
    sw->setParent(cell->contentView());
    PNView::setPosition(sw, QPointF(PNView::width(cell) - 15 - PNView::width(sw), (kRowHeight - PNView::height(sw)) / 2));
    sw->show();
    staticView_->addStaticCell(cell, nullptr);
}

void Annment_PageNew_View::addNote(const QString& text) {
    auto* header = new QWidget;
    QLabel* label = pageLabel(text, PNFont::font().pn_small(), PNColor::c()->pn_text_gray1(), header);
    label->setWordWrap(true);
    const double w = PNView::width(this) - 30;
    // The width is fixed before adjustSize(), so the text wraps and the label grows downwards. The
    // header then takes the label's height plus 10 above and 10 below.
    label->setFixedWidth(int(w));
    label->adjustSize();
    PNView::setPosition(label, QPointF(15, 10));
    PNView::setFrame(header, QRectF(0, 0, PNView::width(this), PNView::height(label) + 20));
    staticView_->addStaticHeader(header, nullptr);
}

void Annment_PageNew_View::addValueRow(const QString& title, const QString& detail,
                                       std::function<void(platform::TableViewCell*)> tapped) {
    UITableViewCellEx* cell = newViewCellWithText(title, detail);
    QPointer<UITableViewCellEx> c(cell);
    // The row is passed to the handler so that a picker can update its value in place. It is held
    // weakly because a rebuild replaces the cells.
    staticView_->addStaticCell(cell, [c, tapped](StaticCellOBJ*, QObject*) {
        if (c && tapped) tapped(c);
    });
}

// Puts a view on a bottom board over the key window, or over the page's own window when there is
// no key window.
AnnmentVoteBottomBoardView* Annment_PageNew_View::displayViewWithView(QWidget* view, std::function<void()> clear,
                                                                     std::function<void()> done) {
    QWidget* host = AlertView_Manager::keyWindow();
    auto* board = AnnmentVoteBottomBoardView::initWithView(view, host ? host : window());
    if (clear) board->setClearCallback([clear](AnnmentVoteBottomBoardView*) { clear(); });
    else board->setClearCallback(nullptr);
    board->setDoneCallback([done](AnnmentVoteBottomBoardView*) {
        if (done) done();
    });
    return board;
}

// Lets the user choose an end time between now and maxTime_, if one is set. The picker opens on
// the current end time, or kDefaultEndSeconds from now without one. endTime_ changes only through
// the two callbacks, so turning the wheel alone stores nothing.
AnnmentVoteBottomBoardView* Annment_PageNew_View::displayTimePickerWithCell(platform::TableViewCell* cell) {
    auto* picker = new platform::DatePicker(platform::DatePicker::Mode::DateAndTime);
    PNView::setFrame(picker, QRectF(0, 0, PNView::width(this), 160));
    const QDateTime now = platform::now();
    picker->setMinimumDate(now);
    if (maxTime_) picker->setMaximumDate(*maxTime_);
    picker->setDate(endTime_ ? *endTime_ : now.addSecs(kDefaultEndSeconds));
    QPointer<platform::TableViewCell> row(cell);
    QPointer<platform::DatePicker> p(picker);
    // Writes into the open row without rebuilding the table. If the row has been replaced
    // meanwhile, the time is still stored and the next build shows it.
    const auto show = platform::guard(this, [this, row] {
        if (row && row->detailTextLabel()) row->detailTextLabel()->setText(endTimeStringWithDate(endTime_));
    });
    return displayViewWithView(
        picker,
        platform::guard(this, [this, show] {
            // Clearing goes back to the default end time; it means no end only when the default
            // itself is empty.
            endTime_ = endTimeDefault_;
            show();
        }),
        platform::guard(this, [this, p, show] {
            if (!p) return;
            endTime_ = p->date();
            show();
        }));
}

// Offers one column of texts and hands the chosen row's index to done, so the order of the texts
// has to match the codes the caller stores. There is no clear action.
AnnmentVoteBottomBoardView* Annment_PageNew_View::displayChoicePicker(platform::TableViewCell* cell, const QStringList& rows,
                                                                     int row, double height, double rowHeight,
                                                                     std::function<void(int)> done) {
    auto* picker = new PNPickerView(QRectF(0, 0, PNView::width(this), height));
    picker->setRowWidth(PNView::width(picker) - 20);
    picker->setRowHeight(rowHeight);
    picker->setDataSource({rows});
    picker->selectRow(row, 0, false);
    QPointer<PNPickerView> p(picker);
    QPointer<platform::TableViewCell> c(cell);
    return displayViewWithView(picker, nullptr, [p, c, rows, done] {
        if (!p) return;
        const int chosen = int(p->selectedRow());
        // Runs before the label is written. Should it rebuild the page and delete the cell, the
        // weak pointer is null and the write is skipped.
        if (done) done(chosen);
        if (c && c->detailTextLabel()) c->detailTextLabel()->setText(rows.value(chosen));
    });
}

// Adds the picture's keys to the record, for example vote_top_pic_sid for the prefix "vote". A
// page without a picture is fine and adds none. While the upload is running or has failed, the
// record is left untouched and the problem's text is returned.
QString Annment_PageNew_View::addMainImage(QVariantMap& definition, const QString& prefix) const {
    if (!mainImageView_) return {};
    if (mainImageView_->status() == VoteImageItemView::kUploading) return QStringLiteral("主图正在上传中");
    if (mainImageView_->status() == VoteImageItemView::kUploadFailed) return QStringLiteral("主图上传失败，请重新操作");
    definition.insert(prefix + QStringLiteral("_top_pic_sid"), mainImageView_->sid());
    definition.insert(prefix + QStringLiteral("_top_pic_filename"), mainImageView_->imageName());
    return {};
}

// Checks the title before the explanation, and empty before too long, and reports the first
// problem only. The caller passes the explanation's texts because they differ by kind.
QString Annment_PageNew_View::titleAndExplainProblem(const QString& noExplainText, const QString& explainTooLongText) const {
    const QString title = titleTextField_ ? titleTextField_->text() : QString();
    const QString explain = vateExplainField_ ? vateExplainField_->text() : QString();
    if (title.isEmpty()) return QStringLiteral("请添加标题");
    // A field not made yet counts as empty and has returned above, so the pointer is set here; the
    // same holds for the explanation below.
    if (titleTextField_->internalTextView()->isOverLimit()) return QStringLiteral("标题文字超出限制");
    if (explain.isEmpty()) return noExplainText;
    if (vateExplainField_->internalTextView()->isOverLimit()) return explainTooLongText;
    return {};
}

// Built from the current time at each call, so a caller that needs the same id again has to store
// it.
QString Annment_PageNew_View::provisionalId() {
    return ShareMethodsCore::getStringTimeIntervalFromDate(platform::now());
}
