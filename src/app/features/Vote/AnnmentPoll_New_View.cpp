/*
 * Builds the editing page of a poll and turns its input into the record that is sent. The option
 * widgets in optionViews_ outlive the table: reloadView() throws the rows away and places the same
 * widgets in new cells, so typed text and pictures survive. Adding or removing an option changes
 * the list first and then reloads. buildPoll() checks the input from top to bottom, shows the
 * first problem and fills definition_ only if there is none. The texts, the key prefix and the
 * minimum number of options come from kind_.
 */
#include "AnnmentPoll_New_View.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UINotify.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"

namespace {

// Shares its index with kAnonymityCodes: choosing row 1 stores code 0. Reordering one list means
// reordering the other.
const QStringList kAnonymityRows{QStringLiteral("可匿名"), QStringLiteral("禁止匿名"), QStringLiteral("全部匿名")};
constexpr unsigned kAnonymityCodes[] = {1, 0, 2};  // by picker row
constexpr double kSpacer = 10;

QString optionPlaceholder(int index) { return QStringLiteral("选项%1，最多20字").arg(index + 1); }

}  // namespace

AnnmentPoll_New_View::AnnmentPoll_New_View(const QRectF& frame, Kind kind, Options options, QWidget* parent)
    : Annment_PageNew_View(frame, parent), kind_(std::move(kind)), options_(options) {}

void AnnmentPoll_New_View::viewLoaded() {
    Annment_PageNew_View::viewLoaded();
    // Set before the first reload because the rows display these values. They equal what
    // buildPoll() sends while the extra settings are off.
    anonymity_ = 1;
    visibleType_ = 2;
    resetEndTimes();
    reloadView();
}

// Entries whose widget has been destroyed are null and do not count.
int AnnmentPoll_New_View::optionCount() const {
    int n = 0;
    for (const auto& v : optionViews_)
        if (v) ++n;
    return n;
}

QList<UITextFieldEx*> AnnmentPoll_New_View::textOptions() const {
    QList<UITextFieldEx*> out;
    for (const auto& v : optionViews_)
        if (auto* f = qobject_cast<UITextFieldEx*>(v.data())) out << f;
    return out;
}

QList<VoteImageItemView*> AnnmentPoll_New_View::imageOptions() const {
    QList<VoteImageItemView*> out;
    for (const auto& v : optionViews_)
        if (auto* i = qobject_cast<VoteImageItemView*>(v.data())) out << i;
    return out;
}

// A code other than 0 or 2 reads as the first row, the one for code 1.
QString AnnmentPoll_New_View::allowAnonymityText(unsigned code) {
    if (code == 0) return kAnonymityRows[1];
    if (code == 2) return kAnonymityRows[2];
    return kAnonymityRows[0];
}

// A code above 2 falls back to entry 1, and value() returns an empty text if the kind supplies
// fewer entries.
QString AnnmentPoll_New_View::resultVisibleText(unsigned code) const {
    return kind_.visibilityTexts.value(code <= 2 ? int(code) : 1);
}

// The chosen end time counts only while the extra settings are on; otherwise the default end
// applies, even if a time was picked before.
QVariant AnnmentPoll_New_View::closeItem() const { return closeTimeOf(moreSettingOn() ? endTime() : endTimeDefault()); }

// ---- layout ----

void AnnmentPoll_New_View::reloadView() {
    // There is no table until the page is loaded; viewLoaded() does the first build.
    if (!staticView()) return;
    willReload();
    clearTable();
    staticView()->addStaticSpaceHeaderWithSpace(kSpacer, QColor());
    initVoteTitle();
    initVoteExplain();
    // Has to follow initVoteExplain(), which prepares the field.
    if (!kind_.explainPlaceholder.isEmpty()) vateExplainField()->setPlaceholder(kind_.explainPlaceholder);
    initMainImage();
    staticView()->addStaticSpaceHeaderWithSpace(kSpacer, QColor());
    initVoteOptions();
    staticView()->addStaticSpaceHeaderWithSpace(kSpacer, QColor());
    initMoreSetting();
    if (moreSettingOn()) {
        addKindSettingRows();
        addValueRow(QStringLiteral("结束时间"), endTimeStringWithDate(endTime()), platform::guard(this, [this](platform::TableViewCell* c) {
            displayTimePickerWithCell(c);
        }));
        addValueRow(QStringLiteral("允许匿名"), allowAnonymityText(anonymity_), platform::guard(this, [this](platform::TableViewCell* c) {
            displayAllowAnonymityWithCell(c);
        }));
        addValueRow(kind_.visibilityTitle, resultVisibleText(visibleType_), platform::guard(this, [this](platform::TableViewCell* c) {
            displayResultDisplayWithCell(c);
        }));
    } else {
        // Both values go in with one arg() call, so a percent sign inside the first is not taken
        // for a placeholder. Without a default end the second one is empty.
        addNote(kind_.noteFormat.arg(endTimeStringWithDate(endTimeDefault()),
                                     endTimeDefault() ? QStringLiteral("结束") : QString()));
    }
    reloadTable();
}

