#pragma once
// "我的足迹": one switch, "开启我的足迹". On, the user follows his own location through map
// attention, so that his positions are collected and his own track can be seen; off ends it.
// The setting is kept per user ("MyFootIsValid" + uid) and written before the request.
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "basescreens/BaseViewController.h"
#include "uikit/UITableViewEx.h"
#include "ui/TableView.h"

class PNSwitch;

class MyFootViewController : public BaseViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("我的足迹");
    static inline const QString kRowTitle = QStringLiteral("开启我的足迹");
    static inline const QString kHint = QStringLiteral(
        "您可以在此设置关注自己的位置信息，设置完成后可在发现页面的地图关注项进入，选择自己即可看到您的行动轨迹");
    static constexpr double kRowHeight = 45;

    explicit MyFootViewController(QObject* parent = nullptr);

    UITableViewEx* footTableView() const { return m_footTableView; }
    // The row's switch on screen, or nullptr.
    PNSwitch* footSwitch() const;
    void switchAction(PNSwitch* aSwitch);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<UITableViewEx> m_footTableView;
    QStringList m_arrData;
};
