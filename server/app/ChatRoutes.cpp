// Chat traffic on the server: the send routes of one-to-one, organisation and qun messages
// (over the push link, and over HTTP for pictures, voice and files), their relay to the other
// members as pushes with the conversation's newest page facts, the message pages, forwarding,
// deletion, the organisation record, and the media files the messages carry.
// The push box (the notices kept for a user and the latest message of each conversation) is here
// too, since it is built from the messages.
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

#include "RouteTable.h"
#include "ServerFiles.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The largest picture, recording or file taken, as the system configuration announces it.
constexpr qint64 kMaxMediaBytes = 20LL * 1024 * 1024;
// The bound for both sides of a thumbnail. Proportions are kept, so a 1000x500 picture becomes
// 200x100, and a smaller one is scaled up to the same bound.
constexpr int kThumbSide = 200;
// Serves both as the folder under the data directory and as the path in the address. The addresses
// are written into stored messages, so a changed name would leave the old ones pointing nowhere.
const QString kMediaFolder = QStringLiteral("media");

enum ChatKindCode { kO2O = 1, kOrg = 2, kQun = 3 };
// The value 5 is not used here. A content without an entry in the tables below is treated as text
// by the lookups.
enum ChatContent { kText = 1, kPicture = 2, kVoice = 3, kVideo = 4, kFile = 6 };

// One send route with the conversation kind and the content it stands for. The registration loop
// reads both from here, so the handlers need not work them out from the route's name.
struct ChatSendRoute {
    const char* route;
    int communicateType;
    int content;
};

// A new send route needs only a row here, provided its kind and content have entries in
// chatMessageType, chatContentOfType and chatPushRoute.
constexpr ChatSendRoute kChatSendRoutes[] = {
    {"api.msgHandler.send_msg_by_text", kO2O, kText},
    {"api2.picHandler.send_pic_by_uid", kO2O, kPicture},
    {"api2.soundHandler.send_sound_by_uid", kO2O, kVoice},
    {"api.videoHandler.send_video_by_uid", kO2O, kVideo},
    {"api.fileHandler.send_file_by_uid", kO2O, kFile},
    {"api.msgHandler.send_text_by_org_id", kOrg, kText},
    {"api.picHandler.send_pic_by_org_id", kOrg, kPicture},
    {"api.soundHandler.send_sound_by_org_id", kOrg, kVoice},
    {"api.videoHandler.send_video_by_org_id", kOrg, kVideo},
    {"api.fileHandler.send_file_by_org_id", kOrg, kFile},
    {"api.msgHandler.send_msg_to_qun_by_text", kQun, kText},
    {"api.picHandler.send_pic_by_qid", kQun, kPicture},
    {"api.soundHandler.send_sound_by_qid", kQun, kVoice},
    {"api.videoHandler.send_video_by_qid", kQun, kVideo},
    {"api.fileHandler.send_file_by_qid", kQun, kFile},
};

// The server's message type numbers, and the push route of each, by kind and content.
int chatMessageType(int communicateType, int content) {
    static const QHash<int, QHash<int, int>> types{
        {kO2O, {{kText, 2}, {kPicture, 10}, {kVoice, 6}, {kVideo, 49}, {kFile, 8}}},
        {kOrg, {{kText, 24}, {kPicture, 26}, {kVoice, 25}, {kVideo, 51}, {kFile, 27}}},
        {kQun, {{kText, 19}, {kPicture, 21}, {kVoice, 20}, {kVideo, 50}, {kFile, 22}}},
    };
    // A missing kind yields an empty inner table, so both lookups end in 2, the one-to-one text
    // type. An unlisted content in an organisation also gives 2, not 24.
    return types.value(communicateType).value(content, 2);
}

// The reverse of chatMessageType for the content half only: 21 gives a picture, whichever kind of
// conversation it came from. Text types (2, 19, 24) and unknown numbers share the default. A type
// added to one function must be added to the other, or stored messages come back as text.
int chatContentOfType(int type) {
    switch (type) {
    case 10: case 21: case 26: return kPicture;
    case 6: case 20: case 25: return kVoice;
    case 49: case 50: case 51: return kVideo;
    case 8: case 22: case 27: return kFile;
    default: return kText;
    }
}

// Builds the notice name from the kind and the content: an organisation picture gives
// "notify_org_pic_msg", a qun file "notify_qun_file_msg", and a one-to-one voice message
// "notify_sound_msg", with no kind in the name.
QString chatPushRoute(int communicateType, int content) {
    static const QHash<int, QString> kinds{{kText, QStringLiteral("text")},
                                           {kPicture, QStringLiteral("pic")},
                                           {kVoice, QStringLiteral("sound")},
                                           {kVideo, QStringLiteral("video")},
                                           {kFile, QStringLiteral("file")}};
    const QString kind = kinds.value(content, QStringLiteral("text"));
    if (communicateType == kOrg) return QStringLiteral("notify_org_%1_msg").arg(kind);
    if (communicateType == kQun) return QStringLiteral("notify_qun_%1_msg").arg(kind);
    return QStringLiteral("notify_%1_msg").arg(kind);
}

// The key under which messages are stored and numbered. The two ends of a one-to-one chat are put
// in order, so "b" writing to "a" and "a" writing to "b" both get "o2o:a:b". The prefixes are read
// back by chatReadable, chatPageFacts, chatPushRouteOfStored and the SQL of conversationGroups, so
// they must change together.
QString chatConversation(int communicateType, const QString& me, const QString& id) {
    if (communicateType == kOrg) return QStringLiteral("org:") + id;
    if (communicateType == kQun) return QStringLiteral("qun:") + id;
    return me < id ? QStringLiteral("o2o:%1:%2").arg(me, id) : QStringLiteral("o2o:%1:%2").arg(id, me);
}

// The same field name is used in both directions: a request names its target under it, and the
// relayed message carries the target under it.
const char* chatIdKey(int communicateType) {
    return communicateType == kOrg ? "org_id" : communicateType == kQun ? "qid" : "opt_uid";
}

// "<hex>.<ext>" or "<hex>_thumb.jpg": the only names the media folder serves.
bool isMediaName(const QString& name) {
    // The pattern has no room for a slash or a second dot, so a matching name cannot lead out of
    // the media folder. The extension is lower case only, which is why mediaExtension lowers what
    // it takes from the sender's file name.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{24}(_thumb)?\\.[a-z0-9]{1,8}$"));
    return re.match(name).hasMatch();
}

// Pictures and voice get a fixed extension, and the sender's name is not looked at. For a file the
// last extension counts: "Report.PDF" gives "pdf" and "a.tar.gz" gives "gz". With none, or one
// longer than eight characters, it is "bin". The result must fit the pattern in isMediaName, or
// the stored file would never be served.
QString mediaExtension(int content, const QString& name) {
    if (content == kPicture) return QStringLiteral("jpg");
    if (content == kVoice) return QStringLiteral("amr");
    static const QRegularExpression re(QStringLiteral("\\.([A-Za-z0-9]{1,8})$"));
    const auto m = re.match(name);
    return m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("bin");
}

