#pragma once
// One page of the tag management screen: the page of one tag type. The new-tag input at the
// top; below it a table of two sections, the user's own tags and the tags recommended to him,
// each one row holding an area of chips laid out in rows. A long press (or right-click) on an
// own chip puts every own chip into remove mode; a tap beside them ends it. Every tap that
// means an action goes to the delegate (the management screen), which carries it out and
// tells the page to refresh.
//
// The page loads itself the first time it is shown (viewLoaded). Answers of the tag logic for
// a page that is gone are dropped; chip animations run on the platform clock.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include <functional>
#include <memory>

#include "features/Tag/TagButton.h"
#include "uikit/PNPageTabBar.h"

class HobbyAndIntrestBaseLogic;
class TagManager_InputView;
class TagManager_TagView;
class UIDynamicTableView;
class QLabel;
namespace platform {
class Button;
}

// What a page asks of its screen; every operation is optional.
class TagManager_TagViewDelegate {
public:
    virtual ~TagManager_TagViewDelegate() = default;
    virtual void tagViewDidClickAddTagName(TagManager_TagView* page, const QString& name) {}
    virtual void tagViewDidClickRecommendTagButton(TagManager_TagView* page, TagButton* chip) {}
    virtual void tagViewDidClickMyTagButton(TagManager_TagView* page, TagButton* chip) {}
    virtual void tagViewDidRemoveMyTagButton(TagManager_TagView* page, TagButton* chip) {}
};

class TagManager_TagView : public PNPageTabBarContent {
    Q_OBJECT
public:
    using ModelPtr = TagButton::ModelPtr;

    static constexpr double kInputHeight = 50;
    static constexpr double kHeaderHeight = 30;
    static constexpr float kSideInset = 15;    // x of a row's first chip
    static constexpr float kTopInset = 10;     // y of the first row
    static constexpr float kChipGap = 15;      // between chips of a row
    static constexpr float kRowGap = 10;       // between rows
    static constexpr float kBottomInset = 15;  // below the last row
    static constexpr float kPlaceholderHeight = 50;
    static constexpr int kMoveMs = 300;
    static constexpr int kFollowMs = 100;  // between two chips' moves
    static constexpr int kShrinkMs = 300;
    static constexpr double kShrinkScale = 0.05;
    // Recommendations asked for: all of them for the Q&A types, else this many.
    static constexpr qint64 kRecommendCount = 10;
    // At most this many recommended chips are shown, whatever the server sends.
    static constexpr qsizetype kMaxRecommendShown = 100;
    static const QString kMyTitle;         // "我的标签"
    static const QString kMyExpertTitle;   // type 7's own header
    static const QString kRecommendTitle;  // "推荐标签"
    static const QString kExchangeTitle;   // "换一批"
    static const QString kNoTagText;       // "您还没有添加标签"

    TagManager_TagView(const QRectF& frame, qint64 tagType, QWidget* parent = nullptr);
    ~TagManager_TagView() override;

    // --- The pure flow layout ---
    struct Flow {
        QList<QPointF> origins;  // each chip's top-left corner
        float height = 0;        // the area's height: last chip's bottom + 15, or 0
    };
    // Rows from x 15, y 10, chips 15 apart and rows 10 apart, within the page width less 30;
    // a chip that does not fit starts a new row unless it is the first of its row.
    static Flow flowLayout(const QList<QSizeF>& sizes, float pageWidth);
    // The recommendation count asked for on a page of the type (-1: all).
    static qint64 recommendCountFor(qint64 tagType);

    qint64 tagType() const { return tagType_; }
    HobbyAndIntrestBaseLogic* tagLogic() const { return tagLogic_; }
    TagManager_TagViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TagManager_TagViewDelegate* d) { delegate_ = d; }
    QColor normalColor() const { return normalColor_; }
    QColor activeColor() const { return activeColor_; }
    QList<ModelPtr>& myTags() { return myTags_; }
    QList<ModelPtr>& recommendTags() { return recommendTags_; }
    TagManager_InputView* tagInputView() const { return inputView_; }
    UIDynamicTableView* tagTableView() const { return table_; }

    // The chips and areas shown, for the screen and for tests.
    const QList<QPointer<TagButton>>& myButtons() const { return myButtons_; }
    const QList<QPointer<TagButton>>& recommendButtons() const { return recommendButtons_; }
    QWidget* myTagView() const { return myTagView_; }
    QWidget* recommendView() const { return recommendView_; }
    // The placeholder of an own area without chips, while shown.
    QLabel* placeholderLabel() const { return placeholder_; }
    // The last "换一批" button built (none on Q&A pages).
    platform::Button* exchangeButton() const { return exchangeButton_; }
    // Chips moving or shrinking now.
    bool isAnimating() const { return animating_ > 0; }

    void viewLoaded() override;
    void refreshMyTags();
    void refreshRecommendTags();
    void refreshAllTags();
    // Takes the chip and its record away, shrinking it, and closes up the others.
    void removeMyTagButton(TagButton* chip);
    // The own chip showing the entry with this id, if one is shown.
    TagButton* myButtonWithOwnerTagId(const QString& ownerTagId) const;
    // Takes an entry the server answered an add with: one record (and chip) per entry, however
    // often and in whatever order the answers come; the record held for it is replaced.
    void takeMyTag(const HobbyAndInterestModelBase& entry);
    // The entry is gone on the server: every chip and record of it goes.
    void removeMyEntry(const QString& ownerTagId);
    // The own tags from the local table, then a refresh.
    void updateMyTagsFromLocal();

    // What the page's taps do.
    void _onAddTagButtonClickEvent();
    void _onRecommendTagExchange();
    void _onLongGestureEvent();
    // A tap anywhere on the page, at the global point.
    void _onTapGesture(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initTableViewComponents();
    void initDataComponents();
    void getRecommendTagListWithExistTags(const QList<ModelPtr>& tags);
    void buildButtons(QWidget* area, const QList<ModelPtr>& data, bool isRecommend);
    TagButton* buildTagButton(const ModelPtr& model, bool isRecommend, QWidget* area);
    void layoutButtons(const QList<QPointer<TagButton>>& chips, QWidget* area, bool animated,
                       std::function<void()> completion);
    QWidget* buildHeader(int section);
    void reloadTable();
    // Runs the task on the main queue while the page lives.
    void later(std::function<void()> task);
    bool isOnPage(QObject* target) const;

    qint64 tagType_;
    HobbyAndIntrestBaseLogic* tagLogic_ = nullptr;
    TagManager_TagViewDelegate* delegate_ = nullptr;
    QColor normalColor_, activeColor_;
    QList<ModelPtr> myTags_;
    QList<ModelPtr> recommendTags_;
    QList<QPointer<TagButton>> myButtons_;
    QList<QPointer<TagButton>> recommendButtons_;
    TagManager_InputView* inputView_ = nullptr;
    UIDynamicTableView* table_ = nullptr;
    QPointer<QWidget> myTagView_;
    QPointer<QWidget> recommendView_;
    QPointer<QLabel> placeholder_;
    QPointer<platform::Button> exchangeButton_;
    int animating_ = 0;
    bool pressed_ = false;
    QPoint pressPos_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
