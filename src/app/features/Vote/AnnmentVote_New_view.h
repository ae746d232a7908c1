#pragma once
// The vote's pages: text options or picture options, at least two, and under "更多设置" the
// "最多选几项" stepper, which never goes past the number of options.
#include "AnnmentPoll_New_View.h"

#include "uikit/NumberInputView.h"

class AnnmentVote_New_view : public AnnmentPoll_New_View {
    Q_OBJECT
public:
    static inline const QString kTooManyText = QStringLiteral("最多选项个数已经超出您添加的选项数");
    static inline const QString kTooFewText = QStringLiteral("最少选1项");

    AnnmentVote_New_view(const QRectF& frame, Options options, QWidget* parent = nullptr);
    static Kind voteKind();

    // The stepper, made the first time the "更多设置" rows show.
    NumberInputArrowView* allowSelectNo() const { return allowSelectNo_; }
    void _handleAllowNumberChanged();

protected:
    void addKindSettingRows() override;
    void addKindKeys(QVariantMap& definition) const override;
    void willReload() override;

private:
    QPointer<NumberInputArrowView> allowSelectNo_;
};

class AnnmentVote_NewText_View : public AnnmentVote_New_view {
    Q_OBJECT
public:
    explicit AnnmentVote_NewText_View(const QRectF& frame, QWidget* parent = nullptr)
        : AnnmentVote_New_view(frame, Options::Text, parent) {}
};

class AnnmentVote_NewImage_View : public AnnmentVote_New_view {
    Q_OBJECT
public:
    explicit AnnmentVote_NewImage_View(const QRectF& frame, QWidget* parent = nullptr)
        : AnnmentVote_New_view(frame, Options::Picture, parent) {}
};
