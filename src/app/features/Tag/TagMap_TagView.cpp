/*
 * Lays out one tab's tags as chips wrapped into rows, keeps the checked ones in front and sizes
 * the panel to fit. Building waits for viewLoaded, where _initWithTagType makes the tool bar and
 * starts two reads: the stored list on the pool and the server's. Both results enter through
 * setTagModels, which hands over to _relayout; a list with tags then passes through
 * _layoutViewForTagButtons, _expand and _modifyHeight. Chips and tagModels_ share the same model
 * objects, so a bIsSearched written by a tap is seen from both. The delegate hears of a change
 * after the new layout stands.
 */
#include "TagMap_TagView.h"

#include <QtGui/QTransform>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNArrayExtension.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "Logic/TagManagerHandler.h"
#include "TagButton.h"
#include "TagMapRules.h"
#include "client/GetData/GetData.h"
#include "uikit/PNIcon.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "foundation/TagKind.h"

namespace {

const QColor kTagPanelLineColor = QColor::fromRgbF(0.7, 0.7, 0.7, 0.6);

// The fill comes from the palette, which a plain QWidget paints only with autoFillBackground on.
// Without that the line would be invisible.
QWidget* tagPanelLine(QWidget* parent, const QRect& frame) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kTagPanelLineColor);
    line->setPalette(pal);
    line->setGeometry(frame);
    line->show();
    return line;
}

// `turned` rotates by a half turn, which keeps the pixmap's size, so the arrow button can swap
// glyphs without a new geometry.
QPixmap tagPanelGlyph(const QString& code, const QString& hex, double size, bool turned = false) {
    QPixmap p = QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, hex, size));
    if (turned) p = p.transformed(QTransform().rotate(180));
    return p;
}

// The tool bar's height while it is part of the panel (an expert's answer panel has none).
int tagPanelToolHeight(const QWidget* tool) { return tool && !tool->isHidden() ? tool->height() : 0; }

}  // namespace

// Keeps the type and the frame and nothing more: until viewLoaded runs there is no tool bar, no
// tagLogic_ and no chip, so the accessors for them return null or empty.
TagMap_TagView::TagMap_TagView(const QRectF& frame, qint64 tagType, QWidget* parent)
    : PNPageTabBarContent(parent), tagType_(tagType) {
    setGeometry(frame.toRect());
}

void TagMap_TagView::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    _initWithTagType(tagType_);
}

// False in a single case: the signed-in user is an expert and the tab is ZeltaAnswer. His chips
// then cannot be checked, and _initWithTagType hides the tool bar by the same test.
bool TagMap_TagView::chipsCheckable() const { return !(TagManagerHandler::isZeltaExpertByOwn() && tagType_ == tagTypeValue(TagType::ZeltaAnswer)); }

