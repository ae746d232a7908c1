#pragma once
// The local server: the HTTP routes of the login chain and the push link's routes, with all
// state in one SQLite file. It answers only what the app calls, from 127.0.0.1 only.
#include <QtCore/QHash>
#include <QtCore/QMultiHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <optional>

#include "ServerDb.h"
#include "net/HttpListener.h"
#include "net/WsListener.h"

namespace pserver {

struct ServerOptions {
    quint16 httpPort = 0;
    quint16 wsPort = 0;
    QString dataDir;
    QString keysFile;
    bool reset = false;
    int refuseBootstrap = 0;  // the first N bootstrap GETs fail
    QString gate406;          // when set, the gate answers 406 with this text
    QString maintenance;      // when set, the bootstrap document says maintenance with this text
};

// One demo account, printed at start.
struct DemoAccount {
    QString uid;
    QString phone;
    QString password;
    QString nickname;
    int level = 0;
};

class PellionServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTokenTtlMs = 7LL * 24 * 3600 * 1000;
    static constexpr qint64 kSmsCodeTtlMs = 10LL * 60 * 1000;

    explicit PellionServer(ServerOptions options, QObject* parent = nullptr);

    // Opens the data, seeds it when new (or on reset) and listens. False with a reason.
    bool start(QString* error);
    quint16 httpPort() const { return http_.port(); }
    quint16 wsPort() const { return ws_.port(); }
    QList<DemoAccount> demoAccounts();

    // What the server prints for people: codes of simulated text messages and the like.
    static void console(const QString& line);

private:
    using Reply = QVariantMap;

    // --- HTTP ---
    std::optional<HttpResponse> serveHttp(const HttpRequest& request);
    HttpResponse bootstrapDocument();
    Reply routeGate(const QVariantMap& params);
    Reply routeLogin(const QVariantMap& params);
    Reply routeRegister(const QVariantMap& params);
    Reply routeSendSms(const QVariantMap& params);
    Reply routeResetPassword(const QVariantMap& params);
    Reply routeCrashUpload(const HttpRequest& request, const QVariantMap& params);
    std::optional<HttpResponse> serveAvatar(const QString& name);

    // --- push link ---
    void received(int connection, const QByteArray& payload, bool binary);
    void send(int connection, const QVariantMap& frame);
    std::optional<Reply> routeFrame(int connection, const QString& route, const QVariantMap& body);
    Reply routeConnect(int connection, const QVariantMap& body);
    void routeAck(const QString& me, const QVariantMap& body);
    Reply routeUserDetail(const QString& me);
    Reply routePushBox(const QString& me, const QVariantMap& body, bool everything);
    Reply routeContacts(const QString& me);
    Reply routeOnline(const QString& me);
    Reply routeStatusList(const QVariantMap& body);
    Reply routeUserInfo(const QString& me, const QVariantMap& body);
    Reply routeGetConfig(const QString& me);
    Reply routeUpdateConfig(const QString& me, const QVariantMap& body);
    Reply routeUpdateUser(const QString& me, const QVariantMap& body);
    Reply routeModifyPassword(const QString& me, const QVariantMap& body);
    Reply routeAvatar(const QString& me, const QVariantMap& body);
    Reply routeFeedback(const QString& me, const QVariantMap& body);
    void routeLogout(int connection, const QString& me);

    // --- organisation and qun rules (PellionServer_Group.cpp) ---
    static constexpr int kChatModeNormal = 1;
    static constexpr int kChatModeMeeting = 2;
    static constexpr int kLevelNormal = 100;
    static constexpr int kLevelCoAdmin = 300;
    static constexpr int kNotOrgMemberCode = 683;
    static constexpr int kMeetingModeCode = 556;
    static constexpr int kNotQunMemberCode = 803;
    bool ensureGroupSchema(QString* error);
    int orgChatMode(const QString& orgId);
    // The member's level in the organisation; 0 for a non-member.
    int orgMemberLevel(const QString& orgId, const QString& uid);
    bool isQunMember(const QString& qid, const QString& uid);
    // The refusal of a group send or page by a non-member, or of a send by an ordinary member
    // while the organisation is in meeting mode; nothing when the route may go on. Every
    // route that sends to or reads an organisation or qun passes here, over either transport.
    std::optional<Reply> groupRefusal(const QString& me, const QString& route,
                                      const QVariantMap& body);
    Reply routeSetOrgChatMode(const QString& me, const QVariantMap& body);
    // The group routes of the push link, and the refusals ahead of the send and page routes.
    std::optional<Reply> routeGroup(const QString& me, const QString& route,
                                    const QVariantMap& body);

