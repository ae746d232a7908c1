#pragma once
// The screen on which the user manages his own tags of one or more types: one tag page per type
// (TagManager_TagView), under a page tab bar when there are several. It carries out what its
// pages ask: add a typed or a recommended name, remove an own tag, open an own tag's reviews.
// All server work goes through the tag logic of the page's type, which also keeps the local
// tables the opener reads again in its back callback.
//
//   auto* vc = new TagManager_ViewController;
//   vc->setTagType(tagTypeValue(TagType::Hobby));
//   vc->setBackCallback([](BaseViewController*) { reloadMyList(); });
//   BaseViewController::pushViewController(vc, "兴趣爱好标签管理");
#include <QtCore/QList>
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "features/Tag/TagManager_TagView.h"
#include "foundation/TagKind.h"

class PNPageTabBar;

class TagManager_ViewController : public BaseViewController, public TagManager_TagViewDelegate {
    Q_OBJECT
public:
    static constexpr double kTabBarHeight = 40;
    static const QString kDuplicateText;  // "已经添加过该标签"
    static const QString kMyTagsTitle;    // "我的标签" (types 6 and 7)
    static const QString kTutorTitle;     // "家教标签管理"

    explicit TagManager_ViewController(QObject* parent = nullptr);
    ~TagManager_ViewController() override;

    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 type) { tagType_ = type; }
    // Empty until set or until the screen takes its default at load.
    const QList<qint64>& tagTypes() const { return tagTypes_; }
    void setTagTypes(const QList<qint64>& types) { tagTypes_ = types; }
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }
    // The types shown when none were set: [1] for the hobby type, else adept then need.
    static QList<qint64> defaultTagTypes(qint64 tagType);

    PNPageTabBar* tabPageBar() const { return tabPageBar_; }
    // Every page, in tab order.
    QList<TagManager_TagView*> pages() const;
    // The page the user sees.
    TagManager_TagView* _tagViewForCurrent() const;
    // Whether one of the current page's own tags carries exactly this name.
    bool _isExistTagWithTagName(const QString& name) const;

    void tagViewDidClickAddTagName(TagManager_TagView* page, const QString& name) override;
    void tagViewDidClickRecommendTagButton(TagManager_TagView* page, TagButton* chip) override;
    void tagViewDidClickMyTagButton(TagManager_TagView* page, TagButton* chip) override;
    void tagViewDidRemoveMyTagButton(TagManager_TagView* page, TagButton* chip) override;

protected:
    void viewDidLoad() override;

private:
    void initTabPageBarComponents();

    qint64 tagType_ = tagTypeValue(TagType::Hobby);
    QList<qint64> tagTypes_;
    bool isVolunteerMode_ = false;
    QPointer<PNPageTabBar> tabPageBar_;
    QPointer<TagManager_TagView> hobbyView_;
};
