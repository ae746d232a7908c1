// Announcements carried as chat messages: a page of an organisation's board, resending a failed
// announcement and the time-out's mark, against the test server and an announcement store
// kept in memory behind the session's hooks.
#include <QtCore/QFileInfo>

#include "ChatTestSupport.h"
#include "client/Media/RecordBase.h"
#include "foundation/Json.h"
#include "RecordSeeds.h"

using namespace chattest;
using testsupport::waitUntil;

namespace {

// The stub, the wait for the first request and the final count of requests all use this one route
// name, so they look at the same traffic.
const QString kBoardPageRoute = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list");

// The session reads and writes announcements through four hooks, and these tests point them at
// `board`. They can then set up a row, run a session call and look at the row it left. The hooks
// capture this fixture, so they are valid only while it lives.
class AnnouncementBranchTest : public ChatTest {
protected:
    // Each key must equal the row's own "notice_board_id", as the save hook files rows by that
    // field. Reading with `board[id]` adds an empty row when the id is missing, so check
    // `contains` first where absence matters.
    QHash<QString, QVariantMap> board;  // the announcement store, by notice board id

    // The base set-up runs first, so these four assignments replace whatever it may have put in
    // the same hooks.
    void SetUp() override {
        ChatTest::SetUp();
        GetDataHooks::update([this](GetDataHooks& h) {
            // An unknown id gives an empty map and adds nothing to the store.
            h.getAnnouncementRow = [this](const QString& id) { return board.value(id); };
            // Saving under an id already present replaces the whole row and does not merge fields.
            // The hook reports success every time, so no test here covers a failed save.
            h.saveAnnouncementRow = [this](const QVariantMap& row) {
                board.insert(row.value("notice_board_id").toString(), row);
                return true;
            };
            // True only when a row with that id was there to remove.
            h.deleteAnnouncementRow = [this](const QString& id) { return board.remove(id) > 0; };
            // A row must match the board, the kind of conversation and the failed mark together.
            // QHash has no fixed order, so a test that checks positions should leave only one
            // matching row.
            h.getFailedAnnouncementRows = [this](const QString& belongId, int communicateType) {
                QVariantList out;
                for (const QVariantMap& row : std::as_const(board))
                    if (row.value("belongId") == belongId &&
                        row.value("communicateType").toInt() == communicateType &&
                        row.value("isFailed").toBool())
                        out << row;
                return out;
            };
        });
    }

    // Rows belong to board "o1" and count as sent, with `failed` telling how the attempt ended. A
    // test that needs another board or an unsent row changes the field in `board` afterwards. An
    // existing row with the same id is overwritten.
    void storeRow(const QString& id, quint64 contentType, const QVariantMap& info, bool failed) {
        board.insert(id, {{"notice_board_id", id}, {"putUid", kMe}, {"belongId", "o1"},
                          {"contentType", contentType}, {"announcementInfo", platform::Json::toText(info)},
                          {"announcementTimestamp", 100.0}, {"communicateType", 2}, {"isRead", true},
                          {"isSend", true}, {"isFailed", failed}});
    }
    // The announcement as the chat screen holds it after its first attempt failed.
    static MessagePtr failedAnnouncement(const QString& id, quint64 contentType, const QString& text,
                                         const QString& caption = {}) {
        // `text` fills the text and both image addresses, so one helper serves text, voice and
        // file messages; `caption` goes into audioText. Pass the same id to storeRow, since
        // nothing else ties the bubble to its stored row.
        MessagePtr m = testsupport::MessageSeed{.messageId = id,
                                                .conversationId = "o1",
                                                .isMyMessage = true,
                                                .contentType = contentType,
                                                .textContent = text,
                                                .imageUrl = text,
                                                .thumbnailImageUrl = text + "_thumb",
                                                .audioText = caption,
                                                .descriptionColor = "-3",
                                                .msgTimestamp = 100.0,
                                                .isFailed = true}.make();
        // These two fields mark the built message as an organisation's announcement; the resends
        // below are expected to reach the notice board routes with it.
        m->communicateType = Message::kCommunicateOrganization;
        m->isAnnouncement = true;
        return m;
    }
    // `n` counts the lists posted so far from 0 and is not the page index: after pages 0, 1 and a
    // refused 2, page 3 would be n = 2. The posted object is a map whose first key is the
    // load-over flag and whose value is the messages, so it must not be empty. A missing post
    // gives an empty pair.
    QPair<QString, QList<MessagePtr>> boardPage(int n) const {
        const auto list = posts.posts(GetData::kPostAnnouncementsListToUI);
        if (n >= list.size()) return {};
        const QVariantMap object = list[n].object.toMap();
        QList<MessagePtr> messages;
        for (const QVariant& v : object.first().toList()) messages << v.value<MessagePtr>();
        return {object.firstKey(), messages};
    }
};

}  // namespace

