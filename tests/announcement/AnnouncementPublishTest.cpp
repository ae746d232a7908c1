// Publishing, resending and the actions against the test server: what each kind sends, how
// the own copy moves between sending, failed and sent, and what the actions write back.
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "AnnouncementTestSupport.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "stores/CD_Vote.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/CD_VoteManager.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "chat/ChatTestSupport.h"
#include "ui/Images.h"

using testsupport::waitUntil;

namespace {

// Fixture shared by the tests below. publish() hands a submission to the shared service, whose
// callback appends to results, so a test follows progress by the size of that list and reads each
// answer by position. Stored state is checked apart from the answers, through row() and copies().
// The fake clock matters twice: provisional ids derive from it, and request time-outs fire only
// when a test advances it.
class AnnouncementPublish : public chattest::ChatTest {
protected:
    // A reference to the shared instance, so state set on it by one test is still there when the
    // next begins.
    AnnouncementManager& service = AnnouncementManager::shareInstance();
    chattest::PostRecorder annPosts{{AnnouncementManager::kPostRefreshWithoutScroll,
                                     AnnouncementManager::kPostResendDone}};
    QTemporaryDir dir;
    // Answers in order of arrival. Since callbacks append and nothing is removed, a size that
    // stays put after further time-outs proves that no request was answered twice.
    QList<RtData> results;