void AnnmentPoll_New_View::initVoteOptions() {
    // Clears out entries whose widgets are gone, so that the numbering and the minimum count real
    // options.
    optionViews_.removeAll(QPointer<QWidget>());
    // Empty fields are created only when the list has none, normally on the first build; later
    // builds reuse what is there.
    if (optionViews_.isEmpty()) {
        for (int i = 0; i < kind_.minOptions; ++i) {
            if (options_ == Options::Text) optionViews_ << newOptionField(QString(), i);
            else optionViews_ << newImageOption();
        }
    }
    // With a minimum of 2, three options all get a remove button, and after one is removed the
    // other two lose theirs.
    const bool removable = optionViews_.size() > kind_.minOptions;
    for (int i = 0; i < optionViews_.size(); ++i) {
        if (options_ == Options::Text) addTextOptionRow(qobject_cast<UITextFieldEx*>(optionViews_[i].data()), i, removable);
        else addImageOptionRow(qobject_cast<VoteImageItemView*>(optionViews_[i].data()), i, removable);
    }
    // The list is this view's own: it builds its rows only while the view lives.
    staticView()->addStaticCellWithBlock(
        [this](QObject*) -> platform::TableViewCell* { return newViewIconCellWithText(kAddOptionText); },
        platform::guard(this, [this](StaticCellOBJ*, QObject*) {
            addOption();
        }));
}

UITextFieldEx* AnnmentPoll_New_View::newOptionField(const QString& text, int index) {
    UITextFieldEx* field = newTextFieldWithText(text, optionPlaceholder(index));
    field->limitInputLenght(kOptionLimit, false);
    return field;
}

VoteImageItemView* AnnmentPoll_New_View::newImageOption() {
    // The placeholder stays empty here because it contains the option's number, which
    // addImageOptionRow() fills in on every build.
    UITextFieldEx* field = newTextFieldWithText(QString(), QString());
    field->limitInputLenght(kOptionLimit, false);
    VoteImageItemView* item = VoteImageItemView::initWithTextField(field);
    item->setSourceTypeTitle(QStringLiteral("添加选项图"));
    // An upload can end after the option was removed, so the callback holds the item weakly.
    QPointer<VoteImageItemView> weak(item);
    item->setUploadAction([weak](const RtData& reply) {
        if (!weak) return;
        // The label is looked up by object name instead of being stored. A successful upload
        // deletes it, and deleting null does nothing if there was no failure.
        auto* label = weak->findChild<QLabel*>(QLatin1String(kUploadFailedName));
        if (reply.status()) {
            delete label;
            return;
        }
        if (label) return;  // shown once
        label = new QLabel(kUploadFailedText, weak);
        label->setObjectName(QLatin1String(kUploadFailedName));
        label->setFont(PNFont::font().pn_small());
        label->setStyleSheet(QStringLiteral("color: %1").arg(PNString::color(PNColor::c()->pn_red()).name()));
        label->adjustSize();
        const QWidget* picture = weak->avaterView();
        // Places the text 15 to the right of the picture with its lower edge level with the
        // picture's, or at the item's lower left when there is no picture view.
        const double left = picture ? PNView::rightSide(picture) + 15 : 15;
        const double bottom = picture ? PNView::bottomSide(picture) : PNView::height(weak);
        PNView::setPosition(label, QPointF(left, bottom - PNView::height(label)));
        label->show();
    });
    keep(item);
    return item;
}

