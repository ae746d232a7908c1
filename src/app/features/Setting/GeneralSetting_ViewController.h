#pragma once
// "通用设置": the notice sound, the night quiet hours (shown only with the sound on, and also
// sent to the server), vibration and automatic downloads on mobile networks, each a switch
// over its user-defaults key; and the entry to the skin chooser with its red dot.
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "basescreens/BaseTable_ViewController.h"

class PNSwitch;

class GeneralSetting_ViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("通用设置");
    static inline const QString kSoundTitle = QStringLiteral("接收新消息通知，声音模式");
    static inline const QString kNightTitle = QStringLiteral("夜间免打扰 (22:00~07:00)");
    static inline const QString kShakeTitle = QStringLiteral("接收新消息通知，震动模式");
    static inline const QString kDownloadTitle = QStringLiteral("在2G/3G/4G网络下自动下载语音");
    static inline const QString kThemeTitle = QStringLiteral("更换主题");
    static inline const QString kSoundKey = QStringLiteral("acceptNewMessageBySoundModel");
    static inline const QString kNightKey = QStringLiteral("midNightNoDistribModel");
    static inline const QString kShakeKey = QStringLiteral("acceptNewMessageByShakeModel");
    static inline const QString kDownloadKey = QStringLiteral("allowAutoDownloadPictureAndAudioIn2G3G");
    static inline const QString kNightServerKey = QStringLiteral("night_no_disturb");
    static constexpr double kRowHeight = 48;
    static constexpr double kStandardRowHeight = 44;

    explicit GeneralSetting_ViewController(QObject* parent = nullptr);

    // One switch row of section 0: its title, the user-defaults key it shows and writes, and
    // what else turning it does (nothing for a row that only keeps its key). The switch runs
    // its own row's handler, whatever the title reads.
    struct SwitchRow {
        QString title;
        QString key;
        void (GeneralSetting_ViewController::*changed)(bool on) = nullptr;
    };
    QStringList titlesOfSection0() const;
    // The switch of a row of section 0 on screen, or nullptr.
    PNSwitch* switchForRow(int row) const;

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void appStyleChanged(quint64 style) override;

protected:
    void viewDidLoad() override;

private:
    static QList<SwitchRow> switchRowsFor(bool soundOn);
    void switchChanged(const SwitchRow& row, bool on);
    void soundChanged(bool on);
    void nightChanged(bool on);
    QList<SwitchRow> rowsOfSection0_;
};