    void SetUp() override {
        ChatTest::SetUp();
        AnnouncementManager::installHooks();
        // Cleared because the service outlives a single test; an order id left over from an
        // earlier one could otherwise affect this one's submissions.
        service.smsOrderId = QString();
    }
    // A submission with the fields common to the kinds. The kind goes into msgType alone: media
    // names, vote models, poll definitions and order ids are left unset, and each test adds what
    // its kind needs.
    static AnnmentSubmitData base(int kind) {
        AnnmentSubmitData d;
        d.oid = "o1";
        d.is_contain_this_org = 2;
        d.org_notice_create_type = 1;
        d.subordinate_immediate_org_ids = "o2,o3";
        d.toLevels = {400, 300};
        d.be_overdue_time = 1'800'000'000'000.0;
        d.annTitle = "标题";
        d.annTitleColor = "#ff0000";
        d.annContent = "正文";
        d.annContentColor = "#00ff00";
        d.msgType = quint64(kind);
        return d;
    }
    // Returns before the server has answered. When the submission is refused or the link is down,
    // the callback has already run by then, which is why some tests assert on results without
    // waiting.
    void publish(const AnnmentSubmitData& d) {
        service.submitAnnmentWithData(d, [this](const RtData& r) { results << r; });
    }
    // Counts rows over all organisations, unlike row(), which looks under o1. An empty id drops
    // the WHERE clause and its bound value together, giving the size of the whole table.
    static int copies(const QString& id = {}) {
        const QString sql = id.isEmpty() ? "SELECT count(*) AS n FROM AnnouncementChat"
                                         : "SELECT count(*) AS n FROM AnnouncementChat WHERE org_notice_board_id = ?";
        return DBDataAccess::shareInstance()
            ->ExecuteQueryWithParam(sql, id.isEmpty() ? QVariantList{} : QVariantList{id})
            .value(0).toMap().value("n").toInt();
    }
    // Holds no value when o1 has no copy under this id, so tests use it as an existence check
    // before they dereference it.
    static std::optional<AnnouncementModel> row(const QString& id) {
        return AnnouncementChatManager::getModelByID(id, "o1");
    }
    // The id an own copy carries until the server assigns one: the clock's milliseconds printed
    // with six decimals, so 5000 gives "5000.000000". Call it before publish() and with no clock
    // change in between. Two submissions in the same millisecond would share an id, hence the
    // clock.advance(1000) between submissions.
    QString provisionalId() const { return QString::asprintf("%f", double(clock.nowMs())); }
    // Puts a small picture in the shared image cache, both decoded and as JPEG bytes, and returns
    // its key for use as annResourceName. The key is the same on each call.
    QString pictureKey() {
        const QString key = "1001_to_o1_1.jpg";
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        PNImageCache::shared().storeImage(key, img, platform::Images::jpegData(img, 0.8));
        return key;
    }
    // A success reply whose board id and first-published id are equal. Entries in more are
    // inserted last, so they replace a default with the same key as well as adding new ones.
    static QVariantMap okReply(const QString& id, const QVariantMap& more = {}) {
        QVariantMap data{{"org_notice_board_id", id}, {"ori_notice_id", id},
                         {"org_notice_board_create_time", 5000.0}, {"original_img_url", "http://x/p.jpg"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) data.insert(it.key(), it.value());
        return {{"code", 200}, {"data", data}};
    }
};

// The expected list is sorted by the same QStringList::sort(), so comparing the two checks the set
// of keys whatever order the tables are written in.
QStringList sortedKeys(const QVariantMap& m) {
    QStringList keys = m.keys();
    keys.sort();
    return keys;
}

}  // namespace

// The keys each kind sends, over which transport; the token travels only with the HTTP kinds.
TEST_F(AnnouncementPublish, EachKindSendsItsKeys) {
    // Keys expected from all nine kinds. The comparison below is for equality, so an unexpected
    // key fails the test just as a missing one does.
    const QStringList common{"be_overdue_time", "is_contain_this_org", "msg_client_tag", "my_uid",
                             "org_id", "org_notice_board_title", "org_notice_create_type",
                             "subordinate_immediate_org_ids", "to_org_user_levels"};
    const QStringList colours{"description_color", "title_color"};
    const QStringList times{"create_time", "modify_time"};
    const QString recording = "r1.amr";
    // The submission names the recording by its bare file name, so the file has to sit where
    // RecordBase resolves that name. The document of kind 6 is given by full path instead. Both
    // must exist before publishing, because missing media is refused without a request.
    ASSERT_TRUE(chattest::writeFile(RecordBase::getPathByFileName(recording), chattest::amrRecording(50)));
    const QString filePath = dir.filePath("报告.pdf");
    ASSERT_TRUE(chattest::writeFile(filePath, QByteArray(3000, 'x')));
    // The items are given with seq 2 before seq 1 on purpose: the sent list must come out ordered
    // by seq, so 甲 precedes 乙.
    auto vote = CD_VoteManager::saveWithDictionary(
        {{"vote_id", "v1"}, {"vote_title", "选谁"}, {"vote_type", 1},
         {"vote_item_list", QVariantList{QVariantMap{{"id", "i2"}, {"seq", 2}, {"t_text", "乙"}},
                                          QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "甲"}}}}});
    ASSERT_TRUE(vote);

    // One row of the table: the keys a kind adds to the common ones, whether the two colour keys
    // go along, and whether it travels over HTTP, which also decides whether a token is expected.
    struct Case {
        int kind;
        QStringList added;
        bool colours;
        bool http;
    };
    const QList<Case> cases{
        {1, {"org_notice_board_content"}, true, false},
        {2, {"org_notice_board_content", "description_content", "file_name", "file_size"}, true, true},
        {3, {"org_notice_board_content", "description_content", "file_name", "audio_length", "file_size"}, true, true},
        {4, {"file_name", "is_replay", "source_id", "org_notice_board_content", "description_content"}, true, false},
        {5, {"org_notice_board_content", "order_id"}, false, false},
        {6, {"org_notice_board_content", "description_content", "file_name"}, true, true},
        {7, {"vote_list"}, false, false},
        {8, {"signup_detail"}, false, false},
        {9, {"score_detail"}, false, false},
    };
    // The sign-up and score definitions are plain maps and must arrive equal to what was
    // submitted, unlike the vote, which is built from stored objects.
    const QVariantMap signUp{{"signup_id", "s1"}, {"signup_title", "报名"}, {"max_signup_count", 5}};
    const QVariantMap score{{"score_id", "c1"}, {"score_title", "打分"},
                            {"score_item_list", QVariantList{QVariantMap{{"t_text", "甲"}}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AnnmentSubmitData d = base(c.kind);
        if (c.kind == 2) d.annResourceName = pictureKey();
        if (c.kind == 3) d.annResourceName = recording;
        if (c.kind == 4) {
            d.annResourceName = " HTTP://V/1.MP4 ";
            d.videoPicName = "cover.jpg";
            d.videoPicSid = "s1";
        }
        if (c.kind == 6) d.annResourceName = filePath;
        if (c.kind == 7) d.voteModels = {vote};
        if (c.kind == 8) d.pollDefinition = signUp;
        if (c.kind == 9) d.pollDefinition = score;
        const QString route = AnnouncementManager::publishRouteOfKind(c.kind);
        EXPECT_EQ(AnnouncementManager::publishGoesOverHttp(c.kind), c.http);
        QVariantMap sent;
        if (c.http) {
            // The handler is in place before publishing so the request finds an answer. Code 500
            // is enough, since this test looks at the request and not at what becomes of the copy.
            server.onHttp(route, QVariant(QVariantMap{{"code", 500}}));
            publish(d);
            auto req = server.waitForHttp(route);
            ASSERT_TRUE(req);
            sent = req->params();
            // take() checks the token and also removes it from the map, so the key comparison
            // below can use one expected list for both transports.
            EXPECT_EQ(sent.take("token"), "tok-1");
        } else {
            publish(d);
            auto frame = server.waitForFrame(route);
            ASSERT_TRUE(frame);
            sent = frame->body;
            EXPECT_FALSE(sent.contains("token"));
        }
        // For kind 2 this adds up to 17 keys: 9 common, 4 of its own, 2 colours and 2 times. Kind
        // 1 has no times and ends with 12.
        QStringList expected = common + c.added;
        if (c.colours) expected += colours;
        if (c.kind != 1) expected += times;
        expected.removeDuplicates();
        expected.sort();
        EXPECT_EQ(sortedKeys(sent), expected);
        if (c.kind != 1) {
            // Both times must carry the same value, as a new announcement has not been modified
            // yet.
            EXPECT_EQ(sent.value("create_time"), sent.value("modify_time"));
        }
        EXPECT_EQ(sent.value("is_contain_this_org"), "2");
        EXPECT_EQ(sent.value("to_org_user_levels"), QVariant(QVariantList{400, 300}));
        if (c.kind == 4) {
            EXPECT_EQ(sent.value("org_notice_board_content"), "http://v/1.MP4");
        }
        if (c.kind == 6) {
            // The name sent is the last part of the path, without its directory, and the content
            // is the whole file in Base64: decoding must give back all 3000 bytes.
            EXPECT_EQ(sent.value("file_name"), "报告.pdf");
            EXPECT_EQ(QByteArray::fromBase64(sent.value("org_notice_board_content").toByteArray()), QByteArray(3000, 'x'));
        }
        if (c.kind == 7) {
            const QVariantMap entry = sent.value("vote_list").toList().value(0).toMap();
            // The stored vote links to its items and each item back to its vote. Neither link may
            // go into the request; the items travel under vote_item_list instead.
            EXPECT_FALSE(entry.contains("voteItems"));
            const QVariantList items = entry.value("vote_item_list").toList();
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items[0].toMap().value("t_text"), "甲");
            EXPECT_FALSE(items[0].toMap().contains("vote"));
        }
        if (c.kind == 8) {
            EXPECT_EQ(sent.value("signup_detail"), signUp);
        }
        if (c.kind == 9) {
            EXPECT_EQ(sent.value("score_detail"), score);
        }
        // Moves to a new millisecond value so the next kind's copy gets a provisional id of its
        // own.
        clock.advance(1000);
    }
}