void TagMap_TagView::_initWithTagType(qint64 tagType) {
    tagModels_.clear();
    tagButtons_.clear();
    // Starts from one row (45), the height the panel has before its chips are measured.
    totalHeight_ = kFoldedHeight;
    TagManagerHandler& tags = TagManagerHandler::shared();
    normalColor_ = tags.tagColorWithTagType(tagType, true);
    activeColor_ = tags.tagColorWithTagType(tagType, false);
    tagType_ = tagType;
    tagLogic_ = tags.tagLogic(tagType);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The tool bar along the bottom.
    toolView_ = new QWidget(this);
    // The bar needs its own opaque background because the arrow button reaches 5 pixels under it
    // and would show through.
    toolView_->setAutoFillBackground(true);
    toolView_->setPalette(pal);
    const int w = width();
    const int barH = int(kToolBarHeight);
    toolView_->setGeometry(0, height() - barH, w, barH);
    tagPanelLine(toolView_, QRect(0, 0, w, 1));
    userListBtn_ = new platform::Button(platform::Button::Type::Custom, toolView_);
    userListBtn_->setImage(tagPanelGlyph(PNIconCodes::E85E, PNColor::c()->pn_common(), 17));
    userListBtn_->setImage(tagPanelGlyph(PNIconCodes::E85E, PNColor::c()->pn_common_p(), 17),
                           platform::ControlStateFlag::Highlighted);
    userListBtn_->onTouchUpInside(platform::guard(this, [this] {
        if (delegate_) delegate_->tagViewDidClickUserListButton(this, userListBtn_);
    }));
    remindLbl_ = new QLabel(kNoChoiceText, toolView_);
    // Plain text shows a result line literally, even when it holds characters that look like
    // markup.
    remindLbl_->setTextFormat(Qt::PlainText);
    QFont f = remindLbl_->font();
    f.setPixelSize(13);
    remindLbl_->setFont(f);
    QPalette lp = remindLbl_->palette();
    lp.setColor(QPalette::WindowText, Qt::gray);
    remindLbl_->setPalette(lp);
    // Hobby and Industry have the list button at the left, the other types at the right. The label
    // takes the remaining width less a gap of 5.
    if (tagType == tagTypeValue(TagType::Hobby) || tagType == tagTypeValue(TagType::Industry)) {
        userListBtn_->setGeometry(0, 0, barH, barH);
        tagPanelLine(toolView_, QRect(barH - 1, 0, 1, barH));
        remindLbl_->setGeometry(barH + 5, 0, w - barH - 5, barH);
    } else {
        userListBtn_->setGeometry(w - barH, 0, barH, barH);
        remindLbl_->setGeometry(5, 0, w - barH - 5, barH);
    }
    // QRect::right() is left + width - 1. With w = 365 and the button at the right, the label
    // spans 5 to 329, so the divider sits at 329, just before the button at 330.
    tagPanelLine(toolView_, QRect(remindLbl_->geometry().right(), 0, 1, barH));
    toolView_->show();
    // An expert is not shown the askers: no bar on his answer panel.
    if (!chipsCheckable()) {
        // Hiding is what makes tagPanelToolHeight return 0, so later heights and arrow positions
        // leave out the bar.
        toolView_->setGeometry(0, height(), w, 0);
        toolView_->hide();
    }

    // The local list at once (read on the pool), then the server's.
    const QString me = GetData::data().myUid();
    HobbyAndIntrestDelegate* logic = tagLogic_;
    if (!logic) return;
    // Both reads deliver through this guarded call, so a list that arrives after the panel is gone
    // is dropped.
    auto show = platform::guard(this, [this](const HobbyAndIntrestBaseLogic::TagList& list) { setTagModels(list); });
    platform::runInPool([show, logic, me] {
        HobbyAndIntrestBaseLogic::TagList stored = logic->getTagListFromDbBy(me);
        // The read runs on the pool, but the list makes widgets and must be applied on the main
        // thread.
        platform::runOnMain([show, stored] { show(stored); });
    });
    // Shared by pointer because the callback may be copied; each copy must see that the first call
    // has been used up.
    auto first = std::make_shared<bool>(true);
    logic->getTagListBy(me, [show, first](const HobbyAndIntrestBaseLogic::TagList& list) {
        if (*first) {  // the stored list, which the pool's read brings
            *first = false;
            return;
        }
        show(list);
    });
    // Fills the kind's certified names before tag management asks for them.
    logic->getSysRecommendTags({});
}

void TagMap_TagView::setTagModels(const std::optional<HobbyAndIntrestBaseLogic::TagList>& models) {
    // nullopt keeps the chips as they are, whereas an empty list replaces them with the "no tag"
    // view.
    if (!models) return;
    // From here on the map may search when this tab is selected.
    loaded_ = true;
    tagModels_.clear();
    // Each model is a fresh copy, so after a reload the checks follow the flags in the list, not
    // the state of the old chips.
    for (const auto& m : *models) tagModels_ << std::make_shared<HobbyAndInterestModelBase>(m);
    TagMapRules::chosenFirst(tagModels_, [](const ModelPtr& m) { return m->bIsSearched; });
    _relayout();
}

void TagMap_TagView::updateTagsFromLocal() {
    // tagLogic_ is null until viewLoaded has run. A tab not opened yet is skipped here and reads
    // its list when it is built.
    if (!tagLogic_) return;
    setTagModels(tagLogic_->getTagListFromDbBy(GetData::data().myUid()));
}

QList<TagButton*> TagMap_TagView::selectedItems() const {
    QList<TagButton*> out;
    // Follows tagButtons_, which is kept in display order, so a chip checked last comes first.
    // Chips already destroyed read as null and are skipped.
    for (const auto& chip : tagButtons_)
        if (chip && chip->isChecked()) out << chip;
    return out;
}

bool TagMap_TagView::isUnfolded() const { return unfolded_; }

