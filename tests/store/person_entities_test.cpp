// Filling entities from server dictionaries, and the person, friend-group and wallet
// entities with their managers.
#include <gtest/gtest.h>

#include "stores/CD_Common_TransferHistory.h"
#include "stores/CD_Common_TransferHistoryManager.h"
#include "stores/CD_Common_TranspondHostory.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_AuthrizeManageInfo.h"
#include "stores/CD_User_ConfigInfo.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_MapInfo.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "stores/CD_User_UserCreateInfo.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletAccount_Preferentials.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "stores/CD_WalletTrade_CurAccountInfo.h"
#include "stores/CD_WalletTrade_PaymentInfo.h"
#include "stores/CD_WalletTrade_PaymentInfo_Ali.h"
#include "stores/CoreDataModelManagerBase.h"
#include "TestHelpers.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

// The tests share one open store per test body and count rows exactly, so each body relies on
// beginning with no rows of the kinds it counts.
class EntityTest : public testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test goes on to query a
    // store that didn't open.
    void SetUp() override { ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001")); }
    void TearDown() override { store::ObjectStore::cleanUp(); }
};

TEST_F(EntityTest, FillTakesEachValueByTheFieldsKind) {
    // One row of the table: the field, the value the server sends, and what the field must hold
    // afterwards.
    struct Case { const char* key; QVariant given; QVariant expected; };
    // This value plays two parts: as the expected result it means "unchanged", and it is then also
    // what the field holds before the fill. The text is put under the number field too, so an
    // unchanged "sex" is still recognisable.
    const QVariant keep = QStringLiteral("kept");
    const std::vector<Case> cases = {
        {"nickname", 15, "15"},                      // a number under text: its text
        {"nickname", true, "1"},
        {"nickname", 2.5, "2.5"},
        {"nickname", QVariant::fromValue(nullptr), keep},  // null: unchanged
        {"nickname", QVariant(), keep},
        {"sex", "3.5", 3.5},                         // a text under a number: its double value
        {"sex", "", 0},
        {"sex", "abc", 0},
        {"sex", "12", 12},
        {"sex", QVariantList{1}, keep},              // an array is no number: unchanged
        {"sex", QVariantMap{{"a", 1}}, keep},
    };
    for (const Case& c : cases) {
        auto u = store::create<CD_User>();
        // Only the "unchanged" cases start with a value. The others start empty, so the 0 expected
        // for "abc" must come from the fill and can't be left over from before.
        u->setValueForKey(QString::fromUtf8(c.key), c.expected == keep ? keep : QVariant());
        // The extra key has no field in the entity; the fill must pass over it and still handle
        // the real one.
        u->setCoreDataValueWithDictionary({{c.key, c.given}, {"not_a_field", 1}});
        EXPECT_EQ(u->valueForKey(QString::fromUtf8(c.key)), c.expected) << c.key << " " << c.given.toString().toStdString();
    }
}

TEST_F(EntityTest, ClearEmptiesTextsAndNumbersButKeepsArraysAndLinks) {
    auto u = CD_UserManager::createWithDictionary({{"uid", "1"}, {"nickname", "n"}, {"sex", 1},
        {"user_create_info", QVariantMap{{"create_types", QVariantList{12}}}}});
    // The part is fetched before clearing, so the link can be compared afterwards with the very
    // same object.
    auto info = u->userCreateInfo();
    u->clearCoreDataValue();
    // The part gets its own clear, which puts its array to the test: `create_types` must still
    // hold 12 although texts and numbers are emptied.
    info->clearCoreDataValue();
    EXPECT_EQ(u->valueForKey(u"nickname"), QVariant(QString("")));
    // A cleared number is 0 and not an unset value, just as a cleared text is the empty text.
    EXPECT_EQ(u->valueForKey(u"sex"), QVariant(qint64(0)));
    EXPECT_EQ(u->userCreateInfo(), info);
    EXPECT_EQ(info->create_types(), QVariantList{12});
    // The type names are Foundation class names held as plain strings; code that asks for a
    // field's kind has to compare with these spellings.
    EXPECT_EQ(u->propertyNamesForAttributes().value("nickname"), "NSString");
    EXPECT_EQ(u->propertyNamesForAttributes().value("sex"), "NSNumber");
}

