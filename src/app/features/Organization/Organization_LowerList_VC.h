#pragma once
// "下级组织": the figures of the whole tree below an organisation ("组织概况") and of its direct
// subordinates ("直属下级组织"), then the direct subordinates by pinyin without regard to case,
// each with its own totals and opening its detail page (relation 8). The "功能" menu switches
// between counting every membership and counting each person once ("去重统计"), and offers the
// search of subordinates from VIP up. The mode flips only when the other mode's figures arrive.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/AlertAction.h"

class AlertView_Choose;
class CD_Organization;

class Organization_LowerList_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("下级组织");
    static inline const QString kSearchItem = QStringLiteral("搜索下级组织");
    static inline const QString kNoRepeatItem = QStringLiteral("去重统计");
    static inline const QString kRepeatItem = QStringLiteral("非去重统计");
    static constexpr double kRowHeight = 56;
    using Orgs = QList<std::shared_ptr<CD_Organization>>;

    explicit Organization_LowerList_VC(QObject* parent = nullptr);
    ~Organization_LowerList_VC() override;

    bool isNoRepeat() const { return isNoRepeat_; }
    qint32 orgRelation() const { return orgRelation_; }
    QString uid() const { return uid_; }
    void setUid(const QString& v) { uid_ = v; }
    QString orgId() const { return orgId_; }
    void setOrgId(const QString& v) { orgId_ = v; }
    QString opt_org_id() const { return optOrgId_; }
    void setOpt_org_id(const QString& v) { optOrgId_ = v; }
    qint32 direct() const { return direct_; }
    void setDirect(qint32 v) { direct_ = v; }
    qint32 level() const { return level_; }
    void setLevel(qint32 v) { level_ = v; }

    // Asks for the figures in the mode `noRepeat`; the screen takes that mode when they arrive.
    void refreshData(bool noRepeat);
    // The "功能" menu's entries now and their texts, and the menu shown.
    AlertActions menuActions();
    QStringList menuItems();
    AlertView_Choose* handleSearchBtn();
    // Takes in a statistics reply: headers, stored subordinates, rows.
    void takeStatistics(const QVariantMap& data);
    // What is shown: the two headers' descriptions and the rows' organisations in order (each
    // looked up when its row has none yet).
    QStringList headerTexts() const { return headerTexts_; }
    Orgs rows() const;
    int rowCount() const { return int(rows_.size()); }
    std::shared_ptr<CD_Organization> rowAt(int row) const;
    void selectRow(int row);

    // The rows under "直属下级组织" are made as they come on screen, so that a list of
    // thousands costs no more than the rows shown.
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void parseStatistic(const QVariantMap& data);
    void _loadOrganizationCells(QList<CD_OrganizationManager::ListedOrganization> rows);
    QWidget* _buildHeaderViewWithTitle(const QString& title, const QString& desc);

    bool isNoRepeat_ = false;
    qint32 orgRelation_ = 8;
    qint32 direct_ = 0;
    qint32 level_ = 0;
    QString uid_, orgId_, optOrgId_;
    QStringList headerTexts_;
    // The rows in order: an organisation the reply left as stored is looked up only when its
    // row is shown.
    mutable QList<CD_OrganizationManager::ListedOrganization> rows_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
