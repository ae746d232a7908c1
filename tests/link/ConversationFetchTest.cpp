// Fetched rather than pushed: the latest-message list stored by its notice types and left
// halfway by a logout, and the newest message of one conversation (a voice answer, and the
// "nothing there" answer that closes the chat screen's loading).
#include "LinkServerTest.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "stores/ChatTables.h"

using linktest::ok;
using linktest::PostRecorder;
using testsupport::waitUntil;

namespace {

// Used both to script the reply and to wait for the request, so the two cannot drift apart.
const QString kLatestRoute = QStringLiteral("api.initHandler.get_latest_msg_list_30");

// Builds one message as the server sends it, with defaults for the fields a case does not care
// about.
QVariantMap entry(int type, const QString& msgId, const QVariantMap& more) {
    QVariantMap e{{"type", type}, {"msg_id", msgId}, {"msg_seq", 4}, {"my_uid", "2002"},
                  {"content", "文字"}, {"name", "m.bin"}, {"time", 1700000000000.0}};
    // insert replaces an existing key, so the caller's fields win: {"my_uid", kMe} takes the place
    // of the default "2002".
    for (auto it = more.begin(); it != more.end(); ++it) e.insert(it.key(), it.value());
    return e;
}

// Asks the user, organization and qun tables in turn and returns the first hit. Null therefore
// means that none of the three has the message, which is what the "stored nowhere" cases rely on.
// The ids must differ between the tables, or an earlier table would hide a later one.
MessagePtr storedMessage(const QString& msgId) {
    if (auto m = UserChat::getUserMessageByMessageId(msgId)) return m;
    if (auto m = OrgMemberChat::getOrgMessageByMessageId(msgId)) return m;
    return QunMemberChat::getQunMessageByMessageId(msgId);
}

class ConversationFetchTest : public linktest::LinkServerTest {};

TEST_F(ConversationFetchTest, LatestMessagesAreStoredByTheirNoticeTypes) {
    struct Case {
        QVariantMap entry;
        int communicateType;  // 0: stored nowhere
        QString conversation;
        quint64 contentType;
        bool mine;
    };
    // In a message of one's own the conversation comes from opt_uid: l2 has my_uid kMe and opt_uid
    // "2004", so it belongs to "2004" and is mine. In a received one such as l1 it is the sender's
    // my_uid, "2002".
    const QList<Case> cases{
        {entry(2, "l1", {}), Message::kCommunicateUser, "2002", Message::kContentText, false},
        {entry(10, "l2", {{"my_uid", kMe}, {"opt_uid", "2004"}}), Message::kCommunicateUser, "2004",
         Message::kContentPicture, true},
        {entry(6, "l3", {}), Message::kCommunicateUser, "2002", Message::kContentVoice, false},
        {entry(21, "l4", {{"qid", "q1"}}), Message::kCommunicateQun, "q1", Message::kContentPicture, false},
        {entry(25, "l5", {{"org_id", "o1"}}), Message::kCommunicateOrganization, "o1",
         Message::kContentVoice, false},
        // The file types have no conversation here: only the notice dispatch sees them.
        {entry(22, "l6", {{"qid", "q1"}}), 0, "", 0, false},
        {entry(99, "l7", {}), 0, "", 0, false},
    };
    QVariantList list;
    for (const Case& c : cases) list << c.entry;
    server.replyTo(kLatestRoute, ok(QVariantMap{{"msg_list", list}, {"time", 1700000001000.0}}));
    int answered = 0;
    session.getMyOfflineMessage([&](const QVariant&) { ++answered; }, FailurePolicy::silent());
    // The tables are read only after the answer has come; reading sooner could miss entries still
    // being stored.
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));

    for (const Case& c : cases) {
        const QString msgId = c.entry.value("msg_id").toString();
        SCOPED_TRACE(msgId.toStdString());
        const MessagePtr m = storedMessage(msgId);
        if (c.communicateType == 0) {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->communicateType, c.communicateType);
        EXPECT_EQ(m->u_org_qun_Id, c.conversation);
        EXPECT_EQ(m->contentType, c.contentType);
        EXPECT_EQ(m->isMyMessage, c.mine);
        // In a group the conversation id does not name the sender, so memberUid has to carry it;
        // "2002" is the default from entry.
        if (c.communicateType != Message::kCommunicateUser) {
            EXPECT_EQ(m->memberUid, "2002");
        }
    }
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(defaults.boolForKey("NeedGetOfflineMsg" + kMe));
    // The stored time is the one of the whole reply, ending in 1000, and not the 1700000000000 of
    // the single messages.
    EXPECT_DOUBLE_EQ(defaults.objectForKey("123456789time").toDouble(), 1700000001000.0);
}

