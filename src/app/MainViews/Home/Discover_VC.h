#pragma once
// The discover tab's root screen. Until the discover features fill it, it holds two rows: the
// friend map and map attention, whose line tells the upload state (again at every change).
#include "AppCore/BaseViewController.h"

class UIDynamicTableView;

class Discover_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFriendMapRow = QStringLiteral("朋友地图");
    static inline const QString kMapAttentionRow = QStringLiteral("地图关注");

    explicit Discover_VC(QObject* parent = nullptr);
    UIDynamicTableView* tableView() const { return table_; }
    // The row's action: the friend map is pushed.
    void openFriendMap();
    void openMapAttention();
    // The map-attention row's line: paused, uploading, or welcome when nobody follows.
    static QString mapAttentionText();
    ~Discover_VC() override;

protected:
    void viewDidLoad() override;

private:
    void addRows();

    UIDynamicTableView* table_ = nullptr;
};