// Video is left out because it carries a link in "content" instead of bytes. This decides both how
// a route is registered over HTTP and whether sendChat stores anything.
bool hasFile(int content) { return content == kPicture || content == kVoice || content == kFile; }

// A message whose text (or name, colour, forwarding note, video link) is over the chat bound
// is refused whole, before anything of it is stored, with the chat's own code and text.
QList<FieldRule> chatTextRules(bool contentIsText) {
    constexpr auto bound = ServerLimits::kMaxChatText;
    constexpr auto code = ReplyCode::TooLarge;
    constexpr auto text = ServerLimits::kChatTooLongText;
    QList<FieldRule> rules{{"text", FieldType::Text, bound, code, text},
                           {"name", FieldType::TextOrNull, bound, code, text},
                           {"color", FieldType::TextOrNull, bound, code, text},
                           {"from_msg_description", FieldType::TextOrNull, bound, code, text}};
    // The bound on "content" applies only where it is a short text, the video link. On the
    // picture, voice and file routes the same field holds the whole base64 file, which would be
    // refused at once under the chat bound.
    if (contentIsText) rules.append({"content", FieldType::TextOrNull, bound, code, text});
    return rules;
}

// A chat message body with every field empty, for a route to fill in.
QVariantMap blankChatMessage() {
    // Having every key present lets storeAndRelayChat copy the media fields into its answer
    // whatever the content is: a text message answers with an empty "image_url" and not with a
    // missing value.
    return {{QStringLiteral("text"), QString()},
            {QStringLiteral("color"), QString()},
            {QStringLiteral("content"), QString()},
            {QStringLiteral("name"), QString()},
            {QStringLiteral("image_url"), QString()},
            {QStringLiteral("thumbnail_image_url"), QString()},
            {QStringLiteral("sound_url"), QString()},
            {QStringLiteral("file_url"), QString()},
            {QStringLiteral("video_url"), QString()},
            {QStringLiteral("audio_length"), 0},
            {QStringLiteral("is_share_msg"), false},
            {QStringLiteral("from_msg_description"), QString()}};
}

// The message types of an announcement source (text, voice, picture, file, SMS): its id is
// the id of an organisation's copy.
const QList<int> kAnnouncementSourceTypes{36, 37, 38, 89, 109};

// A stored announcement copy as a chat message of that content: the title and text as the
// text, its media as the message's own.
QVariantMap announcementAsMessage(const QVariantMap& copy, int content) {
    const auto field = [&copy](const char* key) { return copy.value(QLatin1String(key)).toString(); };
    const int type = copy.value(QStringLiteral("type")).toInt();
    // The text of types 36 and 109 is kept in another field than that of the media announcements.
    const QString body = type == 36 || type == 109 ? field("org_notice_board_content") : field("description_content");
    QString text = field("org_notice_board_title");
    // Title "Meeting" and text "at ten" become "Meeting:at ten". Without a text the title stands
    // alone, with no colon after it.
    if (!body.isEmpty()) text += QStringLiteral(":") + body;
    QVariantMap m = blankChatMessage();
    m.insert(QStringLiteral("color"), field("description_color"));
    m.insert(QStringLiteral("name"), field("file_name"));
    // The content asked for by the forwarder picks the branch, not the type of the copy. Fields
    // the copy lacks come out as empty strings.
    if (content == kPicture) {
        m.insert(QStringLiteral("image_url"), field("original_img_url"));
        m.insert(QStringLiteral("thumbnail_image_url"), field("breviary_img_url"));
        m.insert(QStringLiteral("text"), text);
    } else if (content == kVoice) {
        m.insert(QStringLiteral("sound_url"), field("voice_url"));
        m.insert(QStringLiteral("audio_length"), copy.value(QStringLiteral("audio_length")).toDouble());
        m.insert(QStringLiteral("text"), text);
    } else if (content == kFile) {
        m.insert(QStringLiteral("file_url"), field("file_url"));
        m.insert(QStringLiteral("text"), text);
    } else {
        // The joined title and text were never measured against the chat bound, since they come
        // from storage and not from the request, so they are cut here and not refused.
        m.insert(QStringLiteral("content"), text.left(ServerLimits::kMaxChatText));
    }
    return m;
}

}  // namespace

// A send goes through three stages: prepareChat refuses or builds the message, storeChatMedia
// keeps the file if there is one, and finishChat adds its addresses and hands over to
// storeAndRelayChat. Forwarding and relayQunLine build their own message and join at that last
// step. The split exists so that the middle stage can run on a worker while the others use the
// database.
class ChatModule : public ServerModule {
public:
    explicit ChatModule(ServerContext& context) : ServerModule(context) {}

    // Has to succeed before anything reads or writes message_bodies or message_hidden.
    // storeAndRelayChat does not call it itself and relies on its callers for that.
    bool ensureChatTables();
    // Meant for organisations and quns only: any kind other than kOrg is looked up among the qun
    // members. One-to-one chats must be dealt with before calling it.
    QStringList chatMembers(int communicateType, const QString& id);
    // The members an organisation message goes to: those who do not block its messages.
    QStringList orgReceivers(const QString& orgId);
    bool mayChatIn(const QString& me, int communicateType, const QString& id);
    // Whether the receiver refuses messages from strangers ("refuse_stranger_msg") and the
    // sender is one to him: no friend, and in none of his organisations or quns.
    bool refusesStranger(const QString& receiver, const QString& sender) {
        // The setting counts as on when its text is "1" or "true". Any other value, or none, lets
        // strangers through without looking up the relations.
        const QString refuse = ctx.userConfig(receiver).value(QStringLiteral("refuse_stranger_msg")).toString();
        if (refuse != QLatin1String("1") && refuse != QLatin1String("true")) return false;
        return !ctx.relatedUids(receiver).contains(sender);
    }
    // Judges a stored message by its conversation key and receiver, where mayChatIn judges a
    // target that a request names.
    bool chatReadable(const QString& me, const QString& conversation, const QString& receiver);
    // Decodes and keeps the file a message carries (and a picture's thumbnail); its address,
    // or empty with the failure. Touches nothing shared, so it runs on any thread.
    static QString storeChatMedia(const QString& dataDir, const QString& httpBase, int content,
                                  const QVariantMap& body, QString* thumb, QString* failure);
    HttpResponse serveMedia(const QString& name);
    Reply sendChat(const QString& me, int communicateType, int content, const QVariantMap& body);
    // The same for a message with a file, whose decoding and writing run off the event loop.
    void sendChatLater(const QString& me, int communicateType, int content, const QVariantMap& body,
                       RouteTable::HttpAnswer answer);
    // The refusals of a send, and else the message without its file's addresses.
    std::optional<Reply> prepareChat(const QString& me, int communicateType, int content,
                                     const QVariantMap& body, QVariantMap* message);
    Reply finishChat(const QString& me, int communicateType, int content, const QVariantMap& body,
                     QVariantMap message, const QString& url, const QString& thumb);
    // Stores the message and pushes it to the conversation's other members (also to the
    // sender's own links when `tellSender`).
    Reply storeAndRelayChat(const QString& me, int communicateType, int content,
                            const QString& id, QVariantMap message, bool tellSender = false);
    QVariantMap chatMessageAt(const ServerDb::Row& row);
    // The push route of a stored message, by its conversation ("o2o:", "org:" or "qun:") and type.
    static QString chatPushRouteOfStored(const QString& conversation, int type);
    QList<ServerDb::Row> chatPageRows(const QString& uid, const QString& conversation,
                                      qint64 pageIndex, qint64 pageSize);
    QVariantMap chatPageFacts(const QString& uid, const QString& conversation, qint64 pageIndex,
                              qint64 pageSize);
    // The facts of the first page, for a user who is about to be told of a new message.
    QVariantMap chatPageFacts(const QString& uid, const QString& conversation);
    Reply chatPage(const QString& me, int communicateType, const QVariantMap& body);
    Reply shareChat(const QString& me, const QVariantMap& body);
    Reply deleteChat(const QString& me, const QVariantMap& body, bool all);
    // The push box's groups: the latest message of each conversation changed since `since`
    // and the newest announcement of each organisation, with where each conversation's entry is
    // (group, key) for its unread count.
    struct BoxGroups {
        // Group name, then the entry's key in that group, then the entry itself.
        QVariantMap groups;
        // Leads from a conversation to its entry: "qun:7" gives ("group", "7"). The group's name
        // differs from the prefix there, so the place cannot be read off the conversation key.
        QHash<QString, std::pair<QString, QString>> places;
    };
    BoxGroups conversationGroups(const QString& me, qint64 since);
    Reply routePushBox(int connection, const QString& me, const QVariantMap& body,
                       bool everything);

private:
    // Remembers success only: after a failed creation the next call tries again. Each module
    // object has its own flag, so the short-lived one in relayQunLine runs the statements anew,
    // which changes nothing once the tables exist.
    bool chatTablesReady_ = false;
};