TEST_F(AnnouncementBranchTest, BoardPageIsFiledAndTheFirstAddsTheUnsent) {
    // The recording has to exist before the page is asked for: the stored row carries no length,
    // yet the bubble is expected to show 100 x 20 ms = 2.0 seconds.
    ASSERT_TRUE(writeFile(RecordBase::getPathByFileName("ann-rec.amr"), amrRecording(100)));
    storeRow("local-1", 3, {{"voice_url", "ann-rec.amr"}, {"org_notice_board_content", "ann-rec.amr"}}, true);
    storeRow("other-board", 1, {}, true);
    // storeRow files everything under "o1", so this failed row is moved to another board. If the
    // lookup ignored the board, the page would hold four bubbles instead of three.
    board["other-board"]["belongId"] = "o2";
    // Three entries for three outcomes: type 38 becomes a picture of the user's own, the one
    // without an id is dropped, and type 99 falls back to text from somebody else.
    const QVariantList entries{
        QVariantMap{{"org_notice_board_id", "n1"}, {"my_uid", kMe}, {"org_id", "o1"}, {"type", 38},
                    {"org_notice_board_create_time", 5000.0}, {"org_notice_board_content", "pic"},
                    {"original_img_url", "http://127.0.0.1/o.jpg"}, {"breviary_img_url", "http://127.0.0.1/b.jpg"},
                    {"description_content", "cap"}, {"description_color", "-1"}, {"file_url", "f"}},
        QVariantMap{{"my_uid", "70"}, {"org_id", "o1"}, {"type", 37}},  // no id: left out
        QVariantMap{{"org_notice_board_id", "n2"}, {"my_uid", "70"}, {"org_id", "o1"}, {"type", 99},
                    {"org_notice_board_create_time", 4000.0}, {"org_notice_board_content", "hello"}}};
    // Page 2 is refused; every other page answers with the entries.
    server.onRoute(kBoardPageRoute, [entries](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        if (f.body.value("page_index") == QVariant("2")) return QVariantMap{{"code", 500}};
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"org_notice_board_list", entries}}}};
    });

    session.getAnnouncementsListByBelongId("o1", 0, Message::kCommunicateOrganization);
    const auto frame = server.waitForFrame(kBoardPageRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("page_index"), QVariant("0")) << "this route pages by text";
    EXPECT_EQ(frame->body.value("page_size"), QVariant("5"));
    EXPECT_EQ(frame->body.value("org_id"), "o1");
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostAnnouncementsListToUI) == 1; }));

    const auto [loadOver, bubbles] = boardPage(0);
    // Two usable server entries and one unsent row make 3 bubbles, below the page size of 5, so
    // the flag says there is nothing more to load.
    EXPECT_EQ(loadOver, "1") << "fewer than 5 bubbles";
    ASSERT_EQ(bubbles.size(), 3);
    const MessagePtr& pic = bubbles[0];
    EXPECT_EQ(pic->messageId, "n1");
    EXPECT_EQ(pic->contentType, Message::kContentPicture);
    EXPECT_EQ(pic->textContent, "pic");
    EXPECT_EQ(pic->image_url, "http://127.0.0.1/o.jpg");
    EXPECT_EQ(pic->thumbnail_image_url, "http://127.0.0.1/b.jpg");
    EXPECT_EQ(pic->audioText, "cap");
    EXPECT_EQ(pic->file_url, "f");
    // The entry's my_uid equals the signed-in user, which makes it the user's own message; n2
    // carries "70" instead.
    EXPECT_TRUE(pic->isMyMessage && pic->isAnnouncement && pic->isSend && !pic->isFailed);
    EXPECT_EQ(pic->communicateType, Message::kCommunicateOrganization);
    EXPECT_DOUBLE_EQ(pic->msgTimestamp, 5000.0);
    EXPECT_EQ(bubbles[1]->contentType, Message::kContentText) << "an unknown type reads as text";
    EXPECT_EQ(bubbles[1]->memberUid, "70");
    EXPECT_EQ(bubbles[2]->messageId, "local-1") << "the unsent announcement comes last";
    EXPECT_TRUE(bubbles[2]->isFailed);
    EXPECT_DOUBLE_EQ(bubbles[2]->audio_length, 2.0) << "100 frames of 20 ms";
    const auto posted = posts.posts(GetData::kPostAnnouncementsListToUI).first();
    // The board's id travels in the userInfo, beside the messages, so a listener can tell which
    // conversation the page belongs to.
    EXPECT_EQ(posted.userInfo.value(GetData::kPageConversationIdKey), "o1");

    // The server's entries are also written to the store. Presence is asserted first because the
    // `board[...]` reads below would otherwise create empty rows.
    ASSERT_TRUE(board.contains("n1") && board.contains("n2"));
    EXPECT_EQ(board["n1"].value("contentType").toInt(), Message::kContentPicture);
    EXPECT_TRUE(board["n2"].value("isRead").toBool());
    // The announcement's own fields are kept as JSON text inside the row, so they have to be
    // parsed before they can be compared.
    EXPECT_EQ(platform::Json::parseObject(board["n2"].value("announcementInfo").toString().toUtf8())
                  ->value("org_notice_board_content"),
              "hello");

    // Later pages carry only the server's entries; a refusal posts nothing.
    session.getAnnouncementsListByBelongId("o1", 1, Message::kCommunicateOrganization);
    // The recorder's count is cumulative: the first page's post is still in it.
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostAnnouncementsListToUI) == 2; }));
    // The stub gives the same entries again, so two bubbles mean that local-1, though still stored
    // as failed, was not added a second time.
    EXPECT_EQ(boardPage(1).second.size(), 2);
    // This call must send nothing, which the frame count below proves.
    session.getAnnouncementsListByBelongId("o1", 2, Message::kCommunicateUser);  // not a board
    session.getAnnouncementsListByBelongId("o1", 2, Message::kCommunicateOrganization);
    session.getAnnouncementsListByBelongId("o1", 3, Message::kCommunicateOrganization);
    // Answers come in order: once page 3 is posted, the refused page 2 has posted nothing.
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostAnnouncementsListToUI) == 3; }));
    // Five calls were made in this test, but only the four for the organisation (pages 0, 1, 2 and
    // 3) sent a frame. Of those, pages 0, 1 and 3 posted a list.
    EXPECT_EQ(server.frames(kBoardPageRoute).size(), 4);
    EXPECT_EQ(posts.count(GetData::kPostAnnouncementsListToUI), 3);
}

