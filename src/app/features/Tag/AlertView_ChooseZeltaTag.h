#pragma once
// The alert in which the user picks one of another user's Q&A expert tags (from the local
// table) to like or review it: a heading, the tags as chips (scrolling when they pass the
// screen), and "取消". A tapped chip's entry goes to the chosen block and the alert hides.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "stores/HobbyAndInterestModelBase.h"
#include "uikit/AlertView_Base.h"

class TagButton;
namespace platform {
class ScrollView;
}

class AlertView_ChooseZeltaTag : public AlertView_Base {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    static inline const QString kHeading = QStringLiteral("请选择一个标签点赞或评论");
    static inline const QString kCancelTitle = QStringLiteral("取消");
    static constexpr double kChipHeight = 35;
    static constexpr double kChipSpace = 8;

    explicit AlertView_ChooseZeltaTag(const QString& uid, QWidget* parent = nullptr);
    // Made and shown at once.
    static AlertView_ChooseZeltaTag* alertWithUid(const QString& uid);

    std::function<void(const ModelPtr&)> chosen() const { return chosen_; }
    void setChosen(std::function<void(const ModelPtr&)> block) { chosen_ = std::move(block); }

    platform::ScrollView* scrollView() const { return scroll_; }
    const QList<QPointer<TagButton>>& chips() const { return chips_; }

    void _onTagButtonClickEvent(TagButton* chip);

private:
    void _initViewWithUid(const QString& uid);

    std::function<void(const ModelPtr&)> chosen_;
    platform::ScrollView* scroll_ = nullptr;
    QList<QPointer<TagButton>> chips_;
};