TEST_F(EntityTest, PersonUidFallsBackToMyUid) {
    // An empty "uid" counts as missing, so "my_uid" is taken, and the number 1001 becomes the text
    // "1001".
    auto a = CD_UserManager::saveWithDictionary({{"uid", ""}, {"my_uid", 1001}, {"nickname", "me"}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->uid(), "1001");
    // The fall-back reads only the record: with neither key present the save is refused, although
    // the store itself was opened for "1001".
    EXPECT_FALSE(CD_UserManager::saveWithDictionary({{"nickname", "nobody"}}));
    EXPECT_FALSE(CD_UserManager::createNoProtectWithDictionary({}));
    // A null "uid" is treated like a missing one, and there is no "my_uid" here to replace it.
    EXPECT_FALSE(CD_UserManager::saveWithDictionary({{"uid", QVariant::fromValue(nullptr)}}));
    // The three refused calls must not leave half-made rows behind, so the person saved first is
    // the only one.
    EXPECT_EQ(store::countOf<CD_User>(), 1);
}

TEST_F(EntityTest, PersonPartsComeFromTheirSubDictionariesOrTheFlatRecord) {
    // One record mixes both sources. "create_org", "create_time" and the map values lie flat
    // beside the uid, while the organisation limits and the configuration come in dictionaries of
    // their own.
    auto u = CD_UserManager::saveWithDictionary(
        {{"uid", "8"}, {"create_time", 5}, {"lat", ""}, {"lng", "114.25"}, {"city_id", 27},
         {"city_name", "武汉"}, {"map_time", 99}, {"create_org", 1},
         {"user_industry_relation", QVariantMap{{"max_org_count", 4}}},
         {"user_config_info", QVariantMap{{"refuse_searched", 1}}}});
    EXPECT_TRUE(u->manageAuthority()->create_org());  // flat record
    EXPECT_EQ(u->orgManageInfo()->max_org_count(), 4);
    EXPECT_EQ(u->userCreateInfo()->create_time(), 5);
    // The part carries the person's uid as well, which is what makes it possible to look a part up
    // by uid.
    EXPECT_EQ(u->userCreateInfo()->uid(), "8");
    auto map = u->mapInfo();
    // The empty text for "lat" gives 0, and "lng" is still read from its own text.
    EXPECT_EQ(map->lat(), 0.0);
    EXPECT_DOUBLE_EQ(map->lng(), 114.25);
    // The flat record uses other names than the part: "city_id" 27 becomes the text `cid` "27",
    // and "city_name" becomes `cname`.
    EXPECT_EQ(map->cid(), "27");
    EXPECT_EQ(map->cname(), "武汉");
    // The single "map_time" fills both times of the map part.
    EXPECT_EQ(map->create_time(), 99);
    EXPECT_EQ(map->modify_time(), 99);
    EXPECT_TRUE(u->userConfigInfo()->refuse_searched());
    // A record without "user_config_info" leaves the configuration as it was.
    CD_UserManager::saveWithDictionary({{"uid", "8"}, {"refuse_searched", 0}});
    // The 0 lay flat in the record, and the configuration is read only from its sub-dictionary, so
    // the earlier 1 stands. This differs from the authority part, which does accept flat values.
    EXPECT_TRUE(u->userConfigInfo()->refuse_searched());
    // A "map_info" with a short "gps" gives 0 for the missing element.
    CD_UserManager::saveWithDictionary({{"uid", "8"}, {"map_info", QVariantMap{{"gps", QVariantList{"30.5"}}}}});
    // The list holds latitude first, then longitude. `map` was fetched before this save, so seeing
    // 30.5 through it shows that the existing part was updated and not replaced.
    EXPECT_DOUBLE_EQ(map->lat(), 30.5);
    // The missing second element overwrites the earlier 114.25 with 0; it does not keep the old
    // longitude.
    EXPECT_EQ(map->lng(), 0.0);
}

TEST_F(EntityTest, PersonProtocolAndWallet) {
    auto u = CD_UserManager::saveWithDictionary({{"uid", "u1"}, {"nickname", "N"}, {"status", "1"}});
    // A person answers 0 here and a friend row answers 1, so code holding either through the
    // shared protocol can tell them apart.
    EXPECT_EQ(u->userType(), 0);
    // A person is his own `user()`, whereas a friend row returns the person it points to.
    EXPECT_EQ(u->user(), u);
    EXPECT_EQ(u->displayName(), "N");
    // The status came as the text "1" and must still read as online.
    EXPECT_TRUE(u->online());
    EXPECT_TRUE(u->belongId().isEmpty());
    // No avatar was given, so this is the picture name used in its place.
    EXPECT_EQ(u->avatar_local_url(), "avatar_pic.png");
    EXPECT_FALSE(u->wallet());
    // This account has the right "relation_id" but type 2, so matching on the id alone would
    // wrongly find it.
    CD_WalletAccountManager::saveWithDictionary({{"_id", "w1"}, {"relation_id", "u1"}, {"account_type", 2}});
    EXPECT_FALSE(u->wallet());  // an organisation's account is not his
    // The type arrives as text here and must match like the number 1. The account of type 2 with
    // the same "relation_id" stays a separate one.
    auto w = CD_WalletAccountManager::saveWithDictionary({{"_id", "w2"}, {"relation_id", "u1"}, {"account_type", "1"}});
    EXPECT_EQ(u->wallet(), w);
    EXPECT_EQ(CD_UserManager::getUserByMobileNo("nothing"), nullptr);
}

TEST_F(EntityTest, FriendRowsNamesGroupsAndChecks) {
    // The group saved first has the later time, so the order checked below can't come from the
    // order of saving or from the gid.
    auto a = CD_FriendGroupManager::saveWithDictionary({{"gid", "A"}, {"group_name", "朋友"}, {"create_time", 20}});
    auto b = CD_FriendGroupManager::saveWithDictionary({{"gid", "B"}, {"group_name", "Work"}, {"create_time", 10}});
    // Spaces are removed before comparing, so the check doesn't depend on whether the syllables
    // are separated.
    EXPECT_EQ(a->pinyin().remove(' '), "pengyou");
    // Ascending `create_time`: B with 10 comes before A with 20.
    EXPECT_EQ(CD_FriendGroupManager::getAllFriendGroups(), (QList<CD_FriendGroup::Ptr>{b, a}));

    // The second argument is the group for a row that has none yet. The same call also stores the
    // person behind the row, which the look-up by uid below relies on.
    auto row = CD_FriendGroupUserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "Zed"}}, "A");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->gid(), "A");
    EXPECT_EQ(row->displayName(), "Zed");
    EXPECT_EQ(row->pinyin(), "Zed");
    EXPECT_EQ(row->belongId(), "A");
    EXPECT_EQ(row->userType(), 1);
    EXPECT_EQ(row->user(), CD_UserManager::getUserByUid("7"));
    // Saving again with another group keeps the group unless the record names one.
    CD_FriendGroupUserManager::saveWithDictionary({{"uid", "7"}, {"remark", "老王"}}, "B");
    EXPECT_EQ(row->gid(), "A");
    // A remark goes before the nickname: the row still has "Zed" from the first save but shows the
    // remark.
    EXPECT_EQ(row->displayName(), "老王");
    CD_FriendGroupUserManager::saveWithDictionary({{"uid", "7"}, {"gid", "B"}}, "A");
    // The order of precedence for the group is the record's "gid", then the group already stored,
    // then the argument. Here the record says B and the argument A, so B wins.
    EXPECT_EQ(row->gid(), "B");
    // A friend found by "opt_uid" when "uid" is empty.
    EXPECT_EQ(CD_FriendGroupUserManager::saveWithDictionary({{"opt_uid", "9"}}, "B")->uid(), "9");
    // With an empty "uid" and no "opt_uid" there is nothing to key the row by, so no row is made.
    EXPECT_FALSE(CD_FriendGroupUserManager::saveWithDictionary({{"uid", ""}}, "B"));
    EXPECT_TRUE(CD_FriendGroupUserManager::checkUserInFriendGroupByUid("7"));
    // The store's own uid is not a friend just because the store belongs to him; a row is needed.
    EXPECT_FALSE(CD_FriendGroupUserManager::checkUserInFriendGroupByUid("1001"));
    // Friend 7, who was moved to B, and friend 9, who was saved straight into it.
    EXPECT_EQ(CD_FriendGroupUserManager::getFriendGroupUsersByGid("B").size(), 2);

    // The rebuild: rows without look-up share the person already made for the uid.
    CD_FriendGroupUserManager::deleteAllModelNoSave();
    // Rows, groups and persons are all cleared before the new ones are made, so a count of one
    // person below can only mean the new one.
    CD_FriendGroupManager::deleteAllModelNoSave();
    CD_UserManager::deleteAllModelNoSave();
    auto g = CD_FriendGroupManager::createNoProtectWithDictionary({{"gid", "G"}});
    auto person = CD_UserManager::createNoProtectWithDictionary({{"uid", "7"}, {"nickname", "Zed"}});
    // The caller hands over the person, and the row links to that object. Leaving out the
    // hand-over would lose the sharing that the count of one person below checks.
    auto r1 = CD_FriendGroupUserManager::createNoProtectWithDictionary({{"uid", "7"}}, "G", person);
    g->addUsersObject(r1);
    // One save covers the deletions and the newly made rows together.
    ASSERT_TRUE(store::saveAndWait());
    EXPECT_EQ(store::countOf<CD_User>(), 1);
    EXPECT_EQ(CD_FriendGroupUserManager::getAllUsersInMyGroups().size(), 1);
    EXPECT_EQ(g->users().value(0)->user(), person);
}

