#pragma once
// The summary at the top of a tag entry's review screen: the owner's self-assessment (cut at
// 60 points, "无" when empty) over the like, dislike and review counts; a Q&A entry shows only
// likes and reviews on a 50-point bar. Taps go to the delegate; a like or dislike that went
// through floats a "+1" from its count.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

#include "stores/HobbyAndInterestModelBase.h"

class QLabel;
class TagReview_MyReviewView;
namespace platform {
class Button;
}

class MyReviewViewDelegate {
public:
    virtual ~MyReviewViewDelegate() = default;
    virtual void myReviewViewClickGood(TagReview_MyReviewView* view) = 0;
    virtual void myReviewViewClickBad(TagReview_MyReviewView* view) = 0;
    virtual void myReviewViewClickModify(TagReview_MyReviewView* view) = 0;
};

class TagReview_MyReviewView : public QWidget {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    static constexpr double kEvaluateMaxHeight = 60;
    static constexpr double kZeltaBarHeight = 50;
    static inline const QString kNoEvaluateText = QStringLiteral("无");

    explicit TagReview_MyReviewView(const QRectF& frame, QWidget* parent = nullptr);

    ModelPtr model() const { return model_; }
    // A missing record, or the one shown, is ignored; another is laid out.
    void setModel(const ModelPtr& model);
    // setModel, then "+1" over the like (isGood) or the dislike count.
    void updateTagModel(const ModelPtr& model, bool isGood);
    MyReviewViewDelegate* delegate() const { return delegate_; }
    void setDelegate(MyReviewViewDelegate* d) { delegate_ = d; }

    QLabel* evaluateLabel() const { return evaluateLbl_; }
    platform::Button* modifyButton() const { return modifyBtn_; }
    platform::Button* goodButton() const { return goodBtn_; }
    platform::Button* badButton() const { return badBtn_; }
    platform::Button* msgButton() const { return msgBtn_; }
    QLabel* goodLabel() const { return goodLbl_; }
    QLabel* badLabel() const { return badLbl_; }
    QLabel* msgLabel() const { return msgLbl_; }
    // The float of the last update, while it lives.
    QLabel* plusLabel() const { return plus_; }

    void _onButtonClickEvent();
    void _onGoodButtonClickEvent();
    void _onBadButtonClickEvent();

private:
    void _reloadWithTagModel(const HobbyAndInterestModelBase& model);

    ModelPtr model_;
    MyReviewViewDelegate* delegate_ = nullptr;
    QLabel* evaluateLbl_ = nullptr;
    platform::Button* modifyBtn_ = nullptr;
    platform::Button* goodBtn_ = nullptr;
    platform::Button* badBtn_ = nullptr;
    platform::Button* msgBtn_ = nullptr;
    QLabel* goodLbl_ = nullptr;
    QLabel* badLbl_ = nullptr;
    QLabel* msgLbl_ = nullptr;
    QPointer<QLabel> plus_;
};
