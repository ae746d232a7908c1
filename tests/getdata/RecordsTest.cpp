// Results from reply envelopes, the message route table, the member-list digest, the entry
// context and the phone-call usability checks: pure answers from replies and stored records.
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>

#include "basescreens/ShareMethods.h"
#include "foundation/UserDefaults.h"
#include "GetDataTestSupport.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/PNEnterInfo.h"

using namespace getdatatest;

// RtData::dataWithServerData has to cope with replies whose code is a number, a text or absent.
// Success comes from the code alone: a reply with data but no code is still a failure, and one
// with code 200 and no data is still a success.
TEST(RtDataTest, FromReplyEnvelopes) {
    struct Case {
        const char* name;
        QVariantMap reply;
        qint64 code;
        bool status;
        QString msg;
    };
    // A text code is read by its leading digits. "200abc" therefore gives 200 and succeeds, while
    // "ok" has no leading digits and gives 0, the same as a reply without a code. The error text
    // is turned into a string whatever its type, so the number 12 becomes "12".
    const Case cases[] = {
        {"number 200", {{"code", 200}, {"data", QVariantMap{{"a", 1}}}}, 200, true, QString()},
        {"text 200", {{"code", "200"}, {"data", "x"}}, 200, true, QString()},
        {"no code", {{"data", "x"}, {"error_string", "坏了"}}, 0, false, "坏了"},
        {"failure text", {{"code", 601}, {"error_string", "用户名不存在!"}}, 601, false,
         "用户名不存在!"},
        {"numeric error text", {{"code", "406"}, {"error_string", 12}}, 406, false, "12"},
        {"text with trailing letters", {{"code", "200abc"}}, 200, true, QString()},
        {"not a number", {{"code", "ok"}}, 0, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RtData r = RtData::dataWithServerData(c.reply);
        EXPECT_EQ(r.code(), c.code);
        EXPECT_EQ(r.status(), c.status);
        EXPECT_EQ(r.msg(), c.msg);
        // A null and an empty QString compare equal in Qt, so the check above cannot tell them
        // apart. This one makes sure that a reply without an error text gives a null message.
        EXPECT_EQ(r.msg().isNull(), c.msg.isNull());
        // For a row without a "data" key value() returns an invalid QVariant, so that is what the
        // result is compared with.
        EXPECT_EQ(r.data(), c.reply.value("data"));
        // isSuccessReply judges the raw reply map without building an RtData, and both ways must
        // agree on each row.
        EXPECT_EQ(RtData::isSuccessReply(c.reply), c.status);
    }
}

// When no code is given, data() derives it from the payload: a valid value gives 200 and success,
// an invalid QVariant gives 0 and failure. An explicit code takes the place of that rule.
TEST(RtDataTest, MadeDirectly) {
    const RtData withPayload = RtData::data(QVariantMap{{"k", "v"}});
    EXPECT_EQ(withPayload.code(), 200);
    EXPECT_TRUE(withPayload.status());
    EXPECT_EQ(withPayload.data2Array(), QVariant(QVariantMap{{"k", "v"}}))
        << "data2Array hands a dictionary payload back unchanged";

    const RtData none = RtData::data(QVariant());
    EXPECT_EQ(none.code(), 0);
    EXPECT_FALSE(none.status());

    // Replacing the message of a failed result changes only the text. The code stays 406 and the
    // result stays a failure.
    RtData refused = RtData::data(QVariant(), 406, QStringLiteral("x"));
    EXPECT_FALSE(refused.status());
    refused.setMsg(QStringLiteral("网络连接失败，请稍后重试"));
    EXPECT_EQ(refused.code(), 406);
    EXPECT_FALSE(refused.status());

    RtData ok = RtData::data(QVariant(1), 200, QString());
    ok.setCode(500);
    EXPECT_TRUE(ok.status()) << "the success flag is fixed when the result is made";
}

TEST(MessageRoutesTest, RouteByConversationAndContent) {
    struct Case {
        int communicate;
        quint64 content;
        const char* route;  // nullptr: no route
    };
    // The routes follow no pattern that could be built from the two numbers. For conversation 1,
    // contents 2 and 3 go to "api2" while contents 1, 4 and 6 go to "api", and conversation 12 has
    // its own handler with routes for contents 1 to 4 but none for 6. A new pair therefore needs
    // its own row here.
    const Case cases[] = {
        {1, 1, "api.msgHandler.send_msg_by_text"},
        {1, 2, "api2.picHandler.send_pic_by_uid"},
        {1, 3, "api2.soundHandler.send_sound_by_uid"},
        {1, 4, "api.videoHandler.send_video_by_uid"},
        {1, 6, "api.fileHandler.send_file_by_uid"},
        {2, 1, "api.msgHandler.send_text_by_org_id"},
        {2, 2, "api.picHandler.send_pic_by_org_id"},
        {2, 3, "api.soundHandler.send_sound_by_org_id"},
        {2, 4, "api.videoHandler.send_video_by_org_id"},
        {2, 6, "api.fileHandler.send_file_by_org_id"},
        {3, 1, "api.msgHandler.send_msg_to_qun_by_text"},
        {3, 2, "api.picHandler.send_pic_by_qid"},
        {3, 3, "api.soundHandler.send_sound_by_qid"},
        {3, 4, "api.videoHandler.send_video_by_qid"},
        {3, 6, "api.fileHandler.send_file_by_qid"},
        {12, 1, "api.tagGroupHandler.sendTextDiscussionGroupMsg"},
        {12, 2, "api.tagGroupHandler.sendPicDiscussionGroupMsg"},
        {12, 3, "api.tagGroupHandler.sendVoiceDiscussionGroupMsg"},
        {12, 4, "api.tagGroupHandler.sendVideoDiscussionGroupMsg"},
        {12, 6, nullptr},
        {1, 5, nullptr},
        {2, 5, nullptr},
        {3, 5, nullptr},
        {1, 0, nullptr},
        {1, 7, nullptr},
        {0, 1, nullptr},
        {7, 1, nullptr},
        {9, 2, nullptr},
        {-1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.communicate).arg(c.content).toStdString());
        const QString route = GetData::getRightApiByCommunicateType(c.communicate, c.content);
        // A pair without a route must give a null string. An empty but non-null one would fail,
        // because isNull() is stricter than isEmpty().
        if (c.route) EXPECT_EQ(route, QString::fromLatin1(c.route));
        else EXPECT_TRUE(route.isNull()) << route.toStdString();
    }
}

