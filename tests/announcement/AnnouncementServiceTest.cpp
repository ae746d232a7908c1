// The announcement service: a server dictionary becomes one stored copy, the organisation's
// announcement entry of the conversation list follows its newest copy, and the nine notice
// handlers word that entry.
#include "AnnouncementTestSupport.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "foundation/PNUserDefaults.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "stores/Message.h"
#include "stores/MessageManage_New.h"
#include "TestHelpers.h"
#include "foundation/NotificationCenter.h"

using namespace anntest;

namespace {

// Drives the announcement service from server dictionaries to stored copies, and from those to the
// single announcement row an organisation has in the conversation list. Dictionaries enter by
// direct resolving, through notice routes or through the offline box, and results are mostly read
// back from the database rather than taken from return values. The service is a shared instance
// and the tables outlive a single call, so the steps inside a test build on each other and their
// order matters. Work that may finish after the call returns is waited for before it is checked.
class AnnouncementService : public SignedIn {
protected:
    AnnouncementManager& service = AnnouncementManager::shareInstance();

    // The lookup needs both the organisation and the announcement category, because an
    // organisation's chat row carries the same opt_id under another category. An empty result
    // means the organisation has no announcement entry.
    static std::optional<MessageModel_New> entryOf(const QString& org) {
        return MessageManage_New::getModelByOptId(org, AnnouncementManager::kAnnouncementCategory);
    }
};

}  // namespace