// A successful resend moves the row: "local-t" goes and "n9" appears with the server's time, 7000
// in place of 100. The stored row starts with empty info and the reply holds only an id and a
// time, so the content and my_uid checked at the end must come from the phone's side.
TEST_F(AnnouncementBranchTest, ResendReplacesTheStoredAnnouncementUnderTheServersId) {
    storeRow("local-t", 1, {}, true);
    const MessagePtr text = failedAnnouncement("local-t", Message::kContentText, "board news");
    server.replyTo("api.noticeBoardHandler.add_org_notice_board_text",
                   {{"code", 200}, {"data", QVariantMap{{"org_notice_board_id", "n9"},
                                                        {"org_notice_board_create_time", 7000.0}}}});
    session.resendMessageBy(text);
    const auto frame = server.waitForFrame("api.noticeBoardHandler.add_org_notice_board_text");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_id"), "o1");
    EXPECT_EQ(frame->body.value("org_notice_board_content"), "board news");
    // The bubble starts out failed, so this cannot pass before the answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return text->isSend && !text->isFailed; }));
    EXPECT_EQ(text->succeedMessageId, "n9");
    EXPECT_FALSE(board.contains("local-t"));
    ASSERT_TRUE(board.contains("n9"));
    EXPECT_FALSE(board["n9"].value("isFailed").toBool());
    EXPECT_DOUBLE_EQ(board["n9"].value("announcementTimestamp").toDouble(), 7000.0);
    const auto info = platform::Json::parseObject(board["n9"].value("announcementInfo").toString().toUtf8());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value("org_notice_board_content"), "board news");
    EXPECT_EQ(info->value("my_uid"), kMe);
}