void AnnmentPoll_New_View::addTextOptionRow(UITextFieldEx* field, int index, bool removable) {
    if (!field) return;
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    // Full width less 15 on either side; a removable row is then cut back to where the remove
    // button starts.
    PNView::setFrame(field, QRectF(15, 0, PNView::width(this) - 30, kRowHeight));
    if (removable) {
        // The handler refers to the widget rather than the index, since indices shift when an
        // earlier option is removed.
        QPointer<QWidget> option(field);
        platform::Button* remove = newRemoveBtnWithCell(cell, platform::guard(this, [this, option](platform::Button*) {
            removeOption(option);
        }));
        PNView::setWidth(field, PNView::leftSide(remove) - PNView::leftSide(field));
    }
    // Numbered anew on every build: once option 2 is gone, the former option 3 asks for option 2.
    field->setPlaceholderText(optionPlaceholder(index));
    field->setParent(cell->contentView());
    // Changing the parent hides a widget in Qt, so a reused field has to be shown again.
    field->show();
    staticView()->addStaticCell(cell, nullptr);
}

void AnnmentPoll_New_View::addImageOptionRow(VoteImageItemView* item, int index, bool removable) {
    if (!item) return;
    item->setIndex(index);
    UITextFieldEx* field = item->textField();
    if (field) field->setPlaceholderText(optionPlaceholder(index));
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    // The item sets the height of its cell, unlike the text rows with their fixed field height.
    PNView::setHeight(cell, PNView::height(item));
    item->setParent(cell->contentView());
    PNView::setPosition(item, QPointF(0, 0));
    item->show();
    if (removable) {
        QPointer<QWidget> option(item);
        platform::Button* remove = newRemoveBtnWithCell(cell, platform::guard(this, [this, option](platform::Button*) {
            removeOption(option);
        }));
        // The item starts at the cell's corner and the button lies over it, so the button must be
        // on top.
        remove->raise();
        if (field) PNView::setWidth(field, PNView::leftSide(remove) - PNView::leftSide(field) - 2);
    }
    staticView()->addStaticCell(cell, nullptr);
}

void AnnmentPoll_New_View::addOption() {
    // The size before appending is the zero-based index of the new option: with two present it is
    // 2, and the placeholder says 3.
    const int index = int(optionViews_.size());
    if (options_ == Options::Text) {
        UITextFieldEx* field = newOptionField(QString(), index);
        optionViews_ << field;
        reloadView();
        // Focus comes after the reload because only then does the new field sit in a visible row.
        syncBecomeFirstResponder(field);
    } else {
        optionViews_ << newImageOption();
        reloadView();
    }
}

void AnnmentPoll_New_View::removeOption(QWidget* option) {
    // The option is null if its widget was destroyed in the meantime. The minimum is tested here
    // as well, so it holds whatever the buttons show.
    if (!option || optionViews_.size() <= kind_.minOptions) return;
    // Taken off the list before the reload, which would otherwise put it into a new cell.
    // deleteLater() leaves the destruction to the event loop, after the rebuild.
    optionViews_.removeAll(QPointer<QWidget>(option));
    option->hide();
    option->deleteLater();
    reloadView();
}

// ---- pickers ----

void AnnmentPoll_New_View::displayAllowAnonymityWithCell(platform::TableViewCell* cell) {
    // Translates the stored code back to its picker row: code 0 preselects row 1, code 2 row 2.
    int row = 0;
    for (int i = 0; i < 3; ++i)
        if (kAnonymityCodes[i] == anonymity_) row = i;
    displayChoicePicker(cell, kAnonymityRows, row, 160, 40, platform::guard(this, [this](int chosen) {
        if (chosen >= 0 && chosen < 3) anonymity_ = kAnonymityCodes[chosen];
    }));
}

void AnnmentPoll_New_View::displayResultDisplayWithCell(platform::TableViewCell* cell) {
    // Here the row number is the code itself, so no table is needed; the clamp keeps the
    // preselected row within the three choices.
    displayChoicePicker(cell, kind_.visibilityTexts, int(qMin(visibleType_, 2u)), 120, 40, platform::guard(this, [this](int chosen) {
        if (chosen >= 0 && chosen < 3) visibleType_ = unsigned(chosen);
    }));
}

// ---- the record ----