TEST_F(AnnouncementService, ResolvingTurnsEachDictionaryIntoOneCopy) {
    struct Case {
        const char* about;
        QVariantMap dict;
        std::function<void(const AnnouncementModel&)> check;
    };
    // The publisher's organisation decides the origin code. With o1 publishing, a copy for o1 gets
    // announcementType 0, while the same head in a copy for o2 gets 1.
    const QVariantMap fromHead{{"create_org_id", "o1"}, {"create_uid", "2002"}, {"user_name", "李明"}};
    // When a relay is present its user takes the publisher's place: user_id becomes 3003 and the
    // name 王五, although the head names 李明. create_org_id still comes from the head.
    const QVariantMap relay{{"relay_org_id", "o1"}, {"relay_uid", "3003"}, {"org_name", "华东分部"},
                            {"user_name", "王五"}, {"user_original_avatar", "ua"}};
    const Case cases[] = {
        {"own organisation's text", annDict("n1", "o1", 36, 10, {{"to_org_user_levels", QVariantList{400, 100}}}),
         [](const AnnouncementModel& m) {
             EXPECT_EQ(m.type, 1);
             EXPECT_EQ(m.announcementType, 0);
             EXPECT_EQ(m.user_text, "李明");
             EXPECT_EQ(m.org_id, "o1");
             // The levels arrive as numbers and return from the store as text, so 400 is compared
             // as "400".
             EXPECT_EQ(m.to_org_user_levels, (QStringList{"400", "100"}));
             EXPECT_EQ(m.status, 2);
             EXPECT_EQ(m.is_contain_this_org, 1);
         }},
        {"relayed to a lower organisation", annDict("n2", "o2", 38, 11, {{"relay_info", relay}, {"original_info", fromHead}}),
         [](const AnnouncementModel& m) {
             EXPECT_EQ(m.type, 2) << "38 is a picture";
             EXPECT_EQ(m.announcementType, 1);
             EXPECT_EQ(m.user_id, "3003");
             EXPECT_EQ(m.user_text, "王五");
             EXPECT_EQ(m.org_id, "o1");
             EXPECT_EQ(m.create_org_id, "o1");
         }},
        {"unknown kind", annDict("n3", "o1", 200, 12),
         [](const AnnouncementModel& m) {
             // A kind the service doesn't know, here 200, falls back to the text type and its body
             // is replaced by a fixed wording, so the copy can still be displayed.
             EXPECT_EQ(m.type, 1);
             EXPECT_EQ(m.org_notice_board_content, AnnouncementManager::kUnsupportedKindText);
         }},
        {"no original_info, time as text, quoted id",
         QVariantMap{{"org_notice_board_id", "n'4\""}, {"to_org_id", "o1"}, {"type", 37},
                     {"org_notice_board_create_time", "1700000000123"}},
         [](const AnnouncementModel& m) {
             EXPECT_EQ(m.type, 3) << "37 is voice";
             // Without original_info the publishing organisation is empty, which differs from the
             // receiving o1, so the copy counts as coming from elsewhere.
             EXPECT_EQ(m.announcementType, 1);
             EXPECT_EQ(m.create_org_id, "");
             EXPECT_TRUE(m.user_text.isEmpty());
             EXPECT_EQ(m.description_content, "");
             EXPECT_DOUBLE_EQ(m.org_notice_board_create_time, 1700000000123.0);
         }},
        {"scope flags without the allow flag", annDict("n5", "o1", 36, 13,
                                                       {{"directly_status", QVariantMap{{"is_directly_status", true},
                                                                                        {"is_contain_this_org", 2}}}}),
         [](const AnnouncementModel& m) {
             // Both scope values are ignored unless allow_get_directly_status is set. The
             // dictionary says true and 2, yet the copy keeps false and 1; the next case sends the
             // same values with the flag and gets them through.
             EXPECT_FALSE(m.is_directly_status);
             EXPECT_EQ(m.is_contain_this_org, 1);
         }},
        {"scope flags allowed", annDict("n6", "o1", 36, 14,
                                        {{"allow_get_directly_status", true},
                                         {"directly_status", QVariantMap{{"is_directly_status", true},
                                                                         {"is_contain_this_org", 2}}}}),
         [](const AnnouncementModel& m) {
             EXPECT_TRUE(m.is_directly_status);
             EXPECT_EQ(m.is_contain_this_org, 2);
         }},
        {"vote with two votes", annDict("n7", "o1", 119, 15,
                                        {{"vote_list", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_title", "选谁"}, {"vote_content", "说明"}},
                                                                    QVariantMap{{"vote_id", "v2"}, {"vote_title", "二"}}}}}),
         [](const AnnouncementModel& m) {
             EXPECT_EQ(m.type, 7);
             EXPECT_EQ(m.voteIds, (QStringList{"v1", "v2"}));
             // The first vote supplies the copy's content and description, while voteIds lists
             // both. Each vote is also stored as a record of its own, which the lookup of v2
             // shows.
             EXPECT_EQ(m.org_notice_board_content, "选谁");
             EXPECT_EQ(m.description_content, "说明");
             EXPECT_TRUE(CD_VoteManager::getVoteByVoteId("v2"));
         }},
        {"vote with an empty list", annDict("n8", "o1", 119, 16, {{"vote_list", QVariantList{}}}),
         [](const AnnouncementModel& m) {
             // A caller can't recognise a vote without entries by voteIds being an empty list,
             // since the list has size 1 after a read.
             EXPECT_EQ(m.voteIds, QStringList{""}) << "stored empty, read back as one empty id";
             EXPECT_EQ(m.org_notice_board_content, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        const AnnouncementModel resolved = service.resolveDictionaryToModel(c.dict);
        const auto stored = AnnouncementChatManager::getModelByID(c.dict.value("org_notice_board_id").toString(),
                                                                  c.dict.value("to_org_id").toString());
        // Must stop the test here, because the next line dereferences the optional. The checks run
        // on the stored copy, so a field lost in the write is noticed even if the returned model
        // has it.
        ASSERT_TRUE(stored);
        c.check(*stored);
        EXPECT_EQ(resolved.type, stored->type);
    }
    EXPECT_EQ(copies(), int(std::size(cases)));

    // Resolving again replaces the copy whole: the read flag is the new dictionary's, and the
    // other organisation's copy of the same announcement is untouched.
    service.resolveDictionaryToModel(annDict("n1", "o2", 36, 10, {{"is_read", true}}));
    service.resolveDictionaryToModel(annDict("n1", "o1", 36, 10, {{"is_read", true}}));
    // The last of the two writes for o1 carries no is_read, so the copy ends unread although the
    // previous one set it. For n1 that leaves two rows: o1 unread, o2 read.
    service.resolveDictionaryToModel(annDict("n1", "o1", 36, 10));
    EXPECT_EQ(copies("n1"), 2);
    EXPECT_FALSE(AnnouncementChatManager::getModelByID("n1", "o1")->isRead);
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("n1", "o2")->isRead);

    // Without an id or a receiving organisation nothing is stored.
    service.resolveDictionaryToModel(annDict("", "o1", 36, 20));
    service.resolveDictionaryToModel(annDict("n9", "", 36, 20));
    // Eight cases plus the o2 copy of n1 make nine; the two incomplete dictionaries add nothing.
    EXPECT_EQ(copies(), int(std::size(cases)) + 1);
}

TEST_F(AnnouncementService, NoticeHandlersWordTheOrganisationsEntry) {
    storeOrg("o1", "华东分部");
    // Notices must be later than this time to reach the entry. Case "i" at exactly 500 writes no
    // row, while those from 1000 on pass. Case "j" at 2000 also passes the time test, so its
    // missing row is due to the organisation alone.
    PNUserDefaults::setObjectNotNil(QVariant(500.0), NoticeCategoryManageBase::kLastOfflineQueryTimeKey);
    const QVariantMap othersRelay{{"relay_uid", "3003"}, {"user_name", "王五"}};
    // The relay's uid is compared with the signed-in user, and a match is worded 我 even though the
    // dictionary supplies a name.
    const QVariantMap myRelay{{"relay_uid", kMe}, {"user_name", "我自己"}};
    struct Case {
        const char* about;
        QString route;
        QVariantMap content;
        bool online;
        QString expected;  // empty: no row written
        int sounds;
        int type;
    };
    // The kind is taken out so that it can only come from the route: notify_org_notice_board_pic2
    // has to yield 38 in the row without any help from the content.
    const auto content = [](const QString& id, double time, const QVariantMap& more = {}) {
        QVariantMap c = annDict(id, "o1", 0, time, more);
        c.remove("type");
        return c;
    };
    // The wording is sender, (公告), a kind mark except for plain text, then the title. Votes and
    // sign-ups take the title from their own details, so an empty vote list leaves nothing after
    // [投票]. Wording and sound judge ownership differently: a missing create_uid is worded 我 yet
    // still sounds, whereas the user's own uid is silent. A replayed notice is silent too.
    const Case cases[] = {
        {"another's picture", "notify_org_notice_board_pic2", content("a", 1000), true,
         "李明(公告):[图片]标题a", 1, 38},
        {"relayed by me", "notify_org_notice_board_pic2", content("b", 1001, {{"relay_info", myRelay}}), true,
         "我(公告):[图片]标题b", 1, 38},
        {"relayed by another", "notify_org_notice_board_text2", content("c", 1002, {{"relay_info", othersRelay}}),
         true, "王五(公告):标题c", 1, 36},
        {"vote with an empty list", "notify_org_notice_board_vote", content("d", 1003, {{"vote_list", QVariantList{}}}),
         true, "李明(公告):[投票]", 1, 119},
        {"own publication", "notify_org_notice_board_video2",
         content("e", 1004, {{"original_info", QVariantMap{{"create_org_id", "o1"}, {"create_uid", kMe}}}}), true,
         "我(公告):[视频]标题e", 0, 52},
        {"no uid counts as mine", "notify_org_notice_board_file2",
         content("f", 1005, {{"original_info", QVariantMap{{"user_name", "谁"}}}}), true, "我(公告):[文件]标题f", 1, 89},
        {"no name: the publishing organisation leads", "notify_org_notice_board_sms",
         content("g", 1006, {{"original_info", QVariantMap{{"create_uid", "2002"}, {"org_name", "总部"}}}}), true,
         "总部(公告):[短信]标题g", 1, 109},
        {"replayed", "notify_org_notice_board_signup",
         content("h", 1007, {{"signup_detail", QVariantMap{{"signup_title", "报名表"}}}}), false,
         "李明(公告):[报名]报名表", 0, 120},
        {"at the cut-off", "notify_org_notice_board_score", content("i", 500), true, QString(), 0, 0},
        {"organisation not stored", "notify_org_notice_board_text2",
         content("j", 2000, {{"to_org_id", "o9"}}), true, QString(), 0, 0},
    };
    // Holds the content of the latest row written. A case that must write nothing is checked
    // against it, so the two final cases have to leave the text of case "h" in place.
    QString last = QString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        sounds = 0;
        if (c.online) DistributeNotice::distributeOnlineNotice(c.content, c.route);
        else DistributeNotice::distributeHandleNotice(c.content, c.route);
        const auto row = entryOf("o1");
        if (c.expected.isEmpty()) {
            EXPECT_EQ(row ? row->content : QString(), last) << "no row written";
        } else {
            ASSERT_TRUE(row);
            EXPECT_EQ(row->content, c.expected);
            EXPECT_EQ(row->title, "华东分部");
            EXPECT_EQ(row->type, c.type);
            EXPECT_EQ(row->image_url, "trv_pic.png");
            last = row->content;
        }
        // The counter is folded to 0 or 1: the table says whether a sound was played, not how many
        // times.
        EXPECT_EQ(sounds > 0 ? 1 : 0, c.sounds);
    }
    EXPECT_FALSE(entryOf("o9"));
    // Eight cases wrote for o1, yet one row remains, so each notice updates the entry instead of
    // adding another.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(AnnouncementManager::kAnnouncementCategory).size(), 1);
}

