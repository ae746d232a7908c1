#pragma once
// The server's route modules: each registers its routes in the one route table (RouteTable.h
// shows the pattern). PellionServer::start calls them in this order.
#include <QtCore/QStringList>
#include <optional>
#include <QtCore/QVariantList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "ReplyCode.h"
#include "ServerTagKind.h"

namespace pserver {

class RouteTable;
class ServerDb;
class ServerContext;

void registerSessionRoutes(RouteTable& table, ServerContext& context);  // login chain, account
void registerGroupRoutes(RouteTable& table, ServerContext& context);    // organisations, quns
void registerChatRoutes(RouteTable& table, ServerContext& context);     // messages, push box
void registerFriendsRoutes(RouteTable& table, ServerContext& context);  // friends, requests
void registerAnnouncementRoutes(RouteTable& table, ServerContext& context);  // announcements
void registerQunRoutes(RouteTable& table, ServerContext& context);      // quns made by users
void registerOrgRoutes(RouteTable& table, ServerContext& context);      // organisation members
void registerUserDetailRoutes(RouteTable& table, ServerContext& context);    // full profiles
void registerOrgTreeRoutes(RouteTable& table, ServerContext& context);  // hierarchy, statistics
void registerTagRoutes(RouteTable& table, ServerContext& context);      // tags, settings, volunteers
void registerReviewRoutes(RouteTable& table, ServerContext& context);   // reviews, likes (after the tags)
void registerMapAttentionRoutes(RouteTable& table, ServerContext& context);  // relations, positions
// The user's map-attention settings as the user detail sends them ("map_attention"), from his
// stored configuration; and whether somebody follows him now (MapAttentionRoutes.cpp).
QVariantMap mapAttentionSettingsOf(ServerContext& context, const QString& uid);
bool isMapAttentioned(ServerContext& context, const QString& uid);
// A user's entries of a tag kind (1 to 8) as the tag routes send them, oldest first
// (TagRoutes.cpp).
QVariantList userTagEntries(ServerContext& context, const QString& uid, int kind);
// Every tag list of the person under its reply key ("user_hobby_relation", ...), as his full
// profile carries them.
QVariantMap userTagLists(ServerContext& context, const QString& uid);

// A member's level in the organisation; 0 for a non-member (GroupRoutes.cpp).
int orgMemberLevel(ServerDb& db, const QString& orgId, const QString& uid);
// The one manager rule of every management route: a member manages above 299, and manages
// another member only when also above that member's level (GroupRoutes.cpp).
bool orgLevelManages(int level);
bool orgLevelManagesMember(int ownLevel, int memberLevel);
// A member's rights by level, as the app's rights record names them; a member as the app
// stores him; the phones a viewer may see in an organisation (OrgRoutes.cpp).
QVariantMap orgAuthority(int level);
QVariantMap orgMemberObject(ServerContext& context, const QString& orgId, const QString& uid);
// The organisation as the viewer sees it: counts, switches, his level and rights by level.
QVariantMap orgViewedBy(ServerContext& context, const QString& orgId, const QString& viewer);
// Sends each of them the organisation as he sees it ("notify_org_info", kept until taken).
void tellOrgInfoTo(ServerContext& context, const QString& orgId, const QStringList& uids);
QStringList orgMemberUids(ServerContext& context, const QString& orgId);
QVariantList orgPhonesFor(ServerContext& context, const QString& orgId, const QString& viewer);
void registerPublishRoutes(RouteTable& table, ServerContext& context);  // publish, relay, actions
void registerResourceRoutes(RouteTable& table, ServerContext& context);  // temporary uploads

// The address of an uploaded temporary resource for its uploader; nothing when there is none,
// with `foreign` set when it is another user's (ResourceRoutes.cpp).
std::optional<QString> resourceAddressFor(ServerContext& context, const QString& sid, const QString& owner,
                                          bool* foreign);
void registerOrgCreateRoutes(RouteTable& table, ServerContext& context);  // creation, creators
// The person with his creator rights ("manage_authority") and public quotas
// ("org_manage_info") (OrgCreateRoutes.cpp).
QVariantMap creatorRightsOf(ServerContext& context, const QString& uid);
void registerReadStatsRoutes(RouteTable& table, ServerContext& context);  // read marks, figures, export, teletext
void registerPollRoutes(RouteTable& table, ServerContext& context);  // votes, scores, sign-ups
void registerCommentRoutes(RouteTable& table, ServerContext& context);  // announcement comments
void registerWalletRoutes(RouteTable& table, ServerContext& context);   // wallets, charges, the payment stand-in
// Paid text messages of an organisation (WalletRoutes.cpp): the price of one message in cents
// (lower after a large single charge), the wallet's balance in cents, and the taking of a
// send's price from the wallet as one trade named `name`: Ok when taken, BalanceShort when the
// balance is short, another code when it could not be stored.
qint64 walletSmsPriceCents(ServerContext& context, const QString& orgId);
qint64 walletOrgBalanceCents(ServerContext& context, const QString& orgId);
ReplyCode walletDeduct(ServerContext& context, const QString& orgId, const QString& uid, qint64 cents, const QString& name);
// Whether the qun has a wallet (what its "has_wallet" says), and whether that wallet holds
// money, which keeps the qun from being disbanded.
bool walletQunHas(ServerContext& context, const QString& qid);
bool walletQunHoldsMoney(ServerContext& context, const QString& qid);
void registerMapRoutes(RouteTable& table, ServerContext& context);  // friend map positions, geocoder
void registerCallRoutes(RouteTable& table, ServerContext& context);  // in-app call statuses
// A person with "map_info" when he has a position and "is_volunteer" when he is one
// (MapRoutes.cpp).
QVariantMap personWithMapInfo(ServerContext& context, const QString& uid);
// The Q&A service's record of how a user was created ("user_create_info"), for his own
// profile; empty for a user the service does not know (TagRoutes.cpp).
QVariantMap zeltaCreateInfoOf(ServerContext& context, const QString& uid);
void registerActivityRoutes(RouteTable& table, ServerContext& context);  // meeting activities and their chats
void registerDiscussionRoutes(RouteTable& table, ServerContext& context);  // tag discussion groups
void registerVideoRoutes(RouteTable& table, ServerContext& context);  // system videos and their media
void registerDiscoverRoutes(RouteTable& table, ServerContext& context);  // applications, newspaper, industries, promotions
// The push box's "activity" and "tag_group" groups of the user: the latest message of each
// of his activities and discussion groups (ActivityRoutes.cpp, DiscussionRoutes.cpp).
QVariantMap activityBoxGroup(ServerContext& context, const QString& me);
QVariantMap tagGroupBoxGroup(ServerContext& context, const QString& me);
// The user's discussion groups as the user detail names them: "current_user_tag_group_relation"
// and "current_user_tag_industry_group_infos" (DiscussionRoutes.cpp).
QVariantMap tagGroupDetailFields(ServerContext& context, const QString& uid);

// The comment counters of an announcement (by its first-published id), and the removal of its
// comments with the announcement (CommentRoutes.cpp).
QVariantMap announcementCommentCounters(ServerContext& context, const QString& ori);
bool removeAnnouncementComments(ServerContext& context, const QString& ori);
// Its praises ("eulogize_count") and whether the asker is among them ("is_my_eulogized";
// false for no asker) (PublishRoutes.cpp).
QVariantMap announcementPraises(ServerContext& context, const QString& ori, const QString& asker);
// Puts the announcement's votes ("vote_list"), sign-up ("signup_detail") or score
// ("score_detail") as the asker sees them now, counts by the polls' visibility rules, in place
// of the definitions it carries (PollRoutes.cpp).
void putPollsSeenBy(ServerContext& context, QVariantMap& announcement, const QString& asker);
// One viewing of a video announcement (by its first-published id), for the page's figures.
bool recordVideoWatch(ServerContext& context, const QString& ori, const QString& uid);
// Every viewing recorded of it, the same member's again too.
qint64 videoWatchCount(ServerContext& context, const QString& ori);

// The user's friend groups with their friends, for the contact list of the group module.
QVariantList friendGroupList(ServerContext& context, const QString& me);
// The push box's "org_notice_board" group of the user: the newest announcement of each of his
// organisations that is addressed to him, for the push box of the chat module.
QVariantMap announcementBoxGroup(ServerContext& context, const QString& me);

// A text line of the member in the qun's chat, stored and pushed to every member, the member's
// own links included (ChatRoutes.cpp).
bool relayQunLine(ServerContext& context, const QString& me, const QString& qid, const QString& text);

// The notice route of an announcement's server kind; empty for an unknown kind.
QString announcementNoticeRoute(int serverType);
// A stored announcement copy as the asker reads it (his read mark included); empty when none.
QVariantMap announcementCopyFor(ServerContext& context, const QString& copyId, const QString& asker);
// Whether the member's level in the receiving organisation is among the copy's levels (JSON).
bool announcementAddressedTo(ServerContext& context, const QString& uid, const QString& toOrgId,
                             const QString& levels);

// Media carried Base64 under "content" (file name under "name"), kept as the chat keeps its
// files; the address, or empty with the failure in `failure`. Touches nothing shared.
enum class StoredMedia { Picture, Voice, File };
QString storeMediaFile(const QString& dataDir, const QString& httpBase, StoredMedia kind,
                       const QVariantMap& body, QString* thumb, QString* failure);

}  // namespace pserver