// The reply names the voice file with a path that climbs out of its folder. The recording must
// still end up inside the cache, while the stored info keeps the name as the server gave it.
TEST_F(AnnouncementBranchTest, VoiceResendKeepsTheRecordingUnderASafeNameAndItsOwnCaption) {
    const QString local = RecordBase::getPathByFileName("ann-v.amr");
    ASSERT_TRUE(writeFile(local, amrRecording(50)));
    storeRow("local-v", 3, {}, true);
    const MessagePtr voice = failedAnnouncement("local-v", Message::kContentVoice, "ann-v.amr", "made with");
    // The composer's text is set to something else before the resend, so the caption checks can
    // tell the message's own caption from it.
    session.setAudioOrPictureText("typed later");
    server.replyTo("api.noticeBoardHandler.add_org_notice_board_voice",
                   {{"code", 200}, {"data", QVariantMap{{"org_notice_board_id", "n10"}, {"voice_url", "../../v"},
                                                        {"org_notice_board_create_time", 8000.0}}}});
    session.resendMessageBy(voice);
    const auto frame = server.waitForFrame("api.noticeBoardHandler.add_org_notice_board_voice");
    ASSERT_TRUE(frame);
    // The recording travels whole, as base64 in the content field.
    EXPECT_EQ(QByteArray::fromBase64(frame->body.value("org_notice_board_content").toString().toLatin1()),
              amrRecording(50));
    // 50 frames of 20 ms make 1.0 second.
    EXPECT_DOUBLE_EQ(frame->body.value("audio_length").toDouble(), 1.0);
    EXPECT_EQ(frame->body.value("file_name"), "ann-v.amr");
    EXPECT_EQ(frame->body.value("description_content"), "made with");
    ASSERT_TRUE(waitUntil([&] { return voice->isSend && !voice->isFailed; }));

    // The file is looked up by the server's raw name through the same function that maps names to
    // cache paths. Code that reads voice_url from the info has to resolve it this way too.
    const QString kept = RecordBase::getPathByFileName("../../v");
    EXPECT_TRUE(RecordBase::isInsideCache(kept));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), amrRecording(50));
    EXPECT_FALSE(QFileInfo::exists(local)) << "the local recording goes once it is kept";
    const auto info = platform::Json::parseObject(board["n10"].value("announcementInfo").toString().toUtf8());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value("description_content"), "made with") << "never the composer's later text";
    EXPECT_EQ(info->value("voice_url"), "../../v");
}

