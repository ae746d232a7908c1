#pragma once
// "免打扰": five privacy and do-not-disturb settings kept in the user's configuration on the
// server, fetched each time the screen opens and sent one change at a time. A refused change
// undoes the row whose request was refused (the failure names it), not whichever row was
// switched last.
#include <QtCore/QVariantMap>
#include <optional>

#include "basescreens/BaseTable_ViewController.h"

class PNSwitch;

class DisturbSetting_ViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("免打扰");
    static constexpr double kRowHeight = 44;
    static constexpr int kRowCount = 5;

    struct Row {
        QString key;
        QString title;
    };
    // The rows in order: server key and title.
    static const QList<Row>& settingArray();

    explicit DisturbSetting_ViewController(QObject* parent = nullptr);
    ~DisturbSetting_ViewController() override;

    // The configuration as last received with the local changes in it; none before the first
    // answer.
    const std::optional<QVariantMap>& settingStatusDic() const { return settingStatusDic_; }
    QString selectedKey() const { return selectedKey_; }
    // Whether the configuration holds a true value for the key (a number or a text such as "1").
    static bool isOn(const QVariantMap& config, const QString& key);
    // The switch of a row on screen, or nullptr.
    PNSwitch* switchForRow(int row) const;

    // A fetched configuration (object), or a failed write (no object; its user info holds the
    // dictionary that was refused).
    void showSetting(const QVariant& object, const QVariantMap& userInfo);
    void _handleSwitch(PNSwitch* aSwitch);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    std::optional<QVariantMap> settingStatusDic_;
    QString selectedKey_;
};