// The handlers each hold a share of the one module, which keeps it alive as long as any of them is
// registered.
void registerChatRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<ChatModule>(context);
    for (const ChatSendRoute& r : kChatSendRoutes) {
        const QString route = QLatin1String(r.route);
        const int type = r.communicateType;
        const int content = r.content;
        // Takes the kind and content by value, so each route's handler keeps its own pair. The
        // link and the plain HTTP route share it and therefore behave alike.
        auto send = [m, type, content](const QString& me, const QVariantMap& body) {
            return m->sendChat(me, type, content, body);
        };
        // Every send route is open over the link too, including those with a file. There sendChat
        // decodes and writes the file in the call itself, before it answers.
        table.link(route, [send](const LinkCall& c) { return send(c.me, c.body); });
        // Text and video have no file to store, so their HTTP form can answer directly.
        if (!hasFile(content)) {
            table.http(route, [send](const HttpCall& c) { return send(c.me, c.params); },
                       Access::Token);
            // The field rules are set per route name. Only video asks for the bound on "content".
            // A text message travels in "text", which has its bound in either case.
            table.fields(route, chatTextRules(content == kVideo));
            continue;
        }
        // Pictures, voice and files come over HTTP with their file in the body, which is
        // decoded and written off the event loop.
        table.httpDeferred(
            route,
            [m, type, content](const HttpCall& c, RouteTable::HttpAnswer answer) {
                m->sendChatLater(c.me, type, content, c.params, std::move(answer));
            },
            Access::Token, ServerLimits::kMaxMediaBody);
        table.fields(route, chatTextRules(false));
    }
    const QString share = QStringLiteral("api.msgHandler.share_msg");
    table.link(share, [m](const LinkCall& c) { return m->shareChat(c.me, c.body); });
    table.http(share, [m](const HttpCall& c) { return m->shareChat(c.me, c.params); }, Access::Token);
    table.fields(share, chatTextRules(false));
    table.link(QStringLiteral("api.msgHandler.get_o2o_msg_list_by_page"),
               [m](const LinkCall& c) { return m->chatPage(c.me, kO2O, c.body); });
    table.link(QStringLiteral("api.msgHandler.get_org_msg_list_by_page"),
               [m](const LinkCall& c) { return m->chatPage(c.me, kOrg, c.body); });
    table.link(QStringLiteral("api.msgHandler.get_qun_msg_list_by_page"),
               [m](const LinkCall& c) { return m->chatPage(c.me, kQun, c.body); });
    table.link(QStringLiteral("api.msgHandler.delete_normal_msg_one"),
               [m](const LinkCall& c) { return m->deleteChat(c.me, c.body, false); });
    // Same handler as the route above. The named message then marks how far back the hiding
    // starts.
    table.link(QStringLiteral("api.msgHandler.delete_normal_msg_all"),
               [m](const LinkCall& c) { return m->deleteChat(c.me, c.body, true); });
    table.link(QStringLiteral("api.systemHandler.getPushBox"),
               [m](const LinkCall& c) { return m->routePushBox(c.connection, c.me, c.body, false); });
    // The same answer as the push box, but with the client's tag ignored, so the groups hold every
    // conversation and not only the changed ones.
    table.link(QStringLiteral("api.systemHandler.getBrandNewConversation"),
               [m](const LinkCall& c) { return m->routePushBox(c.connection, c.me, c.body, true); });
    table.get(kMediaFolder + QLatin1Char('/'), [m](const QString& name) { return m->serveMedia(name); });
}

bool ChatModule::ensureChatTables() {
    // Once the tables were made, later calls cost nothing, so each entry point can afford to ask.
    if (chatTablesReady_) return true;
    // The whole dictionary of each message beyond what the messages table holds.
    // Deleting hides a message from the user who deletes it; the others keep it.
    chatTablesReady_ =
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS message_bodies(msg_id TEXT PRIMARY KEY, "
                                "body TEXT NOT NULL)")) &&
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS message_hidden(uid TEXT NOT NULL, "
                                "msg_id TEXT NOT NULL, PRIMARY KEY(uid, msg_id))"));
    return chatTablesReady_;
}

QStringList ChatModule::chatMembers(int communicateType, const QString& id) {
    QStringList out;
    const QString sql = communicateType == kOrg
                            ? QStringLiteral("SELECT uid FROM org_members WHERE org_id = ?")
                            : QStringLiteral("SELECT uid FROM qun_members WHERE qid = ?");
    for (const auto& row : db.rows(sql, {id})) out << row.value(0).toString();
    return out;
}

// Used for delivery only. The right to write is judged by chatMembers, so a member who blocks the
// organisation's messages can still send some, but gets none pushed.
QStringList ChatModule::orgReceivers(const QString& orgId) {
    QStringList out;
    for (const auto& row : db.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ? AND black_msg = 0"),
                                   {orgId})) {
        out << row.value(0).toString();
    }
    return out;
}

bool ChatModule::mayChatIn(const QString& me, int communicateType, const QString& id) {
    // A request without the target's field arrives here as an empty id, and stops before any
    // lookup.
    if (id.isEmpty()) return false;
    // The arguments are turned round on purpose: the target is the receiver whose setting counts,
    // and the caller is the possible stranger.
    if (communicateType == kO2O) return !ctx.person(id).isEmpty() && !refusesStranger(id, me);
    return chatMembers(communicateType, id).contains(me);
}