// Sending, then sent under the server's id; failed; silence; the own push arriving first.
TEST_F(AnnouncementPublish, StatusFollowsTheReply) {
    // The handler set below returns no reply, which leaves each request open until the test
    // answers it by frame id. That makes the sending state observable and lets the test choose
    // between a reply, silence and a push that comes first.
    const QString route = AnnouncementManager::publishRouteOfKind(1);
    // 200: the provisional copy becomes the server's.
    server.onRoute(route, [](const testsupport::WsFrame&) { return std::nullopt; });
    const QString first = provisionalId();
    publish(base(1));
    // The copy is stored during publish(), before any reply, so it can be read here without
    // waiting.
    ASSERT_TRUE(row(first));
    EXPECT_EQ(row(first)->status, AnnouncementModel::kSending);
    auto frame = server.waitForFrame(route);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->body.contains("create_time"));
    server.reply(frame->id, okReply("srv-1"));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_TRUE(results[0].status());
    // The provisional row must be gone, not merely joined by a second one: the same announcement
    // now lives under srv-1.
    EXPECT_FALSE(row(first));
    ASSERT_TRUE(row("srv-1"));
    EXPECT_EQ(row("srv-1")->status, AnnouncementModel::kSent);
    // One success gives one refresh post; a second would mean the list is refreshed twice for the
    // same change.
    EXPECT_EQ(annPosts.count(AnnouncementManager::kPostRefreshWithoutScroll), 1);

    // Another code: failed, still stored.
    clock.advance(1000);
    const QString second = provisionalId();
    publish(base(1));
    frame = server.waitForFrame(route);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 500}, {"error_string", "忙"}});
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].status());
    // A failed copy keeps its provisional id, since the server assigned none. That id is what a
    // resend is later asked for.
    EXPECT_EQ(row(second)->status, AnnouncementModel::kFailed);

    // Silence: after the link's time-out the copy is failed and the caller hears of it once.
    clock.advance(1000);
    const QString third = provisionalId();
    publish(base(1));
    ASSERT_TRUE(server.waitForFrame(route));
    EXPECT_EQ(row(third)->status, AnnouncementModel::kSending);
    // The constant is in seconds and the clock in milliseconds; the extra 1000 carries it clearly
    // past the limit.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(row(third)->status, AnnouncementModel::kFailed);

    // The own push comes before the reply: one copy, under the server's id.
    clock.advance(1000);
    const QString fourth = provisionalId();
    publish(base(1));
    frame = server.waitForFrame(route);
    ASSERT_TRUE(frame);
    // The push stores srv-4 while the request is still open. When the reply then names the same
    // id, a plain rename of the provisional row would meet an existing row, so the test asks for
    // one copy under srv-4 and none under the provisional id.
    server.push("notify_org_notice_board_text2", anntest::annDict("srv-4", "o1", 36, 100), {{"ack_id", "a4"}});
    ASSERT_TRUE(waitUntil([&] { return copies("srv-4") == 1; }));
    server.reply(frame->id, okReply("srv-4"));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 4; }));
    EXPECT_EQ(copies("srv-4"), 1);
    EXPECT_EQ(copies(fourth), 0);
    // Goes past the time-out of the last, already answered request, then lets pending events run.
    // A timer still live for it would add a fifth result.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    testsupport::spin(20);
    EXPECT_EQ(results.size(), 4);  // no second answer from the time-outs
}

