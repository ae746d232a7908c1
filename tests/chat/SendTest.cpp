// Sending chat messages against the test server: provisional rows, the send state after each
// kind of answer on each transport, local failures of media, and what is kept of the media.
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "ChatTestSupport.h"
#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "stores/CD_UserManager.h"
#include "stores/MessageManage_New.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "foundation/Paths.h"

using namespace chattest;
using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

// Adds nothing to ChatTest: the session, server, link, clock and the alerts and linkChecks records
// used below are inherited. The class exists to give these tests a suite of their own.
class SendTest : public ChatTest {};

}  // namespace

TEST_F(SendTest, BurstOfSendsToOneChatKeepsEveryRow) {
    // The clock stands still: every send happens in the same millisecond.
    const MessagePtr a = session.sendMessageToServerById("42", 1, "one", 1);
    const MessagePtr b = session.sendMessageToServerById("42", 1, "two", 1);
    // Sharing `a` makes a third message with a's text, which is why "one" is expected twice among
    // the stored rows.
    const MessagePtr c = session.shareMsgToPellion(a, "42", 1);
    ASSERT_TRUE(a && b && c);
    // With equal time stamps the ids must differ by something other than the time. If two were
    // equal, one row could take the place of another and the count of three below would fail.
    EXPECT_NE(a->messageId, b->messageId);
    EXPECT_NE(a->messageId, c->messageId);
    EXPECT_TRUE(a->messageId.startsWith("1_42_")) << a->messageId.toStdString();
    const auto rows = userRows("42");
    ASSERT_EQ(rows.size(), 3);
    QStringList texts;
    for (const auto& r : rows) texts << r->textContent;
    // Sorted because the order in which the rows come back is not what is tested here.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"one", "one", "two"}));
    EXPECT_EQ(a->messageSeq, 1);
    EXPECT_EQ(b->messageSeq, 2);
}

TEST_F(SendTest, TextStatesAfterEachAnswer) {
    // `alert` falls back to the general failure text, so a case names its own only where the
    // server's wording has to reach the user. It is compared for failed cases that got an answer,
    // not for success or silence.
    struct Case {
        const char* name;
        QVariantMap reply;  // empty: the server stays silent
        bool sent;
        QString alert = GetData::kSendFailedText;
    };
    // Code 200 alone is not success: the answer must also carry a msg_id and a numeric time. The
    // cases "no msg_id" and "time as text" each break one of these and must end like a refusal.
    const Case cases[] = {
        {"200", sent("s-ok", 1700000005000), true},
        {"other code", {{"code", 500}, {"error_string", "x"}}, false},
        {"no msg_id", {{"code", 200}, {"data", QVariantMap{{"time", 1.0}}}}, false},
        {"time as text", {{"code", 200}, {"data", QVariantMap{{"msg_id", "s-t"}, {"time", "soon"}}}}, false},
        {"silence", {}, false},
        // The server's refusal of an over-long text is shown in its own words.
        {"too long", {{"code", GetData::kChatTextTooLongCode}, {"error_string", "太长了"}}, false,
         QStringLiteral("太长了")},
        // So is a receiver's refusal of strangers' messages.
        {"refused", {{"code", GetData::kChatRefusedCode}, {"error_string", "对方拒绝接收陌生人的消息"}}, false,
         QStringLiteral("对方拒绝接收陌生人的消息")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each case (500, 501, ...) keeps the chats apart, so exactly one row can
        // be demanded for each.
        const QString peer = QString::number(500 + n++);
        server.onRoute("api.msgHandler.send_msg_by_text",
                       [&](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
                           // Returning nullopt leaves the frame unanswered, so that the time-out
                           // alone decides the outcome.
                           if (c.reply.isEmpty()) return std::nullopt;
                           return c.reply;
                       });
        alerts.clear();
        linkChecks = 0;
        const MessagePtr m = session.sendMessageToServerById(peer, 1, "hello", 1);
        // A copy taken before the answer arrives, because `m` is the shared object that the answer
        // updates.
        const QString provisional = m->messageId;
        const auto frame = server.waitForFrame("api.msgHandler.send_msg_by_text");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body.value("opt_uid"), peer);
        EXPECT_EQ(frame->body.value("text"), "hello");
        EXPECT_FALSE(frame->body.contains("token")) << "push-link sends carry no token";
        // A silent server never settles the message by itself, so waiting here would fail. That
        // case is settled by the clock step below.
        if (!c.reply.isEmpty()) {
            ASSERT_TRUE(settled(m));
        }
        // The clock passes the time-out in answered cases too. For "silence" this is what fails
        // the message; for the others it shows that an expiry after the answer adds nothing, as
        // linkChecks must stay at 0 after success and at 1 after a refusal.
        clock.advance(GetData::kMessageTimeoutMs);
        testsupport::nextPass();

        // After success the two copies differ on purpose: the message in memory keeps its
        // provisional messageId and holds the server's id in succeedMessageId, while the stored
        // row takes the server's id as its messageId.
        EXPECT_EQ(m->messageId, provisional) << "the bubble keeps its provisional id";
        const auto rows = userRows(peer);
        ASSERT_EQ(rows.size(), 1);
        if (c.sent) {
            EXPECT_TRUE(m->isSend && !m->isFailed);
            EXPECT_EQ(m->succeedMessageId, "s-ok");
            EXPECT_EQ(rows[0]->messageId, "s-ok");
            EXPECT_EQ(rows[0]->messageSeq, 7);
            EXPECT_TRUE(alerts.isEmpty());
            EXPECT_EQ(linkChecks, 0) << "the time-out of a sent message does nothing";
        } else {
            // isSend does not mean delivered. Here it is set together with isFailed, for a message
            // that went out and failed; delivery is isSend without isFailed, and a message that
            // never left has isFailed without isSend.
            EXPECT_TRUE(m->isSend && m->isFailed);
            EXPECT_EQ(rows[0]->messageId, provisional);
            EXPECT_TRUE(rows[0]->isFailed) << "the failure is in the stored row";
            EXPECT_EQ(linkChecks, 1);
            // Comparing the whole list also proves that there was one alert and not two, for
            // instance one from the answer and another from the time-out.
            if (!c.reply.isEmpty()) {
                EXPECT_EQ(alerts, QStringList{"alert:" + c.alert});
            }
        }
    }
}

