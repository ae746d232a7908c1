/*
 * Builds the tag screen when its view loads and then answers what its pages ask. One type gives a
 * single page filling the view; several give a tab bar holding one page each. A tap comes in as a
 * tagViewDid... call, goes on to the tag logic of that page, and the answer is written back into
 * the same page. The answers hold the page through a QPointer, so one that arrives after the page
 * is deleted does nothing. The type, the type list and the volunteer mode have to be set before
 * the view loads.
 */
#include "TagManager_ViewController.h"

#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagManager_InputView.h"
#include "features/Tag/TagReview_ViewController.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Dispatch.h"
#include "foundation/TagKind.h"

const QString TagManager_ViewController::kDuplicateText = QStringLiteral("已经添加过该标签");
const QString TagManager_ViewController::kMyTagsTitle = QStringLiteral("我的标签");
const QString TagManager_ViewController::kTutorTitle = QStringLiteral("家教标签管理");

TagManager_ViewController::TagManager_ViewController(QObject* parent) : BaseViewController(parent) {}

TagManager_ViewController::~TagManager_ViewController() = default;

// Hobby stands alone; any other type gives the adept and need pair, so a screen opened for need
// has two tabs with need as the second.
QList<qint64> TagManager_ViewController::defaultTagTypes(qint64 tagType) {
    return tagType == tagTypeValue(TagType::Hobby) ? tagTypeValues({TagType::Hobby})
                                                   : tagTypeValues({TagType::Adept, TagType::Need});
}

void TagManager_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    initTabPageBarComponents();
    // A type in neither group leaves the title as it was.
    if (TagManagerHandler::isZeltaWithTagType(tagType_)) {
        setTitle(kMyTagsTitle);
    } else if (TagManagerHandler::isTutorWithTagType(tagType_)) {
        setTitle(kTutorTitle);
    }
}

void TagManager_ViewController::initTabPageBarComponents() {
    if (tagTypes_.isEmpty()) tagTypes_ = defaultTagTypes(tagType_);
    // The early return means that either hobbyView_ or tabPageBar_ is set, not both; pages() and
    // _tagViewForCurrent() build on that. Without a bar the page has to be loaded and shown by
    // hand.
    if (tagTypes_.size() == 1) {
        hobbyView_ = new TagManager_TagView(viewFrame(), tagTypes_.first(), view());
        hobbyView_->setDelegate(this);
        hobbyView_->loadIfNeeded();
        hobbyView_->show();
        return;
    }
    tabPageBar_ = new PNPageTabBar(QRectF(0, 0, viewWidth(), kTabBarHeight), view());
    TagManagerHandler& tags = TagManagerHandler::shared();
    for (const qint64 type : tagTypes_) {
        auto* page = new TagManager_TagView(QRectF(0, 0, viewWidth(), viewHeight() - kTabBarHeight), type);
        page->setDelegate(this);
        auto* item = new PNPageTabBarItem(tags.tagStringByAppendPrefixWithTagType(type));
        item->setContentView(page);
        tabPageBar_->addItem(item);
    }
    // Selecting needs the items in place, so it follows the loop that adds them. With types
    // {adept, need} and tagType_ need, i = 1 is selected; a type missing from the list selects
    // nothing here.
    for (qsizetype i = 0; i < tagTypes_.size(); ++i) {
        if (tagTypes_[i] == tagType_) {
            tabPageBar_->selectItemWithIndex(i, false, true);
            break;
        }
    }
    tabPageBar_->relayout();
    tabPageBar_->show();
}

QList<TagManager_TagView*> TagManager_ViewController::pages() const {
    QList<TagManager_TagView*> out;
    if (hobbyView_) out << hobbyView_;
    if (tabPageBar_) {
        for (PNTabBarItem* item : tabPageBar_->items()) {
            auto* pageItem = qobject_cast<PNPageTabBarItem*>(item);
            if (auto* page = pageItem ? qobject_cast<TagManager_TagView*>(pageItem->contentView()) : nullptr) out << page;
        }
    }
    return out;
}

TagManager_TagView* TagManager_ViewController::_tagViewForCurrent() const {
    if (hobbyView_) return hobbyView_;
    if (!tabPageBar_) return nullptr;
    const auto& items = tabPageBar_->items();
    const qint64 index = tabPageBar_->selectedIndex();
    // The range is checked before the cast below: an index of -1 would turn into a huge size_t.
    if (index < 0 || index >= qint64(items.size())) return nullptr;
    auto* item = qobject_cast<PNPageTabBarItem*>(items[size_t(index)]);
    return item ? qobject_cast<TagManager_TagView*>(item->contentView()) : nullptr;
}

