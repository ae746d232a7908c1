#pragma once
// The sign-up composer (kind 8): the compose base without its input bar and, in its place, a
// form with the title, the explanation, an optional main picture and "更多设置" (the most
// people who may sign up, the end time and who sees the results).
#include <QtCore/QPointer>

#include "features/AnnouncementCompose/Annment_New_VC.h"
#include "features/Vote/Annment_PageNew_View.h"
#include "uikit/NumberInputView.h"

class NumberInputArrowView;

// The form of the sign-up composer.
class AnnmentBaoming_Form : public Annment_PageNew_View {
    Q_OBJECT
public:
    static inline const QString kNoLimitText = QStringLiteral("不限");
    static inline const QString kTooFewText = QStringLiteral("最少有1人报名");

    explicit AnnmentBaoming_Form(const QRectF& frame, QWidget* parent = nullptr);

    void viewLoaded() override;
    void reloadView() override;

    NumberInputArrowView* maxBaomingCount() const { return maxBaomingCount_; }
    unsigned visibleType() const { return visibleType_; }
    void setVisibleType(unsigned code) { visibleType_ = code; }
    static QString resultVisibleText(unsigned code);
    QVariant signup_close_item() const;

    // Checks the form in order; the first problem is shown as a toast in the middle and
    // answers false. On success definition() holds the sign-up as it is sent.
    bool buildBaomingModel();
    QVariantMap definition() const { return definition_; }

    void displayResultDisplayWithCell(platform::TableViewCell* cell);
    void _handleMaxBaomingNumberChanged();

private:
    void addLimitRow();

    QPointer<NumberInputArrowView> maxBaomingCount_;
    unsigned visibleType_ = 2;
    QVariantMap definition_;
};

class Annment_NewBaoming_VC : public Annment_New_VC {
    Q_OBJECT
public:
    using Annment_New_VC::Annment_New_VC;
    quint64 msgType() const override { return 8; }

    AnnmentBaoming_Form* form() const { return form_; }
    void handleSubmit() override;
    // The base's handling, then the validity end as the form's default end time.
    void handleSettingViewStatusChanged();

protected:
    void viewDidLoad() override;

private:
    QPointer<AnnmentBaoming_Form> form_;
};
