#pragma once
// The discover tab's root screen. Until the discover features fill it, it holds one row: the
// friend map.
#include "AppCore/BaseViewController.h"

class UIDynamicTableView;

class Discover_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFriendMapRow = QStringLiteral("朋友地图");

    explicit Discover_VC(QObject* parent = nullptr);
    UIDynamicTableView* tableView() const { return table_; }
    // The row's action: the friend map is pushed.
    void openFriendMap();

protected:
    void viewDidLoad() override;

private:
    UIDynamicTableView* table_ = nullptr;
};
