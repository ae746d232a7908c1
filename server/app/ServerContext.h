#pragma once
// What every route module of the server works through: the store, the listeners, the sessions
// of the push link, pushing to users, and the answers every route gives.
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <functional>
#include <optional>

#include "PasswordGuard.h"
#include "ReplyCode.h"
#include "ServerDb.h"
#include "ServerLimits.h"

namespace pserver {

class HttpListener;
class WsListener;

using Reply = QVariantMap;

struct ServerOptions {
    quint16 httpPort = 0;
    quint16 wsPort = 0;
    QString dataDir;
    QString keysFile;
    QString cityListFile;  // the app's city list, which the geocoder names cities from
    bool reset = false;
    int refuseBootstrap = 0;  // the first N bootstrap GETs fail
    QString gate406;          // when set, the gate answers 406 with this text
    QString maintenance;      // when set, the bootstrap document says maintenance with this text
    bool seedAnnouncements = false;  // a text of 华东分部 and a vote of 上海办事处, once
    bool qunWalletHoldsMoney = false;  // every qun's wallet holds money: disbanding is refused
    QStringList refuseConfig;  // a settings change holding one of these keys is refused
    // When set, this user's positions of today (up to now), yesterday and the day before are
    // seeded: 40 a day, 5 of them on the coordinate of the one before, 4 of 3000 m accuracy.
    QString seedFootprintUid;
    // The demo's wallet balances: "free" seeds person 1001, organisation 1 and qun 1 with money,
    // "short" seeds every wallet empty (so every paid text message is refused with 73102).
    QString wallet = QStringLiteral("free");
    // A call-back's conversation ends (its second notice) this many seconds after it began.
    int recallSeconds = 0;
    // The SIP registrar the login reply names (empty host: none), and the folder where its
    // credentials are written (empty: none).
    QString sipHost;
    int sipPort = 0;
    QString sipDir;
    // Test controls over GET on the loopback listener: "test/count/<route>" answers how many
    // requests the route has had, "test/advance-clock/<ms>" moves the server's clock on,
    // "test/refuse-tag-settings/<1|0>" turns the refusal (code
    // 500) of tag settings and volunteer changes on or off.
    bool testControls = false;
    // The folder of the system videos (its videos.json, VideoRoutes.cpp); empty: none.
    QString seedVideosDir;
    // The Q&A service's banned users (uids), and the seed of the order in which a search by
    // tags lists the people it finds (0: a new order each run).
    QStringList zvocBanned;
    quint32 tagSearchSeed = 0;
    ServerLimits limits;
};

class ServerContext {
public:
    ServerContext(const ServerOptions& options, ServerDb& db, HttpListener& http, WsListener& ws)
        : options(options), db(db), http(http), ws(ws) {}

    const ServerOptions& options;
    ServerDb& db;
    HttpListener& http;
    WsListener& ws;
    QVariantMap keys;
    QHash<int, QString> sessions;       // connection -> uid after a good connect
    QHash<int, QString> sessionTokens;  // connection -> the token it connected with
    // Set by the test control: tag settings and volunteer changes are refused.
    bool refuseTagSettings = false;

    const ServerLimits& limits() const { return options.limits; }

    static Reply ok(const QVariant& data = {});
    static Reply error(ReplyCode code, const QString& text);
    // The server's clock: the wall clock, plus what the test control moved it on by.
    static qint64 nowMs();
    static void advanceClock(qint64 ms);
    // What the server prints for people: codes of simulated text messages and the like.
    static void console(const QString& line);

    QString keyValue(const QString& name) const;
    QString httpBase() const;
    quint16 httpPort() const;
    quint16 wsPort() const;

    // Set by the poll module: stores the vote, score or sign-up of a publish (server kinds 119,
    // 120, 124) under server ids and puts the stored definition, ids included, into `fields`
    // in place of the sent one. A refusal, or nothing when stored or not a poll kind.
    std::function<std::optional<Reply>(int serverType, const QString& ori, const QString& orgId, const QString& uid,
                                       QVariantMap& fields)>
        storePolls;

    // Set by the video module: whether an id is the announcement id ("cid") that carries one of
    // the system videos, which every signed-in user may watch; empty when there are none.
    std::function<bool(const QString& id)> isSystemVideo;
    // Set by the video module: the address a system video's carrier link stands for (its own
    // carrier link, else the address it plays from); empty for none.
    std::function<QString(const QString& id)> systemVideoLink;

    // Every check of a login password goes through this one rule.
    PasswordGuard passwords{db};
    static inline const QString kTooManyTriesText = QStringLiteral("输入密码错误次数过多，请稍候再试!");
    // The refusal of a login password sent to a route confirmed by it (`wrongText`: the route's
    // own words for a wrong one), or nothing when it is right; counted with the login's tries.
    std::optional<Reply> refusePassword(const QString& uid, const QString& sentSha1, const QString& address,
                                        const QString& wrongText);
    // The address a push link connected from.
    QString linkAddress(int connection) const;