// Compares exactly, case included, against the list the current page holds in memory. Before the
// view has loaded there is no page and the answer is false.
bool TagManager_ViewController::_isExistTagWithTagName(const QString& name) const {
    TagManager_TagView* page = _tagViewForCurrent();
    if (!page) return false;
    for (const auto& t : page->myTags())
        if (t && t->strTagName == name) return true;
    return false;
}

void TagManager_ViewController::tagViewDidClickAddTagName(TagManager_TagView* page, const QString& name) {
    if (_isExistTagWithTagName(name)) {
        ShareMethodsClient::showAlertBy(kDuplicateText);
        return;
    }
    if (!page || !page->tagLogic()) return;
    QPointer<TagManager_TagView> weak(page);
    page->tagLogic()->addTagBy(name, [weak](const std::optional<HobbyAndInterestModelBase>& added) {
        // An empty answer leaves the typed text in the input, so the user can try again without
        // retyping it.
        if (!weak || !added) return;
        weak->takeMyTag(*added);
        if (TagManager_InputView* input = weak->tagInputView()) input->tagTextFiled()->setText(QString());
        // The refresh runs as a separate main queue task after this answer has returned. The page
        // can go in between, hence the second check of weak.
        platform::runOnMain([weak] {
            if (weak) weak->refreshMyTags();
        });
    });
}

void TagManager_ViewController::tagViewDidClickRecommendTagButton(TagManager_TagView* page, TagButton* chip) {
    if (!page || !chip || !chip->model()) return;
    const QString name = chip->model()->strTagName;
    if (_isExistTagWithTagName(name)) {
        ShareMethodsClient::showAlertBy(kDuplicateText);
        return;
    }
    if (!page->tagLogic()) return;
    QPointer<TagManager_TagView> weak(page);
    // The record is kept by shared pointer because the chip may be rebuilt before the answer
    // comes. The removal below compares pointers, so it takes out this very record and not another
    // one with the same name.
    const TagButton::ModelPtr recommended = chip->model();
    page->tagLogic()->addTagBy(name, [weak, recommended](const std::optional<HobbyAndInterestModelBase>& added) {
        if (!weak || !added) return;
        weak->takeMyTag(*added);
        weak->recommendTags().removeAll(recommended);
        platform::runOnMain([weak] {
            if (weak) weak->refreshAllTags();
        });
    });
}

// The review screen gets the chip's own record and the logic of the page, so both screens work on
// the same tag.
void TagManager_ViewController::tagViewDidClickMyTagButton(TagManager_TagView* page, TagButton* chip) {
    if (!page || !chip || !chip->model()) return;
    auto* screen = new TagReview_ViewController;
    screen->setTagModel(chip->model());
    screen->setTagLogic(page->tagLogic());
    screen->setIsVolunteerMode(isVolunteerMode_);
    // What changed there (self-assessment, counts) shows on the chips.
    QPointer<TagManager_TagView> weak(page);
    screen->setBackCallback([weak](BaseViewController*) {
        if (weak) weak->updateMyTagsFromLocal();
    });
    pushViewController(screen, true);
}

void TagManager_ViewController::tagViewDidRemoveMyTagButton(TagManager_TagView* page, TagButton* chip) {
    if (!page || !chip || !chip->model() || !page->tagLogic()) return;
    QPointer<TagManager_TagView> weakPage(page);
    QPointer<TagButton> weakChip(chip);
    // The id is copied now, as the chip and its model may be gone when the answer arrives.
    const QString ownerTagId = chip->model()->strOwnerTagId;
    page->tagLogic()->removeTagBy(ownerTagId, [weakPage, weakChip, ownerTagId](const auto&) {
        if (!weakPage) return;
        // The own chips may have been rebuilt meanwhile (the server's list came in): the entry
        // is gone on the server, so whatever chip now shows it goes.
        if (weakChip) weakPage->removeMyTagButton(weakChip);
        // Runs even after the chip was removed above, to catch a rebuilt chip or a second record
        // with the same id.
        weakPage->removeMyEntry(ownerTagId);
    });
}