    // --- friends (PellionServer_Friends.cpp) ---
    using FriendHandler = Reply (PellionServer::*)(const QString& me, const QVariantMap& body);
    struct FriendRoute {
        QString route;
        FriendHandler handler;
    };
    // The friend routes of the push link and their handlers.
    static const QList<FriendRoute>& friendRoutes();
    std::optional<Reply> routeFriends(const QString& me, const QString& route,
                                      const QVariantMap& body);
    bool ensureFriendSchema(QString* error);
    bool seedFriends();
    static QString defaultFriendGroupId(const QString& uid);
    bool ensureDefaultFriendGroup(const QString& uid);
    QVariantMap friendGroupInfo(const QString& gid);
    // A person with the friend row's "gid" and "remark" as the owner keeps them.
    QVariantMap friendEntry(const QString& owner, const QString& uid);
    // The owner's friend groups with their friends, for the contact list.
    QVariantList friendGroupList(const QString& me);
    bool areFriends(const QString& me, const QString& other);
    // The gid when the owner has that group; "" otherwise.
    QString ownFriendGroup(const QString& me, const QString& gid);
    // A refusal, or nothing when the request was filed and the other side told.
    std::optional<Reply> askFriend(const QString& me, const QString& other, const QString& text,
                                   const QString& remark);
    Reply routeAddFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeRenameFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeDeleteFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeFriendsList(const QString& me, const QVariantMap& body);
    Reply routeSearchUser(const QString& me, const QVariantMap& body);
    Reply routeValidateAddFriend(const QString& me, const QVariantMap& body);
    Reply routeAddFriend(const QString& me, const QVariantMap& body);
    Reply routeAddFriends(const QString& me, const QVariantMap& body);
    Reply routeAddFriendsByPhones(const QString& me, const QVariantMap& body);
    Reply routeFriendRemark(const QString& me, const QVariantMap& body);
    Reply routeDeleteFriend(const QString& me, const QVariantMap& body);
    Reply routeMoveFriend(const QString& me, const QVariantMap& body);
    Reply routeAddBlack(const QString& me, const QVariantMap& body);
    Reply routeAgreeFriend(const QString& me, const QVariantMap& body);
    Reply routeRefuseFriend(const QString& me, const QVariantMap& body);
    // Tells the account's other links, those that connected with another token, that it
    // signed in elsewhere ("notify_kick"; not kept for later).
    void kickOtherLinks(int connection, const QString& uid, const QString& token);

    // --- chat traffic (PellionServer_Chat.cpp) ---
    std::optional<Reply> routeChatFrame(const QString& me, const QString& route,
                                        const QVariantMap& body);
    std::optional<Reply> routeChatHttp(const QString& route, const QVariantMap& params);
    std::optional<HttpResponse> serveMedia(const QString& name);
    bool ensureChatTables();
    QStringList chatMembers(int communicateType, const QString& id);
    bool mayChatIn(const QString& me, int communicateType, const QString& id);
    bool chatReadable(const QString& me, const QString& conversation, const QString& receiver);
    QString storeChatMedia(int content, const QVariantMap& body, QString* thumb, QString* failure);
    Reply sendChat(const QString& me, int communicateType, int content, const QVariantMap& body);
    Reply storeAndRelayChat(const QString& me, int communicateType, int content,
                            const QString& id, QVariantMap message);
    QVariantMap chatMessageAt(const ServerDb::Row& row);
    // The push route of a stored message, by its conversation ("o2o:", "org:" or "qun:") and type.
    static QString chatPushRouteOfStored(const QString& conversation, int type);
    QList<ServerDb::Row> chatPageRows(const QString& uid, const QString& conversation,
                                      qint64 pageIndex, qint64 pageSize);
    QVariantMap chatPageFacts(const QString& uid, const QString& conversation, qint64 pageIndex,
                              qint64 pageSize);
    QVariantMap chatPageFacts(const QString& uid, const QString& conversation);
    Reply chatPage(const QString& me, int communicateType, const QVariantMap& body);
    Reply shareChat(const QString& me, const QVariantMap& body);
    Reply deleteChat(const QString& me, const QVariantMap& body, bool all);
    Reply orgInfo(const QString& me, const QVariantMap& body);

    // --- state ---
    bool openData(QString* error);
    bool seed(QString* error);
    QVariantMap person(const QString& uid);
    QString uidForPhone(const QString& phone);
    QString tokenOwner(const QString& token);
    QString currentSyncTag();
    QVariantMap userConfig(const QString& uid);
    bool isOnline(const QString& uid) const;
    QStringList relatedUids(const QString& uid);
    void pushTo(const QString& uid, const QVariantMap& body);
    // A notice pushed to every link of the user and kept in his push box until one of his
    // links acknowledges it.
    void pushKept(const QString& uid, const QString& type, const QVariantMap& content);
    QString keyValue(const QString& name) const;
    QString httpBase() const;

    static Reply ok(const QVariant& data = {});
    static Reply error(int code, const QString& text);
    static qint64 nowMs();

    ServerOptions options_;
    ServerDb db_;
    HttpListener http_;
    WsListener ws_;
    QVariantMap keys_;
    QHash<int, QString> sessions_;          // connection -> uid after a good connect
    QHash<int, QString> sessionTokens_;     // connection -> the token it connected with
    int bootstrapRequests_ = 0;
    bool chatTablesReady_ = false;
};

}  // namespace pserver
