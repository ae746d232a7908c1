#pragma once
// "组织简介": a manager edits an organisation's introduction (at most 300 characters). The new
// text is stored only once the server took it, and then handed to the caller. The screen edits
// the organisation shown where it was opened (opt_org_id), or orgId when none is given.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "Organization_BaseViewController.h"

class CD_Organization;
class UITextViewEx;
namespace platform {
class Button;
}

class Organization_ModifyIntro_VC : public Organization_BaseViewController {
    Q_OBJECT
public:
    static constexpr int kIntroductionLimit = 300;
    static inline const QString kOverLimitText = QStringLiteral("您输入的文字已超出限制");
    using ModifyCallback = std::function<void(const QString& introduction)>;

    explicit Organization_ModifyIntro_VC(QObject* parent = nullptr);
    ~Organization_ModifyIntro_VC() override;

    UITextViewEx* introText() const { return introText_; }
    ModifyCallback modifyCallback() const { return modifyCallback_; }
    void setModifyCallback(ModifyCallback cb) { modifyCallback_ = std::move(cb); }
    std::shared_ptr<CD_Organization> organization() const { return organization_; }
    void setOrganization(const std::shared_ptr<CD_Organization>& org) { organization_ = org; }
    platform::Button* doneButton() const;
    QString editedOrgId() const { return opt_org_id().isEmpty() ? orgId() : opt_org_id(); }

    // The done button.
    virtual void _handleSubmitClick();

protected:
    void viewDidLoad() override;
    void textViewDidChange();

private:
    UITextViewEx* introText_ = nullptr;
    ModifyCallback modifyCallback_;
    std::shared_ptr<CD_Organization> organization_;
    QPointer<platform::Button> doneButton_;
};
