#pragma once
// An industry's web portal: the page of the one-time login address the server gives (kept in
// this screen, never written out), and the "地图" button for an industry with a people map.
#include "basescreens/BaseWebView_VC.h"
#include "Logic/IndustryModel.h"

class IndustryWeb_VC : public BaseWebView_VC {
    Q_OBJECT
public:
    explicit IndustryWeb_VC(QObject* parent = nullptr);
    const IndustryModel& industryModel() const { return industryModel_; }
    void setIndustryModel(const IndustryModel& model) { industryModel_ = model; }

protected:
    void viewDidLoad() override;

private:
    IndustryModel industryModel_;
};