TEST_F(AnnouncementService, EntryFollowsTheNewestCopyAndGoesWithTheLast) {
    storeOrg("o1", "华东分部");
    storeOrg("o2", "上海办事处");
    service.resolveDictionaryToModel(annDict("n1", "o1", 36, 100));
    service.resolveDictionaryToModel(annDict("n2", "o1", 119, 200,
                                             {{"vote_list", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_title", "选谁"}}}}}));
    // This copy is newer than both of o1's but belongs to o2. If the search for the newest copy
    // ignored the organisation, o1's entry would show time 300 instead of 200.
    service.resolveDictionaryToModel(annDict("n3", "o2", 36, 300));

    // No row for the organisation yet: a rebuild brings none.
    service.postAnnouncementToConversation("o1");
    EXPECT_FALSE(entryOf("o1"));

    // With a chat row (category 4) the entry is built from the newest copy, the vote keeping
    // its title.
    MessageModel_New chat;
    chat.opt_id = "o1";
    chat.categoryId = AnnouncementManager::kOrganizationCategory;
    chat.reserved = "";
    EXPECT_TRUE(MessageManage_New::insertModel(chat));
    service.postAnnouncementToConversation("o1");
    ASSERT_TRUE(entryOf("o1"));
    EXPECT_EQ(entryOf("o1")->content, "李明(公告):[投票]选谁");
    EXPECT_DOUBLE_EQ(entryOf("o1")->time, 200);

    // Deleting the newest rebuilds from the one left; deleting the last removes the entry
    // and leaves the chat row.
    ASSERT_TRUE(AnnouncementChatManager::deleteFromAnnouncementID("n2"));
    service.postAnnouncementToConversation("o1");
    // The entry moves back from time 200 to 100, so a rebuild must not refuse a copy older than
    // the row it replaces.
    EXPECT_EQ(entryOf("o1")->content, "李明(公告):标题n1");
    ASSERT_TRUE(AnnouncementChatManager::deleteFromAnnouncementID("n1"));
    service.postAnnouncementToConversation("o1");
    // Removal is waited for, unlike the rebuilds above, whose result is read straight after the
    // call.
    EXPECT_TRUE(testsupport::waitUntil([] { return !entryOf("o1"); }));
    EXPECT_TRUE(MessageManage_New::getModelByOptId("o1", AnnouncementManager::kOrganizationCategory));
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("n3", "o2")) << "another organisation's copy stays";
}

TEST_F(AnnouncementService, OfflineBoxStoresItsKindsWithOneSoundAndOnePost) {
    int posted = 0;
    // Starts as a valid value, so that the invalid object checked below can only have come from
    // the notification.
    QVariant postedObject = "unset";
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementManager::kPostReceiveNewAnnouncement, [&](const platform::Notification& n) {
            ++posted;
            postedObject = n.object;
        });
    // Of the four items the text and the picture are stored, which gives two copies. The vote is
    // left out and the plain string is skipped without stopping the rest.
    const QVariantList box{annDict("t", "o1", 36, 1), annDict("v", "o1", 119, 2), annDict("p", "o1", 38, 3),
                           QVariant("not a dictionary")};
    service.getAnnouncementOfficeInfo(box);
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted == 1; }));
    EXPECT_EQ(copies(), 2);
    EXPECT_FALSE(AnnouncementChatManager::exists("v", "o1")) << "votes are not taken from the box";
    EXPECT_EQ(sounds, 1);
    EXPECT_FALSE(postedObject.isValid()) << "no organisation: every list reloads";

    // After a logout asked the fetches to stop, nothing more is stored.
    GetData::data().setDownContactListFlag(1);
    service.getAnnouncementOfficeInfo({annDict("t2", "o1", 36, 4)});
    // There is no event to wait for when nothing should happen, so the loop is given a moment in
    // which a wrong store or post could show itself.
    testsupport::spin(20);
    EXPECT_FALSE(AnnouncementChatManager::exists("t2", "o1"));
    EXPECT_EQ(posted, 1);
    // The observer captures this test's locals by reference, so it has to be gone before they are.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AnnouncementService, ForwardingMessageAndSummary) {
    const AnnouncementModel video = service.resolveDictionaryToModel(
        annDict("n1", "o2", 52, 10, {{"video_url", "http://127.0.0.1/v.mp4"}, {"description_content", "看"},
                                     {"ori_notice_id", "first"},
                                     {"original_info", QVariantMap{{"create_org_id", "o1"},
                                                                   {"org_name", "发布组织"},
                                                                   {"user_name", "李明"}}}}));
    const auto msg = service.messageFromAnnounceModel(video);
    // The message is identified by the first-published id, while the copy's own id travels in
    // u_org_qun_Id. For a video, image_url carries the video address.
    EXPECT_EQ(msg->messageId, "first");
    EXPECT_EQ(msg->u_org_qun_Id, "n1");
    EXPECT_EQ(msg->image_url, "http://127.0.0.1/v.mp4");
    EXPECT_EQ(msg->announcementDisplayName, "发布组织 李明") << "from a superior: organisation and name";
    EXPECT_EQ(msg->communicateType, Message::kCommunicateAnnouncement);
    EXPECT_EQ(msg->textContent, "标题n1:看");
    ASSERT_TRUE(msg->announcementModel);
    EXPECT_EQ(msg->announcementModel->to_org_id, "o2");

    AnnouncementModel text = video;
    text.type = AnnouncementModel::kText;
    // The summary joins title and detail with a colon. A video uses its description (标题n1:看), a
    // text its body (标题n1:正文n1); with an empty body the colon goes as well.
    EXPECT_EQ(AnnouncementManager::getAnnAllDesc(text), "标题n1:正文n1");
    text.org_notice_board_content = "";
    EXPECT_EQ(AnnouncementManager::getAnnAllDesc(text), "标题n1");
}

