#pragma once
// "公告来源": where a received announcement came from (publisher and relayer), whom and how
// long it is for, and, for members of VIP level and above, the subordinate organisations
// this organisation has relayed it to.
#include <optional>

#include "basescreens/BaseStaticTable_VC.h"
#include "Logic/AnnouncementDetailModel.h"
#include "stores/AnnouncementModel.h"

class AnnmentOriginal_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("公告来源");
    static inline const QString kAllMembers = QStringLiteral("所有成员");
    static inline const QString kForever = QStringLiteral("永久有效");
    static inline const QString kAllLower = QStringLiteral("所有下级组织");

    explicit AnnmentOriginal_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    QString announceId;
    QString orgId;
    std::optional<AnnouncementDetailModel> announceDetailModel;
    QVariantList arrRelayOrg;

    void getAnnounceDetailFromNetAndRefresh();
    void createView();
    // "普通成员、主管" and the like; four levels or none: "所有成员".
    static QString stringSendtoLevelsWithModel(const AnnouncementModel& model);
    // "永久有效" for 0, else the local "yyyy-MM-dd HH:mm".
    static QString stringVaildTimeWithModel(const AnnouncementModel& model);

protected:
    void viewDidLoad() override;
};
