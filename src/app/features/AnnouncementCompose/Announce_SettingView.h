#pragma once
// The publish settings of an announcement: the member levels it is sent to, the SMS notice,
// the expiry and the organisations it is published to (the own one, all lower ones, the
// direct lower ones or chosen direct lower ones). It fills the scope of the publish record,
// words the confirmation question and names the first missing choice.
//
// Two variants: the composers' one, a one-line summary row that opens into the whole view, and
// the relay screen's one (no summary row and no SMS, always open, "发布到" open from the start).
//
// The view is built at once with the own organisation as the only target; the direct lower
// organisations join the "发布到" section when they arrive, in the order the server lists
// them. When they cannot be had, opening "发布到" again asks again.
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "uikit/UIStaticTableView.h"

class AnnouncementHeaderView;
class AnnmentBuildRadio_Cell;
class OrganizationChoose_Cell;
class CD_Organization;
class PNDatePicker;
class QLabel;

class Announce_SettingView : public UIStaticTableView {
    Q_OBJECT
public:
    using Organizations = QList<std::shared_ptr<CD_Organization>>;
    // The direct lower organisations of an organisation for a user, answered at most once: the
    // list, or nothing when it could not be had. By default the organisation client's; an
    // empty function puts that back.
    using SubordinateLookup = std::function<void(const QString& orgId, const QString& uid,
                                                 std::function<void(std::optional<Organizations>)> answer)>;
    static void setSubordinateLookup(SubordinateLookup lookup);

    enum SmsType { kNoSms = 0, kOptionalSms = 1, kSmsAnnouncement = 2 };
    static inline const QStringList kLevelNames{QStringLiteral("主管"), QStringLiteral("协管"),
                                                QStringLiteral("VIP"), QStringLiteral("普通成员")};
    static constexpr int kLevelCodes[] = {400, 300, 200, 100};
    static inline const QStringList kSmsModes{QStringLiteral("向所有成员发送短信"),
                                              QStringLiteral("仅向离线成员发送短信")};
    static inline const QString kPastExpiryText = QStringLiteral("时间无效，请重新选择");
    static constexpr double kSummaryHeight = 48;

    // The composers' variant.
    static Announce_SettingView* initWithOrgId(const QString& orgId, double viewHeight, int smsType,
                                               QWidget* parent = nullptr);
    // The relay screen's variant.
    static Announce_SettingView* initExcludeSettingWithOrgId(const QString& orgId, double viewHeight, int smsType,
                                                             QWidget* parent = nullptr);
    ~Announce_SettingView() override;

    // The record with its scope filled from the choices; the same record every time.
    AnnmentSubmitData& submitData();
    // Empty, or the first missing or invalid choice.
    QString errorString();

    bool selectedSettingView() const { return summaryExpanded_; }
    void setSelectedSettingView(bool selected);
    std::function<void(Announce_SettingView*)> chosenSettingAction;

    void refreshView();
    // Lower organisations that hold the announcement already (a relay): shown "已下发" and
    // never chosen again.
    void setServedOrganizations(const QStringList& orgIds);
    static inline const QString kServedText = QStringLiteral("已下发");
    // Makes the row of one direct lower organisation (a relay shows its own row); by default
    // the organisation check row with the organisation's avatar and name.
    using LowerRowFactory = std::function<OrganizationChoose_Cell*(const QString& orgId,
                                                                   const std::shared_ptr<CD_Organization>& org)>;
    void setLowerRowFactory(LowerRowFactory factory);

    // What the rows do when tapped (and what the screens' tests press).
    void tapLevel(const QString& name);
    void tapSmsMode(int index);
    void tapOwnOrganization();
    void tapAllLower();
    void tapDirectLower();
    void tapLowerOrganization(const QString& orgId);
    void toggleSection(AnnouncementHeaderView* header);

    QDateTime timeNumber;
    PNDatePicker* timeNumberView() const { return timeNumberView_; }
    AnnouncementHeaderView* timeHeader() const { return timeHeader_; }
    AnnouncementHeaderView* smsHeader() const { return smsHeader_; }
    AnnouncementHeaderView* sendForHeader() const { return sendForHeader_; }
    AnnouncementHeaderView* sendToHeader() const { return sendToHeader_; }
    QLabel* settingDesc() const { return settingDesc_; }
    int smsIndex() const { return smsIndex_; }
    const QList<AnnmentBuildRadio_Cell*>& smsCells() const { return smsCells_; }
    const QStringList& sendForSelectedArr() const { return sendForSelectedArr_; }
    int smsType() const { return smsType_; }
    bool isExcludeSetting() const { return isExcludeSetting_; }
    // The direct lower organisations in the server's order (empty until they arrive).
    const QStringList& lowerOrganizationIds() const { return lowerOrder_; }
    bool lowerOrganizationChosen(const QString& orgId) const { return lowerChosen_.value(orgId); }
    bool ownOrganizationChosen() const { return toOwn_; }
    bool allLowerChosen() const { return toAll_; }
    bool directLowerChosen() const { return toDirect_; }
    // The rows of the last rebuild that show a publish target, by its text.
    AnnmentBuildRadio_Cell* targetRow(const QString& text) const;
    // The row of the last rebuild that shows this direct lower organisation.
    OrganizationChoose_Cell* lowerRow(const QString& orgId) const { return lowerRows_.value(orgId); }

    QString sendForDescription() const;
    QString smsDescription() const;
    QString timeDescription() const;
    QString sendToDescription() const;
    QString summaryText() const;

private:
    Announce_SettingView(const QString& orgId, double viewHeight, int smsType, bool excludeSetting, QWidget* parent);
    void askLowerOrganizations();
    void buildSummaryRow();
    void updateDescriptions();
    void addTargetHeader(const QString& text, bool chosen, bool disabled, std::function<void()> tap);
    QStringList chosenLowerIds() const;
    bool smsSwitchOn() const;
    bool timeSwitchOn() const;

    QString orgId_;
    double viewHeight_ = 0;
    int smsType_ = kOptionalSms;
    bool isExcludeSetting_ = false;
    AnnmentSubmitData submitData_;
    QString errorString_;
    int smsIndex_ = -1;
    QStringList sendForSelectedArr_ = kLevelNames;
    QList<AnnmentBuildRadio_Cell*> smsCells_;
    QHash<QString, AnnmentBuildRadio_Cell*> targetRows_;
    QHash<QString, OrganizationChoose_Cell*> lowerRows_;
    LowerRowFactory lowerRowFactory_;

    bool toOwn_ = true;
    bool toAll_ = false;
    bool toDirect_ = false;
    bool lowerLoaded_ = false;
    QStringList lowerOrder_;
    QHash<QString, std::shared_ptr<CD_Organization>> lowerOrgs_;
    QHash<QString, bool> lowerChosen_;
    QStringList served_;

    bool summaryExpanded_ = false;
    QWidget* settingView_ = nullptr;
    QLabel* settingArrow_ = nullptr;
    QLabel* settingDesc_ = nullptr;
    AnnouncementHeaderView* sendForHeader_ = nullptr;
    AnnouncementHeaderView* smsHeader_ = nullptr;
    AnnouncementHeaderView* timeHeader_ = nullptr;
    AnnouncementHeaderView* sendToHeader_ = nullptr;
    PNDatePicker* timeNumberView_ = nullptr;
};
