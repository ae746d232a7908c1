#pragma once
// What the app-wide helpers need from neighbours that are built elsewhere: the profile
// download of the login chain (installed by default), the call log of the link keeping, the map-attention records,
// the confirmation alert of calls and the wallet top-up screen. Each neighbour installs its
// function at start-up; until then the defaults do what a missing neighbour allows (nothing
// downloaded, nothing logged, no records). Tests install recording functions.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

class PNEnterInfo;
class RtData;

// The wallet the user picked in the call-back cost confirmation.
struct RecallWallet {
    double balance = 0;
    double cost = 0;
    QString belongId;
    int accountType = 0;
};

struct ShareMethodsSeams {
    // Asks the server for a person's profile and stores it; no answer is awaited.
    std::function<void(const QString& uid)> getUserFromServerByUid;
    // The map-attention records of a type, each a dictionary with at least "calledUid"; by
    // default the relation table's.
    std::function<QVariantList(int type)> mapAttentionModelsByType;
    // The map-attention settings as a dictionary keyed by their field names, and their writer;
    // by default the user default "mapAttentionSetting". The map feature installs its one
    // copy in memory.
    std::function<QVariantMap()> mapAttentionSetting;
    std::function<void(const QVariantMap&)> setMapAttentionSetting;

    // Writes one row of the local call log (time in milliseconds since 1970).
    std::function<void(const QString& uid, int callLogType, int callType, qint64 callSecond,
                       double callTimestamp, bool isRead, const QString& reserve,
                       const PNEnterInfo& enterInfo)>
        saveCallLogIntoDBByUid;
    // The call-back cost confirmation; `confirmed` runs with the picked wallet when the user
    // confirms. Without the calls screens nothing is shown and no call is placed.
    std::function<void(const QString& uid, const QString& operId, quint64 operType,
                       std::function<void(const RecallWallet&)> confirmed)>
        showCallRetConfirm;
    // Asks the server to place the call-back conference call under the request id (one call per
    // id); the result on the main thread.
    std::function<void(const QString& uid, const QString& orgId, int deductType, const QString& requestId,
                       const PNEnterInfo& enterInfo, std::function<void(const RtData&)> done)>
        askRecall;
    // Opens the wallet top-up screen for a wallet.
    std::function<void(const QString& operId, int walletType)> openCharge;

    // The reverse geocoder's address (scheme, host and port) and access key; the default
    // reads "address" and "ak" of resources/config/geocoder.json, an empty address standing
    // for the session's HTTP host. An empty address (no session either) or key means no
    // look-up is made.
    std::function<QPair<QString, QString>()> geocoderEndpoint;

    // Replaces the installed seams (any thread); empty members fall back to the defaults.
    static void install(const ShareMethodsSeams& seams);
    // Changes some members, keeping the others.
    static void update(const std::function<void(ShareMethodsSeams&)>& change);
    // A copy with every member callable.
    static ShareMethodsSeams current();
    static void reset();
};
