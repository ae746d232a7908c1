#pragma once
// The discover tab: one entry per enabled top-level application of the user, in the order of
// their seq, each opening its feature; rebuilt from the stored applications at every showing
// and whenever the application list or the map-attention state changes. Once per signed-in
// user it asks the server for the applications and the map-attention relations. The right
// button opens the subscription settings.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_Application;
struct DiscoverModel;

class Discover_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kNotificationRefreshDiscover = QStringLiteral("kNotificationRefreshDiscover");
    static inline const QString kEnabledVideoLive = QStringLiteral("kEnabledVideoLive");
    static inline const QString kNewspaperTitle = QStringLiteral("Tarvel移动频道");
    static inline const QString kNewspaperAppId = QStringLiteral("7");

    explicit Discover_VC(QObject* parent = nullptr);
    ~Discover_VC() override;

    // Forgets the user the lists were last asked for (after every login).
    static void clearDiscoverTag();
    static QString lastLoadedUid();

    void _loadView();
    void _loadMapAttentionUserList();
    // The entries' titles, in order.
    QStringList rowTitles() const { return titles_; }
    // The map attention entry's line: welcome, paused or uploading.
    static QString mapAttentionText();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void addAppRow(const std::shared_ptr<CD_Application>& app);
    void addIndustryRow(const std::shared_ptr<CD_Application>& app);
    void addRow(const DiscoverModel& model, std::function<void()> open);
    static void openApplication(const std::shared_ptr<CD_Application>& app);
    QStringList titles_;
};
