#pragma once
// The SMS announcement: title and content in a full-height bar without its button row.
// Publishing always asks the deduction first and confirms the charge; "发布" stays disabled
// from the tap until the flow ends (a reply, a cancel or a failure), so that one tap makes one
// charged order.
#include "Annment_New_VC.h"

class Annment_NewSms_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "编辑短信公告";
    explicit Annment_NewSms_VC(QObject* parent = nullptr) : Annment_New_VC(parent) {}
    quint64 msgType() const override { return 5; }
    void handleSubmit() override;

protected:
    void viewDidLoad() override;

private:
    void confirmCharge(const QVariantMap& deduction);
};