TEST_F(EntityTest, WalletAccountSavedTwiceIsOneAccountWithItsPrices) {
    // The price names another account, "x", yet it is expected among the prices of the account
    // whose record carries it.
    const QVariantMap price{{"account_id", "x"}, {"app_type", 3}, {"unit_price", "0.5"}, {"preferential_cause", "新用户"}};
    auto a = CD_WalletAccountManager::saveWithDictionary(
        {{"_id", "id1"}, {"relation_id", "o1"}, {"account_type", 2}, {"account_balance", "12.5"},
         {"preferentials", QVariantList{price, QVariantMap{}}}});
    // A different "_id" with the same "relation_id" and "account_type": those two together
    // identify the account, so this updates the first one.
    auto b = CD_WalletAccountManager::saveWithDictionary({{"_id", "id2"}, {"relation_id", "o1"}, {"account_type", 2},
                                                          {"preferentials", QVariantList{price}}});
    EXPECT_EQ(a, b);
    // The id follows the latest record, so an id remembered from an earlier save may no longer be
    // the account's.
    EXPECT_EQ(b->x_id(), "id2");
    // The second record has no balance, and a missing key leaves the stored value alone.
    EXPECT_DOUBLE_EQ(b->account_balance(), 12.5);
    // The empty dictionary in the first list makes no price, and the price sent again doesn't add
    // a second one. The assertion is fatal because the next line indexes the list.
    ASSERT_EQ(b->accountPreferentials().size(), 1);
    EXPECT_EQ(b->accountPreferentials()[0]->preferential_cause(), "新用户");
    EXPECT_EQ(CD_WalletAccountManager::getWalletAccountById("id2"), b);
    EXPECT_EQ(store::countOf<CD_WalletAccount>(), 1);
}