TEST_F(AnnouncementBranchTest, FailedAnswersKeepTheStoredAnnouncementAndTheTimeOutMarksIt) {
    struct Case {
        const char* name;
        QVariantMap answer;
    };
    // The second case answers with code 200 but gives no id to file the announcement under, so it
    // has to end as a failure like the first.
    const Case cases[] = {
        {"refused", {{"code", 500}}},
        {"accepted without an id", {{"code", 200}, {"data", QVariantMap{{"org_notice_board_create_time", 1.0}}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts add up over the test, and each case expects exactly one.
        alerts.clear();
        // Each case gets its own id, local-1 then local-2, so the row left by the first cannot
        // satisfy the check of the second.
        const QString id = QStringLiteral("local-%1").arg(++n);
        storeRow(id, 1, {{"org_notice_board_content", "kept"}}, true);
        const MessagePtr m = failedAnnouncement(id, Message::kContentText, "kept");
        // The helper builds a failed message; without this reset the wait below would pass at
        // once, before any answer.
        m->isFailed = false;
        server.replyTo("api.noticeBoardHandler.add_org_notice_board_text", c.answer);
        session.resendMessageBy(m);
        ASSERT_TRUE(waitUntil([&] { return m->isFailed; }));
        EXPECT_TRUE(m->isSend);
        EXPECT_EQ(alerts, QStringList{"alert:" + GetData::kSendFailedText});
        EXPECT_TRUE(board.contains(id)) << "the stored announcement stays";
    }

    // A file announcement has no route: nothing goes out and the time-out marks the row.
    storeRow("local-f", 6, {}, false);
    // storeRow marks rows as sent, so the mark is cleared here. Both flags then start false in the
    // row and in the bubble, and only the time-out can turn them true.
    board["local-f"]["isSend"] = false;
    const MessagePtr file = failedAnnouncement("local-f", Message::kContentFile, "doc.pdf");
    file->isSend = false;
    file->isFailed = false;
    // Frames of every route are counted, so a request sent by some other route would show up as
    // well.
    const int framesBefore = int(server.frames().size());
    session.resendMessageBy(file);
    // The resend has to come first, as it starts the time-out that this step of the virtual clock
    // runs out.
    clock.advance(GetData::kMessageTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return file->isFailed; }));
    EXPECT_TRUE(board["local-f"].value("isSend").toBool());
    EXPECT_TRUE(board["local-f"].value("isFailed").toBool());
    EXPECT_EQ(int(server.frames().size()), framesBefore);
}

// A resent announcement that gets no reply (none in time, or no link to send it on) ends once,
// by its own time-out: marked failed in the bubble and the store, without an alert.
TEST_F(AnnouncementBranchTest, AResendWithoutAReplyIsMarkedFailedOnceByItsTimeOut) {
    const QString route = QStringLiteral("api.noticeBoardHandler.add_org_notice_board_text");
    // Returning no value makes the server take the request and stay silent.
    server.onRoute(route, [](const testsupport::WsFrame&) { return std::nullopt; });
    for (const bool noLink : {false, true}) {
        SCOPED_TRACE(noLink ? "no link" : "unanswered");
        alerts.clear();
        const QString id = noLink ? QStringLiteral("local-nolink") : QStringLiteral("local-silent");
        // The row starts as not failed while the bubble already is, so only the row can show the
        // moment the time-out strikes. That is why the wait below watches the store and not the
        // message.
        storeRow(id, 1, {{"org_notice_board_content", "kept"}}, false);
        // As the bubble resends it: still marked failed while its spinner turns.
        const MessagePtr m = failedAnnouncement(id, Message::kContentText, "kept");
        session.setVelaroInstance(noLink ? nullptr : link);
        // Without this, the wait for the frame could be met by one from an earlier resend.
        server.clearFrames();
        session.resendMessageBy(m);
        // With a link, the request must have reached the server before the clock moves; without
        // one, no frame would ever come.
        if (!noLink) {
            ASSERT_TRUE(server.waitForFrame(route));
        }
        // One second beyond the link's own request time-out, so that its expiry has also happened
        // by the time the alerts are checked.
        clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        ASSERT_TRUE(waitUntil([&] { return board[id].value("isFailed").toBool(); }));
        // Gives a late second ending the chance to raise an alert before the list is checked for
        // being empty.
        testsupport::spin(30);
        EXPECT_TRUE(m->isSend && m->isFailed);
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(", ").toStdString();
        EXPECT_TRUE(board[id].value("isSend").toBool());
    }
    // The last pass left the session without a link, so the fixture's own is put back before
    // tear-down.
    session.setVelaroInstance(link);
}