TEST_F(SendTest, TextOverTheBoundIsRefusedBeforeItIsStoredOrSent) {
    // The bound is inclusive and counted in QString units. This character is one unit but three
    // bytes in UTF-8, so a check that counted bytes would wrongly refuse the longest text allowed.
    const QString longest(GetData::kMaxChatTextLength, QChar(u'字'));
    server.replyTo("api.msgHandler.send_msg_by_text", sent("s-long", 1700000005000));
    const MessagePtr kept = session.sendMessageToServerById("61", 1, longest, 1);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(settled(kept));
    EXPECT_FALSE(kept->isFailed);

    alerts.clear();
    // The first send left a frame on the same route; it must go, or the check for no frames at the
    // end would find it.
    server.clearFrames();
    // A refused text yields a null message, so a caller must test the result before using it.
    EXPECT_FALSE(session.sendMessageToServerById("62", 1, longest + QStringLiteral("字"), 1));
    EXPECT_EQ(alerts, QStringList{"alert:" + GetData::kChatTextTooLongText});
    EXPECT_TRUE(userRows("62").isEmpty());
    // Gives a send that was merely put off until later the chance to show up before the frames are
    // checked.
    testsupport::nextPass();
    EXPECT_TRUE(server.frames("api.msgHandler.send_msg_by_text").isEmpty());
}

TEST_F(SendTest, AnswerAfterTheTimeOutChangesNothing) {
    const MessagePtr m = session.sendMessageToServerById("77", 1, "late", 1);
    // No reply is set for the route yet, so the message stays pending. The frame is kept for its
    // id, which the late answer needs in order to match this request.
    const auto frame = server.waitForFrame("api.msgHandler.send_msg_by_text");
    ASSERT_TRUE(frame);
    clock.advance(GetData::kMessageTimeoutMs + 1000);
    testsupport::nextPass();
    ASSERT_TRUE(m->isFailed);
    server.reply(frame->id, sent("s-late", 1700000009000));
    // A later message's answer comes after the late one on the link.
    server.replyTo("api.msgHandler.send_msg_by_text", sent("s-next", 1700000010000));
    const MessagePtr next = session.sendMessageToServerById("78", 1, "next", 1);
    // The second message serves as a fence. Once it has settled, the late answer ahead of it has
    // been handled too; without this wait the checks below could pass just because that answer had
    // not arrived yet.
    ASSERT_TRUE(settled(next));
    EXPECT_TRUE(m->isFailed);
    const auto rows = userRows("77");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows[0]->messageId, "s-late");
}