// SMS and SMS-notice failures remove the copy; the link down fails at once.
TEST_F(AnnouncementPublish, FailuresThatRemoveAndTheLinkDown) {
    // The caller must receive the server's own code, here 73102, and not a general failure.
    answer(AnnouncementManager::publishRouteOfKind(5), {{"code", 73102}});
    const QString sms = provisionalId();
    service.submitSMSAnnmentWithData(base(5), "ord-1", [this](const RtData& r) { results << r; });
    auto frame = server.waitForFrame(AnnouncementManager::publishRouteOfKind(5));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("order_id"), "ord-1");
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].code(), 73102);
    // A kept failed copy would be offered for resending; for this kind the row is removed instead.
    EXPECT_EQ(copies(sms), 0);

    clock.advance(1000);
    answer(AnnouncementManager::publishRouteOfKind(1), {{"code", 500}});
    AnnmentSubmitData withNotice = base(1);
    // The order id is what changes the outcome: the same text without one stays stored as failed
    // after a code 500, as the previous test shows, while with one the copy is removed.
    withNotice.orderId = "ord-2";
    const QString noticed = provisionalId();
    publish(withNotice);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(copies(noticed), 0);

    // Link down: a text fails at once and nothing goes out.
    clock.advance(1000);
    // With no link instance the service sees the connection as down. The inherited link is put
    // back further below.
    session.setVelaroInstance(nullptr);
    // The route already has the frame of the submission above, so the check compares counts before
    // and after instead of expecting none.
    const int framesBefore = int(server.frames(AnnouncementManager::publishRouteOfKind(1)).size());
    const QString down = provisionalId();
    publish(base(1));
    // No wait here: the answer has to arrive inside publish() itself.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[2].msg(), AnnouncementManager::kLinkDownText);
    EXPECT_EQ(row(down)->status, AnnouncementModel::kFailed);
    // Gives a wrongly sent frame time to reach the server before the count is compared.
    testsupport::spin(10);
    EXPECT_EQ(server.frames(AnnouncementManager::publishRouteOfKind(1)).size(), framesBefore);

    // A picture with the link down still goes over HTTP, and its reply decides.
    clock.advance(1000);
    const QString picRoute = AnnouncementManager::publishRouteOfKind(2);
    server.onHttp(picRoute, QVariant(okReply("srv-p")));
    AnnmentSubmitData pic = base(2);
    pic.annResourceName = pictureKey();
    const QString picId = provisionalId();
    publish(pic);
    // The copy is marked failed at once because the link is down, although the HTTP request is
    // under way. The status is therefore provisional: the success reply moves the row to srv-p and
    // to sent, and the caller gets a single answer for the whole submission.
    EXPECT_EQ(row(picId)->status, AnnouncementModel::kFailed);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 4; }));
    EXPECT_EQ(row("srv-p")->status, AnnouncementModel::kSent);
    // Restored before the next case so that its refusal comes from the missing file and not from
    // the missing link.
    session.setVelaroInstance(link);

    // Missing media: refused, nothing stored or sent.
    const int before = copies();
    AnnmentSubmitData gone = base(6);
    gone.annResourceName = dir.filePath("none.pdf");
    publish(gone);
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[4].msg(), AnnouncementManager::kMissingMediaText);
    // The count covers the whole table, so a row stored under any id would show.
    EXPECT_EQ(copies(), before);
}

