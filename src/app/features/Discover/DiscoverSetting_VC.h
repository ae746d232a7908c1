#pragma once
// The discover tab's subscription settings ("应用列表"): every top-level application, enabled
// or not, with a switch that subscribes the user to it or cancels it on the server. The
// stored record changes once the server accepts; the tab follows at its next showing.
#include <QtCore/QString>

#include <functional>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/UITableViewCellEx.h"

class CD_Application;
class PNAvatarView;
class PNSwitch;
class QLabel;

struct DiscoverSettingModel {
    QString imageName, imageUrl, titleName, describe;
    bool selected = false;
};

class DiscoverSetting_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    using SwitchCallback = std::function<void(DiscoverSetting_Cell*)>;
    explicit DiscoverSetting_Cell(QWidget* parent = nullptr);

    const DiscoverSettingModel& model() const { return model_; }
    void setModel(const DiscoverSettingModel& model);
    PNSwitch* pnswitch() const { return pnswitch_; }
    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* descLbl() const { return descLbl_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    void setSwitchCallback(SwitchCallback cb) { switchCallback_ = std::move(cb); }
    const std::shared_ptr<CD_Application>& app() const { return app_; }
    void setApp(const std::shared_ptr<CD_Application>& app) { app_ = app; }
    void _handleSwitch();

private:
    DiscoverSettingModel model_;
    std::shared_ptr<CD_Application> app_;  // the row's record (its userObj)
    PNAvatarView* avatarView_ = nullptr;
    QLabel* titleLbl_ = nullptr;
    QLabel* descLbl_ = nullptr;
    PNSwitch* pnswitch_ = nullptr;
    SwitchCallback switchCallback_;
};

class DiscoverSetting_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    explicit DiscoverSetting_VC(QObject* parent = nullptr);

    void _initSettingView();
    DiscoverSetting_Cell* _buildSettingAppCell(const std::shared_ptr<CD_Application>& app);
    // The rows shown, in order.
    const QList<DiscoverSetting_Cell*>& cells() const { return cells_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QList<DiscoverSetting_Cell*> cells_;
};
