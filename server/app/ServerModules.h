#pragma once
// The server's route modules: each registers its routes in the one route table (RouteTable.h
// shows the pattern). PellionServer::start calls them in this order.
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace pserver {

class RouteTable;
class ServerContext;

void registerSessionRoutes(RouteTable& table, ServerContext& context);  // login chain, account
void registerGroupRoutes(RouteTable& table, ServerContext& context);    // organisations, quns
void registerChatRoutes(RouteTable& table, ServerContext& context);     // messages, push box
void registerFriendsRoutes(RouteTable& table, ServerContext& context);  // friends, requests
void registerAnnouncementRoutes(RouteTable& table, ServerContext& context);  // announcements
void registerQunRoutes(RouteTable& table, ServerContext& context);      // quns made by users

// The user's friend groups with their friends, for the contact list of the group module.
QVariantList friendGroupList(ServerContext& context, const QString& me);
// The push box's "org_notice_board" group of the user: the newest announcement of each of his
// organisations that is addressed to him, for the push box of the chat module.
QVariantMap announcementBoxGroup(ServerContext& context, const QString& me);

}  // namespace pserver
