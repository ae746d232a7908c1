#pragma once
// "申请理由": the viewer's organisation (orgId) applies to become a direct subordinate of
// another (opt_org_id) with a reason of at most 140 characters. A refusal with 6861 (already
// its subordinate) goes back to the first organisation detail page of the stack.
#include <QtCore/QPointer>

#include "Organization_ModifyIntro_VC.h"

class QLabel;

class Organization_ApplySubordinateViewController : public Organization_ModifyIntro_VC {
    Q_OBJECT
public:
    static constexpr int kReasonLimit = 140;
    static constexpr int kAlreadySubordinateCode = 6861;

    using Organization_ModifyIntro_VC::Organization_ModifyIntro_VC;

    QLabel* showlabel() const { return showlabel_; }
    // Shows the explanatory line naming the organisation applied to.
    void setWarnText(const QString& name);
    void _handleSubmitClick() override;

protected:
    void viewDidLoad() override;

private:
    void _getNetworkModel();

    QPointer<QLabel> showlabel_;
};
