#pragma once
// The relay screen that builds its own choices: the member levels and the expiry above, the
// receiving organisations below (the own one, all lower ones, the direct lower ones handed
// over by the opener, each marked when it holds the announcement already). The choices live
// in RelayChecks, so a rebuild of the table never loses them.
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QVariantList>

#include "basescreens/BaseViewController.h"

class AnnouncementCheckView;
class AnnouncementHeaderView;
class PNDatePicker;
class UIStaticTableView;

// The relay choices and what a confirmation sends.
class RelayChecks {
public:
    static inline const QStringList kLevelNames{QStringLiteral("主管"), QStringLiteral("协管"),
                                                QStringLiteral("VIP"), QStringLiteral("普通成员")};
    static constexpr int kLevelCodes[] = {400, 300, 200, 100};
    static inline const QString kNoLevelText = QStringLiteral("请选择接受公告的成员");
    static inline const QString kPastText = QStringLiteral("时间无效，请重新选择");
    static inline const QString kNobodyText = QStringLiteral("请选择接收公告的组织");

    void setEntries(const QVariantList& entries, bool allRelayedAlready);
    const QVariantList& entries() const { return entries_; }
    bool relayed(const QString& orgId) const;
    bool allRelayedAlready() const { return allRelayed_; }
    // Every entry holds the announcement already (or there is none).
    bool directRelayedAlready() const;

    bool own = false;
    bool all = false;
    bool direct = false;
    int createType = 0;  // 0 untouched, 1 direct, 2 all lower, 3 a lower choice switched off
    bool levels[4] = {true, true, true, true};
    bool levelsTouched = false;
    bool expiryOn = false;
    QDateTime expiry;

    void toggleOwn() { own = !own; }
    void toggleAll();
    void toggleDirect();
    void toggleRow(const QString& orgId);
    // 0 not ticked, 1 ticked, 2 ticked and disabled (all or direct on).
    int rowState(const QString& orgId) const;
    QString levelDescription() const;

    struct Relay {
        int createType = 0;
        QString ids;
        int containThisOrg = 2;
        double overdue = 0;
        QList<int> levels;
    };
    // The relay to send, or the refusal in `error`.
    std::optional<Relay> confirm(const QDateTime& now, QString* error) const;
    // After a successful relay: the entries it reached hold the announcement now.
    void markRelayed(const QString& ids);

private:
    QVariantList entries_;
    QHash<QString, bool> chosen_;
    bool allRelayed_ = false;
};

class AnnouncementRelay_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFailedText = QStringLiteral("下发公告失败");
    static inline const QString kSentLabel = QStringLiteral("已发");
    static inline const QString kRelayedLabel = QStringLiteral("已下发");

    explicit AnnouncementRelay_VC(QObject* parent = nullptr);

    QString org_id;
    QString org_notice_board_id;
    QVariantList result;
    int this_is_relay_this_org_notice_board_all = 0;

    RelayChecks& checks() { return checks_; }
    UIStaticTableView* table() const { return table_; }
    // Loads the handed-over rows (the screen does it half a second after it loads).
    void loadRows();
    void reloadTable();
    // The done button.
    void confirm();

protected:
    void viewDidLoad() override;

private:
    void buildUpperBlock();
    QWidget* sectionHeader(const QString& title, int state, bool sentLabel, std::function<void()> tap);

    RelayChecks checks_;
    UIStaticTableView* table_ = nullptr;
    AnnouncementHeaderView* sendtoHeader_ = nullptr;
    AnnouncementHeaderView* timeHeader_ = nullptr;
    PNDatePicker* timePickerView_ = nullptr;
    QList<AnnouncementCheckView*> sendtoLevelViews_;
    QWidget* headerView_ = nullptr;
    bool sending_ = false;
};
