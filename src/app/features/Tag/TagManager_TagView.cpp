/*
 * Runs a tag page: the input bar on top and below it a table of two sections, the user's own tags
 * and the recommended ones, each a single cell filled with chips. The own tags are asked for
 * first, and their answer sets off the request for recommendations. Each answer replaces a list of
 * records, and a refresh then rebuilds that area's chips, sets its height and reloads the table.
 * Adding and removing are only reported to the delegate; the page changes its own tags when
 * takeMyTag(), removeMyTagButton(), removeMyEntry() or updateMyTagsFromLocal() is called. Work
 * that comes back later checks life_ before it touches the page.
 */
#include "TagManager_TagView.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagManager_InputView.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "foundation/TagKind.h"

const QString TagManager_TagView::kMyTitle = QStringLiteral("我的标签");
const QString TagManager_TagView::kMyExpertTitle = QStringLiteral("我的专家特长标签(点击标签查看详情)");
const QString TagManager_TagView::kRecommendTitle = QStringLiteral("推荐标签");
const QString TagManager_TagView::kExchangeTitle = QStringLiteral("换一批");
const QString TagManager_TagView::kNoTagText = QStringLiteral("您还没有添加标签");

namespace {

// A press that moves farther than this is a drag, not a tap.
constexpr int kTapSlop = 10;

// Gives each record one shared object, held by both the list and its chip. removeMyTagButton()
// relies on this, as it finds the record by pointer and not by content.
QList<TagButton::ModelPtr> shared(const QList<HobbyAndInterestModelBase>& list) {
    QList<TagButton::ModelPtr> out;
    out.reserve(list.size());
    for (const auto& r : list) out << std::make_shared<HobbyAndInterestModelBase>(r);
    return out;
}

}  // namespace

TagManager_TagView::TagManager_TagView(const QRectF& frame, qint64 tagType, QWidget* parent)
    : PNPageTabBarContent(parent), tagType_(tagType) {
    setGeometry(frame.toRect());
}

TagManager_TagView::~TagManager_TagView() {
    qApp->removeEventFilter(this);
}

// Places chips left to right and starts a new row when the next one would pass the limit. Were the
// inset 10 and the gap 5, a page 320 wide would have its limit at 300: a chip of 200 takes 10 to
// 210, and one of 90 would run from 215 to 305, so it wraps. The step down uses the height of the
// chip that wraps, and the total that of the last chip, so chips are expected to be equally high.
TagManager_TagView::Flow TagManager_TagView::flowLayout(const QList<QSizeF>& sizes, float pageWidth) {
    Flow out;
    const float limit = pageWidth - 2.0f * kSideInset;
    float x = kSideInset, y = kTopInset;
    float bottom = 0;
    for (const QSizeF& s : sizes) {
        const float w = float(s.width()), h = float(s.height());
        // The second condition keeps a chip wider than the limit on the row it begins; without it
        // an empty row would be left above.
        if (x + w > limit && x > kSideInset) {
            y = y + h + kRowGap;
            x = kSideInset;
        }
        out.origins << QPointF(x, y);
        bottom = y + h;
        x = x + w + kChipGap;
    }
    out.height = sizes.isEmpty() ? 0.0f : bottom + kBottomInset;
    return out;
}

qint64 TagManager_TagView::recommendCountFor(qint64 tagType) {
    // Even where no count is given here, getRecommendTagListWithExistTags() cuts the answer to
    // kMaxRecommendShown.
    return TagManagerHandler::isZeltaWithTagType(tagType) ? -1 : kRecommendCount;
}

// Tasks capture the page as a bare pointer, so life_ is checked when the task runs, not when it is
// queued.
void TagManager_TagView::later(std::function<void()> task) {
    const std::weak_ptr<int> alive = life_;
    platform::runOnMain([alive, task] {
        if (alive.lock()) task();
    });
}