// A failed poll keeps its composed definition with the own copy: sent again after the app
// has restarted (the store reopened), with the same poll, and dropped once the server has it.
TEST_F(AnnouncementPublish, AFailedPollIsSentAgainAfterARestart) {
    const QString route = AnnouncementManager::publishRouteOfKind(AnnouncementModel::kSignUp);
    answer(route, {{"code", 500}});
    AnnmentSubmitData d = base(AnnouncementModel::kSignUp);
    d.pollDefinition = {{"signup_id", "s1"}, {"signup_title", "周末活动报名"}, {"max_signup_count", 30}};
    // Used after the restart too: this id and the organisation are all the resend is given.
    const QString id = provisionalId();
    publish(d);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    ASSERT_EQ(row(id)->status, AnnouncementModel::kFailed);
    // Kept from before the restart, as the reference for what the resend must send.
    const QVariantMap first = server.requireFrame(route).body;

    // The accessor is released before the store is closed, and the next query opens it again. The
    // poll in the resent frame must therefore have been written to the store along with the failed
    // copy.
    DBDataAccess::releaseInstance();
    DB::close();
    answer(route, okReply("srv-poll"));
    service.addAgainAnnouncementById(id, "o1");
    auto frame = server.waitForFrame(route);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("signup_detail"), first.value("signup_detail"));
    EXPECT_EQ(frame->body.value("signup_detail").toMap().value("signup_title"), "周末活动报名");
    // A resend takes no callback, so its end is seen through the posted notification.
    ASSERT_TRUE(waitUntil([&] { return annPosts.count(AnnouncementManager::kPostResendDone) == 1; }));
    EXPECT_EQ(row("srv-poll")->status, AnnouncementModel::kSent);
    // Asked under the new id, because the row has moved from the provisional id to srv-poll by
    // now.
    EXPECT_TRUE(AnnouncementChatManager::pendingPoll("srv-poll").isEmpty());
}

// A resend carries every value the copy stores: title, expiry, levels and its own caption.
TEST_F(AnnouncementPublish, ResendSendsTheStoredValues) {
    const QString route = AnnouncementManager::publishRouteOfKind(2);
    server.onHttp(route, QVariant(QVariantMap{{"code", 500}}));
    AnnmentSubmitData pic = base(2);
    pic.annResourceName = pictureKey();
    const QString id = provisionalId();
    publish(pic);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    ASSERT_EQ(row(id)->status, AnnouncementModel::kFailed);
    // The first request is taken by index 0 and the resend by index 1, as both use the same route.
    const QVariantMap first = server.httpRequests(route).value(0).params();

    // Changes the session's caption between the two requests. A resend that read the session
    // instead of the stored copy would send this text and fail the description_content comparison.
    session.setAudioOrPictureText("别的说明");
    server.onHttp(route, QVariant(okReply("srv-r")));
    service.addAgainAnnouncementById(id, "o1");
    ASSERT_TRUE(waitUntil([&] { return annPosts.count(AnnouncementManager::kPostResendDone) == 1; }));
    // The post carries the old provisional id, although the row is already stored under srv-r, so
    // a listener can find the entry it was showing.
    EXPECT_EQ(annPosts.posts(AnnouncementManager::kPostResendDone).first().object, id);
    const QVariantMap again = server.httpRequests(route).value(1).params();
    // create_time, modify_time and msg_client_tag are left out of the comparison; these keys hold
    // what the user composed, plus the token.
    for (const char* key : {"org_notice_board_title", "title_color", "description_content", "description_color",
                            "be_overdue_time", "to_org_user_levels", "is_contain_this_org",
                            "org_notice_create_type", "subordinate_immediate_org_ids", "file_name",
                            "org_notice_board_content", "token"})
        EXPECT_EQ(again.value(key), first.value(key)) << key;
    EXPECT_EQ(row("srv-r")->status, AnnouncementModel::kSent);
    EXPECT_FALSE(row(id));
}