TEST_F(SendTest, LinkDownFailsAtOnceWithoutRequestOrTimeOut) {
    link->disconnectWithCallback();
    // The status is polled because the link need not be closed yet when the disconnect call
    // returns. A send made too early could still find it open.
    ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() != Velaro::Open; }));
    server.clearFrames();
    const MessagePtr m = session.sendMessageToServerById("43", 1, "offline", 1);
    // The flags are checked straight after the call, with no wait: the failure is settled within
    // the send itself, and isSend stays false since nothing went out.
    EXPECT_FALSE(m->isSend);
    EXPECT_TRUE(m->isFailed);
    EXPECT_EQ(linkChecks, 1);
    EXPECT_EQ(posts.count(GetData::kPostMyRefreshMessageToCell), 1);
    // Goes past the moment at which a time-out would have fired. One armed by mistake would raise
    // linkChecks from 1 to 2.
    clock.advance(GetData::kMessageTimeoutMs + 1000);
    testsupport::nextPass();
    EXPECT_EQ(linkChecks, 1) << "no time-out was armed";
    EXPECT_TRUE(server.frames("api.msgHandler.send_msg_by_text").isEmpty());
    const auto rows = userRows("43");
    // The message is stored although it never left, with the same flags as the object in memory.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->isSend);
    EXPECT_TRUE(rows[0]->isFailed);
}

TEST_F(SendTest, FileGoesByHttpWithTokenAndKeepsItsCaption) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    ASSERT_TRUE(writeFile(path, QByteArray(3000, 'r')));
    server.onHttp("api.fileHandler.send_file_by_uid", [&](const testsupport::HttpRequestRecord&) {
        // Holding the request keeps the send in flight, so the test can look at its parameters and
        // change the session's caption before the answer is given.
        return HttpReply::hold();
    });
    // The caption is state of the session, not an argument of the send, so it has to be set before
    // the call that is to use it.
    session.setAudioOrPictureText("caption");
    session.setAudioOrPictureColor("-1");
    const MessagePtr m = session.sendMessageToServerById("44", 6, path, 1);
    // The text argument carries the full path for content type 6. The message splits it: the bare
    // file name becomes the text, and the path becomes file_url until the server's address
    // replaces it in the stored row.
    EXPECT_EQ(m->textContent, "report.pdf");
    EXPECT_EQ(m->file_url, path);
    EXPECT_TRUE(m->fileIsDownloaded);
    const auto req = server.waitForHttp("api.fileHandler.send_file_by_uid");
    ASSERT_TRUE(req);
    const QVariantMap p = req->params();
    EXPECT_EQ(p.value("token"), "tok-1");
    EXPECT_EQ(p.value("name"), "report.pdf");
    // The size is sent as text in whole kilobytes, rounded down: 3000 / 1024 is about 2.93 and
    // gives "2".
    EXPECT_EQ(p.value("size"), "2");
    EXPECT_EQ(QByteArray::fromBase64(p.value("content").toString().toLatin1()), QByteArray(3000, 'r'));
    EXPECT_EQ(p.value("text"), "caption");
    // The composer's next caption must not leak into this message's answer.
    session.setAudioOrPictureText("another");
    ASSERT_TRUE(server.answerHeld("api.fileHandler.send_file_by_uid",
                                  HttpReply::json(sent("f-1", 1700000001000,
                                                       {{"file_url", "http://127.0.0.1/f/1"}}))));
    ASSERT_TRUE(settled(m));
    EXPECT_FALSE(m->isFailed);
    const auto rows = userRows("44");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->messageId, "f-1");
    // The row must hold the caption as it was at the time of the send. Reading the session's
    // caption when the answer arrives would store "another" instead.
    EXPECT_EQ(rows[0]->audioText, "caption");
    EXPECT_EQ(rows[0]->file_url, "http://127.0.0.1/f/1");
}

TEST_F(SendTest, HttpErrorPageFailsTheMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(writeFile(path, "abc"));
    server.onHttp("api.fileHandler.send_file_by_uid", [](const testsupport::HttpRequestRecord&) {
        // Both the status and the body are wrong: 500, and HTML where JSON is expected. The
        // message must still settle, as failed, and not hang until its time-out.
        return HttpReply::raw("<html>oops</html>", "text/html", 500);
    });
    const MessagePtr m = session.sendMessageToServerById("45", 6, path, 1);
    ASSERT_TRUE(settled(m));
    EXPECT_TRUE(m->isSend && m->isFailed);
    EXPECT_EQ(alerts, QStringList{"alert:发送失败，请重试！"});
    const auto rows = userRows("45");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->isFailed);
}

