#pragma once
// "创建新组织": the form with which a user who may create organisations creates one. He picks
// the scope (the public scope when he may create there, then the industries in which he may,
// as they arrive), the avatar, the name, the administrative level and the introduction; after
// a confirmation the organisation is created, stored, its members fetched, the organisation
// lists told and the screen closed. Nothing is kept before the server accepts it.
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include "basescreens/BaseStaticTable_VC.h"
#include "features/Organization/Logic/SelectIndustryModel.h"

class PNAvatarView;
class QLabel;
class RtData;

class OrganizationCreate_TVC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("创建新组织");
    static inline const QString kNoScopeText = QStringLiteral("您没有可以创建组织的行业");
    static constexpr int kNameMaxLength = 30;

    explicit OrganizationCreate_TVC(QObject* parent = nullptr);
    ~OrganizationCreate_TVC() override;

    const QList<SelectIndustryModel>& industrys() const { return industrys_; }
    // -1 while no scope is chosen.
    int industryIndex() const { return industryIndex_; }
    const SelectIndustryModel* industryModel() const;
    void setIndustryIndex(int index);
    QImage orgImage() const { return orgImage_; }
    void setOrgImage(const QImage& image);
    QString orgName() const { return orgName_; }
    void setOrgName(const QString& name);
    QString orgJibie() const { return orgJibie_; }
    QString orgJibieId() const { return orgJibieId_; }
    void setOrgJibie(const QString& names, const QString& id);
    QString orgText() const { return orgText_; }
    void setOrgText(const QString& text);
    PNAvatarView* avatarView() const;
    // The quota line under the scope name, as shown.
    QString quotaText() const;

    // The five rows' actions, as a tap on the row runs them.
    void _handleAvatarRow();
    void _handleIndustryRow();
    void _handleNameRow();
    void _handleLevelRow();
    void _handleTextRow();
    void _handleDoneClick();
    void _handleCreate();

protected:
    void viewDidLoad() override;

private:
    void _buildIndustryItems();
    void _initOrganizationCreateView();
    platform::TableViewCell* _createIndustryCell();
    platform::TableViewCell* _cteateCellWithName(const QString& name, const QString& text);
    platform::TableViewCell* _createAvatarCell();
    platform::TableViewCell* _createTextCell();
    void insertOrgInfoToTable(const RtData& result);

    QList<SelectIndustryModel> industrys_;
    int industryIndex_ = -1;
    QImage orgImage_;
    QPointer<PNAvatarView> avatarView_;
    QString orgName_;
    QString orgJibie_;
    QString orgJibieId_;
    QString orgText_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
