/*
 * Builds the tag name bar and drives its drop-down of suggested names. Each edit by the user goes
 * to the tag logic of tagType_; the answer comes back on the main thread into tableData_, which
 * the list reads as its data source. The list opens while the field has focus and there are names,
 * and closes shortly after editing ends. It is placed in the coordinates of the bar's parent, so
 * placeList() has to run whenever the bar moves or changes parent, or the field's width or the
 * number of names changes.
 */
#include "TagManager_InputView.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "uikit/PNFont.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/Window.h"

const QString TagManager_InputView::kPlaceholder = QStringLiteral("输入需要新增的标签名");
const QString TagManager_InputView::kAddTitle = QStringLiteral("新增");

namespace {
constexpr QSizeF kAddButtonSize(60, 30);
}

TagManager_InputView::TagManager_InputView(QWidget* parent)
    : TagManager_InputView(QRectF(0, 0, platform::ScreenMetrics::applicationFrame().width(), kBarHeight), parent) {}

TagManager_InputView::TagManager_InputView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    build();
}

TagManager_InputView::~TagManager_InputView() {
    // A list standing in the bar's parent is not deleted by Qt along with the bar, so it is
    // deleted here. If the parent took it first, the QPointer is already null.
    if (list_ && list_->parent() != this) delete list_.data();
}

// The button is placed first because the field takes the width left of it. On a bar 320 by 50 the
// button stands at (255, 10) and the field runs from 5 to 245, ending 10 short of the button.
void TagManager_InputView::build() {
    const auto theme = PNColor::c();
    addButton_ = new platform::Button(platform::Button::Type::Custom, this);
    addButton_->setGeometry(QRectF(width() - 5 - kAddButtonSize.width(), (height() - kAddButtonSize.height()) / 2,
                                   kAddButtonSize.width(), kAddButtonSize.height())
                                .toRect());
    addButton_->setCornerRadius(3);
    addButton_->setTitle(kAddTitle);
    addButton_->setTitleColor(Qt::white);
    PNButton::setBackgroundColorNormal(addButton_, PNString::color(theme->pn_common()));
    PNButton::setBackgroundColorActive(addButton_, PNString::color(theme->pn_common_p()));

    field_ = new UITextFieldEx(this);
    field_->setGeometry(5, 5, addButton_->x() - 10 - 5, height() - 10);
    field_->setPlaceholderText(kPlaceholder);
    field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c8c8c8; border-radius: 5px; "
                                         "background: white; color: black; padding: 0 4px; }"));
    field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field_->setDelegate(this);
    field_->limitInputLenght(kNameByteLimit, true);
    // textEdited is emitted for the user's edits only, so a setText() from code, such as filling
    // in a chosen name, starts no new search.
    connect(field_, &QLineEdit::textEdited, this, [this] { _onTagTextFieldValeChanged(); });

    list_ = new UITableViewEx(QRectF(), platform::TableView::Style::Plain, parentWidget() ? parentWidget() : this);
    list_->setRowHeight(kRowHeight);
    list_->setStyleSheet(QStringLiteral("border: 0.5px solid rgb(178, 178, 178);"));
    list_->setDataSource(this);
    list_->setDelegate(this);
    list_->hide();
    placeList();
}

void TagManager_InputView::setHiddenAddButton(bool hidden) {
    hiddenAddButton_ = hidden;
    addButton_->setHidden(hidden);
    // QRect::right() is one less than the true edge, hence the + 1. On a bar 320 wide the field
    // ends at 310 with the button hidden and at 245 with it shown.
    const int right = hidden ? addButton_->geometry().right() + 1 - 5 : addButton_->x() - 10;
    field_->resize(right - field_->x(), field_->height());
    placeList();
}

// Three names give 90; four would need 120 and get 110, so the last ones are reached by scrolling.
double TagManager_InputView::listHeightFor(qsizetype count) {
    const double all = kRowHeight * double(count);
    return all <= kListMaxHeight ? all : kListMaxHeight;
}

UITableViewEx* TagManager_InputView::suggestionList() const { return list_; }

bool TagManager_InputView::isListShown() const { return list_ && !list_->isHidden(); }

void TagManager_InputView::placeList() {
    if (!list_) return;
    QPoint origin(field_->x(), field_->geometry().bottom() + 1);
    // The field's position is relative to the bar; a list in the bar's parent needs the bar's own
    // offset added.
    if (list_->parentWidget() != this) origin += pos();
    list_->setGeometry(origin.x(), origin.y(), field_->width(), int(listHeightFor(tableData_.size())));
}

void TagManager_InputView::showListForData() {
    if (!list_) return;
    placeList();
    list_->setVisible(!tableData_.isEmpty());
    if (!tableData_.isEmpty()) list_->raise();
}

void TagManager_InputView::_onTagTextFieldValeChanged() {
    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagType_);
    if (!logic) return;
    const std::weak_ptr<int> alive = life_;
    auto reload = platform::guard(this, [this, alive](const QStringList& found) {
        if (alive.lock()) _reloadRecommendTagNames(found);
    });
    logic->filterTagsByKey(field_->text(), [reload](const std::optional<QStringList>& names) {
        // An answer without a value counts as no names, which closes the list.
        const QStringList found = names.value_or(QStringList());
        platform::runOnMain([reload, found] { reload(found); });
    });
}

void TagManager_InputView::_reloadRecommendTagNames(const QStringList& names) {
    // The names are kept even without focus, but the list stays closed then, so a late answer
    // cannot reopen it after editing ended. textFieldDidBeginEditing() shows them when the focus
    // returns.
    tableData_ = names;
    if (!list_) return;
    list_->reloadData();
    if (tableData_.isEmpty()) {
        list_->hide();
    } else if (field_->hasFocus()) {
        showListForData();
    }
}

bool TagManager_InputView::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

void TagManager_InputView::textFieldDidBeginEditing(UITextFieldEx*) {
    if (!tableData_.isEmpty()) showListForData();
}

void TagManager_InputView::textFieldDidEndEditing(UITextFieldEx*) {
    const std::weak_ptr<int> alive = life_;
    QPointer<UITableViewEx> list(list_);
    platform::runOnMainAfter(kHideDelayMs, [alive, list] {
        if (alive.lock() && list) list->hide();
    });
}

int TagManager_InputView::numberOfRows(platform::TableView*, int) { return int(tableData_.size()); }

platform::TableViewCell* TagManager_InputView::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = tv->dequeueReusableCell(QStringLiteral("cell"));
    if (!cell) cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, QStringLiteral("cell"));
    QLabel* label = cell->textLabel();
    label->setFont(PNFont::fontWithSize(14));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: rgb(81, 81, 81); background: transparent;"));
    label->setText(tableData_.value(ip.row));
    return cell;
}

void TagManager_InputView::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    field_->setText(tableData_.value(ip.row));
    tv->deselectRow(ip, true);
    field_->clearFocus();
    // Without focus the field never began editing (a row chosen by code): hide it here too.
    textFieldDidEndEditing(field_);
}

void TagManager_InputView::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    placeList();
}

bool TagManager_InputView::event(QEvent* e) {
    // Moves the list along to the bar's new parent; left behind, it would be placed by an offset
    // that no longer applies. It stays closed until the next answer or the next start of editing.
    if (e->type() == QEvent::ParentChange && list_ && list_->parentWidget() != (parentWidget() ? parentWidget() : this)) {
        list_->setParent(parentWidget() ? parentWidget() : this);
        placeList();
        list_->hide();
    }
    return QWidget::event(e);
}