// The same announcement is stored for o1 and o2, so each action shows how far its write reaches:
// counters change one copy, delete removes both. The order of the steps matters, since later ones
// build on the count of 4 left by the praise and on the positions in results.
TEST_F(AnnouncementPublish, ActionsWriteBack) {
    AnnouncementModel m;
    m.org_notice_board_id = "n1";
    // Differs from the board id so that the counters request can show which of the two it sends.
    m.ori_notice_id = "ori1";
    m.to_org_id = "o1";
    m.type = AnnouncementModel::kPicture;
    m.description_content = "旧说明";
    m.eulogize_count = 3;
    ASSERT_TRUE(AnnouncementChatManager::insertModel(m));
    AnnouncementModel other = m;
    other.to_org_id = "o2";
    ASSERT_TRUE(AnnouncementChatManager::insertModel(other));

    // Praise: 200 adds one, 461 keeps the count and says so, still a failure.
    const QString praise = "api.orgNoticeHandler.eulogize_to_org_notice";
    answer(praise, {{"code", 200}});
    service.eulogizeAnnouncementByAnnId("n1", "o1", [this](const RtData& r) { results << r; });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(row("n1")->eulogize_count, 4);
    answer(praise, {{"code", 461}});
    service.eulogizeAnnouncementByAnnId("n1", "o1", [this](const RtData& r) { results << r; });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].status());
    EXPECT_EQ(results[1].msg(), AnnouncementManager::kAlreadyPraisedText);
    // From 3 the first praise gives 4; the refused one leaves 4 but still marks the copy as
    // praised by this user, as the code tells that it was.
    EXPECT_EQ(row("n1")->eulogize_count, 4);
    EXPECT_TRUE(row("n1")->is_my_eulogized);
    service.eulogizeAnnouncementByAnnId("", "o1", [this](const RtData& r) { results << r; });
    // An empty id is refused inside the call, so the failure is there without waiting.
    ASSERT_EQ(results.size(), 3);
    EXPECT_FALSE(results[2].status());

    // Edit: the caption of a picture, msg_type 38.
    answer("api.orgNoticeHandler.modify_org_notice", {{"code", 200}});
    AnnmentSubmitData edit;
    edit.oid = "o1";
    edit.msgType = AnnouncementModel::kPicture;
    // For a picture the edited content is its caption, so it ends up in description_content.
    edit.annContent = "新说明";
    service.modifyAnnouncementByAnnId("n1", edit, [this](const RtData& r) { results << r; });
    auto frame = server.waitForFrame("api.orgNoticeHandler.modify_org_notice");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("msg_type"), 38);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 4; }));
    EXPECT_EQ(row("n1")->description_content, "新说明");

    // Counters asked by the first-published id land in this copy only.
    answer("api.orgNoticeHandler.get_org_notice_frequent_refresh_data",
           {{"code", 200}, {"data", QVariantMap{{"theme_comment_number", 7}}}});
    std::optional<AnnouncementModel> counted;
    // A separate flag, because the callback may also deliver an empty optional: this tells
    // "answered with nothing" from "not answered yet".
    bool called = false;
    service.getAnnouncementStatisticsInfo(*row("n1"), [&](std::optional<AnnouncementModel> r) {
        counted = r;
        called = true;
    });
    frame = server.waitForFrame("api.orgNoticeHandler.get_org_notice_frequent_refresh_data");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("user_org_notice_id"), "ori1");
    ASSERT_TRUE(waitUntil([&] { return called; }));
    ASSERT_TRUE(counted);
    EXPECT_EQ(row("n1")->theme_comment_number, 7);
    // The reply holds no praise count, so the stored 4 must survive; absent counters are not to be
    // written as zero.
    EXPECT_EQ(row("n1")->eulogize_count, 4);
    EXPECT_EQ(AnnouncementChatManager::getModelByID("n1", "o2")->theme_comment_number, 0);

    // Delete removes every copy.
    answer("api.noticeBoardHandler.delete_org_notice_board", {{"code", 200}});
    // The call names no organisation, and both rows of n1 go, taking the count from 2 to 0.
    service.deleteAnnouncementByAnnounceId("n1", [this](const RtData& r) { results << r; });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 5; }));
    EXPECT_EQ(copies("n1"), 0);

    // A reply that never comes: the caller hears once, a failure, after the link's time-out.
    server.onRoute("api.noticeBoardHandler.delete_org_notice_board", [](const testsupport::WsFrame&) { return std::nullopt; });
    // Puts one row back, for o2, so the unanswered delete has something it must leave in place.
    ASSERT_TRUE(AnnouncementChatManager::insertModel(other));
    service.deleteAnnouncementByAnnounceId("n1", [this](const RtData& r) { results << r; });
    ASSERT_TRUE(server.waitForFrame("api.noticeBoardHandler.delete_org_notice_board"));
    EXPECT_EQ(results.size(), 5);
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 6; }));
    EXPECT_FALSE(results[5].status());
    // Local rows go after the server confirms, so a time-out leaves the copy as it was.
    EXPECT_EQ(copies("n1"), 1);
    // Another full time-out interval passes, to show that the failure is reported once and not
    // repeated.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000);
    testsupport::spin(10);
    EXPECT_EQ(results.size(), 6);
}