void TagManager_TagView::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    myTags_.clear();
    recommendTags_.clear();
    myTagView_ = new QWidget(this);
    myTagView_->setGeometry(0, 0, width(), int(kPlaceholderHeight));
    // The recommended area has no placeholder: without chips (before the answer, or when the
    // server refuses) it is a row of height 0 under its header, never an empty gap.
    recommendView_ = new QWidget(this);
    recommendView_->setGeometry(0, 0, width(), 0);
    // Needs both areas to exist, as it hands them to the table as cells. The input bar is made
    // after the table so that the bar and its drop-down, which becomes a child of this page too,
    // are stacked above it.
    initTableViewComponents();
    inputView_ = new TagManager_InputView(QRectF(0, 0, width(), kInputHeight), this);
    inputView_->setTagType(tagType_);
    inputView_->tagAddButton()->onTouchUpInside([this] { _onAddTagButtonClickEvent(); });
    inputView_->show();
    inputView_->raise();
    PNView::addHideKeyboardWhenTouchIn(this, inputView_->tagTextFiled());
    // The filter sits on the application because chips, labels and the table receive the mouse
    // events themselves, and the page would not see all of them.
    qApp->installEventFilter(this);
    // Comes last: without tag logic it draws at once, and that needs the areas and the table.
    initDataComponents();
}

void TagManager_TagView::initTableViewComponents() {
    table_ = new UIDynamicTableView(QRectF(0, kInputHeight, width(), height() - kInputHeight),
                                    platform::TableView::Style::Plain, this);
    table_->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table_->tableView()->setAllowsSelection(false);
    // Section 0 holds the user's own tags and section 1 the recommended ones; buildHeader() picks
    // title and button by the same numbers.
    for (int section = 0; section < 2; ++section) {
        QPointer<TagManager_TagView> self(this);
        table_->addHeaderWithModel(
            section, [self](UIDynamicHeaderOBJ*, const QVariant& s) -> QWidget* {
                return self ? self->buildHeader(s.toInt()) : nullptr;
            },
            nullptr);
        table_->addCellWithKeptView(section == 0 ? myTagView_.data() : recommendView_.data());
    }
    table_->show();
}

QWidget* TagManager_TagView::buildHeader(int section) {
    const auto theme = PNColor::c();
    auto* header = new QWidget;
    header->resize(width(), int(kHeaderHeight));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_header_bg()).name()));
    const QString title = section == 0 ? (tagType_ == tagTypeValue(TagType::ZeltaAnswer) ? kMyExpertTitle : kMyTitle) : kRecommendTitle;
    auto* label = new QLabel(title, header);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(PNString::color(theme->pn_cell_title()).name()));
    label->setGeometry(10, 0, 300, int(kHeaderHeight));
    if (section == 1 && !TagManagerHandler::isZeltaWithTagType(tagType_)) {
        auto* exchange = new platform::Button(platform::Button::Type::Custom, header);
        exchange->setGeometry(width() - 60, 0, 60, int(kHeaderHeight));
        exchange->setTitleFont(PNFont::fontWithSize(16));
        exchange->setTitle(kExchangeTitle);
        exchange->setTitleColor(PNString::color(theme->pn_common()));
        exchange->onTouchUpInside(platform::guard(this, [this] {
            _onRecommendTagExchange();
        }));
        exchangeButton_ = exchange;
    }
    return header;
}

void TagManager_TagView::initDataComponents() {
    TagManagerHandler& tags = TagManagerHandler::shared();
    // The colours are fetched before any drawing, since buildTagButton() copies them into each
    // chip.
    normalColor_ = tags.tagColorWithTagType(tagType_, true);
    activeColor_ = tags.tagColorWithTagType(tagType_, false);
    tagLogic_ = tags.tagLogic(tagType_);
    if (!tagLogic_) {
        // Without logic both lists are empty, so this shows the placeholder and a recommended area
        // of height 0.
        refreshAllTags();
        return;
    }
    const std::weak_ptr<int> alive = life_;
    tagLogic_->getTagListBy(GetData::data().myUid(), platform::guard(this, [this, alive](const QList<HobbyAndInterestModelBase>& list) {
        if (!alive.lock()) return;
        myTags_ = shared(list);
        // Recommendations already held are kept if the own tags are answered again; after that
        // only the exchange button asks for new ones.
        if (recommendTags_.isEmpty()) getRecommendTagListWithExistTags(myTags_);
        later([this] { refreshMyTags(); });
    }));
}