namespace {
// The digest accepts rows of these local types, so all it needs from a row is a user() pointer
// and, from that, a uid().
struct FakeUser {
    QString id;
    QString uid() const { return id; }
};
struct FakeRow {
    std::shared_ptr<FakeUser> u;
    std::shared_ptr<FakeUser> user() const { return u; }
};
// Keeps the uids in the order given, so a test can pass them unsorted and see that the digest does
// the sorting itself.
std::vector<std::shared_ptr<FakeRow>> rows(const QStringList& uids) {
    std::vector<std::shared_ptr<FakeRow>> out;
    for (const QString& id : uids)
        out.push_back(std::make_shared<FakeRow>(FakeRow{std::make_shared<FakeUser>(FakeUser{id})}));
    return out;
}
}  // namespace

TEST(MemberDigestTest, SortedAsTextJoinedAndUpperCaseMd5) {
    // Uids are compared as text, not as numbers: "10" sorts before "2" because '1' comes before
    // '2', giving "10,2,9". Sorting by number would give "2,9,10" and another digest, so the two
    // sides of a comparison would no longer match.
    const QString digest = GetData::createMD5ForSyncContactList(rows({"9", "10", "2"}));
    EXPECT_EQ(digest, ShareMethods::changeToMD5(QStringLiteral("10,2,9")));
    // Computes the same digest directly with Qt, so a mistake inside changeToMD5 cannot hide by
    // appearing on both sides of the check above. It also pins the upper-case hex form.
    EXPECT_EQ(digest, QString::fromLatin1(QCryptographicHash::hash("10,2,9", QCryptographicHash::Md5)
                                              .toHex()
                                              .toUpper()));
    // An empty list still yields a full digest, the MD5 of no bytes, and not an empty string.
    EXPECT_EQ(GetData::createMD5ForSyncContactList(rows({})),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(GetData::createMD5ForSyncContactList(rows({"7"})),
              ShareMethods::changeToMD5(QStringLiteral("7")));

    // The row without a user must be skipped before joining. If it counted as an empty uid, it
    // would sort first and the text would be ",a,b" instead of "a,b".
    auto withGap = rows({"b", "a"});
    withGap.push_back(std::make_shared<FakeRow>());  // a row whose user is gone
    EXPECT_EQ(GetData::createMD5ForSyncContactList(withGap),
              ShareMethods::changeToMD5(QStringLiteral("a,b")));
}

// --- Entry context ---

namespace {
// Only the type and the belonging id vary from row to row. The uid is fixed and the user is null,
// so a context made from such a row can take its id from belongId() alone.
struct MemberRow : CD_User_Protocol {
    int type;
    QString belong;
    MemberRow(int t, QString b) : type(t), belong(std::move(b)) {}
    int userType() const override { return type; }
    QString uid() const override { return QStringLiteral("u"); }
    std::shared_ptr<CD_User> user() const override { return nullptr; }
    QString displayName() const override { return QString(); }
    QString belongId() const override { return belong; }
    bool online() const override { return false; }
    QString pinyin() const override { return QString(); }
};
}  // namespace

class EnterInfoTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // "o1" lists "zv" among its system organisations, and "zv" is also the value stored in the
        // user defaults below. That match is what turns an entry of type 3 into type 13. "o2"
        // lists another id and stays an ordinary organisation.
        store.addOrg("o1", {{"org_name", "第一组织"}, {"org_sys_org_ids", QVariantList{"zv"}}});
        store.addOrg("o2", {{"org_name", "第二组织"}, {"org_sys_org_ids", QVariantList{"other"}}});
        store.addQun("q1", "1001", false);
        store.activities.insert("a1", {{"title", "春游"}});
        // The industry is stored under the user's uid and the industry id together, so a look-up
        // of "i1" finds it only for user 1001.
        store.industries.insert("1001/i1", {{"name", "教育"}});
        platform::UserDefaults::standard().setObject("zv", "zelta_voice_sys_org_id");
    }
    void TearDown() override {
        // The current entry context is static and outlives the fixture, so it is cleared here to
        // keep it from reaching the next test.
        PNEnterInfo::setUserChatEnterInfo(nullptr);
        SessionTest::TearDown();
    }

    // Makes a context, stores it as the current one and returns it. Since the stored object is the
    // same one, the caller sees through the returned pointer whatever was completed. A null name
    // means setEnterName is not called at all.
    static std::shared_ptr<PNEnterInfo> stored(quint64 type, const QString& id,
                                               const QString& name = QString()) {
        auto info = std::make_shared<PNEnterInfo>(type, id);
        if (!name.isNull()) info->setEnterName(name);
        PNEnterInfo::setUserChatEnterInfo(info);
        EXPECT_EQ(PNEnterInfo::getUserChatEnterInfo(), info) << "the very object is kept";
        return info;
    }
};

