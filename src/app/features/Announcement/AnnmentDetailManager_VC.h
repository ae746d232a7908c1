#pragma once
// "公告管理": what a member may do with one announcement as one of his organisations received
// it, each entry shown only when his rights and level there and the announcement's state
// allow it. The opener hands a block that is called whenever the announcement may have
// changed.
#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Announcement/Logic/AnnouncementDetailModel.h"
#include "stores/AnnouncementModel.h"
#include "uikit/AlertAction.h"

class CD_Organization;
class CD_Org_Ann_Statistics;
class UIDynamicTableView;

class AnnmentDetailManager_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("公告管理");
    static inline const QString kEdit = QStringLiteral("修改公告");
    static inline const QString kStatistics = QStringLiteral("阅读统计");
    static inline const QString kSource = QStringLiteral("公告来源");
    static inline const QString kExport = QStringLiteral("导出评论");
    static inline const QString kRelay = QStringLiteral("下发公告");
    static inline const QString kTeletext = QStringLiteral("编辑图文速记");
    static inline const QString kExportQuestion = QStringLiteral("确认导出所有评论数据为Excel文件");

    // What decides the entries, read from the stores and the replies.
    struct EntryState {
        bool hasOrg = false;
        bool hasStatistics = false;
        bool canPublish = false;     // publish_or_remove_org_affiche
        bool canSeeStatistics = false;
        bool canExport = false;      // lead_out_org_notice_comments
        bool canShorthand = false;   // manage_shorthand
        int level = 0;               // the member's level in the receiving organisation
        bool own = false;            // sent by the receiving organisation itself
        bool overdue = false;
        int createType = 0;
        int levelCount = 0;          // addressed levels (blank entries not counted)
    };
    // The entries shown for `s`, in order, each with what its row does on `owner` (no handler
    // without one): the row runs its own entry's handler, whatever its title reads.
    static AlertActions entriesFor(const EntryState& s, AnnmentDetailManager_VC* owner);
    // The titles of the entries shown, in order.
    static QStringList entryTitles(const EntryState& s) { return alertActionTexts(entriesFor(s, nullptr)); }

    explicit AnnmentDetailManager_VC(QObject* parent = nullptr);
    ~AnnmentDetailManager_VC() override;

    AnnouncementModel annModel;
    std::function<void(AnnmentDetailManager_VC*)> needReloadView;

    UIDynamicTableView* tableView() const { return tableView_; }
    QString oid() const { return oid_; }
    QString ann_id() const { return ann_id_; }
    std::shared_ptr<CD_Organization> myORG() const { return myORG_; }
    std::shared_ptr<CD_Org_Ann_Statistics> annStatistics() const { return annStatistics_; }
    const std::optional<AnnouncementDetailModel>& detailModel() const { return detailModel_; }
    EntryState entryState() const;

    void handleLoadView();

protected:
    void viewDidLoad() override;

private:
    void _loadStatisticsWithModel(std::shared_ptr<CD_Org_Ann_Statistics> statistics);
    // Asks for the read statistics once, when the rights known now let the member see them:
    // the server refuses them to everybody else, which would only show its failure toast.
    void askStatisticsIfAllowed();
    // What the entries do.
    void openEdit();
    void openStatistics();
    void openSource();
    void askExport();
    void _handleRelayEvent();
    void _goAnnouncementRelay();
    void openTeletext();

    UIDynamicTableView* tableView_ = nullptr;
    QString oid_;
    QString ann_id_;
    std::shared_ptr<CD_Organization> myORG_;
    std::shared_ptr<CD_Org_Ann_Statistics> annStatistics_;
    bool statisticsAsked_ = false;
    std::optional<AnnouncementDetailModel> detailModel_;
};
