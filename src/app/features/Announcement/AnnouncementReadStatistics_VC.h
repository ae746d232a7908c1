#pragma once
// "阅读统计": how far an announcement has been read in one organisation: the totals, the
// organisation's own members (opening the member lists), its direct subordinates together and
// one row per direct subordinate, which opens the same screen for it.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "stores/AnnouncementModel.h"

class CD_Org_Ann_Statistics;

class AnnouncementReadStatistics_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("阅读统计");
    static inline const QString kOverviewTitle = QStringLiteral("公告发送概况");
    static inline const QString kDirectTitle = QStringLiteral("直属下级组织");
    static constexpr double kOrgRowHeight = 56;

    explicit AnnouncementReadStatistics_VC(QObject* parent = nullptr);

    // The screen the home button returns to (the announcement detail), by class.
    static inline QByteArray homeScreenClass = QByteArrayLiteral("AnnouncementDetail_VC");

    QString ori_notice_id;
    QString orgId;
    AnnouncementModel annModel;
    bool isRoot = false;

    void getAnnounceStatisticsFromNetAndRefresh();
    void createViewByCurStatisticsModel(const std::shared_ptr<CD_Org_Ann_Statistics>& model);
    // The two-line block of every row: the title over the text.
    QWidget* _buildHeaderViewWithTitle(const QString& title, const QString& desc) const;
    void _handleRightHomeButtonClick();
    // Taps (what the rows' selection runs): the own organisation, a subordinate.
    void openOwnOrganisation();
    void openSubordinate(const QString& subOrgId);

protected:
    void viewDidLoad() override;
};
