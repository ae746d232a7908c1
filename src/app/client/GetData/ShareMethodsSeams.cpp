/*
 * Holds one process-wide set of replaceable functions and hands out copies in which every member
 * can be called. install, update and reset write the shared set under a mutex and may leave
 * members empty. current copies the set under the same mutex, then fills the empty members from
 * freshly built defaults once the lock is released. Callers run the functions from their own copy,
 * so a later install does not reach a copy already taken.
 */
#include "client/GetData/ShareMethodsSeams.h"

#include <mutex>

#include "foundation/PNResourceConfig.h"
#include "stores/CD_User.h"
#include "stores/MapAttentionUserListManager.h"
#include "foundation/UserDefaults.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "foundation/RtData.h"

namespace {

const QString kMapAttentionSettingKey = QStringLiteral("mapAttentionSetting");
std::mutex gShareSeamsMutex;
ShareMethodsSeams gShareSeamsInstalled;

ShareMethodsSeams shareSeamsDefaults() {
    ShareMethodsSeams s;
    s.getUserFromServerByUid = [](const QString& uid) { GetData::data().getUserFromServerByUid(uid, {}, FailurePolicy::silent()); };
    s.mapAttentionModelsByType = [](int type) {
        QVariantList out;
        for (const auto& r : MapAttentionUserListManager::shareInstance().getModelsByType(type))
            out << r.toVariantMap();
        return out;
    };
    s.mapAttentionSetting = [] {
        // A setting that was never stored reads as an empty map, so callers have no missing case
        // to handle.
        return platform::UserDefaults::standard().dictionaryForKey(kMapAttentionSettingKey).value_or(QVariantMap());
    };
    s.setMapAttentionSetting = [](const QVariantMap& settings) {
        platform::UserDefaults::standard().setObject(settings, kMapAttentionSettingKey);
    };
    s.saveCallLogIntoDBByUid = [](const QString&, int, int, qint64, double, bool, const QString&,
                                  const PNEnterInfo&) {};
    s.showCallRetConfirm = [](const QString&, const QString&, quint64,
                              std::function<void(const RecallWallet&)>) {};
    s.askRecall = [](const QString&, const QString&, int, const QString&, const PNEnterInfo&,
                     std::function<void(const RtData&)> done) {
        // Answers before returning, with a null value and no text, so a caller waiting for done is
        // not left hanging.
        if (done) done(RtData::data(QVariant(), 0, QString()));
    };
    s.openCharge = [](const QString&, int) {};
    s.geocoderEndpoint = [] {
        const QString file = QStringLiteral("geocoder.json");
        QString address = PNResourceConfig::stringValue(file, QStringLiteral("address"));
        // No service of its own: the session's HTTP host, whose server names cities too.
        const GetData& session = GetData::data();
        if (address.isEmpty() && !session.strHttpHost().isEmpty())
            address = QStringLiteral("http://%1:%2").arg(session.strHttpHost(), session.strHttpPort());
        return qMakePair(address, PNResourceConfig::stringValue(file, QStringLiteral("ak")));
    };
    return s;
}

template <typename F>
void fillShareSeam(F& member, const F& fallback) {
    // An empty std::function tests false, and calling one would throw std::bad_function_call.
    if (!member) member = fallback;
}

}  // namespace

void ShareMethodsSeams::install(const ShareMethodsSeams& seams) {
    std::lock_guard lock(gShareSeamsMutex);
    gShareSeamsInstalled = seams;
}

void ShareMethodsSeams::update(const std::function<void(ShareMethodsSeams&)>& change) {
    std::lock_guard lock(gShareSeamsMutex);
    // The change runs with the mutex held, and std::mutex is not recursive: it must not call
    // install, update, current or reset.
    change(gShareSeamsInstalled);
}

ShareMethodsSeams ShareMethodsSeams::current() {
    ShareMethodsSeams s;
    {
        std::lock_guard lock(gShareSeamsMutex);
        s = gShareSeamsInstalled;
    }
    const ShareMethodsSeams d = shareSeamsDefaults();
    fillShareSeam(s.getUserFromServerByUid, d.getUserFromServerByUid);
    fillShareSeam(s.mapAttentionModelsByType, d.mapAttentionModelsByType);
    fillShareSeam(s.mapAttentionSetting, d.mapAttentionSetting);
    fillShareSeam(s.setMapAttentionSetting, d.setMapAttentionSetting);
    fillShareSeam(s.saveCallLogIntoDBByUid, d.saveCallLogIntoDBByUid);
    fillShareSeam(s.showCallRetConfirm, d.showCallRetConfirm);
    // A member added to the struct needs its own line here and a default above, or current() may
    // return it empty.
    fillShareSeam(s.askRecall, d.askRecall);
    fillShareSeam(s.openCharge, d.openCharge);
    fillShareSeam(s.geocoderEndpoint, d.geocoderEndpoint);
    return s;
}

// Storing empty members is enough, since current() fills them from the defaults.
void ShareMethodsSeams::reset() { install({}); }
