#pragma once
// The member's own settings across his organisations: four rows, each opening the switch
// screen of one flag for every organisation.
#include "basescreens/BaseTable_ViewController.h"

class OrganizationSetting_ViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    inline static const QString kTitle = QStringLiteral("组织设置");
    static constexpr double kRowHeight = 44;

    explicit OrganizationSetting_ViewController(QObject* parent = nullptr);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
};
