#pragma once
// "已授权创建员列表": the creators the signed-in user authorised in one scope (an industry, or
// the public scope for an empty industry id), each with his quotas. A long press on a creator
// offers to take away his onward right ("取消授权可传递", only while he has one) or his creation
// right ("取消权限"); after a confirmation the change is sent and the list reloads.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/UITableViewCellEx.h"

class CD_User;
class CD_User_Protocol;
class PNAvatarViewEx;
class QLabel;
class SDProgressView;

class LicenseMemberList_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    LicenseMemberList_Cell(Style style, const QString& reuseIdentifier, QWidget* parent = nullptr);

    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    // Fills the cell and sets its height.
    void setUser(const std::shared_ptr<CD_User_Protocol>& user);
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* descLbl() const { return descLbl_; }
    // The quota line of a creator.
    static QString descriptionFor(const std::shared_ptr<CD_User>& user);

    std::function<void(LicenseMemberList_Cell*)> longPressed;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    std::shared_ptr<CD_User_Protocol> user_;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* descLbl_ = nullptr;
};

class LicenseMemberList_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("已授权创建员列表");
    static inline const QString kTakeOnward = QStringLiteral("取消授权可传递");
    static inline const QString kTakeAll = QStringLiteral("取消权限");
    // No reply is expected beyond this; a list larger than it is cut.
    static constexpr int kMaxRows = 5000;

    explicit LicenseMemberList_VC(QObject* parent = nullptr);
    ~LicenseMemberList_VC() override;

    QString industryId() const { return industryId_; }
    void setIndustryId(const QString& id) { industryId_ = id; }
    const QList<std::shared_ptr<CD_User>>& users() const { return users_; }
    bool isLoading() const;

    void _reload();
    // The rows become the stored people of these user dictionaries.
    void _loadViewData(const QVariantList& list);
    // The revocation menu for a creator.
    void longTapClicked(const std::shared_ptr<CD_User>& user);
    // The two revocations, after their confirmation.
    void takeOnwardRight(const std::shared_ptr<CD_User>& user);
    void takeCreationRight(const std::shared_ptr<CD_User>& user);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

    // The list in a reply's "data": the list itself for an industry, "manager_list" for the
    // public scope; empty for anything else.
    static QVariantList listOf(const QVariant& data, bool industry);

protected:
    void viewDidLoad() override;

private:
    QString industryId_;
    QList<std::shared_ptr<CD_User>> users_;
    QPointer<SDProgressView> progress_;
    std::unique_ptr<LicenseMemberList_Cell> sizingCell_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