QString ChatModule::storeChatMedia(const QString& dataDir, const QString& httpBase, int content,
                                  const QVariantMap& body, QString* thumb, QString* failure) {
    // On routes with a file, "content" holds the file as base64 text. Failures are told by an
    // empty return value with the reason in `failure`. `thumb` is set for pictures only.
    const QVariant value = body.value(QStringLiteral("content"));
    const QByteArray base64 = value.toString().toLatin1();
    // The type is checked as well as the text, because a number or a boolean would also convert to
    // a string that is not empty.
    if (value.typeId() != QMetaType::QString || base64.isEmpty()) {
        *failure = QStringLiteral("文件内容不正确");
        return {};
    }
    // Refused before decoding: the text alone tells the size.
    if (base64.size() / 4 * 3 > kMaxMediaBytes + 3) {
        *failure = QStringLiteral("文件过大");
        return {};
    }
    // By default the decoder skips characters outside the alphabet and would yield a damaged file.
    // With this option a stray character makes the whole decoding fail.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Points into `decoded` and so avoids a copy of up to 20 MB. It is null when decoding failed.
    const QByteArray* bytes = decoded ? &decoded.decoded : nullptr;
    // The exact limit. The estimate before decoding leaves 3 bytes of slack because of padding: a
    // file of exactly 20971520 bytes takes 27962028 characters, which count as 20971521 bytes
    // there and would be refused without the slack.
    if (!bytes || bytes->size() > kMaxMediaBytes) {
        *failure = QStringLiteral("文件内容不正确");
        return {};
    }
    QDir dir(dataDir);
    if (!dir.mkpath(kMediaFolder)) {
        *failure = QStringLiteral("保存失败");
        return {};
    }
    // The picture and its thumbnail share this random stem. It must come out as 24 hex digits to
    // pass isMediaName. The sender's file name adds no more than an extension, so two files of the
    // same name do not collide.
    const QString stem = ServerCrypto::randomHex(12);
    const QString name = stem + QLatin1Char('.') +
                         mediaExtension(content, body.value(QStringLiteral("name")).toString());
    // The bytes are kept as they were sent, without being converted.
    if (!writeWhole(dir.filePath(kMediaFolder + QLatin1Char('/') + name), *bytes)) {
        *failure = QStringLiteral("保存失败");
        return {};
    }
    if (content == kPicture) {
        // QImage can be used outside the GUI thread, which matters since this function also runs
        // on a worker.
        QImage image;
        // A picture is proved only by decoding it, and by then the file is already written, so it
        // has to be removed again before the refusal.
        if (!image.loadFromData(*bytes)) {
            QFile::remove(dir.filePath(kMediaFolder + QLatin1Char('/') + name));
            *failure = QStringLiteral("图片格式不正确");
            return {};
        }
        const QString thumbName = stem + QStringLiteral("_thumb.jpg");
        image.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(dir.filePath(kMediaFolder + QLatin1Char('/') + thumbName), "JPEG", 80);
        *thumb = httpBase + kMediaFolder + QLatin1Char('/') + thumbName;
    }
    // Nothing is put between the base and the folder, so `httpBase` has to end with a slash.
    return httpBase + kMediaFolder + QLatin1Char('/') + name;
}

HttpResponse ChatModule::serveMedia(const QString& name) {
    QFile file(QDir(ctx.options.dataDir).filePath(kMediaFolder + QLatin1Char('/') + name));
    // The name is checked first and the file is opened only if it passes. Building the QFile above
    // does not touch the disk. A bad name and a missing file get the same 404.
    if (!isMediaName(name) || !file.open(QIODevice::ReadOnly))
        return HttpResponse{404, "not found", "text/plain"};
    // Follows the extensions mediaExtension gives out. Pictures and thumbnails end in ".jpg",
    // voice in ".amr", and other files go out as plain bytes whatever their extension says.
    const QByteArray type = name.endsWith(QLatin1String(".jpg")) ? "image/jpeg"
                            : name.endsWith(QLatin1String(".amr")) ? "audio/amr"
                                                                   : "application/octet-stream";
    return HttpResponse{200, file.readAll(), type};
}

// An empty result means the send may go on, and only then is `out` written. It stores nothing, so
// a refused message leaves neither a row nor a file behind.
std::optional<Reply> ChatModule::prepareChat(const QString& me, int communicateType, int content,
                                             const QVariantMap& body, QVariantMap* out) {
    if (!ensureChatTables()) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    const QString id = body.value(QLatin1String(chatIdKey(communicateType))).toString();
    // mayChatIn only says no, so the reason is worked out afterwards. For one-to-one chats the
    // person is looked up again to tell an unknown user from one who refuses strangers.
    if (!mayChatIn(me, communicateType, id)) {
        if (communicateType != kO2O) return error(ReplyCode::Refused, QStringLiteral("您不在该群组中"));
        return ctx.person(id).isEmpty() ? error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"))
                                        : error(ReplyCode::Refused, QStringLiteral("对方拒绝接收陌生人的消息"));
    }
    const QVariant text = body.value(QStringLiteral("text"));

    QVariantMap message = blankChatMessage();
    message.insert(QStringLiteral("color"), body.value(QStringLiteral("color")).toString());
    message.insert(QStringLiteral("name"), body.value(QStringLiteral("name")).toString());
    // A text message travels in "content", although the request names it "text". For the other
    // contents "text" stays in its own field as a caption and may be empty.
    if (content == kText) {
        if (text.toString().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("消息内容不能为空"));
        message.insert(QStringLiteral("content"), text.toString());
    } else {
        message.insert(QStringLiteral("text"), text.toString());
    }
    // The link is put in both fields: "content" is also what the messages table keeps, and
    // "video_url" is the video's own field.
    if (content == kVideo) {
        const QString link = body.value(QStringLiteral("content")).toString();
        if (link.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("消息内容不能为空"));
        message.insert(QStringLiteral("content"), link);
        message.insert(QStringLiteral("video_url"), link);
    }
    *out = message;
    return std::nullopt;
}

// Puts the stored file's address in the field of its content. Text and video pass through
// unchanged, their `url` and `thumb` being empty.
Reply ChatModule::finishChat(const QString& me, int communicateType, int content,
                             const QVariantMap& body, QVariantMap message, const QString& url,
                             const QString& thumb) {
    if (content == kPicture) {
        message.insert(QStringLiteral("image_url"), url);
        message.insert(QStringLiteral("thumbnail_image_url"), thumb);
    } else if (content == kVoice) {
        message.insert(QStringLiteral("sound_url"), url);
        message.insert(QStringLiteral("audio_length"),
                       body.value(QStringLiteral("audio_length")).toDouble());
    } else if (content == kFile) {
        message.insert(QStringLiteral("file_url"), url);
    }
    // The id is read from the body once more under the same key prepareChat checked, so the target
    // is the one that was approved. `body` must be the same one in both calls.
    const QString id = body.value(QLatin1String(chatIdKey(communicateType))).toString();
    return storeAndRelayChat(me, communicateType, content, id, message);
}

