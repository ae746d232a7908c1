#pragma once
// "Pellion隐私保护说明": the app's privacy statement as fixed text in a scroll view, ending in
// the address of the full policy page when the deployment names one (an http or https
// address); a tap on it opens it in the browser.
#include <QtCore/QPointer>

#include <QtWidgets/QLabel>

#include "basescreens/BaseViewController.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"

class PrivacyStatement_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Pellion隐私保护说明");
    static inline const QString kServicesFile = QStringLiteral("services.json");
    static inline const QString kPolicyUrlKey = QStringLiteral("privacyPolicyUrl");
    static constexpr double kLeft = 15;
    static constexpr double kLinkHeight = 20;
    static constexpr double kBottomSpace = 10;

    explicit PrivacyStatement_VC(QObject* parent = nullptr);

    platform::ScrollView* scrollView() const { return scrollView_; }
    platform::Button* linkButton() const { return linkButton_; }
    // The policy address shown, empty when none is configured or it is not http/https.
    QString policyUrl() const { return policyUrl_; }
    // The texts shown in order.
    QStringList texts() const;

    void _buildTitle(const QString& text, double topSide);
    void _buildContent(const QString& text, double topSide);
    void _buildLinkButton(const QString& text, double topSide);
    void _onLinkButtonClick();

protected:
    void viewDidLoad() override;

private:
    void append(QWidget* element, double topSide);

    QPointer<platform::ScrollView> scrollView_;
    QPointer<platform::Button> linkButton_;
    QString policyUrl_;
    QList<QPointer<QLabel>> labels_;
};