TEST_F(SendTest, MissingOrOversizedMediaFailsWithoutRequest) {
    QTemporaryDir dir;
    const QString big = dir.filePath("big.bin");
    // 4096 bytes is twice the limit set below: the setting is in megabytes, so 2.0 / 1024 allows
    // 2048 bytes.
    ASSERT_TRUE(writeFile(big, QByteArray(4096, 'b')));
    // 2 KB allowed.
    platform::UserDefaults::standard().setObject(2.0 / 1024, "send_file_max_size");
    struct Case {
        const char* name;
        quint64 contentType;
        QString textOrName;
    };
    // What the text argument means depends on the content type: a full path for a file (6), a name
    // in the recordings' directory for a voice message (3), a key of the image cache for a picture
    // (2).
    const Case cases[] = {
        {"missing file", 6, dir.filePath("gone.bin")},
        {"file over the limit", 6, big},
        {"missing recording", 3, "no-such-recording.amr"},
        {"picture not in the cache", 2, "no-such-picture.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        const MessagePtr m = session.sendMessageToServerById("46", c.contentType, c.textOrName, 1);
        // There is no wait before these checks: missing or oversized media is found during the
        // call, and the message comes back already failed.
        EXPECT_TRUE(m->isSend && m->isFailed);
        EXPECT_EQ(alerts, QStringList{"alert:发送失败，请重试！"});
    }
    // The setting lives in the shared defaults and would limit the files of later tests if it
    // stayed.
    platform::UserDefaults::standard().removeObjectForKey("send_file_max_size");
    // Each failed before any request was scheduled.
    testsupport::nextPass();
    EXPECT_TRUE(server.httpRequests().isEmpty());
}

TEST_F(SendTest, VoiceIsKeptUnderASafeNameOfTheServersAddress) {
    const QString name = "rec-1.amr";
    // The recording is put where the send will look for it, since the send is given the bare name
    // and not a path.
    ASSERT_TRUE(writeFile(RecordBase::getPathByFileName(name), amrRecording(50)));
    server.onHttp("api2.soundHandler.send_sound_by_uid", [](const testsupport::HttpRequestRecord&) {
        return HttpReply::json(sent("v-1", 1700000002000, {{"sound_url", "../../x"}}));
    });
    const MessagePtr m = session.sendMessageToServerById("47", 3, name, 1);
    // AMR uses frames of 20 ms, so 50 of them last 1.0 second. The length is on the message as
    // soon as the call returns, and the request repeats it.
    EXPECT_DOUBLE_EQ(m->audio_length, 1.0);
    const auto req = server.waitForHttp("api2.soundHandler.send_sound_by_uid");
    ASSERT_TRUE(req);
    EXPECT_DOUBLE_EQ(req->params().value("audio_length").toDouble(), 1.0);
    ASSERT_TRUE(settled(m));
    ASSERT_FALSE(m->isFailed);
    // The server's address goes through the same function that maps recording names to files, so
    // the copy can be found again from the address alone. For "../../x" the result must still lie
    // inside the cache directory.
    const QString kept = RecordBase::getPathByFileName("../../x");
    EXPECT_TRUE(RecordBase::isInsideCache(kept)) << kept.toStdString();
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), amrRecording(50));
    // Joined to the directory as it stands, the address would name a file two levels above the
    // cache; none may have been written there.
    EXPECT_FALSE(QFileInfo::exists(QDir(RecordBase::getCacheDirectory()).filePath("../../x")));
}

TEST_F(SendTest, PictureIsKeptUnderTheServersAddresses) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QImage thumb(12, 9, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    // The picture's file is kept byte for byte; the thumbnail, held only in memory here, is
    // encoded anew.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The quality is set to 60 so that a picture encoded again with another setting would give
        // other bytes and fail the comparison with `jpeg` below.
        image.save(&buffer, "JPEG", 60);
    }
    PNImageCache::shared().storeImage("pic-1.jpg", image, jpeg);
    // The thumbnail is found under the picture's key plus "_thumb". The two images differ in size,
    // so a mix-up of them would show in the size checks.
    PNImageCache::shared().storeImage("pic-1.jpg_thumb", thumb, {});
    server.onHttp("api.picHandler.send_pic_by_qid", [](const testsupport::HttpRequestRecord&) {
        return HttpReply::json(sent("p-1", 1700000003000,
                                    {{"image_url", "http://127.0.0.1:1/m/a.jpg"},
                                     {"thumbnail_image_url", "http://127.0.0.1:1/m/a_thumb.jpg"}}));
    });
    // The last argument, 3, makes this a group send: it uses the route ending in by_qid with a
    // "qid" parameter, and the row is read through QunMemberChat and not through userRows.
    const MessagePtr m = session.sendMessageToServerById("q9", 2, "pic-1.jpg", 3);
    const auto req = server.waitForHttp("api.picHandler.send_pic_by_qid");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->params().value("qid"), "q9");
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(
                     req->params().value("content").toString().toLatin1())).isNull());
    ASSERT_TRUE(settled(m));
    ASSERT_FALSE(m->isFailed);
    // Emptying the memory forces the lookups below to read from disk, which proves that both
    // images were really written under the server's addresses.
    PNImageCache::shared().clearMemory();
    EXPECT_EQ(PNImageCache::shared().imageFromCache("http://127.0.0.1:1/m/a.jpg").size(), QSize(40, 30));
    QFile kept(PNImageCache::shared().diskPathForKey("http://127.0.0.1:1/m/a.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), jpeg);
    EXPECT_EQ(PNImageCache::shared().imageFromCache("http://127.0.0.1:1/m/a_thumb.jpg").size(),
              QSize(12, 9));
    const auto rows = QunMemberChat::getQunMessagesByQid("q9", {}, 10);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->memberUid, kMe);
    EXPECT_EQ(rows[0]->image_url, "http://127.0.0.1:1/m/a.jpg");
}

