#pragma once
// The panel at the top of one tab of the tag map: the signed-in user's own tags of the tab's
// type as check chips (the checked ones are what the map searches for, kept in front), folded
// to its first row or unfolded to all, "+新增标签" when the user has none, and a tool bar with
// the map's result line and the button that lists the people found. It reports every choice to
// its delegate (the map), which runs the search; it stores nothing itself.
//
// Built when its tab is first shown: the local tags at once (read on the pool, applied on the
// main thread while the panel lives), then again after the server's list has been stored.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include <memory>

#include "Logic/HobbyAndIntrestBaseLogic.h"
#include "uikit/PNPageTabBar.h"

class QLabel;
class TagButton;
class TagMap_TagView;
namespace platform {
class Animation;
class Button;
}

class TagMap_TagViewDelegate {
public:
    virtual ~TagMap_TagViewDelegate() = default;
    virtual void tagViewDidSelectTagButton(TagMap_TagView*, TagButton*) {}
    virtual void tagViewDidDeselectTagButton(TagMap_TagView*, TagButton*) {}
    virtual void tagViewDidClickNewTagButton(TagMap_TagView*, platform::Button*) {}
    virtual void tagViewDidClickArrowButton(TagMap_TagView*, platform::Button*) {}
    virtual void tagViewDidClickUserListButton(TagMap_TagView*, platform::Button*) {}
    virtual void tagViewDidUpdatedata(TagMap_TagView*) {}
};

class TagMap_TagView : public PNPageTabBarContent {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;

    static constexpr double kToolBarHeight = 35;
    static constexpr double kFoldedHeight = 45;
    static constexpr double kEmptyHeight = 70;
    static constexpr double kChipHeight = 30;
    static constexpr double kArrowWidth = 30;
    static constexpr double kArrowHeight = 55;
    static constexpr int kFoldMs = 300;
    static inline const QString kNoTagText = QStringLiteral("您还没有设置任何标签");
    static inline const QString kNewTagTitle = QStringLiteral("+新增标签");
    static inline const QString kNoChoiceText = QStringLiteral("没有选择标签");

    TagMap_TagView(const QRectF& frame, qint64 tagType, QWidget* parent = nullptr);

    void viewLoaded() override;

    // A list replaces the chips (chosen ones first); nothing for nullopt.
    void setTagModels(const std::optional<HobbyAndIntrestBaseLogic::TagList>& models);
    const QList<ModelPtr>& tagModels() const { return tagModels_; }
    // The user's entries of the type as stored now.
    void updateTagsFromLocal();
    // The checked chips in display order.
    QList<TagButton*> selectedItems() const;

    bool loaded() const { return loaded_; }
    qint64 tagType() const { return tagType_; }
    HobbyAndIntrestDelegate* tagLogic() const { return tagLogic_; }
    TagMap_TagViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TagMap_TagViewDelegate* d) { delegate_ = d; }
    QLabel* remindLbl() const { return remindLbl_; }
    QWidget* toolView() const { return toolView_; }
    platform::Button* arrowButton() const { return arrowBtn_; }
    platform::Button* userListButton() const { return userListBtn_; }
    platform::Button* newTagButton() const { return newTagBtn_; }
    const QList<QPointer<TagButton>>& tagButtons() const { return tagButtons_; }
    // The height the chips take unfolded, tool bar not counted.
    double totalHeight() const { return totalHeight_; }
    bool isUnfolded() const;

    // What the fold button and a chip's tap do.
    void _onArrowButtonClickEvent();
    void _onTagButtonClickEvent(TagButton* chip);

private:
    void _initWithTagType(qint64 tagType);
    void _relayout();
    void _buildViewForNoneTag();
    void _buildViewForTagButtons();
    void _layoutViewForTagButtons();
    void _expand(bool unfold, bool animated);
    void _modifyHeight(double height, bool animated);
    bool chipsCheckable() const;

    qint64 tagType_ = 0;
    bool loaded_ = false;
    HobbyAndIntrestDelegate* tagLogic_ = nullptr;
    TagMap_TagViewDelegate* delegate_ = nullptr;
    QList<ModelPtr> tagModels_;
    QList<QPointer<TagButton>> tagButtons_;
    QColor normalColor_, activeColor_;
    double totalHeight_ = kFoldedHeight;
    QWidget* toolView_ = nullptr;
    QLabel* remindLbl_ = nullptr;
    platform::Button* userListBtn_ = nullptr;
    platform::Button* arrowBtn_ = nullptr;
    bool unfolded_ = false;
    QPointer<QWidget> emptyView_;
    QPointer<platform::Button> newTagBtn_;
    std::shared_ptr<platform::Animation> fold_;
};
