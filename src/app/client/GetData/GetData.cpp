/*
 * Builds the single session object and gives the rest of the client new push-link clients, a
 * waiting panel for requests and HTTP requests that carry the session token. The constructor
 * prepares two panels, takes the activity host and port from PNServerHelper and hands the push
 * link hooks onto the session's fields. showLoadingViewForNetAsk governs the request panel:
 * showing needs it set, and hiding clears it.
 */
#include "GetData.h"

#include <QtCore/QLoggingCategory>

#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "PNServerHelper.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "foundation/Dispatch.h"
#include "foundation/TextValue.h"

Q_LOGGING_CATEGORY(lcGetData, "pellion.getdata")

GetData& GetData::data() {
    // Never destroyed: callbacks of requests still in flight at exit may reach it.
    static GetData* instance = new GetData;
    return *instance;
}

GetData::GetData() {
    setLoadingView(std::make_shared<GetDataPanel>(kLoadingTitle));
    setContactListProgressView(std::make_shared<GetDataPanel>(QStringLiteral("用户数据初始化中...")));
    const PNServerHelper& server = PNServerHelper::shared();
    setActivityHttpHost(server.serverHost());
    setActivityHttpPort(platform::TextValue::integerValue(server.serverHostPort()));

    // The push link reads the session's values for its HTTP headers and reports whether the
    // last close came with a reason.
    VelaroHooks::update([this](VelaroHooks& hooks) {
        hooks.myUid = [this] { return myUid(); };
        hooks.httpToken = [this] { return strHttpToken(); };
        hooks.setIsLogoutFailed = [this](bool failed) { setIsLogoutFailed(failed); };
    });
    installLocalSeams();
}

std::shared_ptr<Velaro> GetData::newVelaroInstance() {
    // With deleteLater the last reference can be dropped inside one of the client's own callbacks
    // without destroying it while it runs.
    return std::shared_ptr<Velaro>(new Velaro(this), [](Velaro* v) { v->deleteLater(); });
}

QString GetData::audioOrPictureColor() const {
    const QString v = audioOrPictureColor_.get();
    return v.isNull() ? QStringLiteral("") : v;
}

QString GetData::audioOrPictureText() const {
    const QString v = audioOrPictureText_.get();
    return v.isNull() ? QStringLiteral("") : v;
}

void GetData::_handleShowLoadingView() {
    if (!showLoadingViewForNetAsk()) return;
    GetDataPanelPtr panel = loadingViewForAsk();
    if (!panel) {
        panel = std::make_shared<GetDataPanel>();
        panel->setClearContentBackground(true);
        panel->setIndicatorStyle(GetDataPanel::Gray);
        panel->addToWindow();
        setLoadingViewForAsk(panel);
    }
    panel->setHidden(false);
}

void GetData::_handleHideLoadingView() {
    // The flag is cleared below, so it serves one request; the panel itself stays hidden for
    // reuse.
    if (!showLoadingViewForNetAsk()) return;
    if (const GetDataPanelPtr panel = loadingViewForAsk()) panel->setHidden(true);
    setShowLoadingViewForNetAsk(false);
}

void GetData::accessApiHttpBase(const QString& route, const QVariantMap& params,
                                VelaroCallback callback) {
    QVariantMap body = params;
    const QString token = strHttpToken();
    // A "token" the caller put in params does not go out: it is removed here or overwritten below.
    if (token.isNull()) body.remove(QStringLiteral("token"));
    else body.insert(QStringLiteral("token"), token);
    Velaro::requestWithHttp(strHttpHost(), int(platform::TextValue::integerValue(strHttpPort())),
                            route, body, std::move(callback));
}