    // Called after a user is added or a password changes (the SIP registrar's credentials
    // follow them); empty when nothing follows.
    std::function<void()> credentialsChanged;
    void notifyCredentialsChanged() const {
        if (credentialsChanged) credentialsChanged();
    }

    // Runs a module's schema; the first failure is kept in setupError and stops the start.
    bool ensureSchema(const QString& sql);
    QString setupError;

    QVariantMap person(const QString& uid);
    QString uidForPhone(const QString& phone);
    QString tokenOwner(const QString& token);
    QString currentSyncTag();
    QVariantMap userConfig(const QString& uid);
    bool isOnline(const QString& uid) const;
    // The user, his friends and everyone who shares an organisation or a qun with him.
    QStringList relatedUids(const QString& uid);
    // Tells the people related to the user, live, that he came online (his first link) or went
    // offline (his last link closed); nothing is kept: a login asks for who is online.
    void tellPresence(const QString& uid, bool online);

    // Runs `work` on a worker thread, then `done` back on the event loop: for the heavy part of
    // a request (parsing, decoding, writing a file), which must touch nothing shared. The server
    // waits for its workers before it ends.
    void offLoop(std::function<void()> work, std::function<void()> done);

    // One frame to one link.
    void send(int connection, const QVariantMap& frame);
    // A push body to every link of the user open now; nothing is kept for later.
    void pushTo(const QString& uid, const QVariantMap& body);
    // A notice kept until one of the user's links acknowledges its "ack_id" (the push box gives
    // it again until then): stored now, in the caller's transaction if one is open, and
    // returned for the caller to hand to pushTo once the transaction holds. `syncTag` empty:
    // the current tag. Nothing when it could not be stored.
    std::optional<QVariantMap> keepNotice(const QString& uid, const QString& type,
                                          const QVariantMap& content,
                                          const QString& syncTag = {});
    // keepNotice for many users at once (a fan-out): the notice is written out once and each
    // user's copy differs only in its ack id. The kept pushes in the order of `uids`, or
    // nothing when one could not be stored.
    std::optional<QList<QVariantMap>> keepNotices(const QStringList& uids, const QString& type,
                                                  const QVariantMap& content,
                                                  const QString& syncTag = {});
    // keepNotices for a fan-out of any size, of one or more notices (one per copy of an
    // announcement, say), in slices of kFanOutSliceMs or kFanOutSlice users, whichever comes
    // first: each slice in a transaction of its own and pushed to those online once it holds,
    // the first slice now and each next one on a later turn of the event loop, so that everyone
    // else is served between slices. A notice whose `stillWanted` says no (its subject was
    // deleted meanwhile) is dropped.
    struct FanOut {
        QStringList uids;
        QString type;
        QVariantMap content;
        std::function<bool()> stillWanted;
    };
    static constexpr int kFanOutSlice = 5000;
    static constexpr int kFanOutSliceMs = 100;
    void fanOutNotices(QList<FanOut> notices, const QString& syncTag);
    // keepNotices that hands back only the pushes of the users in `pushFor` (with their uid,
    // in the order of `uids`): a fan-out pushes only to those online.
    std::optional<QList<std::pair<QString, QVariantMap>>> keepNoticesPushing(const QStringList& uids, const QString& type,
                                                                             const QVariantMap& content,
                                                                             const QString& syncTag,
                                                                             const QSet<QString>& pushFor);
    // Sends the user's kept notices after (created, rowid) up to rowid `upTo` to one link, in
    // their order, a batch per turn of the event loop; notices kept later went to the link live.
    void sendPendingAfter(int connection, const QString& uid, qint64 created, qint64 rowid,
                          qint64 upTo);
    // keepNotice and pushTo in one call, for a notice sent outside a transaction; false (and
    // nothing sent) when the store did not take it.
    [[nodiscard]] bool pushKept(const QString& uid, const QString& type, const QVariantMap& content);
    // pushKept for the notice of a change that holds already and cannot be taken back: one the
    // store did not take still goes to the user's open links (without an ack id, so not given
    // again) and is reported on the console, never dropped unseen.
    void tellKept(const QString& uid, const QString& type, const QVariantMap& content);
};

// The base of a route module: its context, the store, and the two answers every route gives.
class ServerModule {
protected:
    explicit ServerModule(ServerContext& context) : ctx(context), db(context.db) {}
    static Reply ok(const QVariant& data = {}) { return ServerContext::ok(data); }
    static Reply error(ReplyCode code, const QString& text) { return ServerContext::error(code, text); }
    static qint64 nowMs() { return ServerContext::nowMs(); }

    ServerContext& ctx;
    ServerDb& db;
};

}  // namespace pserver