QString AnnmentPoll_New_View::imageItemText(const VoteImageItemView* item) {
    // Gives the message for an option that blocks sending, or an empty text. The upload state is
    // tested before the caption, so a running upload is reported as such. An option with neither
    // picture nor caption also yields an empty text, which is why optionItems() asks
    // imageItemIsValid() as well.
    const QString caption = item->textField() ? item->textField()->text() : QString();
    if (item->status() == VoteImageItemView::kUploading) return QStringLiteral("选项图片正在上传中");
    if (item->status() == VoteImageItemView::kUploadFailed) return QStringLiteral("图片上传失败，请重新操作");
    const bool picture = item->status() == VoteImageItemView::kUploaded;
    if (!picture && !caption.isEmpty()) return QStringLiteral("选项%1，没有添加图片").arg(item->index() + 1);
    if (picture && caption.isEmpty()) return QStringLiteral("选项%1，没有添加描述").arg(item->index() + 1);
    return {};
}

bool AnnmentPoll_New_View::imageItemIsValid(const VoteImageItemView* item) {
    return item->textField() && !item->textField()->text().isEmpty() && !item->sid().isEmpty();
}

// An empty result means that the user has already been shown a message. Text options must all be
// filled in, whereas picture options may be left untouched.
std::optional<QVariantList> AnnmentPoll_New_View::optionItems() {
    QVariantList items;
    if (options_ == Options::Text) {
        const QList<UITextFieldEx*> fields = textOptions();
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i]->text().isEmpty()) {
                UINotify::notifyCenterWithText(QStringLiteral("选项%1,不能为空").arg(i + 1));
                return std::nullopt;
            }
            items << QVariantMap{{QStringLiteral("seq"), i + 1}, {QStringLiteral("t_text"), fields[i]->text()}};
        }
    } else {
        for (VoteImageItemView* item : imageOptions()) {
            const QString problem = imageItemText(item);
            if (!problem.isEmpty()) {
                UINotify::notifyCenterWithText(problem);
                return std::nullopt;
            }
            if (!imageItemIsValid(item)) continue;  // an untouched row is passed over
            // The number counts the options taken over, not the rows: with rows 1 and 3 filled and
            // row 2 untouched, row 3 is sent as number 2.
            items << QVariantMap{{QStringLiteral("seq"), int(items.size()) + 1},
                                 {QStringLiteral("p_text"), item->textField()->text()},
                                 {QStringLiteral("p_sid"), item->sid()},
                                 {QStringLiteral("p_filename"), item->imageName()}};
        }
    }
    // Checked after the skipping, so two picture rows with only one filled in fail a minimum of 2.
    if (items.size() < kind_.minOptions) {
        UINotify::notifyCenterWithText(kind_.tooFewOptionsText);
        return std::nullopt;
    }
    return items;
}

bool AnnmentPoll_New_View::buildPoll() {
    const auto refuse = [](const QString& text) {
        UINotify::notifyCenterWithText(text);
        return false;
    };
    // An unloaded page has no fields to read, so it is treated like one with no title.
    if (!isViewLoaded()) return refuse(QStringLiteral("请添加标题"));
    const QString problem = titleAndExplainProblem(kind_.noExplainText, kind_.explainTooLongText);
    if (!problem.isEmpty()) return refuse(problem);
    // The prefix forms the keys: "vote" gives "vote_title", which is the key the compose screen
    // reads for message type 7.
    const QString& p = kind_.prefix;
    QVariantMap d{{p + QStringLiteral("_id"), provisionalId()},
                  {p + QStringLiteral("_type"), int(options_)},
                  {p + QStringLiteral("_title"), titleTextField()->text()},
                  {p + QStringLiteral("_content"), vateExplainField()->text()}};
    // Adds the main picture's entries to the record and returns a message if it cannot be sent.
    const QString picture = addMainImage(d, p);
    if (!picture.isEmpty()) return refuse(picture);
    const auto items = optionItems();
    // No message here, since optionItems() has shown its own.
    if (!items) return false;
    d.insert(p + QStringLiteral("_item_list"), *items);
    addKindKeys(d);
    d.insert(p + QStringLiteral("_close_time"), closeItem());
    // With the extra settings switched off the fixed defaults are sent, although earlier choices
    // stay in the fields and return when the switch goes on again.
    d.insert(QStringLiteral("anonymous_type"), moreSettingOn() ? int(anonymity_) : 1);
    d.insert(p + QStringLiteral("_result_visible_type"), moreSettingOn() ? int(visibleType_) : 2);
    d.insert(QStringLiteral("max_") + p + QStringLiteral("_count"), 1);
    // Assigned only once everything has passed, so a refused build leaves the previous record in
    // place.
    definition_ = d;
    return true;
}