void TagMap_TagView::_relayout() {
    for (const auto& chip : tagButtons_) {
        if (!chip) continue;
        // deleteLater waits for the event loop, so the old chip must be hidden now or it would
        // show among the new ones. The delay also lets a chip's own tap handler finish.
        chip->hide();
        chip->deleteLater();
    }
    tagButtons_.clear();
    if (emptyView_) {
        emptyView_->hide();
        emptyView_->deleteLater();
    }
    if (!tagModels_.isEmpty()) {
        _buildViewForTagButtons();
    } else {
        if (arrowBtn_) arrowBtn_->hide();
        _buildViewForNoneTag();
    }
    // Sent last because the map answers by reading selectedItems(), which needs the new chips in
    // place.
    if (delegate_) delegate_->tagViewDidUpdatedata(this);
}

void TagMap_TagView::_buildViewForNoneTag() {
    // Sets 70 plus the tool bar, 105 in all with a bar of 35.
    _modifyHeight(kEmptyHeight, false);
    auto* empty = new QWidget(this);
    empty->setGeometry(0, 0, width(), int(kEmptyHeight));
    emptyView_ = empty;
    auto* label = new QLabel(kNoTagText, empty);
    label->setAlignment(Qt::AlignCenter);
    // Positions are centre points less half the size: the label is centred at y = 21 (top -4,
    // height 50), the button at y = 49 (top 34, height 30).
    label->setGeometry(width() / 2 - 100, 21 - 25, 200, 50);
    newTagBtn_ = new platform::Button(platform::Button::Type::Custom, empty);
    newTagBtn_->setGeometry(width() / 2 - 65, 49 - 15, 130, 30);
    newTagBtn_->setCornerRadius(6);
    newTagBtn_->setTitle(kNewTagTitle);
    newTagBtn_->setTitleColor(Qt::white);
    QFont f = newTagBtn_->font();
    f.setPixelSize(16);
    newTagBtn_->setTitleFont(f);
    newTagBtn_->setBackgroundColor(PNString::color(PNColor::c()->pn_common()));
    newTagBtn_->onTouchUpInside(platform::guard(this, [this] {
        if (delegate_) delegate_->tagViewDidClickNewTagButton(this, newTagBtn_);
    }));
    empty->show();
    // A widget created later stacks above its older siblings, so the bar is brought back to the
    // front.
    if (toolView_) toolView_->raise();
}

void TagMap_TagView::_buildViewForTagButtons() {
    const int barH = tagPanelToolHeight(toolView_);
    // The arrow is made once and kept over reloads; _relayout hides it when the list is empty.
    if (!arrowBtn_) {
        arrowBtn_ = new platform::Button(platform::Button::Type::Custom, this);
        arrowBtn_->resize(int(kArrowWidth), int(kArrowHeight));
        arrowBtn_->onTouchUpInside(platform::guard(this, [this] {
            _onArrowButtonClickEvent();
        }));
    }
    arrowBtn_->setImage(tagPanelGlyph(PNIconCodes::E864, PNColor::c()->pn_common(), 20, unfolded_));
    arrowBtn_->move(width() - 35, height() - 50 - barH);
    arrowBtn_->show();
    const bool checkable = chipsCheckable();
    for (const ModelPtr& model : tagModels_) {
        auto* chip = new TagButton(this);
        chip->setButtonHeight(float(kChipHeight));
        chip->setNormalColor(normalColor_);
        chip->setActiveColor(activeColor_);
        chip->setIsCheckButton(checkable);
        // An expert's answer chips stay unchecked even if the stored model carries bIsSearched.
        chip->setIsChecked(checkable && model->bIsSearched);
        chip->setModel(model);
        // The handler holds the chip weakly, so a tap that arrives after its deletion finds null.
        QPointer<TagButton> held(chip);
        chip->onTouchUpInside(platform::guard(this, [this, held] {
            if (held) _onTagButtonClickEvent(held);
        }));
        chip->show();
        tagButtons_ << chip;
    }
    // Order of raising: the arrow above the chips just made, then the bar above the arrow, whose
    // last 5 pixels it covers.
    arrowBtn_->raise();
    if (toolView_) toolView_->raise();
    _layoutViewForTagButtons();
}