void TagManager_TagView::getRecommendTagListWithExistTags(const QList<ModelPtr>& tags) {
    if (!tagLogic_) return;
    QStringList ids;
    for (const auto& t : tags) ids << t->strTagId;
    const std::weak_ptr<int> alive = life_;
    tagLogic_->getRecommendTagListBy(recommendCountFor(tagType_), ids, platform::guard(this, [this, alive](const QStringList& names) {
        if (!alive.lock()) return;
        recommendTags_.clear();
        for (const QString& name : names.mid(0, kMaxRecommendShown)) {
            // A recommendation is a bare name with the page's type. No owner tag id is set, so
            // lookups by that id cannot find it.
            auto r = std::make_shared<HobbyAndInterestModelBase>();
            r->strTagName = name;
            r->tagType = tagType_;
            recommendTags_ << r;
        }
        later([this] { refreshRecommendTags(); });
    }));
}

void TagManager_TagView::refreshMyTags() {
    buildButtons(myTagView_, myTags_, false);
    reloadTable();
}

void TagManager_TagView::refreshRecommendTags() {
    buildButtons(recommendView_, recommendTags_, true);
    reloadTable();
}

void TagManager_TagView::refreshAllTags() {
    buildButtons(myTagView_, myTags_, false);
    buildButtons(recommendView_, recommendTags_, true);
    reloadTable();
}

void TagManager_TagView::reloadTable() {
    if (table_) table_->reloadData();
}

void TagManager_TagView::buildButtons(QWidget* area, const QList<ModelPtr>& data, bool isRecommend) {
    if (!area) return;
    // Everything of the area goes: chips, their remove buttons and a placeholder.
    for (QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The old widgets are hidden at once so that they don't show among the new chips, and
        // deleted only from the event loop, because a rebuild may be reached from a handler of one
        // of them.
        child->hide();
        child->deleteLater();
    }
    if (!isRecommend) placeholder_ = nullptr;
    QList<QPointer<TagButton>>& chips = isRecommend ? recommendButtons_ : myButtons_;
    chips.clear();
    for (const ModelPtr& model : data) chips << buildTagButton(model, isRecommend, area);
    // An empty recommended list goes through the layout too, which gives the area height 0. Only
    // an empty list of own tags gets the placeholder.
    if (isRecommend || !data.isEmpty()) {
        layoutButtons(chips, area, false, {});
        return;
    }
    area->setGeometry(0, 0, width(), int(kPlaceholderHeight));
    auto* label = new QLabel(kNoTagText, area);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::fontWithSize(16));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->adjustSize();
    label->move((area->width() - label->width()) / 2, (area->height() - label->height()) / 2);
    label->show();
    placeholder_ = label;
}

// Own chips show the like part and react to a long press; recommended ones do neither. A tap is
// passed to the delegate, except on own chips of the ZeltaProblem type, where it does nothing.
TagButton* TagManager_TagView::buildTagButton(const ModelPtr& model, bool isRecommend, QWidget* area) {
    auto* chip = new TagButton(area);
    chip->setNormalColor(normalColor_);
    chip->setActiveColor(activeColor_);
    chip->setTitleAndLikeSpace(isRecommend ? 0 : -1);
    chip->setIsVisibleLike(!isRecommend);
    // No chip reaches beyond the row.
    chip->setButtonMaxWidth(float(width()) - 2.0f * kSideInset);
    chip->setModel(model);
    QPointer<TagButton> weak(chip);
    if (isRecommend) {
        chip->onTouchUpInside(platform::guard(this, [this, weak] {
            if (weak && delegate_) delegate_->tagViewDidClickRecommendTagButton(this, weak);
        }));
    } else {
        chip->onTouchUpInside(platform::guard(this, [this, weak] {
            if (!weak || tagType_ == tagTypeValue(TagType::ZeltaProblem) || !delegate_) return;
            delegate_->tagViewDidClickMyTagButton(this, weak);
        }));
        chip->setLongPressAction(platform::guard(this, [this](TagButton*) {
            _onLongGestureEvent();
        }));
    }
    chip->show();
    return chip;
}

