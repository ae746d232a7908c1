#pragma once
// The owner's review switch of a tag entry: one row "不可被评论" whose switch forbids (on) or
// allows (off) reviews. A switch the server did not take returns to the entry's stored state.
// The answered entry is tagModel() when the screen goes back.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "stores/HobbyAndInterestModelBase.h"

class PNSwitch;

class TagReviewSetting_ViewController : public BaseViewController {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    static inline const QString kRowTitle = QStringLiteral("不可被评论");

    explicit TagReviewSetting_ViewController(QObject* parent = nullptr);

    ModelPtr tagModel() const { return tagModel_; }
    void setTagModel(const ModelPtr& model) { tagModel_ = model; }
    PNSwitch* reviewSwitch() const { return switch_; }

    void _onSwitchAction();

protected:
    void viewDidLoad() override;

private:
    ModelPtr tagModel_;
    QPointer<PNSwitch> switch_;
};