// Places chips left to right with gaps of 10 and wraps where the next would run under the arrow.
// At a panel width of 365 the limit is 335: a chip 90 wide at left 250 would end at 340, so it
// moves to x = 10 on the next row.
void TagMap_TagView::_layoutViewForTagButtons() {
    totalHeight_ = kFoldedHeight;
    const double limit = width() - kArrowWidth;
    double x = 0, y = 5;
    int row = 1;
    for (const auto& chip : tagButtons_) {
        if (!chip) continue;
        double left = x + 10;
        if (left + chip->width() > limit) {
            ++row;
            y += chip->height() + 10;
            left = 10;
        }
        chip->move(int(left), int(y));
        // _expand reads this row number to decide which chips a fold hides.
        chip->setProperty("row", row);
        // The last chip's value stands. With chips 30 high, one row gives 5 + 30 + 10 = 45, the
        // folded height, and two rows give 85.
        totalHeight_ = std::floor(y + chip->height() + 10);
        x = left + chip->width();
    }
    if (arrowBtn_) arrowBtn_->setVisible(row > 1);
    // Applies the current fold state again without animation, since a chip may have changed rows.
    _expand(unfolded_, false);
}

void TagMap_TagView::_expand(bool unfold, bool animated) {
    for (const auto& chip : tagButtons_) {
        if (!chip) continue;
        const bool laterRow = chip->property("row").toInt() >= 2;
        // An animated fold leaves later rows visible for now; the end of the animation below hides
        // them.
        if (unfold || !laterRow) chip->show();
        else if (!animated) chip->hide();
    }
    _modifyHeight(unfold ? totalHeight_ : kFoldedHeight, animated);
    if (!unfold && animated) {
        // The later rows stay while the panel shrinks over them.
        if (fold_) fold_->stop();
        // The step function is empty: the animation serves as a 300 ms delay before hiding.
        fold_ = platform::Animation::start(this, kFoldMs, [](double) {}, platform::guard(this, [this] {
            // The panel may have been unfolded again during the delay, and then its chips must
            // stay.
            if (unfolded_) return;
            for (const auto& chip : tagButtons_)
                if (chip && chip->property("row").toInt() >= 2) chip->hide();
        }));
    }
}

// `height` covers the chip area alone; the bar is added here. Folded that is 45 + 35 = 80, or 45
// where the bar is hidden. Bar and arrow hang from the bottom edge, so both move along.
void TagMap_TagView::_modifyHeight(double height, bool animated) {
    Q_UNUSED(animated);  // the bar below follows each step of the panel's height alike
    const int barH = tagPanelToolHeight(toolView_);
    const int target = int(height) + barH;
    QRectF frame = geometry();
    frame.setHeight(target);
    setFrame(frame);
    if (toolView_) toolView_->move(0, target - barH);
    if (arrowBtn_) arrowBtn_->move(width() - 35, target - 50 - barH);
}

void TagMap_TagView::_onArrowButtonClickEvent() {
    // Flipped before _expand, because the delayed hiding tests unfolded_.
    unfolded_ = !unfolded_;
    if (arrowBtn_) {
        arrowBtn_->setSelected(unfolded_);
        arrowBtn_->setImage(tagPanelGlyph(PNIconCodes::E864, PNColor::c()->pn_common(), 20, unfolded_));
    }
    _expand(unfolded_, true);
    if (delegate_) delegate_->tagViewDidClickArrowButton(this, arrowBtn_);
}

void TagMap_TagView::_onTagButtonClickEvent(TagButton* chip) {
    if (!chip || !chip->model()) return;
    const ModelPtr model = chip->model();
    // Written before the reordering below, whose tests read this flag.
    model->bIsSearched = chip->isChecked();
    const QPointer<TagButton> held(chip);
    if (chip->isChecked()) {
        // Models and chips must be reordered alike, so that tagModels_ and tagButtons_ stay in the
        // same order.
        PNArray::moveObjectToFirstWithObject(tagModels_, model);
        PNArray::moveObjectToFirstWithObject(tagButtons_, held);
    } else {
        TagMapRules::chosenFirst(tagModels_, [](const ModelPtr& m) { return m->bIsSearched; });
        TagMapRules::chosenFirst(tagButtons_,
                                 [](const QPointer<TagButton>& c) { return c && c->model() && c->model()->bIsSearched; });
    }
    // Laid out before the delegate is told, so the map reads the chips in their final order.
    _layoutViewForTagButtons();
    if (!delegate_) return;
    if (chip->isChecked()) delegate_->tagViewDidSelectTagButton(this, chip);
    else delegate_->tagViewDidDeselectTagButton(this, chip);
}