// Moves the chips to their flow positions, at once or one after another, and calls completion once
// when all are placed. If nothing has to travel, completion runs before this returns.
void TagManager_TagView::layoutButtons(const QList<QPointer<TagButton>>& chips, QWidget* area, bool animated,
                                       std::function<void()> completion) {
    QList<TagButton*> live;
    QList<QSizeF> sizes;
    for (const auto& c : chips) {
        if (!c) continue;
        // Chips already deleted are skipped, so origins are matched by index to live and not to
        // chips.
        live << c;
        sizes << QSizeF(c->size());
    }
    const Flow flow = flowLayout(sizes, float(width()));
    auto pending = std::make_shared<int>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    auto placed = [pending, done] {
        if (--*pending == 0 && *done) (*done)();
    };
    // With two chips travelling the count goes 1, 2, 3; the placed() at the end takes it to 2 and
    // the two finishes to 0. Without the extra one, a chip finishing early could bring it to 0 too
    // soon.
    ++*pending;  // held until every chip has been looked at
    qint64 delayMs = 0;
    const std::weak_ptr<int> alive = life_;
    for (int i = 0; i < live.size(); ++i) {
        TagButton* chip = live[i];
        const QPoint target = flow.origins[i].toPoint();
        const QPoint from = chip->pos();
        // A chip at most 2 away on both axes jumps: (10, 40) to (12, 41) is set directly, while
        // (10, 40) to (13, 40) is animated.
        if (!animated || (std::abs(from.x() - target.x()) <= 2 && std::abs(from.y() - target.y()) <= 2)) {
            chip->move(target);
            continue;
        }
        // Chips travelling further are drawn above the others.
        if (std::abs(from.y() - target.y()) > 0) chip->raise();
        ++*pending;
        ++animating_;
        QPointer<TagButton> weak(chip);
        // Every chip counts as placed, whether its move ran or the page or chip went first.
        const auto settle = platform::guard(this, [this, alive] {
            if (alive.lock()) --animating_;
        });
        auto finish = [settle, placed] {
            settle();
            placed();
        };
        const auto move = platform::guard(this, [this, weak, from, target, finish] {
            platform::Animation::start(
                this, kMoveMs,
                [weak, from, target](double t) {
                    if (weak) weak->move(from + (target - from) * t);
                },
                finish);
        });
        platform::runOnMainAfter(delayMs, [move, weak, finish] {
            if (!move.alive() || !weak) return finish();
            move();
        });
        // Only travelling chips add to the delay, so the first starts at 0, the second after
        // kFollowMs, the third after twice that, however many in between stay put.
        delayMs += kFollowMs;
    }
    const int h = int(std::ceil(flow.height));
    // The area takes its final height while chips may still be moving, and before placed(), so a
    // completion that reloads the table finds the new height.
    area->setGeometry(0, 0, width(), h);
    placed();
}

// Removes the record and the chip from the lists first, then shrinks the chip, and lets the others
// close the gap once it is gone. From the first step on, lookups and layouts no longer see the
// chip, although it is still on screen.
void TagManager_TagView::removeMyTagButton(TagButton* chip) {
    if (!chip) return;
    if (chip->model()) myTags_.removeAll(chip->model());
    myButtons_.removeAll(QPointer<TagButton>(chip));
    chip->detachRemoveButton();
    ++animating_;
    const QRect start = chip->geometry();
    const std::weak_ptr<int> alive = life_;
    QPointer<TagButton> weak(chip);
    auto shrunk = platform::guard(this, [this, alive, weak] {
        if (!alive.lock()) return;
        --animating_;
        if (weak) {
            weak->hide();
            weak->deleteLater();
        }
        // With the last tag gone there is nothing to move up, so the area is rebuilt to show the
        // placeholder.
        if (myTags_.isEmpty()) {
            buildButtons(myTagView_, myTags_, false);
            reloadTable();
            return;
        }
        // The table is reloaded only after the last chip has arrived.
        layoutButtons(myButtons_, myTagView_, true, platform::guard(this, [this, alive] {
            if (alive.lock()) reloadTable();
        }));
    });
    // The page owns the animation, so the others close up even when the chip goes first.
    platform::Animation::start(
        this, kShrinkMs,
        [weak, start](double t) {
            if (!weak) return;
            // Goes from full size at t = 0 to kShrinkScale at t = 1. Were that 0.2, a chip 100
            // wide would be 60 wide at t = 0.5. The centre is kept, so it shrinks on the spot.
            const double scale = 1.0 - (1.0 - kShrinkScale) * t;
            QRectF r(QPointF(0, 0), QSizeF(start.width() * scale, start.height() * scale));
            r.moveCenter(QRectF(start).center());
            weak->setGeometry(r.toRect());
        },
        shrunk);
}

TagButton* TagManager_TagView::myButtonWithOwnerTagId(const QString& ownerTagId) const {
    // Records without an owner tag id would all match an empty one, so an empty id finds nothing.
    if (ownerTagId.isEmpty()) return nullptr;
    for (const auto& chip : myButtons_)
        if (chip && chip->model() && chip->model()->strOwnerTagId == ownerTagId) return chip;
    return nullptr;
}