TEST_F(EntityTest, WalletTradesWithPartsAndHistories) {
    auto account = CD_WalletAccountManager::saveWithDictionary({{"_id", "acc"}, {"relation_id", "u"}, {"account_type", 1}});
    for (int i = 1; i <= 7; ++i) {
        // Times run from 1000 to 7000 in steps of 1000, so a trade's number tells its place in the
        // order. Only trade 7 has order type 7, although all seven carry a "transfer_type".
        QVariantMap t{{"_id", QString("t%1").arg(i)}, {"relation_account_id", "acc"}, {"modify_time", i * 1000},
                      {"order_type", i == 7 ? 7 : 1}, {"order_detail", QVariantMap{{"transfer_type", 2}}},
                      {"order_current_account_info", QVariantMap{{"_id", "acc"}, {"account_balance", i}}},
                      {"payment_info", QVariantMap{{"ali_payment_info", QVariantMap{{"client_charge_result", "ok"}}}}},
                      {"current_preferential", QVariantMap{{"account_id", "acc"}, {"app_type", 1}, {"unit_price", 1}}}};
        account->addWalletTradeObject(CD_WalletTradeManager::saveWithDictionary(t));
    }
    account->save();
    // The limit of 20 is above the seven stored trades, so the whole list comes back, latest
    // `modify_time` first.
    const auto newest = CD_WalletTradeManager::getWalletTradesByCount(20, "acc");
    ASSERT_EQ(newest.size(), 7);
    EXPECT_EQ(newest[0]->x_id(), "t7");
    EXPECT_EQ(newest[0]->transfer_type(), 2);
    // The value in "order_detail" is taken over for order type 7 but not for type 1. The raw field
    // is read because unset must be told apart from 0.
    EXPECT_EQ(newest[1]->value(CD_WalletTrade::f_transfer_type), QVariant());  // order type 1
    EXPECT_EQ(newest[0]->curAccountInfo()->x_id(), "acc");
    EXPECT_EQ(newest[0]->paymentInfo()->aliPaymentInfo()->client_charge_result(), "ok");
    // The trades carry equal price dictionaries and end up sharing one price object, so changing
    // it through one trade shows in the others.
    EXPECT_EQ(newest[0]->curPreferential(), newest[1]->curPreferential());
    EXPECT_EQ(newest[0]->walletAccount(), account);
    EXPECT_EQ(account->walletTrade().size(), 7);
    EXPECT_EQ(CD_WalletTradeManager::getWalletTradesByCount(2, "acc").size(), 2);
    // Both ends belong to the range: 2000, 3000 and 4000 give three trades, again with the latest
    // first.
    const auto range = CD_WalletTradeManager::getWalletTradesByBeginTime(2000, 4000, "acc");
    ASSERT_EQ(range.size(), 3);
    EXPECT_EQ(range[0]->x_id(), "t4");

    // The histories are ordered by time; moving a virtual clock gives them distinct times without
    // waiting.
    testsupport::VirtualClock clock;
    auto first = CD_Common_TransferHistoryManager::saveWithWalletType(2, "orgA", "u9", 1);
    CD_Common_TransferHistoryManager::saveWithWalletType(2, "orgA", "u8", 1);
    CD_Common_TransferHistoryManager::saveWithWalletType(2, "orgB", "u7", 1);
    clock.advance(5000);
    // The same four values find the existing row and renew its time instead of adding a second
    // entry.
    EXPECT_EQ(CD_Common_TransferHistoryManager::saveWithWalletType(2, "orgA", "u9", 1), first);
    const auto orgA = CD_Common_TransferHistoryManager::findAllHistoryWithWalletType(2, "orgA");
    // The entry for "orgB" is left out, and the repeated save for "u9" added nothing, which leaves
    // "u9" and "u8".
    ASSERT_EQ(orgA.size(), 2);
    // This entry was made first but used last, 5000 later, so the order follows the latest use and
    // not the creation.
    EXPECT_EQ(orgA[0], first);
    EXPECT_EQ(CD_Common_TransferHistoryManager::findAllHistoryWithWalletType(1, "").size(), 0);

    auto friendRow = CD_FriendGroupUserManager::saveWithDictionary({{"uid", "p"}}, "G");
    // The group and the user type are read from the row passed in, so the caller doesn't give them
    // separately.
    auto h = CD_Common_TranspondHostoryManager::saveWithId("p", 1, friendRow);
    EXPECT_EQ(h->belong_id(), "G");
    EXPECT_EQ(h->user_type(), 1);
    // Without this step both histories would carry the same time, and "which is newer" would have
    // no definite answer.
    clock.advance(1000);
    CD_Common_TranspondHostoryManager::saveWithId("o", 2, nullptr);
    EXPECT_EQ(CD_Common_TranspondHostoryManager::getAllHistory().value(0)->opt_id(), "o");
    EXPECT_EQ(CD_Common_TranspondHostoryManager::getTranspondHistoryById("p", 1), h);
}

}  // namespace