Reply ChatModule::sendChat(const QString& me, int communicateType, int content,
                           const QVariantMap& body) {
    QVariantMap message;
    // The refusals come before the file is decoded, so nobody can fill the media folder by sending
    // to a group he is not in.
    if (auto refused = prepareChat(me, communicateType, content, body, &message)) return *refused;
    QString url, thumb;
    if (hasFile(content)) {
        QString failure;
        url = storeChatMedia(ctx.options.dataDir, ctx.httpBase(), content, body, &thumb, &failure);
        if (url.isEmpty()) return error(ReplyCode::BadRequest, failure);
    }
    return finishChat(me, communicateType, content, body, message, url, thumb);
}

// Follows the steps of sendChat, with the answer given through the callback. Each path calls
// `answer` once: here on a refusal, or after the file work.
void ChatModule::sendChatLater(const QString& me, int communicateType, int content,
                               const QVariantMap& body, RouteTable::HttpAnswer answer) {
    QVariantMap message;
    if (auto refused = prepareChat(me, communicateType, content, body, &message))
        return answer(*refused);
    struct Stored {
        QString url, thumb, failure;
    };
    // Shared by the two callbacks below: the first fills it on the worker, the second reads it
    // afterwards. It cannot live on the stack, as this function returns before either is done.
    auto stored = std::make_shared<Stored>();
    // The folder and the base address are copied out of the context here, so the worker never
    // reads the context. Copying `body` is cheap, because Qt's maps and strings share their data.
    ctx.offLoop(
        [stored, content, body, dataDir = ctx.options.dataDir, base = ctx.httpBase()] {
            stored->url = storeChatMedia(dataDir, base, content, body, &stored->thumb,
                                         &stored->failure);
        },
        // The module outlives the work: the server waits for its workers when it ends.
        [this, stored, me, communicateType, content, body, message, answer] {
            // An empty address marks a failed store, as in sendChat. Only on success does
            // finishChat touch the database.
            answer(stored->url.isEmpty()
                       ? error(ReplyCode::BadRequest, stored->failure)
                       : finishChat(me, communicateType, content, body, message, stored->url,
                                    stored->thumb));
        });
}

