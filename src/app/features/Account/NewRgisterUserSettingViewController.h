#pragma once
// The profile set-up after a registration login: avatar, profession and company, sent to the
// server or skipped. Either way `cb`, the rest of the login chain, runs exactly once: a Submit
// whose reply comes after Skip does not run it again.
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "ChooseProfessionViewController.h"

class PNAvatarViewEx;
class QLabel;
class UITextFieldEx;

class NewRgisterUserSettingViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("编辑个人信息");
    static constexpr double kRowHeight = 48;

    using Callback = std::function<void(const QVariant&)>;

    explicit NewRgisterUserSettingViewController(QObject* parent = nullptr);
    ~NewRgisterUserSettingViewController() override;

    QString phone() const { return phone_; }
    void setPhone(const QString& phone) { phone_ = phone; }
    Callback cb() const { return cb_; }
    void setCb(Callback cb) { cb_ = std::move(cb); }
    PNAvatarViewEx* avaterView() const;
    QLabel* lbProfession() const;
    UITextFieldEx* company() const;
    // The picker's tree and choice, made at its first opening.
    std::shared_ptr<ChooseProfessionViewController::State> chooseProVC() const { return chooseProVC_; }
    QString professionText() const { return profession_; }
    QString companyText() const { return companyText_; }

    void btnSubmitClicked();
    void btnSkipClicked();
    void _handleEditAvaterAction();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString phone_;
    Callback cb_;
    QString profession_;
    QString companyText_;
    QPointer<PNAvatarViewEx> avaterView_;
    QPointer<QLabel> lbProfession_;
    QPointer<UITextFieldEx> company_;
    // Kept for the screen's lifetime so that a second opening shows the tree as it was left.
    std::shared_ptr<ChooseProfessionViewController::State> chooseProVC_;
};