namespace {

// Adds up the five parts that a saved person owns, so the total is five times the number of
// persons as long as no part is orphaned or shared. `CD_User_AuthrizeManageInfo` is not included;
// the test below checks it on its own.
qint64 partRows() {
    return store::countOf<CD_User_MapInfo>() + store::countOf<CD_User_ConfigInfo>() +
           store::countOf<CD_User_ManageAuthority>() + store::countOf<CD_User_OrgManageInfo>() +
           store::countOf<CD_User_UserCreateInfo>();
}

}  // namespace

// A person's parts go with him in the same save, whichever way he is deleted; the parts of the
// people who stay, and a part handed over to one of them, stay.
TEST_F(EntityTest, DeletedPersonTakesHisPartsAlong) {
    for (const char* uid : {"1", "2", "3", "4"})
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", uid}, {"nickname", uid}}));
    // A record with just a uid and a nickname still gets the full set of parts: four persons,
    // twenty rows.
    ASSERT_EQ(partRows(), 4 * 5);
    auto one = CD_UserManager::getUserByUid("1");
    auto two = CD_UserManager::getUserByUid("2");
    auto three = CD_UserManager::getUserByUid("3");
    // These pointers are kept so the parts can still be asked about their state once their owner
    // is gone.
    const auto oneMap = one->mapInfo();
    const auto threeMap = three->mapInfo();

    one->deleteObject();
    EXPECT_TRUE(oneMap->isDeleted());
    // Twenty rows less the five of the deleted person; the other three persons keep theirs.
    EXPECT_EQ(partRows(), 3 * 5);
    EXPECT_FALSE(store::findFirstByAttribute<CD_User_MapInfo>("uid", "1"));

    // Three's map now belongs to two: deleting three leaves it, deleting two takes it.
    const auto twoMap = two->mapInfo();
    two->setMapInfo(threeMap);
    // Relinking leaves the second person's former map without an owner, so it is deleted directly.
    // Otherwise it would still be counted below.
    store::ObjectStore::defaultContext()->deleteObject(twoMap);
    ASSERT_TRUE(store::saveAndWait());
    // Deleting by a condition must take the parts along just as deleting the object itself does.
    EXPECT_EQ(store::deleteAllMatching<CD_User>(Attr("uid") == "3"), 1);
    ASSERT_TRUE(store::saveAndWait());
    EXPECT_FALSE(threeMap->isDeleted());
    EXPECT_EQ(two->mapInfo(), threeMap);
    EXPECT_EQ(store::countOf<CD_User_MapInfo>(), 2);  // two's (three's old one) and four's
    // The third person's configuration was not handed over, so it went with him; three rows become
    // two, for the second and fourth persons.
    EXPECT_EQ(store::countOf<CD_User_ConfigInfo>(), 2);

    EXPECT_EQ(store::deleteAllMatching<CD_User>(), 2);
    ASSERT_TRUE(store::saveAndWait());
    // Closing and opening the store again makes the counts below come from what was really stored,
    // not from objects still in memory.
    store::ObjectStore::cleanUp();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    EXPECT_EQ(store::countOf<CD_User>(), 0);
    EXPECT_EQ(partRows(), 0);
    EXPECT_EQ(store::countOf<CD_User_AuthrizeManageInfo>(), 0);
}