// The picture is read off the main thread, and the image cache belongs to the main thread: a
// picture only on disk is read from its file, and the cache in memory is left alone meanwhile.
TEST_F(SendTest, APictureOnlyOnDiskIsSentWithoutTheSendTouchingTheCache) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG"));
    }
    PNImageCache::shared().storeImage("pic-disk.jpg", image, jpeg);
    // Leaves the copy on disk as the single source of the picture.
    PNImageCache::shared().clearMemory();
    // Starts as true so that the test cannot pass if the handler never runs.
    bool cacheTouched = true;
    server.onHttp("api2.picHandler.send_pic_by_uid", [&](const testsupport::HttpRequestRecord&) {
        // Looked up while the request is being handled, before the answer is given: had the send
        // loaded the picture through the cache, it would be in memory by now.
        cacheTouched = !PNImageCache::shared().imageFromMemory("pic-disk.jpg").isNull();
        return HttpReply::json(sent("p-2", 1700000004000, {{"image_url", "http://127.0.0.1:1/m/b.jpg"}}));
    });
    const MessagePtr m = session.sendMessageToServerById("42", 2, "pic-disk.jpg", 1);
    const auto req = server.waitForHttp("api2.picHandler.send_pic_by_uid");
    ASSERT_TRUE(req);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(req->params().value("content").toString().toLatin1())).size(),
              QSize(48, 32));
    ASSERT_TRUE(settled(m));
    EXPECT_FALSE(m->isFailed);
    EXPECT_FALSE(cacheTouched);
}

// The server relays a message to the other party only: the sender's own conversation list learns
// of it from the answer, as "我:" and the text, without an unread count; a failure shows nothing.
TEST_F(SendTest, ASentMessageIsTheSendersLatestInTheConversationList) {
    // The defaults are shared between tests, so a query time left by an earlier one is removed
    // first.
    platform::UserDefaults::standard().removeObjectForKey(NoticeCategoryManageBase::kLastOfflineQueryTimeKey);
    // The user is stored beforehand so that the party of the successful case is already known by
    // name.
    CD_UserManager::saveWithDictionary({{"uid", "42"}, {"nickname", "李明"}});
    struct Case {
        const char* name;
        QString to;
        int kind;
        int category;
        QVariantMap reply;
        QString shown;  // empty: no row
    };
    const Case cases[] = {
        {"one-to-one", "42", 1, 2, sent("s-1", 1700000005000), "我:你好"},
        {"refused", "43", 1, 2, {{"code", 500}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("api.msgHandler.send_msg_by_text", c.reply);
        const MessagePtr m = session.sendMessageToServerById(c.to, 1, "你好", c.kind);
        ASSERT_TRUE(settled(m));
        // Gives a row written by mistake time to appear before its absence is checked.
        testsupport::nextPass();
        if (c.shown.isEmpty()) {
            EXPECT_FALSE(MessageManage_New::getModelByOptId(c.to, c.category).has_value());
            continue;
        }
        // The row is written through the notice path, which may look the party up first.
        std::optional<MessageModel_New> row;
        // The lambda also assigns `row`, so the value that ended the wait is the one checked
        // below.
        ASSERT_TRUE(waitUntil(
            [&] { return (row = MessageManage_New::getModelByOptId(c.to, c.category)).has_value(); }));
        EXPECT_EQ(row->content, c.shown);
        EXPECT_EQ(row->unreadCount, 0);
        // The row takes the time from the server's answer, not from the sender's clock.
        EXPECT_EQ(row->time, c.reply.value("data").toMap().value("time").toDouble());
    }
}
