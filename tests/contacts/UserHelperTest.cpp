// The display order of people and organisations, the search fold and matching, the number
// look-up and the people caches.
#include <gtest/gtest.h>

#include "foundation/PNStringExtension.h"
#include "basescreens/ShareMethods.h"
#include "ContactsTestSupport.h"
#include "features/Contacts/Logic/LocalUserSearch.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "foundation/UserDefaults.h"

#include <QtCore/QJsonDocument>

using namespace contactstest;

namespace {

// The tests build rows with member() or through the stores, pass them to the sorting, search and
// look-up helpers, and compare the outcome as short lists of uids or texts. The caches live in the
// shared defaults under the signed-in user, so the last test switches the session's uid and puts
// it back.
class UserHelperTest : public SignedInTest {
protected:
    // The uids of the rows, in order.
    static QString uids(const UserHelper::Rows& rows) {
        QStringList out;
        for (const auto& r : rows) out << r->uid();
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(UserHelperTest, PersonOrderByMask) {
    // uid: online, has connected, level, pinyin. "An" and "an" differ only in case.
    UserHelper::Rows rows;
    // The input order g a b c d e f matters, since several cases check that equal rows keep it.
    // Rows a to d are online and connected, g is online only, e is connected only and f is
    // neither.
    const QString org = QStringLiteral("7");
    rows << member({.uid = "g", .orgId = org, .pinyin = "an", .online = true, .level = 100}) << member({.uid = "a", .orgId = org, .pinyin = "zhang", .online = true, .connected = true, .level = 400})
         << member({.uid = "b", .orgId = org, .pinyin = "wang", .online = true, .connected = true, .level = 200}) << member({.uid = "c", .orgId = org, .pinyin = "li", .online = true, .connected = true, .level = 300})
         << member({.uid = "d", .orgId = org, .pinyin = "An", .online = true, .connected = true, .level = 100}) << member({.uid = "e", .orgId = org, .pinyin = "bai", .connected = true, .level = 400})
         << member({.uid = "f", .orgId = org, .pinyin = "ai", .level = 200});
    // In the role order, level 200 comes first, then 400, 300 and 100, so the levels do not sort
    // by number. For 0x02 this gives b a c d among the online and connected rows, then g, then e,
    // then f. With 0x20 alone, b and f share level 200, a and e share 400, c has 300, and g and d
    // share 100.
    struct Case {
        unsigned mask;
        const char* order;
        const char* why;
    } cases[] = {
        {0x02, "b a c d g e f", "online, then connected, then VIP over head over co-manager"},
        {0x3e, "b a c d g e f", "0x3e is every criterion"},
        {0x02 | 0x04 | 0x40, "b a c d g e f", "0x02 stands for 0x3e whatever else is set"},
        {0x04, "f g d e c b a", "pinyin alone, ignoring case: a case-only tie keeps input order"},
        {0x20, "b f a e c g d", "role alone, equal weights in input order"},
        {0x08, "g a b c d e f", "online alone keeps the input order within each half"},
        {0x01, "g a b c d e f", "no known bit leaves the list as it is"},
    };
    for (const Case& c : cases) {
        // The sort works in place, so each case gets a fresh copy. Otherwise the result of one
        // mask would become the input order of the next and the tie checks would mean nothing.
        UserHelper::Rows sorted = rows;
        UserHelper::sortUsersWithUsers(sorted, c.mask);
        EXPECT_EQ(uids(sorted), QString::fromLatin1(c.order)) << c.why;
    }
}

// The order reads each person's presence and each row's folded pinyin without building the
// person: a person coming online, a member going into stealth and a new pinyin re-sort.
TEST_F(UserHelperTest, PresenceAndPinyinChangesReSort) {
    UserHelper::Rows rows;
    const QString org = QStringLiteral("7");
    rows << member({.uid = "g", .orgId = org, .pinyin = "an", .online = true, .level = 100}) << member({.uid = "a", .orgId = org, .pinyin = "zhang", .online = true, .connected = true, .level = 400})
         << member({.uid = "b", .orgId = org, .pinyin = "wang", .online = true, .connected = true, .level = 200}) << member({.uid = "c", .orgId = org, .pinyin = "li", .online = true, .connected = true, .level = 300})
         << member({.uid = "d", .orgId = org, .pinyin = "An", .online = true, .connected = true, .level = 100}) << member({.uid = "e", .orgId = org, .pinyin = "bai", .connected = true, .level = 400})
         << member({.uid = "f", .orgId = org, .pinyin = "ai", .level = 200});
    // Captures rows by reference, so later changes to the row objects are seen, and sorts a copy,
    // so the positions used below to reach b and g stay valid.
    auto order = [&](unsigned mask) {
        UserHelper::Rows sorted = rows;
        UserHelper::sortUsersWithUsers(sorted, mask);
        return uids(sorted);
    };
    // Taking both orders before the changes means that anything remembered from a first sort is
    // already in place, and a stale value would show up in the second.
    ASSERT_EQ(order(0x02), "b a c d g e f");
    ASSERT_EQ(order(0x04), "f g d e c b a");

    const auto f = CD_UserManager::getUserByUid("f");
    ASSERT_TRUE(f);
    // f goes online through the person's saved record, while b and g are changed on their row
    // objects without a save. The sort has to notice both kinds of change.
    f->setStatus(1);
    ASSERT_TRUE(f->save());
    // This flag puts b into stealth, so it counts as offline although it is still connected.
    std::dynamic_pointer_cast<CD_OrganizationUser>(rows[2])->setOrg_user_visible(true);  // b, unsaved
    std::dynamic_pointer_cast<CD_OrganizationUser>(rows[0])->setPinyin("zz");             // g
    // a, c and d remain online and connected. f and g are online only, and f leads with level 200
    // against 100. b and e are connected but offline, and b leads with 200 against 400.
    EXPECT_EQ(order(0x02), "a c d f g b e");
    // "zz" sends g from second place to the end, behind "zhang". f still leads with "ai".
    EXPECT_EQ(order(0x04), "f d e c b a g");
}

TEST_F(UserHelperTest, GroupOwnerGivesEveryMemberTheOwnerWeight) {
    // Two groups that differ in their owner: q1 belongs to the signed-in user and q2 to 2002.
    for (const QString& qid : {QStringLiteral("q1"), QStringLiteral("q2")}) {
        CD_QunManager::saveWithDictionary(
            {{"qid", qid}, {"qun_name", qid}, {"uid", qid == "q1" ? kMe : QStringLiteral("2002")}});
    }
    for (const QString& qid : {QStringLiteral("q1"), QStringLiteral("q2")}) {
        const auto row = CD_QunUserManager::saveWithDictionary({{"uid", "3003"}, {"qid", qid}}, qid);
        ASSERT_TRUE(row);
        const auto qun = CD_QunManager::getQunByQid(qid);
        // Links the member row to its group before the weight is asked for, because the weight
        // depends on the group the row belongs to.
        qun->addUsersObject(row);
        qun->save();
        // The same person, 3003, who owns neither group, weighs 400 in q1 and 100 in q2. The value
        // follows the group's owner and not the member.
        EXPECT_EQ(UserHelper::sortWeightForUser(*row, 0x20), qid == "q1" ? 400 : 100) << qid.toStdString();
    }
}

TEST_F(UserHelperTest, OrganisationsByPinyinCaseSensitiveAndStable) {
    QList<std::shared_ptr<CD_Organization>> orgs;
    // Unlike the order of people, this one is case-sensitive: upper-case B sorts before lower-case
    // a, so both "Beta" rows come before "alpha" and "beta" is last. The two equal rows, 2 and 4,
    // show that the sort is stable.
    for (const auto& [id, pinyin] : {std::pair{"1", "beta"}, {"2", "Beta"}, {"3", "alpha"}, {"4", "Beta"}}) {
        auto org = CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", id}});
        // Set after the save, since org_name here is only the id and the order has to come from
        // the chosen pinyin.
        org->setPinyin(QString::fromLatin1(pinyin));
        orgs << org;
    }
    QStringList order;
    for (const auto& o : UserHelper::sortedOrganizationsWithOrganizations(orgs)) order << o->org_id();
    EXPECT_EQ(order, QStringList({"2", "4", "3", "1"})) << "upper case first, equal ones in input order";
    EXPECT_EQ(orgs.first()->org_id(), "1") << "the argument is left unchanged";
}

TEST_F(UserHelperTest, FoldIgnoresCaseAndDiacritics) {
    // Both sides are folded: the marks are in the text in "Lǚ Bù", and the capitals are in the
    // part in "CAFE". The ǚ carries two marks and both have to go for it to match a plain u.
    // Chinese characters are compared as they are.
    struct Case {
        QString text, part;
        bool found;
    } cases[] = {
        {"ZhangSan", "zhangs", true}, {"Lǚ Bù", "lu bu", true}, {"Café", "CAFE", true},
        {"张三", "张", true},          {"张三", "李", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PNString::containsIgnoringCaseAndMarks(c.text, c.part), c.found)
            << c.text.toStdString() << " / " << c.part.toStdString();
    }
}

TEST_F(UserHelperTest, SearchFindsTwoRowsByPinyinButOneByName) {
    // One person in two organisations, and a friend.
    const auto inFirst = member({.uid = "5005", .orgId = "1", .pinyin = "zhangsan", .level = 100});
    const auto inSecond = member({.uid = "5005", .orgId = "2", .pinyin = "zhangsan", .level = 100});
    const auto other = member({.uid = "6006", .orgId = "1", .pinyin = "lisi", .level = 100});
    LocalUserSearch search;
    search.addSection(QStringLiteral("好友"));
    search.addSection(QStringLiteral("组织"));
    // Rows go into the section added last, so all three land in the second one and the first stays
    // empty.
    search.addRow(inFirst, inFirst->pinyin(), QStringLiteral("张三"));
    search.addRow(inSecond, inSecond->pinyin(), QStringLiteral("张三"));
    search.addRow(other, other->pinyin(), QStringLiteral("李四"));

    // An upper-case query against lower-case pinyin. Sections without a hit are still returned,
    // which is why there are two results and they can be read by position.
    auto hits = search.search(QStringLiteral("ZHANG"));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_TRUE(hits[0].hits.isEmpty());
    EXPECT_EQ(hits[1].hits.size(), 2) << "both rows match by pinyin";
    hits = search.search(QStringLiteral("张"));
    ASSERT_EQ(hits[1].hits.size(), 1) << "by name the second row of the same uid is left out";
    // Of two rows with the same uid, the one added first is kept. The cast brings the row to the
    // pointer type that the hits hold.
    EXPECT_EQ(hits[1].hits[0], std::static_pointer_cast<CD_User_Protocol>(inFirst));
    // Matches in the middle of the pinyin: "lisi" contains "si" and "zhangsan" does not.
    hits = search.search(QStringLiteral("si"));
    ASSERT_EQ(hits[1].hits.size(), 1);
    EXPECT_EQ(hits[1].hits[0]->uid(), "6006");
    for (const auto& s : search.search(QString())) EXPECT_TRUE(s.hits.isEmpty()) << "empty text";
}

TEST_F(UserHelperTest, PhoneLookUpComparesPlainNumbers) {
    // Numbers are stored encrypted, so the look-up must decrypt them before comparing. It is asked
    // for the plain number, while phoneNumberWithUserUid() returns the stored form and only the
    // decoding variant returns the plain one.
    const QString stored = ShareMethods::rc4Key1(ShareMethods::phoneNumberKey(), QStringLiteral("13800000002"));
    CD_UserManager::saveWithDictionary({{"uid", "1002"}, {"nickname", "李明"}, {"mobile_no", stored}});
    // A person without a number, who must neither match nor disturb the search.
    CD_UserManager::saveWithDictionary({{"uid", "1009"}, {"nickname", "无号"}});
    EXPECT_EQ(UserHelper::uidWithUserPhoneNumber(QStringLiteral("13800000002")), "1002");
    const QString none = UserHelper::uidWithUserPhoneNumber(QStringLiteral("13900000000"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.isNull()) << "an unknown number answers the empty text, not nothing";
    EXPECT_EQ(UserHelper::phoneNumberWithUserUid("1002"), stored);
    EXPECT_EQ(UserHelper::phoneNumberWithUserUid("4040"), "");
    EXPECT_EQ(UserHelper::phoneNumberDecodeWithUserUid("1002"), "13800000002");
}

TEST_F(UserHelperTest, CachesAndHistoryStayWithTheirOwner) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    UserHelper::setStausWithUserUid("1002", true);
    UserHelper::setUserAvatarUrlWithUserUrl("http://127.0.0.1/a.jpg", "13800000002");
    EXPECT_TRUE(UserHelper::statusWithUserUid("1002"));
    EXPECT_FALSE(UserHelper::statusWithUserUid("1003"));
    EXPECT_EQ(UserHelper::userAvatarUrlWithPhoneNumber("13800000002"), "http://127.0.0.1/a.jpg");
    EXPECT_TRUE(defaults.contains(kMe + "/kLocalKeyUserStatus")) << "kept for the signed-in user";
    // Turns the whole cached value into JSON text, so a plain number would be found whether it was
    // used as a key or as a value.
    const QString avatars = QString::fromUtf8(QJsonDocument::fromVariant(
        defaults.objectForKey("kLocalKeyUserAvatarUrl")).toJson());
    EXPECT_FALSE(avatars.contains("13800000002")) << "no number is written in clear";

    UserHelper::addLocalSearchUserHistory("zhang");
    UserHelper::addLocalSearchUserHistory("li");
    // Adding "zhang" a second time moves it to the front instead of listing it twice, so the
    // history runs from the newest to the oldest.
    UserHelper::addLocalSearchUserHistory("zhang");
    EXPECT_EQ(UserHelper::getLocalSearchUserAllHistory(), QStringList({"zhang", "li"}));
    // Written straight into the defaults because adding through the helper would never leave a
    // duplicate. Removing "li" has to take out both copies.
    defaults.setObject(QStringList{"li", "wang", "li"}, kMe + "/kLocalKeySearchUserHistory");
    UserHelper::removeLocalSearchUserHistory("li");
    EXPECT_EQ(UserHelper::getLocalSearchUserAllHistory(), QStringList({"wang"}));

    // The history and the online flags are looked up by the signed-in uid at the time of the call,
    // so switching it hides them without deleting anything.
    GetData::data().setMyUid(QStringLiteral("2002"));
    EXPECT_TRUE(UserHelper::getLocalSearchUserAllHistory().isEmpty()) << "another user's history";
    EXPECT_FALSE(UserHelper::statusWithUserUid("1002"));
    // The session is shared with the other tests, so the usual user is signed in again before the
    // fixture is torn down.
    GetData::data().setMyUid(kMe);
}

}  // namespace