// An edit sends only the fields its editor changed and stores only those: a title edit of a
// video keeps its replay, the replay editor sets it, an emptied caption is emptied locally too.
TEST_F(AnnouncementPublish, EditChangesOnlyWhatWasEdited) {
    AnnouncementModel m;
    m.org_notice_board_id = "v1";
    m.to_org_id = "o1";
    m.type = AnnouncementModel::kVideo;
    m.org_notice_board_title = "旧标题";
    m.description_content = "旧说明";
    m.video_url = "http://x/v.mp4";
    m.is_replay = true;
    m.replay_url = "http://x/r.mp4";
    ASSERT_TRUE(AnnouncementChatManager::insertModel(m));
    const QString route = "api.orgNoticeHandler.modify_org_notice";
    answer(route, {{"code", 200}});
    // Runs one edit of v1 and returns the body that was sent. Just the organisation and kind are
    // filled in; set() then assigns the fields under test, so whatever else appears in the body
    // was added by the service.
    auto edit = [&](const std::function<void(AnnmentSubmitData&)>& set) {
        AnnmentSubmitData d;
        d.oid = "o1";
        d.msgType = AnnouncementModel::kVideo;
        set(d);
        // Measured per call, so the helper can run several times in one test.
        const int before = results.size();
        service.modifyAnnouncementByAnnId("v1", d, [this](const RtData& r) { results << r; });
        const QVariantMap body = server.requireFrame(route).body;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this lambda returns one.
        EXPECT_TRUE(waitUntil([&] { return results.size() == before + 1; }));
        return body;
    };

    QVariantMap sent = edit([](AnnmentSubmitData& d) { d.annTitle = "新标题"; });
    // Sending a field that was not edited would overwrite the server's value with an unset one: a
    // title edit could switch off the replay.
    for (const char* key : {"is_replay", "replay_url", "video_url", "org_notice_board_content"})
        EXPECT_FALSE(sent.contains(key)) << key;
    EXPECT_EQ(row("v1")->org_notice_board_title, "新标题");
    EXPECT_TRUE(row("v1")->is_replay);
    EXPECT_EQ(row("v1")->replay_url, "http://x/r.mp4");

    // An empty text counts as an edit and differs from a field left unset: it is sent as empty and
    // replaces the stored caption.
    sent = edit([](AnnmentSubmitData& d) { d.annContent = ""; });
    EXPECT_EQ(sent.value("org_notice_board_content"), "");
    EXPECT_FALSE(sent.contains("is_replay"));
    EXPECT_EQ(row("v1")->description_content, "");
    EXPECT_TRUE(row("v1")->is_replay);

    sent = edit([](AnnmentSubmitData& d) {
        // Setting false explicitly is an edit, unlike leaving the flag unset as above: it is sent
        // as the number 0 and turns the stored true into false.
        d.videoIsReplay = false;
        d.orderId = "";
    });
    EXPECT_EQ(sent.value("is_replay"), 0);
    EXPECT_EQ(sent.value("replay_url"), "");
    EXPECT_FALSE(row("v1")->is_replay);
    EXPECT_EQ(row("v1")->replay_url, "");
}
