#pragma once
// "关于Pellion": the app's icon, name and version, the entries to the feedback form and the
// privacy statement, and the publisher's name (a deployment setting) at the bottom.
#include <QtCore/QPointer>

#include <QtWidgets/QLabel>

#include "basescreens/BaseStaticTable_VC.h"

class AboutUs_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("关于Pellion");
    static inline const QString kAppName = QStringLiteral("Pellion");
    static inline const QString kFeedbackTitle = QStringLiteral("反馈信息");
    static inline const QString kPrivacyTitle = QStringLiteral("隐私条例");
    static inline const QString kServicesFile = QStringLiteral("services.json");
    static inline const QString kPublisherKey = QStringLiteral("publisherName");
    static constexpr double kCellHeight = 48;

    explicit AboutUs_VC(QObject* parent = nullptr);

    QLabel* versionLabel() const { return versionLabel_; }
    QLabel* publisherLabel() const { return publisherLabel_; }
    // Taps the entry with that text; false when there is none.
    bool tapRow(const QString& title);

protected:
    void viewDidLoad() override;

private:
    QWidget* buildHeader();

    QPointer<QLabel> versionLabel_;
    QPointer<QLabel> publisherLabel_;
};