TEST_F(EnterInfoTest, NamesCompletedByType) {
    struct Case {
        quint64 type;
        const char* id;
        const char* name;  // given name, nullptr for none
        quint64 wantType;
        // Empty and null strings compare equal, so a row expecting "" accepts either.
        QString wantName;
    };
    // Type 1 always gets its fixed name, even over a given one, while the rows of types 3 and 6
    // keep the name they were given. The change from 3 to 13 belongs to the same completion: "o1"
    // without a name becomes 13, but with a name it stays 3. An id that is not stored leaves the
    // name empty.
    const Case cases[] = {
        {1, "g1", "随便", 1, "联系人"},
        {1, "g1", nullptr, 1, "联系人"},
        {2, "q1", nullptr, 2, "群q1"},
        {2, "missing", nullptr, 2, ""},
        {3, "o2", nullptr, 3, "第二组织"},
        {3, "o1", nullptr, 13, "第一组织"},
        {3, "o1", "已有名字", 3, "已有名字"},
        {4, "a1", nullptr, 4, "春游"},
        {5, "", nullptr, 5, "朋友地图"},
        {6, "", nullptr, 6, "兴趣爱好"},
        {6, "", "自己的", 6, "自己的"},
        {7, "", nullptr, 7, "就近家教"},
        {8, "", nullptr, 8, "志愿者"},
        {9, "", nullptr, 9, "ZeltaVoice"},
        {10, "i1", nullptr, 10, "教育"},
        {11, "", nullptr, 11, "地图关注"},
        {12, "", nullptr, 12, "通话记录"},
        {13, "o2", nullptr, 13, "第二组织"},
        {0, "", nullptr, 0, ""},
        {14, "", nullptr, 14, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 id %2").arg(c.type).arg(c.id).toStdString());
        const auto info = stored(c.type, QString::fromUtf8(c.id),
                                 c.name ? QString::fromUtf8(c.name) : QString());
        EXPECT_EQ(info->enterType(), c.wantType);
        EXPECT_EQ(info->enterName(), c.wantName);
    }
}

TEST_F(EnterInfoTest, FromRowsAndDictionaries) {
    struct Case {
        int userType;
        quint64 wantType;
        const char* wantId;
    };
    // The numbering of rows differs from that of contexts: user type 2 becomes entry type 3 and
    // user type 3 becomes entry type 2. Types 0 and 7 have no counterpart, so they give type 0 and
    // drop the id "g9" as well.
    const Case cases[] = {{0, 0, ""}, {1, 1, "g9"}, {2, 3, "g9"}, {3, 2, "g9"}, {4, 4, "g9"},
                          {7, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userType);
        const PNEnterInfo info(MemberRow(c.userType, QStringLiteral("g9")));
        EXPECT_EQ(info.enterType(), c.wantType);
        EXPECT_EQ(info.enterId(), QString::fromLatin1(c.wantId));
    }

    // The values may arrive in either form: the text "3" is read as a number and the number 42
    // becomes the text "42".
    const PNEnterInfo parsed(QVariantMap{{"enter_type", "3"}, {"enter_id", 42}});
    EXPECT_EQ(parsed.enterType(), 3u);
    EXPECT_EQ(parsed.enterId(), "42");
    EXPECT_TRUE(parsed.enterName().isNull());
    const QVariantMap out = parsed.getDictionaryObject();
    EXPECT_FALSE(out.contains("enter_name")) << "a context without a name sends no name";
    EXPECT_EQ(out.value("enter_id"), "42");
    EXPECT_EQ(out.value("enter_type").toULongLong(), 3u);

    EXPECT_EQ(PNEnterInfo(QVariantMap()).enterType(), 0u);
    const QVariantMap bare = PNEnterInfo().getDictionaryObject();
    // Without an id the "enter_id" key is left out too, but the type is written even when it is 0.
    EXPECT_EQ(bare.keys(), QStringList{"enter_type"});
}

// --- Phone-call usability ---

class PhoneCallTest : public SessionTest {};

TEST_F(PhoneCallTest, OrdinaryCallNeedsVisiblePhonesOrRank) {
    struct Case {
        const char* name;
        bool phoneVisible;
        int myLevel;
        bool shared;
        bool want;
    };
    // Sharing an organisation comes first: the first row has visible phones and level 400 and is
    // still refused. When phones are hidden, the caller's own level decides: 200 and 300 pass, 100
    // does not. The other person is at level 100 in each row.
    const Case cases[] = {
        {"no shared organisation", true, 400, false, false},
        {"visible phones", true, 100, true, true},
        {"VIP", false, 200, true, true},
        {"co-manager", false, 300, true, true},
        {"ordinary member", false, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an empty store, so memberships of the previous row cannot make an
        // organisation shared.
        store = FakeStore();
        store.addOrg("o1", {{"phone_visible", c.phoneVisible}});
        store.addOrgMember("1001", "o1", c.myLevel);
        store.addOrgMember("2002", c.shared ? "o1" : "o2", 100);
        EXPECT_EQ(session.checkUsablePhoneCall("2002"), c.want);
    }
    // Any one of several shared organisations is enough.
    store = FakeStore();
    // The user is at level 100 in both organisations, so only the visible phones of "o2" can allow
    // the call. A check that stopped at "o1", the first shared one, would give false.
    store.addOrg("o1", {{"phone_visible", "0"}});
    store.addOrg("o2", {{"phone_visible", "1"}});
    for (const char* org : {"o1", "o2"}) {
        store.addOrgMember("1001", org, 100);
        store.addOrgMember("2002", org, 100);
    }
    EXPECT_TRUE(session.checkUsablePhoneCall("2002"));
}

TEST_F(PhoneCallTest, CallBackOrganisations) {
    store.addOrg("out", {{"use_recallphone_out", 1}});
    store.addOrg("both", {{"use_recallphone_out", 1}, {"use_recallphone", 1}});
    store.addOrg("inner", {{"use_recallphone", true}});
    store.addOrg("innerNotShared", {{"use_recallphone", true}});
    store.addOrg("plain", {});
    // This is the order the result must follow. The other person's memberships are added in
    // another order below to show that theirs plays no part.
    for (const char* org : {"out", "both", "inner", "innerNotShared", "plain"})
        store.addOrgMember("1001", org, 100);
    for (const char* org : {"plain", "inner", "both"}) store.addOrgMember("2002", org, 100);

    QStringList ids;
    for (const QVariant& org : session.checkUsablePhoneRecallOrg("2002"))
        ids << org.toMap().value("org_id").toString();
    // Organisations with use_recallphone_out come first and need no shared membership, which gives
    // "out" and "both". Those with use_recallphone count only when shared: "both" is already
    // listed, "inner" is added, and "innerNotShared" is left out.
    EXPECT_EQ(ids, QStringList({"out", "both", "inner"}))
        << "paid-outside first in the user's order, then shared ones; each listed once";
}

TEST_F(PhoneCallTest, CallBackQuns) {
    store.addQun("mineWallet", "1001", true);     // created by me, other not a member
    store.addQun("sharedWallet", "3003", true);   // someone else's, both members
    store.addQun("otherWallet", "3003", true);    // someone else's, only I am a member
    store.addQun("sharedNoWallet", "1001", false);
    for (const char* q : {"mineWallet", "sharedWallet", "otherWallet", "sharedNoWallet"})
        store.addQunMember("1001", q);
    for (const char* q : {"sharedNoWallet", "sharedWallet", "mineWallet"})
        store.addQunMember("2002", q);

    QStringList ids;
    for (const QVariant& qun : session.checkUsablePhoneRecallQun("2002"))
        ids << qun.toMap().value("qid").toString();
    // "sharedNoWallet" is left out although it is the user's own and shared, since it was added
    // without the wallet flag. "mineWallet" qualifies both as the user's own and as shared, yet is
    // listed once.
    EXPECT_EQ(ids, QStringList({"mineWallet", "sharedWallet"}));
    EXPECT_TRUE(session.checkUsablePhoneRecallQun("nobody").size() == 1)
        << "the user's own wallet qun is offered to anybody";
}
