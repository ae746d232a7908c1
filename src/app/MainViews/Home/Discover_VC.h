#pragma once
// The discover tab's root screen. Until the discover features fill it, it holds stand-in rows:
// the friend map, map attention (whose line tells the upload state, again at every change), the
// hobby, tutor and volunteer tag maps, and, once the user's application list has come, one row
// per application that has a hub of sub-applications (the Q&A service's).
#include <functional>
#include <memory>

#include "AppCore/BaseViewController.h"

class UIDynamicTableView;

class Discover_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFriendMapRow = QStringLiteral("朋友地图");
    static inline const QString kMapAttentionRow = QStringLiteral("地图关注");
    static inline const QString kHobbyMapRow = QStringLiteral("爱好地图");
    static inline const QString kTutorMapRow = QStringLiteral("家教地图");
    static inline const QString kVolunteerMapRow = QStringLiteral("志愿者地图");

    explicit Discover_VC(QObject* parent = nullptr);
    ~Discover_VC() override;
    UIDynamicTableView* tableView() const { return table_; }
    // The rows' titles, in order.
    QStringList rowTitles() const;
    // The row's action.
    void openRow(const QString& title);
    // The row's action: the friend map is pushed.
    void openFriendMap();
    void openMapAttention();
    // The map-attention row's line: paused, uploading, or welcome when nobody follows.
    static QString mapAttentionText();

protected:
    void viewDidLoad() override;

private:
    void addRows();
    UIDynamicTableView* table_ = nullptr;
    QList<std::pair<QString, std::function<void()>>> rows_;
};
