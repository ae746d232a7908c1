#pragma once
// The Q&A service's web page, titled "ZeltaVoice": each opening asks the server for the page's
// address for the user and loads it when it is a web address; otherwise the page stays blank
// with the toast "获取ZeltaVoice地址失败".
#include "basescreens/BaseWebView_VC.h"

class ZeltaSound_VC : public BaseWebView_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("ZeltaVoice");
    static inline const QString kFailText = QStringLiteral("获取ZeltaVoice地址失败");

    explicit ZeltaSound_VC(QObject* parent = nullptr);

    // What the page does with the server's answer (empty on failure).
    void didGetEntrance(const QString& url);

protected:
    void viewDidLoad() override;
};
