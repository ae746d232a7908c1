// The tag logic of a signed-in app session against the real local server: another user's
// hobby changes reach the local table by push alone, the tag limit's refusal shows its text
// and stores nothing, and the need switch turns need and adept off on both sides.

#include "SignedInServerTest.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "stores/UserTagInfoManager.h"
#include "uikit/UINotify.h"

using testsupport::waitUntil;

namespace {

// Runs the tag logic as user 1002 against the local server, while demo users signed in over their
// own links play the other side. Tag calls answer later by callback, so a test starts a call,
// waits until its flag or count changes, and then reads the local table or asks the server. Toast
// texts are collected through a recorder that lives as long as the fixture is set up.
class TagServerTest : public SignedInServerTest {
protected:
    TagServerTest() : SignedInServerTest(QStringLiteral("13800000002"), QStringLiteral("1002")) {}
    void SetUp() override {
        SignedInServerTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    // The recorder captures this fixture, so it is removed before the session is taken down; a
    // later toast would otherwise write into a destroyed object.
    void TearDown() override {
        UINotify::setRecorder({});
        SignedInServerTest::TearDown();
    }
    static QStringList names(const QList<HobbyAndInterestModelBase>& list) {
        QStringList out;
        for (const auto& r : list) out << r.strTagName;
        out.sort();
        return out;
    }
    // Fetches the person's tags of a kind and waits for the answer after the merge.
    QList<HobbyAndInterestModelBase> fetched(qint64 type, const QString& whose) {
        // The callback reports twice and each report overwrites the last, so the list returned is
        // the second one.
        int reports = 0;
        QList<HobbyAndInterestModelBase> last;
        tags.tagLogic(type)->getTagListBy(whose, [&](const QList<HobbyAndInterestModelBase>& list) {
            last = list;
            ++reports;
        });
        // The callback writes to local variables by reference, so this function must not return
        // before both reports are in.
        EXPECT_TRUE(waitUntil([&] { return reports == 2; }));
        return last;
    }

    TagManagerHandler& tags = TagManagerHandler::shared();
    QStringList toasts;
};

TEST_F(TagServerTest, AnotherUsersHobbyChangesReachTheTableByPushAlone) {
    servertest::SignedInUser owner = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
    for (const QString& name : {QStringLiteral("足球"), QStringLiteral("摄影")})
        ASSERT_EQ(owner.link->request("api.hobbyHandler.add_hobby_by_uid", {{"my_uid", owner.uid}, {"hobby_name", name}})
                      ->value("code")
                      .toInt(),
                  200);
    // Kind 1 is the hobby kind. This fetch also puts the owner's two rows into the local table,
    // which the push then has something to remove from.
    EXPECT_EQ(names(fetched(1, owner.uid)), QStringList({"摄影", "足球"}));

    const auto list = owner.link->request("api.hobbyHandler.get_hobby_info_list_by_uid",
                                          {{"my_uid", owner.uid}, {"opt_uid", owner.uid}});
    // Removal needs the relation's own id, so the owner's list is searched by name for the entry's
    // "_id".
    QString photo;
    for (const QVariant& e : list->value("data").toMap().value("user_hobby_relation").toList())
        if (e.toMap().value("hobby_info").toMap().value("hobby_name") == "摄影") photo = e.toMap().value("_id").toString();
    ASSERT_FALSE(photo.isEmpty());
    ASSERT_EQ(owner.link->request("api.hobbyHandler.remove_hobby_by_user_hobby_id",
                                  {{"my_uid", owner.uid}, {"user_hobby_id", photo}})
                  ->value("code")
                  .toInt(),
              200);
    // Reads just the local table and fetches nothing, so the row can disappear only through the
    // push.
    EXPECT_TRUE(waitUntil([&] { return names(tags.hobbyLogic().getTagListFromDbBy(owner.uid)) == QStringList{"足球"}; }));
}

TEST_F(TagServerTest, OverTheLimitTheRefusalIsShownAndNothingStored) {
    // 1002 carries two hobbies; eight more reach the limit of ten.
    for (int i = 0; i < 8; ++i) {
        bool added = false;
        // Each add is awaited before the next starts, so the server's count is settled when the
        // eleventh is tried.
        tags.hobbyLogic().addTagBy(QStringLiteral("爱好%1").arg(i), [&](const auto&) { added = true; });
        ASSERT_TRUE(waitUntil([&] { return added; })) << i;
    }
    bool failed = false, added = false;
    tags.hobbyLogic().addTagBy("第十一个", [&](const auto&) { added = true; }, [&] { failed = true; });
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_FALSE(added);
    // One toast after nine adds: the eight that succeed show none.
    EXPECT_EQ(toasts, QStringList({"您已添加的标签数量已达到上限"}));
    // The two hobbies 1002 had before were not fetched yet, so the local table holds the eight
    // added here. The fetch below brings it to 2 + 8 = 10.
    EXPECT_EQ(tags.hobbyLogic().getTagListFromDbBy(uid).size(), 8);
    EXPECT_EQ(fetched(1, uid).size(), 10);
}

TEST_F(TagServerTest, TheNeedSwitchTurnsNeedAndAdeptOffOnBothSides) {
    fetched(2, uid);  // brings the settings row
    ASSERT_TRUE(UserTagInfoManager::shareInstance().getModelByUid(uid));
    std::optional<UserTagInfoModel> row;
    tags.needLogic().setNeedAndAdeptDisturb(uid, true, [&](const auto& r) { row = r; });
    ASSERT_TRUE(waitUntil([&] { return row.has_value(); }));
    // One call sets both switches, and the hobby switch must stay as it was.
    const auto stored = UserTagInfoManager::shareInstance().getModelByUid(uid);
    EXPECT_TRUE(stored->bIsNeedDontDisturb);
    EXPECT_TRUE(stored->bIsAdeptDontDisturb);
    EXPECT_FALSE(stored->bIsHobbyDontDisturb);

    // A second user asks the server for these settings, which proves that the change left the
    // local table. They come along with the tag list, as 1 and 0.
    servertest::SignedInUser other = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 3);
    const auto seen = other.link->request("api.interestHandler.get_interest_info_list_by_uid",
                                          {{"my_uid", other.uid}, {"opt_uid", uid}});
    const QVariantMap settings = seen->value("data").toMap().value("user_tag_info").toMap();
    EXPECT_EQ(settings.value("user_need_donot_disturb").toInt(), 1);
    EXPECT_EQ(settings.value("user_interest_donot_disturb").toInt(), 1);
    EXPECT_EQ(settings.value("user_hobby_donot_disturb").toInt(), 0);
}

}  // namespace