TEST_F(AnnouncementService, PraiseStoreNeverTakesBackAndReadMarksGoUnderTheFirstId) {
    // The praise mark is kept per announcement and never turns back to false.
    AnnouncementModel m = AnnouncementModel::initModelWithDictionary(
        {{"org_notice_board_id", "n1"}, {"is_my_eulogized", true}, {"original_info", QVariantMap{{"x", 1}}}});
    EXPECT_TRUE(m.is_my_eulogized_new());
    // The setter changes this record's field only; the kept mark, already true from the
    // dictionary, survives it.
    m.setIs_my_eulogized(false);
    EXPECT_FALSE(m.is_my_eulogized);
    EXPECT_TRUE(m.is_my_eulogized_new());
    AnnouncementModel anonymous;
    // Without an announcement id there is nothing to keep the mark under, so setting it has no
    // effect.
    anonymous.setIs_my_eulogized_new(true);
    EXPECT_FALSE(anonymous.is_my_eulogized_new());

    // Read marks: the first-published id when there is one, else the copy's own; the record
    // turns read only on success, and a record gone meanwhile still completes.
    QStringList reported;
    // The reporter reads this by reference at each call, so changing it later turns the next reply
    // into a success.
    bool succeed = false;
    AnnouncementModel::setReadMarkReporter(
        [&](const QString& org, const QString& ann, std::function<void(bool)> done) {
            reported << org + "/" + ann;
            done(succeed);
        });
    auto relayed = std::make_shared<AnnouncementModel>();
    relayed->org_notice_board_id = "own";
    relayed->ori_notice_id = "first";
    relayed->to_org_id = "o2";
    int completions = 0;
    // A refused report leaves the record unread and doesn't run the callback, but the attempt
    // itself still appears in the reported list.
    AnnouncementModel::setAnnouncementReadedWithCallback(relayed, [&](auto) { ++completions; });
    EXPECT_FALSE(relayed->isRead);
    EXPECT_EQ(completions, 0);
    succeed = true;
    auto direct = std::make_shared<AnnouncementModel>();
    direct->org_notice_board_id = "own2";
    direct->to_org_id = "o1";
    std::shared_ptr<AnnouncementModel> handed;
    AnnouncementModel::setAnnouncementReadedWithCallback(direct, [&](auto r) {
        ++completions;
        handed = r;
    });
    EXPECT_TRUE(direct->isRead);
    EXPECT_EQ(handed, direct);
    EXPECT_EQ(reported, (QStringList{"o2/first", "o1/own2"}));

    std::function<void(bool)> later;
    AnnouncementModel::setReadMarkReporter(
        [&](const QString&, const QString&, std::function<void(bool)> done) { later = std::move(done); });
    auto gone = std::make_shared<AnnouncementModel>();
    gone->org_notice_board_id = "own3";
    // Set to a real record first, so that the empty pointer expected at the end must have been
    // passed by the callback.
    handed = direct;
    AnnouncementModel::setAnnouncementReadedWithCallback(gone, [&](auto r) {
        ++completions;
        handed = r;
    });
    // Drops the last outside reference before the reply arrives. The pending report must not keep
    // the record alive, and the callback has to cope with an empty pointer; the count reaches 2,
    // one for direct and one for this.
    gone.reset();
    ASSERT_TRUE(later);
    later(true);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(handed);
    // The reporter is static and captures locals of this test, so it is cleared before they go out
    // of scope.
    AnnouncementModel::setReadMarkReporter({});
}