// The one place where chat messages are written. The caller must have made the tables ready and
// checked the right to write, as neither is done here. Numbering, storing and keeping the notices
// form one transaction, and the live pushes go out only once it is committed.
Reply ChatModule::storeAndRelayChat(const QString& me, int communicateType,
                                                     int content, const QString& id,
                                                     QVariantMap message, bool tellSender) {
    const QString conversation = chatConversation(communicateType, me, id);
    const QString msgId = ServerCrypto::randomHex(12);
    const qint64 time = nowMs();
    const int type = chatMessageType(communicateType, content);
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    // Numbers run per conversation and begin at 1 when it is empty. The read is inside the
    // transaction so that the number still holds when the row is inserted.
    const qint64 seq = db.value(QStringLiteral("SELECT IFNULL(MAX(msg_seq), 0) + 1 FROM messages "
                                                "WHERE conversation = ?"),
                                 {conversation})
                           .toLongLong();
    // These fields replace whatever the caller left in the message, so the body stored below
    // agrees with its row.
    message.insert(QStringLiteral("msg_id"), msgId);
    message.insert(QStringLiteral("msg_seq"), seq);
    message.insert(QStringLiteral("my_uid"), me);
    message.insert(QStringLiteral("type"), type);
    message.insert(QStringLiteral("time"), time);
    message.insert(QLatin1String(chatIdKey(communicateType)), id);
    bool good = db.exec(QStringLiteral("INSERT INTO messages(msg_id, conversation, msg_seq, sender, "
                                        "receiver, type, content, time) VALUES(?,?,?,?,?,?,?,?)"),
                         {msgId, conversation, seq, me, id, type,
                          message.value(QStringLiteral("content")).toString(), time});
    // The message's place in the sync order, taken before the other inserts move the last id.
    const qint64 syncTag = db.lastInsertId();
    // Written after all the fields are set, since the stored body is what the pages and later
    // forwards are made from. The last_msg_page_info of each receiver is not part of it.
    good = good && db.exec(QStringLiteral("INSERT INTO message_bodies VALUES(?,?)"),
                            {msgId, QString::fromUtf8(FrameCodec::toJson(message))});

    // A one-to-one message goes to the partner alone, so `tellSender` makes a difference only
    // where the sender is among the members.
    const QStringList recipients = communicateType == kO2O ? QStringList{id}
                                   : communicateType == kOrg ? orgReceivers(id)
                                                             : chatMembers(communicateType, id);
    // Held back until the commit: a push sent earlier could announce a message that a failed
    // transaction never stored.
    QList<QPair<QString, QVariantMap>> pushes;
    for (const QString& uid : recipients) {
        if (uid == me && !tellSender) continue;
        // Each receiver gets his own copy, because the page facts leave out the messages he has
        // hidden. The new message is already inserted and is counted in them.
        QVariantMap content_ = message;
        content_.insert(QStringLiteral("last_msg_page_info"), chatPageFacts(uid, conversation));
        // The notice is kept with the message's row number as its sync tag, in the same
        // transaction, so a receiver who is away still has it waiting.
        const auto push = ctx.keepNotice(uid, chatPushRoute(communicateType, content), content_,
                                         QString::number(syncTag));
        good = good && push.has_value();
        // One notice that cannot be kept fails the whole send. The commit is then skipped, and the
        // sender hears of the failure while no receiver hears of the message.
        if (!push) break;
        pushes.append({uid, *push});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    for (const auto& [uid, push] : pushes) ctx.pushTo(uid, push);
    // Gives the sender what the server decided: the id, the number, the time and the addresses of
    // the stored file.
    return ok(QVariantMap{{QStringLiteral("msg_id"), msgId},
                          {QStringLiteral("msg_seq"), seq},
                          {QStringLiteral("time"), time},
                          {QStringLiteral("image_url"), message.value(QStringLiteral("image_url"))},
                          {QStringLiteral("thumbnail_image_url"),
                           message.value(QStringLiteral("thumbnail_image_url"))},
                          {QStringLiteral("sound_url"), message.value(QStringLiteral("sound_url"))},
                          {QStringLiteral("file_url"), message.value(QStringLiteral("file_url"))},
                          {QStringLiteral("audio_length"),
                           message.value(QStringLiteral("audio_length"))}});
}

// The columns win over the stored body wherever both have a field. A message without a body row
// comes as "{}" and still yields its main fields. Callers may select more columns after the
// seventh, as shareChat does, but must keep the first seven in this order.
QVariantMap ChatModule::chatMessageAt(const ServerDb::Row& row) {
    // row: msg_id, msg_seq, sender, type, content, time, body
    QVariantMap m = QJsonDocument::fromJson(row.value(6).toString().toUtf8()).toVariant().toMap();
    m.insert(QStringLiteral("msg_id"), row.value(0));
    m.insert(QStringLiteral("msg_seq"), row.value(1));
    m.insert(QStringLiteral("my_uid"), row.value(2));
    m.insert(QStringLiteral("type"), row.value(3));
    // The body's own "content" stays if there is one. The column only fills the gap for messages
    // without a stored body.
    if (!m.contains(QStringLiteral("content"))) m.insert(QStringLiteral("content"), row.value(4));
    m.insert(QStringLiteral("time"), row.value(5).toLongLong());
    return m;
}

QString ChatModule::chatPushRouteOfStored(const QString& conversation, int type) {
    const int communicateType = conversation.startsWith(QLatin1String("org:"))   ? kOrg
                                : conversation.startsWith(QLatin1String("qun:")) ? kQun
                                                                                : kO2O;
    return chatPushRoute(communicateType, chatContentOfType(type));
}

// Hidden messages are left out before the limit is applied, so a page is not shortened by them.
// Equal times are ordered by row, which keeps the pages from overlapping. Page 2 with size 20
// skips 40 messages, as pages count from 0.
QList<ServerDb::Row> ChatModule::chatPageRows(const QString& uid, const QString& conversation,
                                                 qint64 pageIndex, qint64 pageSize) {
    return db.rows(QStringLiteral("SELECT m.msg_id, m.msg_seq, m.sender, m.type, m.content, m.time, "
                                   "IFNULL(b.body, '{}') FROM messages m LEFT JOIN message_bodies b "
                                   "ON b.msg_id = m.msg_id WHERE m.conversation = ? AND NOT EXISTS "
                                   "(SELECT 1 FROM message_hidden h WHERE h.uid = ? AND "
                                   "h.msg_id = m.msg_id) "
                                   "ORDER BY m.time DESC, m.row_id DESC LIMIT ? OFFSET ?"),
                    {conversation, uid, pageSize, pageIndex * pageSize});
}

QVariantMap ChatModule::chatPageFacts(const QString& uid, const QString& conversation,
                                         qint64 pageIndex, qint64 pageSize) {
    const auto rows = chatPageRows(uid, conversation, pageIndex, pageSize);
    // "msg_count" is the number of messages on this page, not in the conversation. With 25
    // messages and size 20, page 1 reports 5.
    QVariantMap facts{{QStringLiteral("msg_count"), rows.size()},
                      {QStringLiteral("page_index"), pageIndex},
                      {QStringLiteral("page_size"), pageSize}};
    // Rows come newest first, so the first one gives the end of the span and the last one the
    // beginning. An empty page has neither field.
    if (!rows.isEmpty()) {
        facts.insert(QStringLiteral("end_time"), rows.first().value(5).toLongLong());
        facts.insert(QStringLiteral("begin_time"), rows.last().value(5).toLongLong());
    }
    return facts;
}

QVariantMap ChatModule::chatPageFacts(const QString& uid, const QString& conversation) {
    // The default page sizes: 10 for one-to-one chats and 20 for organisations and quns.
    const qint64 size = conversation.startsWith(QLatin1String("o2o:")) ? 10 : 20;
    return chatPageFacts(uid, conversation, 0, size);
}

Reply ChatModule::chatPage(const QString& me, int communicateType,
                                            const QVariantMap& body) {
    if (!ensureChatTables()) return error(ReplyCode::ServerFault, QStringLiteral("读取失败"));
    const QString id = body.value(QLatin1String(chatIdKey(communicateType))).toString();
    if (!mayChatIn(me, communicateType, id)) return error(ReplyCode::Refused, QStringLiteral("无权查看"));
    const qint64 pageIndex = body.value(QStringLiteral("page_index")).toLongLong();
    const qint64 pageSize = body.value(QStringLiteral("page_size")).toLongLong();
    // A missing "page_size" reads as 0 and is refused here, while a missing "page_index" reads as
    // the newest page. The upper bound limits what one request can load.
    if (pageIndex < 0 || pageSize < 1 || pageSize > 100) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QString conversation = chatConversation(communicateType, me, id);
    QVariantList list;
    for (const auto& row : chatPageRows(me, conversation, pageIndex, pageSize))
        list << chatMessageAt(row);
    // Runs the page query a second time with the same arguments, so the facts describe the list
    // just read.
    QVariantMap data = chatPageFacts(me, conversation, pageIndex, pageSize);
    data.insert(QStringLiteral("msg_list"), list);
    return ok(data);
}

// Forwards one message to one target. It needs two rights: to read the source, checked in a way
// that depends on where it comes from, and to write to the target, checked by mayChatIn further
// down.
Reply ChatModule::shareChat(const QString& me, const QVariantMap& body) {
    if (!ensureChatTables()) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    const QString fromId = body.value(QStringLiteral("from_msg_id")).toString();
    const int toType = body.value(QStringLiteral("to_msg_type")).toInt();
    // "to_msg_type" alone decides both the content and the kind of the target: 26 is a picture to
    // an organisation and 50 a video to a qun. A number in neither list below goes to a single
    // person.
    const int content = chatContentOfType(toType);
    int communicateType = kO2O;
    if (QList<int>{24, 25, 26, 27, 51}.contains(toType)) communicateType = kOrg;
    if (QList<int>{19, 20, 21, 22, 50}.contains(toType)) communicateType = kQun;
    const QString target = body.value(QStringLiteral("to_catagory_id")).toString();

    QVariantMap message;
    if (kAnnouncementSourceTypes.contains(body.value(QStringLiteral("from_msg_type")).toInt())) {
        // An announcement is forwarded by its copy's id: the copy is read as its detail is,
        // and the message is made from what the server stored, never from the sender's text.
        const QVariantMap copy = announcementCopyFor(ctx, fromId, me);
        if (copy.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("消息不存在"));
        // The levels are turned back into compact JSON text, the form in which
        // announcementAddressedTo takes them.
        const QString levels = QString::fromUtf8(
            QJsonDocument::fromVariant(copy.value(QStringLiteral("to_org_user_levels"))).toJson(QJsonDocument::Compact));
        if (!announcementAddressedTo(ctx, me, copy.value(QStringLiteral("to_org_id")).toString(), levels))
            return error(ReplyCode::Refused, QStringLiteral("无权转发"));
        message = announcementAsMessage(copy, content);
    } else {
        // The first seven columns are laid out for chatMessageAt. Conversation and receiver follow
        // as 7 and 8 for the check of the reading right.
        const auto rows = db.rows(QStringLiteral("SELECT m.msg_id, m.msg_seq, m.sender, m.type, m.content, "
                                                  "m.time, IFNULL(b.body, '{}'), m.conversation, m.receiver "
                                                  "FROM messages m LEFT JOIN message_bodies b ON "
                                                  "b.msg_id = m.msg_id WHERE m.msg_id = ?"),
                                   {fromId});
        if (rows.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("消息不存在"));
        // Only a message the user could read may be forwarded.
        if (!chatReadable(me, rows.first().value(7).toString(), rows.first().value(8).toString()))
            return error(ReplyCode::Refused, QStringLiteral("无权转发"));
        // The addresses of a picture, voice or file are taken over as they are, so the forwarded
        // message points to the same stored file and nothing is copied.
        message = chatMessageAt(rows.first());
        // Drops what ties the message to its old place. storeAndRelayChat sets only the id key of
        // the new kind, so without this a qun message forwarded to a person would still carry its
        // "qid".
        for (const char* key : {"msg_id", "msg_seq", "my_uid", "type", "time", "opt_uid", "qid",
                                "org_id", "last_msg_page_info"})
            message.remove(QLatin1String(key));
    }
    if (!mayChatIn(me, communicateType, target)) return error(ReplyCode::Refused, QStringLiteral("无权转发"));
    message.insert(QStringLiteral("is_share_msg"), true);
    // The forwarder's note replaces any note the source had from an earlier forward.
    message.insert(QStringLiteral("from_msg_description"),
                   body.value(QStringLiteral("from_msg_description")).toString());
    return storeAndRelayChat(me, communicateType, content, target, message);
}

bool ChatModule::chatReadable(const QString& me, const QString& conversation,
                                 const QString& receiver) {
    // Splitting "o2o:a:b" gives "o2o", "a" and "b", so only whole ids match and "a" cannot read a
    // chat of "ab".
    if (conversation.startsWith(QLatin1String("o2o:")))
        return conversation.split(QLatin1Char(':')).contains(me);
    // For groups the stored receiver is the group's id. Membership counts as it is now: someone
    // who has left can no longer forward or delete there.
    return chatMembers(conversation.startsWith(QLatin1String("org:")) ? kOrg : kQun, receiver)
        .contains(me);
}

// Adds rows to message_hidden and leaves the message itself alone. The named message must be
// readable by the user, for a single deletion and for the whole conversation alike.
Reply ChatModule::deleteChat(const QString& me, const QVariantMap& body, bool all) {
    if (!ensureChatTables()) return error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
    const QString msgId = body.value(QStringLiteral("msg_id")).toString();
    const auto rows = db.rows(QStringLiteral("SELECT conversation, receiver, time FROM messages "
                                              "WHERE msg_id = ?"),
                               {msgId});
    if (rows.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("消息不存在"));
    const QString conversation = rows.first().value(0).toString();
    if (!chatReadable(me, conversation, rows.first().value(1).toString()))
        return error(ReplyCode::Refused, QStringLiteral("无权删除"));
    // Deleting all hides what is not newer than the named message, so one that arrived later stays
    // visible. Hiding a message twice is ignored by the key of the table, and the request still
    // succeeds.
    const bool good =
        all ? db.exec(QStringLiteral("INSERT OR IGNORE INTO message_hidden SELECT ?, msg_id FROM "
                                      "messages WHERE conversation = ? AND time <= ?"),
                       {me, conversation, rows.first().value(2)})
            : db.exec(QStringLiteral("INSERT OR IGNORE INTO message_hidden VALUES(?, ?)"), {me, msgId});
    return good ? ok() : error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
}

// Fills every group with "unread_count" at 0. routePushBox sets the real counts afterwards through
// `places`.
ChatModule::BoxGroups ChatModule::conversationGroups(const QString& me, qint64 since) {
    BoxGroups out;
    QVariantMap& groups = out.groups;
    // The conversations of this user: its one-to-one chats and its organisations' and quns'.
    const QString mine = QStringLiteral(
        "((m.conversation LIKE 'o2o:%' AND (m.sender = ?1 OR m.receiver = ?1)) OR "
        "m.conversation IN (SELECT 'org:' || org_id FROM org_members WHERE uid = ?1 AND black_msg = 0) OR "
        "m.conversation IN (SELECT 'qun:' || qid FROM qun_members WHERE uid = ?1))");
    // The latest message of every conversation that changed since the client's tag, by group:
    // "o2o" under the partner, "org" under the organisation, "group" under the qun.
    groups = {{QStringLiteral("o2o"), QVariantMap()},
              {QStringLiteral("org"), QVariantMap()},
              {QStringLiteral("group"), QVariantMap()}};
    // If the tables cannot be made, the three chat groups stay empty while the other groups are
    // still filled.
    if (ensureChatTables()) {
        // Two conditions work together: the row must be newer than the tag and the last of its
        // conversation. With tag 50, a conversation whose last row is 48 is left out, and one with
        // rows 51 and 60 gives only 60.
        const auto latest = db.rows(
            QStringLiteral("SELECT m.msg_id, m.msg_seq, m.sender, m.type, m.content, m.time, "
                           "IFNULL(b.body, '{}'), m.conversation, m.receiver FROM messages m "
                           "LEFT JOIN message_bodies b ON b.msg_id = m.msg_id WHERE ") +
                mine +
                QStringLiteral(" AND m.row_id > ?2 AND m.row_id = "
                               "(SELECT MAX(row_id) FROM messages WHERE conversation = m.conversation)"),
            {me, since});
        for (const auto& r : latest) {
            const QString conversation = r[7].toString();
            const QString sender = r[2].toString();
            QString group = QStringLiteral("o2o");
            // The entry goes under the other person: the receiver of one's own message, or else
            // the sender. Both directions of a chat thus fall on the same key.
            QString key = sender == me ? r[8].toString() : sender;
            // A preview: the texts cut to preview size; the whole message is in the pages.
            QVariantMap content = chatMessageAt(r);
            for (const char* field : {"content", "text", "name", "from_msg_description"}) {
                const QString value = content.value(QLatin1String(field)).toString();
                // Sizes count UTF-16 units, as QString does. Only this copy is shortened.
                if (value.size() > ServerLimits::kPreviewChars)
                    content.insert(QLatin1String(field), value.left(ServerLimits::kPreviewChars));
            }
            if (conversation.startsWith(QLatin1String("org:"))) {
                group = QStringLiteral("org");
                key = r[8].toString();
                content.insert(QStringLiteral("org_id"), key);
            } else if (conversation.startsWith(QLatin1String("qun:"))) {
                group = QStringLiteral("group");
                key = r[8].toString();
                content.insert(QStringLiteral("qid"), key);
            } else {
                // This is the message's receiver, which for an incoming message is the user
                // himself. The partner is the entry's key.
                content.insert(QStringLiteral("opt_uid"), r[8].toString());
            }
            // toMap gives a copy, so the changed map has to be put back into its group below, or
            // the entry would be lost.
            QVariantMap entries = groups.value(group).toMap();
            entries.insert(key, QVariantMap{
                                    {QStringLiteral("latest_msg"),
                                     QVariantMap{{QStringLiteral("content"), content},
                                                 {QStringLiteral("type"),
                                                  chatPushRouteOfStored(conversation, r[3].toInt())}}},
                                    {QStringLiteral("unread_count"), 0}});
            groups.insert(group, entries);
            out.places.insert(conversation, {group, key});
        }
    }
    // Activities get places under "activity:" and their id, the same form conversationOfNew
    // returns, so that their unread messages find their entries.
    const QVariantMap activities = activityBoxGroup(ctx, me);
    for (auto it = activities.cbegin(); it != activities.cend(); ++it)
        out.places.insert(QStringLiteral("activity:") + it.key(), {QStringLiteral("activity"), it.key()});
    groups.insert(QStringLiteral("activity"), activities);
    // Always present and always empty, so the reply has the same set of groups for everyone.
    groups.insert(QStringLiteral("tag_comment"), QVariantMap());
    groups.insert(QStringLiteral("tag_group"), tagGroupBoxGroup(ctx, me));
    groups.insert(QStringLiteral("org_notice_board"), announcementBoxGroup(ctx, me));
    return out;
}

Reply ChatModule::routePushBox(int connection, const QString& me, const QVariantMap& body,
                               bool everything) {
    // The tag is a row number of the messages table sent as text. A missing or unreadable one
    // becomes 0, which means everything.
    const qint64 since =
        everything ? 0 : body.value(QStringLiteral("sync_tag")).toString().toLongLong();
    // Messages of others since the client's tag that no link of this user acknowledged, counted
    // per conversation: the app takes the replayed pushes in without counting them and counts
    // from the groups below. A push taken in before the tag moved past it was counted live.
    // Looked up for the notices in the reply only, so the work stays bounded by the reply.
    // An activity's message pending for the user is unread alike: it has no sync tag of its
    // own, and the app counts none of the replayed ones.
    auto conversationOfNew = [&](const QString& msgId) {
        // Empty for the user's own messages, for rows the tag already covers and for ids that are
        // no chat message. Only then is the id looked up among the activities.
        const QString chat = db.value(QStringLiteral("SELECT conversation FROM messages WHERE msg_id = ? AND "
                                                     "sender <> ? AND row_id > ?"),
                                      {msgId, me, since})
                                 .toString();
        if (!chat.isEmpty()) return chat;
        return db.value(QStringLiteral("SELECT 'activity:' || activity_id FROM activity_messages WHERE msg_id = ? AND "
                                       "sender <> ?"),
                        {msgId, me})
            .toString();
    };
    // The oldest pending notices, up to one reply's share; the rest follow the reply as
    // ordinary pushes to this link (ServerContext::sendPendingAfter), so the reply stays far
    // under the app's frame bound however much is pending. Only the notices in the reply are
    // counted here: the app counts the ones that follow as they arrive.
    QHash<QString, int> unreadByConversation;
    QVariantList unread;
    // Fixed before the notices are read, as the upper end of what sendPendingAfter is given to
    // send.
    const qint64 lastPending =
        db.value(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM pushes WHERE uid = ?"), {me})
            .toLongLong();
    // One row more than the reply may hold. It is never given out, but it lets the loop notice
    // that something is left over.
    const auto pending = db.rows(
        QStringLiteral("SELECT body, created, rowid FROM pushes WHERE uid = ? "
                       "ORDER BY created, rowid LIMIT ?"),
        {me, ServerLimits::kPushBoxMaxNotices + 1});
    // The conversation groups are counted inside the bound first (announcements are summaries,
    // chat messages previews), with room for the unread counts filled in below.
    BoxGroups box = conversationGroups(me, since);
    QVariantMap& groups = box.groups;
    // The groups always go out whole, so they use up the bound first. Each place reserves 16 bytes
    // for its count growing from the single digit 0.
    qint64 bytes = FrameCodec::toJson(groups).size() + 16 * qint64(box.places.size());
    std::optional<std::pair<qint64, qint64>> restAfter;  // (created, rowid) of the last given
    for (const auto& row : pending) {
        const QString text = row[0].toString();
        // The bound is on bytes, not characters: a Chinese character is one unit in the QString
        // but three bytes in UTF-8.
        const qint64 size = FrameCodec::utf8(text).size();  // as it goes out
        // The first notice is exempt from the byte bound. Otherwise one large notice, or large
        // groups, would leave the list empty with no last notice to continue from.
        if (unread.size() >= ServerLimits::kPushBoxMaxNotices ||
            (!unread.isEmpty() && bytes + size > ServerLimits::kPushBoxMaxBytes)) {
            // Each pass appends exactly one notice, so the last one given sits at the same index
            // in `pending`. Time and row together mark the spot, because several notices can share
            // a time.
            restAfter = {pending[unread.size() - 1][1].toLongLong(),
                         pending[unread.size() - 1][2].toLongLong()};
            break;
        }
        bytes += size;
        QVariantMap item = QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
        const QString msgId =
            item.value(QStringLiteral("content")).toMap().value(QStringLiteral("msg_id")).toString();
        // Notices without a message id belong to no conversation and are passed on uncounted,
        // without a database lookup.
        if (const QString conversation = msgId.isEmpty() ? QString() : conversationOfNew(msgId);
            !conversation.isEmpty())
            ++unreadByConversation[conversation];
        // Marks the notice as replayed, so the app can tell it from a live push.
        item.insert(QStringLiteral("offline"), true);
        unread.append(item);
    }
    if (restAfter)
        ctx.sendPendingAfter(connection, me, restAfter->first, restAfter->second, lastPending);
    for (auto it = unreadByConversation.cbegin(); it != unreadByConversation.cend(); ++it) {
        const auto place = box.places.constFind(it.key());
        // A counted message may have no entry here, for instance one from an organisation whose
        // messages the user now blocks. Its notice is still in the list, but there is no count to
        // set.
        if (place == box.places.cend()) continue;
        // Both levels are copies again and are put back from the inside out.
        QVariantMap entries = groups.value(place->first).toMap();
        QVariantMap entry = entries.value(place->second).toMap();
        entry.insert(QStringLiteral("unread_count"), it.value());
        entries.insert(place->second, entry);
        groups.insert(place->first, entries);
    }
    return ok(QVariantMap{
        {QStringLiteral("push_box"),
         QVariantMap{{QStringLiteral("system"),
                      QVariantMap{{QStringLiteral("unread_list"), unread}}},
                     {QStringLiteral("message"), groups}}},
        {QStringLiteral("sync_tag"), ctx.currentSyncTag()}});
}

QString storeMediaFile(const QString& dataDir, const QString& httpBase, StoredMedia kind,
                       const QVariantMap& body, QString* thumb, QString* failure) {
    // Any kind other than picture or voice is stored as a file, with the extension taken from the
    // name in the body.
    const int content = kind == StoredMedia::Picture ? kPicture : kind == StoredMedia::Voice ? kVoice : kFile;
    return ChatModule::storeChatMedia(dataDir, httpBase, content, body, thumb, failure);
}

// Posts a text line to a qun in the name of `me`, who gets it pushed as well. mayChatIn is not
// asked here, so the caller has to decide whether the line may be posted.
bool relayQunLine(ServerContext& context, const QString& me, const QString& qid, const QString& text) {
    ChatModule m(context);
    if (!m.ensureChatTables()) return false;
    QVariantMap message = blankChatMessage();
    message.insert(QStringLiteral("content"), text);
    // The outcome is read from the reply's code, so false stands for any failure, and the line was
    // then neither stored nor pushed.
    return m.storeAndRelayChat(me, kQun, kText, qid, message, true).value(QStringLiteral("code")).toInt() == codeValue(ReplyCode::Ok);
}

}  // namespace pserver
