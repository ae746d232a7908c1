/*
 * Asks for the page's address once the base web view has loaded, then hands the answer to a check
 * that either loads it or shows a toast.
 */
#include "ZeltaSound_VC.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "client/GetData/GetData.h"
#include "foundation/Guard.h"
#include "uikit/UINotify.h"
#include "foundation/WebAddress.h"

ZeltaSound_VC::ZeltaSound_VC(QObject* parent) : BaseWebView_VC(parent) {}

void ZeltaSound_VC::viewDidLoad() {
    BaseWebView_VC::viewDidLoad();
    setTitle(kTitle);
    GetData::data().getZeltaVoicePublicEntrance(platform::guard(this, [this](const QString& url) {
        didGetEntrance(url);
    }));
}

void ZeltaSound_VC::didGetEntrance(const QString& url) {
    // Only a web address is loaded; the address is never written to a log.
    if (url.isEmpty() || !platform::isWebAddress(QUrl(url))) {
        // An empty answer ends here too, so setRequestUrl only ever gets a web address.
        UINotify::notifyCenterWithText(kFailText);
        return;
    }
    setRequestUrl(url);
}