namespace {

// The rows naming one person, made in this order (keys ascending): which the look-up answers.
TEST_F(EntityTest, StoredPersonIsTheFriendRowElseTheFirstMemberRowElseThePerson) {
    enum Kind { Friend, Qun, Org, Person };
    struct Row { Kind kind; QString belong; bool deleted = false; };
    // `answer` is an index into `rows`, which also serves as the index into `made`, so new rows
    // must be appended in table order.
    struct Case { const char* what; std::vector<Row> rows; bool saved; int answer; };  // -1: none
    // The order of precedence is friend row, qun row, organisation row, person. Within one kind
    // the first made wins, as with `o1` before `o2`; a person made earlier than a friend row still
    // loses to it.
    const std::vector<Case> cases = {
        {"nothing names him", {}, true, -1},
        {"only his person", {{Person, ""}}, true, 0},
        {"two organisations: the first", {{Person, ""}, {Org, "o1"}, {Org, "o2"}}, true, 1},
        {"a qun before an organisation", {{Org, "o1"}, {Person, ""}, {Qun, "q1"}}, true, 2},
        {"two quns: the first", {{Qun, "q1"}, {Qun, "q2"}, {Person, ""}}, false, 0},
        {"the friend row before all", {{Qun, "q1"}, {Org, "o1"}, {Person, ""}, {Friend, "g1"}}, true, 3},
        {"a deleted friend row is passed", {{Friend, "g1", true}, {Org, "o1"}, {Person, ""}}, true, 1},
        {"every row deleted", {{Qun, "q1", true}, {Person, "", true}}, true, -1},
        {"unsaved rows are seen", {{Person, ""}, {Friend, "g1"}}, false, 1},
    };
    const QString uid = QStringLiteral("2001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<store::ObjectPtr> made;
        for (const Row& r : c.rows) {
            store::ObjectPtr o;
            if (r.kind == Friend) {
                // Rows are created directly and not through their managers, because saving a
                // friend through the manager also stores a person, which would add a row the case
                // doesn't list.
                auto row = store::create<CD_FriendGroupUser>();
                row->setUid(uid);
                row->setGid(r.belong);
                o = row;
            } else if (r.kind == Qun) {
                auto row = store::create<CD_QunUser>();
                row->setUid(uid);
                row->setQid(r.belong);
                o = row;
            } else if (r.kind == Org) {
                auto row = store::create<CD_OrganizationUser>();
                row->setUid(uid);
                row->setOrg_id(r.belong);
                o = row;
            } else {
                auto row = store::create<CD_User>();
                row->setUid(uid);
                o = row;
            }
            ASSERT_TRUE(o);
            made.push_back(o);
        }
        // Someone else's rows are never the answer.
        auto other = store::create<CD_FriendGroupUser>();
        // This is of the kind with the highest rank, so a look-up that ignored the uid could
        // answer with it instead of a lower-ranked right row.
        other->setUid(QStringLiteral("2002"));
        if (c.saved) {
            ASSERT_TRUE(store::saveAndWait());
        }
        // Deletion comes after the optional save and is not saved itself. The look-up therefore
        // meets rows that are stored but already deleted in memory, and has to pass over them.
        for (size_t i = 0; i < c.rows.size(); ++i)
            if (c.rows[i].deleted) store::ObjectStore::defaultContext()->deleteObject(made[i]);

        const auto found = storedPersonByUid(uid);
        if (c.answer < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // The rows are held as plain store objects, so they are cast to the protocol type
            // first. Pointer equality then checks that the very object made above is returned, not
            // an equal copy.
            const auto expected = std::dynamic_pointer_cast<CD_User_Protocol>(made[size_t(c.answer)]);
            EXPECT_EQ(found.get(), expected.get());
        }
        // An empty uid finds nobody, even while rows with other uids exist.
        EXPECT_EQ(storedPersonByUid(QString()), nullptr);

        // The fixture opens the store once for the whole table, so each case removes its rows;
        // left-over ones would change the answer of the next case.
        for (const auto& o : made) store::ObjectStore::defaultContext()->deleteObject(o);
        store::ObjectStore::defaultContext()->deleteObject(other);
        ASSERT_TRUE(store::saveAndWait());
    }
}

}  // namespace