// The stop shows in what is stored: the entry being handled is finished, the next is not begun,
// and the list's time is not saved.
TEST_F(ConversationFetchTest, ALogoutStopsTheLatestMessagesHalfway) {
    // The logout comes while the first entry is handed to the notice dispatch.
    NoticeHandlerRegistry::registerHandler("NoticeCategoryManage_Chat", "handleUserTextMessage",
                                           [this](const QVariantMap&, const NoticeCategory_New&) {
                                               session.setDownContactListFlag(1);
                                           });
    server.replyTo(kLatestRoute,
                   ok(QVariantMap{{"msg_list", QVariantList{entry(2, "h1", {}), entry(2, "h2", {})}},
                                  {"time", 5.0}}));
    int answered = 0;
    QList<RequestAnswer> failures;
    session.getMyOfflineMessage([&](const QVariant&) { ++answered; },
                                FailurePolicy::caller([&](const RequestAnswer& a) { failures << a; }));
    ASSERT_TRUE(server.waitForFrame(kLatestRoute));
    ASSERT_TRUE(waitUntil([&] { return session.downContactListFlag() == 1; }));
    // The stopped walk still answers its caller, once, as a fetch whose link went.
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    // Gives a second answer time to arrive, so that the count of one below means something.
    testsupport::spin(20);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().outcome, RequestAnswer::Outcome::NoLink);
    // The handler captures this test object, so it must leave the shared registry before the
    // object is destroyed.
    NoticeHandlerRegistry::resetRegisteredHandlers();
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("h1"));
    EXPECT_FALSE(UserChat::getUserMessageByMessageId("h2"));
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(platform::UserDefaults::standard().contains("123456789time"));
}

TEST_F(ConversationFetchTest, NewestMessageOfOneConversation) {
    PostRecorder pages({"postChatMessagesListToUI"});
    // A voice answer: its text is the media name.
    server.replyTo("api.msgHandler.get_org_last_seq",
                   ok(QVariantMap{{"type", 25}, {"msg_id", "n1"}, {"msg_seq", 9}, {"my_uid", "2002"},
                                  {"name", "v.amr"}, {"content", "not this"}, {"audio_length", 3.0}}));
    session.getNewestMessageByU_org_qun_Id("o1", Message::kCommunicateOrganization, true, false, false);
    ASSERT_TRUE(waitUntil([] { return OrgMemberChat::getOrgMessageByMessageId("n1") != nullptr; }));
    const MessagePtr voice = OrgMemberChat::getOrgMessageByMessageId("n1");
    EXPECT_EQ(voice->contentType, Message::kContentVoice);
    // The reply carries both name and content, and content is "not this", so text taken from the
    // wrong field would show.
    EXPECT_EQ(voice->textContent, "v.amr");
    EXPECT_EQ(voice->u_org_qun_Id, "o1");
    EXPECT_EQ(voice->memberUid, "2002");
    EXPECT_TRUE(pages.posts.isEmpty());

    // Nothing on the server: the chat screen's loading ends with an empty last page.
    server.replyTo("api.msgHandler.get_qun_last_seq", {{"code", 504}});
    session.getNewestMessageByU_org_qun_Id("q1", Message::kCommunicateQun, true, true, true);
    ASSERT_TRUE(waitUntil([&] { return !pages.posts.isEmpty(); }));
    const QVariantMap page = pages.posts.first().object.toMap();
    // The key is checked first because value("1") on a map without that key would also give an
    // empty list and let the next check pass.
    ASSERT_EQ(page.keys(), QStringList{"1"});
    EXPECT_TRUE(page.value("1").toList().isEmpty());
}

}  // namespace
