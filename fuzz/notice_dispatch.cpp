// Pushed notices as a server could send them, through the dispatch into the handlers, with a
// signed-in user's stores open in the fuzzer's own folder. What must hold: nothing crashes,
// whatever the route or content, and nothing is written outside the data folder.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "FuzzSupport.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "foundation/Dispatch.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool signedIn = [] {
        StorageSession::setMyUidProvider([] { return QStringLiteral("12"); });
        return true;
    }();
    (void)signedIn;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject()) return 0;
    const QVariantMap frame = doc.object().toVariantMap();
    const QString route = frame.value(QStringLiteral("route")).toString();
    const QVariantMap content = frame.value(QStringLiteral("body")).toMap();
    DistributeNotice::distributeOnlineNotice(content, route);
    DistributeNotice::distributeOfflineNotice(content, route);
    DistributeNotice::distributeOfflineNotice(content, frame.value(QStringLiteral("type")).toInt());
    DistributeNotice::distributeHandleNotice(content, route);
    // Let work the handlers queued run before the next input.
    QCoreApplication::processEvents();
    return 0;
}