// Replaces the record with the same owner tag id in its place, or appends the entry; one without
// an id is always appended. Nothing is redrawn here: until the next refresh an existing chip keeps
// the old record object.
void TagManager_TagView::takeMyTag(const HobbyAndInterestModelBase& entry) {
    auto record = std::make_shared<HobbyAndInterestModelBase>(entry);
    if (!entry.strOwnerTagId.isEmpty()) {
        for (ModelPtr& held : myTags_) {
            if (held && held->strOwnerTagId == entry.strOwnerTagId) {
                held = record;
                return;
            }
        }
    }
    myTags_ << record;
}

// The loop ends because removeMyTagButton() takes each chip out of myButtons_ at once, before its
// animation. An empty id is turned away, or it would remove every record that has none.
void TagManager_TagView::removeMyEntry(const QString& ownerTagId) {
    if (ownerTagId.isEmpty()) return;
    while (TagButton* shown = myButtonWithOwnerTagId(ownerTagId)) removeMyTagButton(shown);
    // Records not drawn yet (a refresh still to come) go too.
    myTags_.removeIf([&](const ModelPtr& t) { return t && t->strOwnerTagId == ownerTagId; });
}

void TagManager_TagView::updateMyTagsFromLocal() {
    if (!tagLogic_) return;
    // The records change at once but the chips only when the queued refresh runs, so for a moment
    // the two can differ.
    myTags_ = shared(tagLogic_->getTagListFromDbBy(GetData::data().myUid()));
    later(platform::guard(this, [this] {
        refreshMyTags();
    }));
}

void TagManager_TagView::_onAddTagButtonClickEvent() {
    const QString text = inputView_ ? inputView_->tagTextFiled()->text() : QString();
    if (text.isEmpty() || !delegate_) return;
    delegate_->tagViewDidClickAddTagName(this, text);
}

void TagManager_TagView::_onRecommendTagExchange() { getRecommendTagListWithExistTags(myTags_); }

// A long press on one chip puts remove buttons on all own chips. Pressing one only tells the
// delegate; the chip stays until the page is told to remove it.
void TagManager_TagView::_onLongGestureEvent() {
    for (const auto& chip : myButtons_) {
        if (!chip) continue;
        chip->attachRemoveButtonWithTarget(platform::guard(this, [this](TagButton* c) {
            if (delegate_) delegate_->tagViewDidRemoveMyTagButton(this, c);
        }));
    }
}

void TagManager_TagView::_onTapGesture(const QPoint& globalPos) {
    // Remove buttons are attached and detached for all chips together, so the first chip's status
    // stands for the rest.
    if (myButtons_.isEmpty() || !myButtons_.first() || !myButtons_.first()->removeStatus()) return;
    for (const auto& chip : myButtons_) {
        // A tap that belongs to a chip leaves the remove buttons on; only a tap beside all of them
        // ends the removing state.
        if (chip && chip->isContainsGestureRecognizerLocation(QPointF(globalPos), nullptr)) return;
    }
    for (const auto& chip : myButtons_) {
        if (chip) chip->detachRemoveButton();
    }
}

// Walks up the parents, so whatever is nested in the page counts, the input bar's drop-down
// included.
bool TagManager_TagView::isOnPage(QObject* target) const {
    for (QObject* o = target; o; o = o->parent())
        if (o == this) return true;
    return false;
}

bool TagManager_TagView::eventFilter(QObject* watched, QEvent* event) {
    // A tap anywhere on the page, whatever takes it; the touch still goes where it was going.
    if (event->type() == QEvent::MouseButtonPress && isOnPage(watched)) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            // Global positions are kept because press and release may reach different widgets,
            // each with its own coordinates.
            pressPos_ = e->globalPosition().toPoint();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && pressed_ && isOnPage(watched)) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Qt may offer one release to several widgets up the parent chain, and the filter sees
            // each offer; clearing the flag at the first keeps a tap from being handled twice.
            pressed_ = false;
            const QPoint at = e->globalPosition().toPoint();
            // The distance is the sum of both axes: 6 across and 4 down make 10, still a tap,
            // while 6 and 5 make 11, a drag.
            if ((at - pressPos_).manhattanLength() <= kTapSlop) _onTapGesture(at);
        }
    }
    return false;
}
