// The object store: round trips across a close, the identity map, change sets, predicates,
// migration of an older file, and the keeping apart of users' stores.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <numeric>
#include <optional>
#include <thread>

#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Message.h"
#include "stores/CD_Org_MapInfo.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_AuthrizeManageInfo.h"
#include "stores/CD_User_ConfigInfo.h"
#include "stores/CD_User_MapInfo.h"
#include "stores/CD_User_UserCreateInfo.h"
#include "stores/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

class ObjectStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001")); }
    void TearDown() override { store::ObjectStore::cleanUp(); }
    static void reopen(const QString& uid = "1001") {
        store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid));
    }
};

TEST_F(ObjectStoreTest, TextFieldsComeBackByteForByteWithALeadingMark) {
    const QChar mark(0xFEFF);
    const QStringList names{mark + QStringLiteral("张三"), QStringLiteral("李") + mark + QStringLiteral("四"),
                            QString(mark), QStringLiteral("王五")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", QString::number(100 + i)}, {"nickname", names[i]}}));
    reopen();
    for (int i = 0; i < names.size(); ++i) {
        auto user = CD_UserManager::getUserByUid(QString::number(100 + i));
        ASSERT_TRUE(user);
        EXPECT_EQ(user->nickname().toUtf8().toHex().toStdString(), names[i].toUtf8().toHex().toStdString());
    }
}

TEST_F(ObjectStoreTest, SavedPersonSurvivesClosingTheStoreWithItsParts) {
    auto u = CD_UserManager::saveWithDictionary(
        {{"uid", "7"}, {"nickname", "张三"}, {"sex", 1}, {"is_org", true},
         {"user_create_info", QVariantMap{{"create_types", QVariantList{3, 12}}, {"create_org_id", "o1"}}},
         {"map_info", QVariantMap{{"gps", QVariantList{30.5, 114.3}}, {"cname", "武汉"}}}});
    ASSERT_TRUE(u);
    u.reset();
    reopen();
    auto again = CD_UserManager::getUserByUid("7");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nickname(), "张三");
    EXPECT_EQ(again->sex(), 1);
    EXPECT_TRUE(again->is_org());
    ASSERT_TRUE(again->mapInfo());
    EXPECT_EQ(again->mapInfo()->user(), again);  // the one-to-one inverse was kept
    EXPECT_DOUBLE_EQ(again->mapInfo()->lat(), 30.5);
    EXPECT_DOUBLE_EQ(again->mapInfo()->lng(), 114.3);
    EXPECT_EQ(again->mapInfo()->cname(), "武汉");
    ASSERT_TRUE(again->userCreateInfo());
    EXPECT_EQ(again->userCreateInfo()->create_types(), (QVariantList{3, 12}));
    EXPECT_EQ(again->userCreateInfo()->create_org_id(), "o1");
    ASSERT_TRUE(again->userConfigInfo());
    EXPECT_EQ(again->userConfigInfo()->value(CD_User_ConfigInfo::f_refuse_searched), QVariant());
}

TEST_F(ObjectStoreTest, UnsavedChangesAreLostAtTearDownButSeenByFetchesBefore) {
    CD_UserManager::saveWithDictionary({{"uid", "1"}, {"nickname", "a"}});
    auto u = CD_UserManager::getUserByUid("1");
    u->setNickname("b");
    auto created = CD_UserManager::createWithDictionary({{"uid", "2"}});
    // Fetches see the unsaved change and the unsaved insert.
    EXPECT_EQ(store::countOf<CD_User>(Attr("nickname") == "b"), 1);
    EXPECT_EQ(CD_UserManager::getUserByUid("2"), created);
    u.reset();
    created.reset();
    reopen();
    EXPECT_EQ(CD_UserManager::getUserByUid("1")->nickname(), "a");
    EXPECT_FALSE(CD_UserManager::getUserByUid("2"));
}

// A refill that brings what is stored writes no row: the same value of another number kind,
// a change undone within one step, rights replaced by the same set. A real change still saves.
TEST_F(ObjectStoreTest, RefillsThatBringTheStoredValuesWriteNoRow) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "5"}, {"nickname", "甲"}, {"sex", 1}, {"is_org", true},
                                                    {"user_config_info", QVariantMap{{"refuse_searched", 1}}}}));
    reopen();
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    auto user = CD_UserManager::getUserByUid("5");
    ASSERT_TRUE(user && user->userConfigInfo());
    auto config = user->userConfigInfo();
    // Rights never given are empty in the file until a replacement writes them as 0 once.
    config->replaceCoreDataValueWithDictionary({{"refuse_searched", 1}});
    ASSERT_TRUE(store::saveAndWait());
    const quint32 revision = user->revision();
    const int changesBefore = sqlite3_total_changes(db);
    user->setCoreDataValueWithDictionary({{"nickname", "甲"}, {"sex", 1.0}, {"is_org", 1}});
    user->changeAsOne([&] {
        user->setNickname("乙");
        user->setNickname("甲");
    });
    config->replaceCoreDataValueWithDictionary({{"refuse_searched", true}});
    EXPECT_EQ(user->revision(), revision);
    ASSERT_TRUE(store::saveAndWait());
    EXPECT_EQ(sqlite3_total_changes(db), changesBefore);

    user->changeAsOne([&] { user->setNickname("丙"); });
    config->replaceCoreDataValueWithDictionary({});
    EXPECT_NE(user->revision(), revision);
    ASSERT_TRUE(store::saveAndWait());
    EXPECT_EQ(sqlite3_total_changes(db), changesBefore + 2);
    user.reset();
    config.reset();
    reopen();
    user = CD_UserManager::getUserByUid("5");
    EXPECT_EQ(user->nickname(), "丙");
    EXPECT_EQ(user->userConfigInfo()->refuse_searched(), false);
}

// A refill's values worked out without a record (store::FieldValues) find the rows a record in
// no context filled the same way finds: a number given as text, a text given as a number, a JSON
// null left out, a field set to nothing that the row must hold empty, a field set twice (its
// last value, or the one it held when the next is the same), and a changed value that no row
// holds.
TEST_F(ObjectStoreTest, RefillValuesWithoutARecordFindTheRowsARecordFinds) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary(
        {{"uid", "5"}, {"nickname", "甲"}, {"sex", 1}, {"score", "12"}, {"is_org", true}, {"phone", ""}}));
    const auto stored = CD_UserManager::getUserByUid("5");
    ASSERT_TRUE(stored);
    const qint64 pk = stored->objectId();
    struct Step {
        QVariantMap fill;  // filled from, when `field` is -1
        int field;         // else set to `value`
        QVariant value;
    };
    const auto fill = [](const QVariantMap& dic) { return Step{dic, -1, {}}; };
    const auto set = [](int field, const QVariant& value) { return Step{{}, field, value}; };
    struct RefillCase {
        const char* name;
        std::vector<Step> steps;
        bool held;
    };
    const RefillCase cases[] = {
        {"the stored values", {fill({{"uid", "5"}, {"nickname", "甲"}, {"sex", 1}})}, true},
        {"numbers as text, text as a number", {fill({{"sex", "1"}, {"score", 12}, {"is_org", "1"}})}, true},
        {"a JSON null left out", {fill({{"nickname", QVariant::fromValue(nullptr)}, {"sex", 1}})}, true},
        {"a null text where the row holds ''", {set(CD_User::f_phone, QString())}, true},
        {"a changed text", {fill({{"uid", "5"}, {"nickname", "乙"}})}, false},
        {"a changed number", {fill({{"sex", 2.5}})}, false},
        {"set to nothing where the row holds a value", {set(CD_User::f_sex, QVariant())}, false},
        {"set to nothing where the row holds none", {set(CD_User::f_email, QVariant())}, true},
        {"set twice, the stored value last", {fill({{"nickname", "乙"}}), fill({{"nickname", "甲"}})}, true},
        {"set twice, the stored value first", {fill({{"nickname", "甲"}}), fill({{"nickname", "乙"}})}, false},
        {"the same number twice, as text then as a number", {fill({{"sex", "1"}}), fill({{"sex", 1.0}})}, true},
    };
    for (const RefillCase& c : cases) {
        SCOPED_TRACE(c.name);
        CD_User record;
        store::FieldValues values(CD_User::staticEntity());
        for (const Step& step : c.steps) {
            if (step.field < 0) {
                record.setCoreDataValueWithDictionary(step.fill);
                values.setCoreDataValueWithDictionary(step.fill);
            } else {
                record.setValue(step.field, step.value);
                values.setValue(step.field, step.value);
            }
        }
        bool ok = false;
        EXPECT_EQ(store::idsHoldingValues({pk}, record, &ok).contains(pk), c.held);
        EXPECT_TRUE(ok);
        std::vector<int> everyField(CD_User::staticEntity().fields.size());
        std::iota(everyField.begin(), everyField.end(), 0);
        bool rowHolds = false;
        EXPECT_TRUE(store::eachStoredRow<CD_User>(Attr("uid") == "5", everyField, {},
                                                  [&](const store::StoredRow& row) { rowHolds = row.holds(values); }));
        EXPECT_EQ(rowHolds, c.held);
    }
}

// The file keeps a null text and an empty one alike as '', and reads '' back: a refill that
// swaps one for the other writes no row (and leaves the record unchanged for the next save),
// though the record holds the text as given; a change of the text itself still writes, and so
// does a first text where the row holds none. After reopening, the text reads as set.
// A record holds only the fields set on it, in the order they were set: whatever that order and
// however many, each field reads back the value set on it (at once, after more are set, and from
// the file), and a field never set reads back as no value.
TEST_F(ObjectStoreTest, RecordReadsBackEachFieldSetWhateverTheOrderAndNumber) {
    using store::Kind;
    const auto valueFor = [](const store::EntityInfo& e, int f) -> QVariant {
        switch (e.fields[size_t(f)].kind) {
        case Kind::Text: return QStringLiteral("%1 值 %2").arg(e.fieldNames[f]).arg(f);
        case Kind::Int: return qint64(1000003) * (f + 1);
        case Kind::Double: return f + 0.25;
        case Kind::Bool: return qint64(f % 2);
        case Kind::List: return QVariantList{f, QStringLiteral("l%1").arg(f)};
        case Kind::Map: return QVariantMap{{QStringLiteral("k"), f}};
        default: return {};
        }
    };
    const auto expectHeld = [&](const store::ManagedObject& o, const std::vector<int>& set) {
        const store::EntityInfo& e = o.entity();
        for (int f = 0; f < int(e.fields.size()); ++f) {
            if (!e.isAttribute(f)) continue;
            SCOPED_TRACE(e.fieldNames[f].toStdString());
            const QVariant got = o.value(f);
            if (std::find(set.begin(), set.end(), f) == set.end()) {
                EXPECT_FALSE(got.isValid());
                continue;
            }
            const QVariant want = valueFor(e, f);
            switch (e.fields[size_t(f)].kind) {
            case Kind::Text: EXPECT_EQ(got.toString(), want.toString()); break;
            case Kind::Double: EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()); break;
            case Kind::List:
            case Kind::Map: EXPECT_EQ(got, want); break;
            default: EXPECT_EQ(store::integerOf(got), store::integerOf(want)); break;
            }
        }
    };
    struct Order {
        const char* name;
        std::function<std::vector<int>(const std::vector<int>&)> pick;  // from the attributes
    };
    const Order orders[] = {
        {"one field", [](const std::vector<int>& a) { return std::vector<int>{a.back()}; }},
        {"every field, forward", [](const std::vector<int>& a) { return a; }},
        {"every field, backward", [](const std::vector<int>& a) { return std::vector<int>(a.rbegin(), a.rend()); }},
        {"every third, backward",
         [](const std::vector<int>& a) {
             std::vector<int> out;
             for (size_t i = a.size(); i-- > 0;)
                 if (i % 3 == 0) out.push_back(a[i]);
             return out;
         }},
    };
    for (const store::EntityInfo* e :
         {&CD_User::staticEntity(), &CD_Message::staticEntity(), &CD_Org_OrgAuthority::staticEntity()}) {
        std::vector<int> attributes;
        for (int f = 0; f < int(e->fields.size()); ++f)
            if (e->isAttribute(f)) attributes.push_back(f);
        for (const Order& order : orders) {
            SCOPED_TRACE(e->name.toStdString() + ", " + order.name);
            const std::vector<int> set = order.pick(attributes);
            auto o = store::ObjectStore::defaultContext()->create(*e);
            ASSERT_TRUE(o);
            std::vector<int> done;
            for (int f : set) {
                o->setValue(f, valueFor(*e, f));
                done.push_back(f);
                expectHeld(*o, done);
            }
            ASSERT_TRUE(store::saveAndWait());
            const qint64 pk = o->objectId();
            o.reset();
            reopen();
            const auto read = store::ObjectStore::defaultContext()->objectsWithIds(*e, {pk});
            ASSERT_EQ(read.size(), 1);
            expectHeld(*read.first(), set);
        }
    }
}

TEST_F(ObjectStoreTest, NullAndEmptyTextAreOneValueToTheFile) {
    const QString null;
    const QString empty = QStringLiteral("");
    struct NullTextCase {
        const char* name;
        std::optional<QString> stored;  // none: never set, NULL in the file
        bool readBack;                  // the record read from the file, rather than kept as filled
        QList<QString> fills;           // set in turn in one step
        bool writes;
    };
    const NullTextCase cases[] = {
        {"empty read back, filled null", empty, true, {null}, false},
        {"null read back, filled null", null, true, {null}, false},
        {"null kept, filled empty", null, false, {empty}, false},
        {"empty kept, filled null", empty, false, {null}, false},
        {"empty read back, changed and back to null", empty, true, {"y", null}, false},
        {"empty to text", empty, true, {"x"}, true},
        {"null kept, to text", null, false, {"x"}, true},
        {"text to empty", "x", true, {empty}, true},
        {"text to null", "x", true, {null}, true},
        {"never set, filled null", std::nullopt, true, {null}, true},
        {"never set, filled empty", std::nullopt, true, {empty}, true},
    };
    int next = 700;
    for (const NullTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString uid = QString::number(++next);
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", uid}}));
        auto user = CD_UserManager::getUserByUid(uid);
        ASSERT_TRUE(user);
        if (c.stored) user->setCoreDataValueWithDictionary({{"nickname", *c.stored}});
        ASSERT_TRUE(store::saveAndWait());
        if (c.readBack) {
            user.reset();
            reopen();
            user = CD_UserManager::getUserByUid(uid);
            ASSERT_TRUE(user);
        }
        store::Context* context = store::ObjectStore::defaultContext();
        const int changesBefore = sqlite3_total_changes(context->database());
        const quint32 revisionBefore = user->revision();
        user->changeAsOne([&] {
            for (const QString& text : c.fills) user->setCoreDataValueWithDictionary({{"nickname", text}});
        });
        // A change undone within the step stays noted until the save, which writes nothing.
        if (c.fills.size() == 1) {
            EXPECT_EQ(context->hasChanges(), c.writes);
        }
        // Held as given: what callers worked out from the text is due again.
        EXPECT_EQ(user->nickname().isNull(), c.fills.last().isNull());
        EXPECT_NE(user->revision(), revisionBefore);
        ASSERT_TRUE(store::saveAndWait());
        EXPECT_EQ(sqlite3_total_changes(context->database()) - changesBefore, c.writes ? 1 : 0);
        user.reset();
        reopen();
        user = CD_UserManager::getUserByUid(uid);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->nickname(), c.fills.last());
        EXPECT_FALSE(user->nickname().isNull());
    }
}

// A list of people read at once: a stored person is refilled with his parts, a uid named
// twice is one new person.
TEST_F(ObjectStoreTest, PeopleSavedAsAListAreOnePerUid) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "8"}, {"nickname", "旧"}}));
    reopen();
    EXPECT_TRUE(CD_UserManager::saveWithDictionaries({QVariantMap{{"uid", "8"}, {"nickname", "新"}, {"map_info", QVariantMap{{"cname", "武汉"}}}},
                                          QVariantMap{{"uid", "9"}, {"nickname", "一"}},
                                          QVariantMap{{"my_uid", "9"}, {"nickname", "二"}}}));
    reopen();
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "8"), 1);
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "9"), 1);
    const auto old = CD_UserManager::getUserByUid("8");
    EXPECT_EQ(old->nickname(), "新");
    ASSERT_TRUE(old->mapInfo());
    EXPECT_EQ(old->mapInfo()->cname(), "武汉");
    EXPECT_EQ(CD_UserManager::getUserByUid("9")->nickname(), "二");
    EXPECT_TRUE(CD_UserManager::getUserByUid("9")->userConfigInfo());
}

// Organisations refilled as a list: rights rows that already hold the given set are left
// unread, the others are replaced, whatever the batch mixes (a new organisation, a changed set,
// an unsaved change in memory, a rights row removed, an organisation named twice); a batch
// whose write fails leaves every stored row as it was.
TEST_F(ObjectStoreTest, OrganisationsRefilledAsAListKeepTheirRightsAsGiven) {
    const auto org = [](const char* id, const char* name, const QVariantMap& rights, const char* key = "org_authority") {
        return QVariant(QVariantMap{{"org_id", id}, {"org_name", name}, {key, rights}});
    };
    const QVariantMap see{{"see_org_info", 1}}, kick{{"kick_user", 1}};
    ASSERT_EQ(CD_OrganizationManager::saveWithDictionaries({org("a", "甲", see), org("b", "乙", see), org("c", "丙", see),
                                                            org("d", "丁", see), org("e", "戊", see)})
                  .size(),
              5);
    reopen();
    const auto rightsOf = [](const char* id) {
        const auto o = CD_OrganizationManager::getOrganizationByOrgId(id);
        return o ? o->orgAuthority() : nullptr;
    };
    // c's rights changed in memory and not saved; d's rights row is gone.
    auto heldRights = rightsOf("c");
    ASSERT_TRUE(heldRights);
    heldRights->setSee_org_info(false);
    heldRights->setKick_user(true);
    ASSERT_TRUE(rightsOf("d"));
    rightsOf("d")->deleteObject();
    const auto saved = CD_OrganizationManager::saveWithDictionaries(
        {org("a", "甲", see), org("b", "乙二", kick, "org_user_authority"), org("c", "丙", see), org("d", "丁", see),
         org("e", "戊", kick), org("e", "戊", see), org("f", "己", kick)});
    ASSERT_EQ(saved.size(), 7);
    EXPECT_EQ(saved[4], saved[5]);
    EXPECT_EQ(heldRights, saved[2]->orgAuthority());
    EXPECT_FALSE(heldRights->kick_user());
    heldRights.reset();
    reopen();
    struct Expected {
        const char* id;
        const char* name;
        bool see, kick;
    };
    const Expected expected[] = {{"a", "甲", true, false}, {"b", "乙二", false, true}, {"c", "丙", true, false},
                                 {"d", "丁", true, false}, {"e", "戊", true, false},   {"f", "己", false, true}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const auto o = CD_OrganizationManager::getOrganizationByOrgId(e.id);
        ASSERT_TRUE(o && o->orgAuthority() && o->mapInfo());
        EXPECT_EQ(o->org_name(), e.name);
        EXPECT_EQ(o->orgAuthority()->see_org_info(), e.see);
        EXPECT_EQ(o->orgAuthority()->kick_user(), e.kick);
    }
    EXPECT_EQ(store::countOf<CD_Org_OrgAuthority>(), 6);

    // A batch that fails to write: nothing of it stays.
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON \"CD_Org_OrgAuthority\" "
                           "WHEN NEW.\"kick_user\" = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    CD_OrganizationManager::saveWithDictionaries({org("a", "甲改", see), org("c", "丙", kick), org("g", "庚", see)});
    reopen();
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("a")->org_name(), "甲");
    EXPECT_FALSE(CD_OrganizationManager::getOrganizationByOrgId("c")->orgAuthority()->kick_user());
    EXPECT_FALSE(CD_OrganizationManager::getOrganizationByOrgId("g"));
    EXPECT_EQ(store::countOf<CD_Org_OrgAuthority>(), 6);
}

// People refilled as a list write only what changed: a part their entries fill nothing of is
// left as it is (and not read), a part they fill with what its row holds is not written (the
// map part included, which every refill sets), a part filled from the record's own keys or from
// its sub-record takes the new values, a null value fills nothing, a person whose part row is
// gone is refilled without it, a part whose row differs only in memory (unsaved) is refilled, and
// a person named twice takes both entries in turn.
TEST_F(ObjectStoreTest, PeopleRefilledAsAListWriteOnlyWhatChanged) {
    const QVariantMap settings{{"refuse_searched", 1}, {"refuse_stranger_msg", 1}};
    EXPECT_TRUE(CD_UserManager::saveWithDictionaries(
        {QVariantMap{{"uid", "11"}, {"nickname", "甲"}, {"user_config_info", settings}},
         QVariantMap{{"uid", "12"}, {"nickname", "乙"}, {"user_create_info", QVariantMap{{"create_org_id", "o2"}}}},
         QVariantMap{{"uid", "13"}, {"nickname", "丙"}, {"user_config_info", settings}, {"city_name", "武汉"}},
         QVariantMap{{"uid", "14"}, {"nickname", "丁"}, {"user_create_info", QVariantMap{{"create_org_id", "o5"}}}}}));
    reopen();
    ASSERT_TRUE(CD_UserManager::getUserByUid("12")->userCreateInfo()->deleteObject());
    reopen();
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    const int changesBefore = sqlite3_total_changes(db);
    EXPECT_TRUE(CD_UserManager::saveWithDictionaries(
        {QVariantMap{{"uid", "11"}, {"nickname", "甲"}},
         QVariantMap{{"uid", "12"}, {"nickname", "乙二"}, {"user_create_info", QVariantMap{{"create_org_id", "o3"}}}},
         QVariantMap{{"uid", "13"},
                     {"nickname", "丙"},
                     {"create_org_id", "o4"},
                     {"city_name", "武汉"},
                     {"user_config_info", QVariantMap{{"refuse_searched", 0}, {"refuse_stranger_msg", QVariant::fromValue(nullptr)}}}},
         QVariantMap{{"uid", 14}, {"nickname", "丁"}}}));
    // 12's own row, 13's creation and settings rows, and 14's creation row, which held no uid.
    EXPECT_EQ(sqlite3_total_changes(db) - changesBefore, 4);
    reopen();
    const auto first = CD_UserManager::getUserByUid("11");
    ASSERT_TRUE(first && first->userCreateInfo() && first->userConfigInfo() && first->mapInfo());
    EXPECT_EQ(first->userCreateInfo()->uid(), "11");
    EXPECT_TRUE(first->userConfigInfo()->refuse_searched());
    EXPECT_EQ(first->mapInfo()->cname(), "");
    const auto second = CD_UserManager::getUserByUid("12");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->nickname(), "乙二");
    EXPECT_FALSE(second->userCreateInfo());
    EXPECT_TRUE(second->mapInfo());
    const auto third = CD_UserManager::getUserByUid("13");
    ASSERT_TRUE(third && third->userCreateInfo() && third->userConfigInfo() && third->mapInfo());
    EXPECT_EQ(third->userCreateInfo()->create_org_id(), "o4");
    EXPECT_FALSE(third->userConfigInfo()->refuse_searched());
    EXPECT_TRUE(third->userConfigInfo()->refuse_stranger_msg());
    EXPECT_EQ(third->mapInfo()->cname(), "武汉");
    const auto fourth = CD_UserManager::getUserByUid("14");
    ASSERT_TRUE(fourth && fourth->userCreateInfo() && fourth->authrizeManagInfo());
    EXPECT_EQ(fourth->userCreateInfo()->uid(), "14");
    EXPECT_EQ(fourth->userCreateInfo()->create_org_id(), "o5");
    EXPECT_EQ(fourth->authrizeManagInfo()->uid(), "14");

    // An unsaved change in memory, and a person named twice.
    const auto held = CD_UserManager::getUserByUid("11")->authrizeManagInfo();
    ASSERT_TRUE(held);
    held->setUid("x");
    EXPECT_TRUE(CD_UserManager::saveWithDictionaries({QVariantMap{{"uid", "11"}, {"nickname", "甲"}},
                                          QVariantMap{{"uid", "13"}, {"nickname", "丙"}},
                                          QVariantMap{{"uid", "13"}, {"create_org_id", "o6"}}}));
    EXPECT_EQ(held->uid(), "11");
    reopen();
    EXPECT_EQ(CD_UserManager::getUserByUid("11")->authrizeManagInfo()->uid(), "11");
    EXPECT_EQ(CD_UserManager::getUserByUid("13")->userCreateInfo()->create_org_id(), "o6");
}

// A list refill leaves a person's map part unread when its row already holds what the fill
// would leave there; every person must end as a refill of each entry alone leaves him. The same
// story is told to two sets of people, one refilled as a list, one entry by entry; each case
// names what was stored and what the second entry gives. A fill without a map time empties the
// times, and one without a city empties the city: a row holding them is refilled.
TEST_F(ObjectStoreTest, PeopleMapPartsRefilledAsAListEndAsAlone) {
    const QVariantMap gps{{"map_info", QVariantMap{{"gps", QVariantList{1.5, 2.5}}, {"cname", "武汉"}, {"is_hide", 1}}}};
    struct Case {
        const char* id;
        QVariantMap stored;  // besides uid and nickname, the first time
        QVariantMap given;   // besides uid and nickname, the second time
    };
    const Case cases[] = {
        {"bare", {}, {}},
        {"timeKept", {{"map_time", 5}}, {{"map_time", 5}}},
        {"timeMoved", {{"map_time", 5}}, {{"map_time", "6"}}},
        {"timeDropped", {{"map_time", 5}}, {}},
        {"cityKept", {{"city_id", "c1"}, {"city_name", "城"}}, {{"city_id", "c1"}, {"city_name", "城"}}},
        {"cityDropped", {{"city_id", "c1"}}, {}},
        {"latDropped", {{"lat", "1.5"}}, {}},
        {"latKept", {{"lat", "1.5"}, {"lng", 2}}, {{"lat", 1.5}, {"lng", "2"}}},
        {"gpsKept", gps, gps},
        {"gpsDropped", gps, {}},
        {"hidden", {}, {{"is_hide", 1}}},
        {"partGone", {{"map_time", 5}}, {{"map_time", 5}}},
        {"twice", {}, {{"map_time", 7}}},
    };
    auto entry = [](const QString& uid, const QVariantMap& extra) {
        QVariantMap e{{"uid", uid}, {"nickname", "名" + uid.mid(1)}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) e.insert(it.key(), it.value());
        return e;
    };
    QVariantList second[2];
    for (int side = 0; side < 2; ++side) {
        const QString p = side ? "S" : "L";
        QVariantList first;
        for (const Case& c : cases) first << entry(p + c.id, c.stored);
        first << entry(p + "new", {});
        ASSERT_TRUE(CD_UserManager::saveWithDictionaries(first));
        ASSERT_TRUE(CD_UserManager::getUserByUid(p + "partGone")->mapInfo()->deleteObject());
        for (const Case& c : cases) second[side] << entry(p + c.id, c.given);
        second[side] << entry(p + "twice", {}) << entry(p + "new", {{"map_time", 3}});
    }
    reopen();
    ASSERT_TRUE(CD_UserManager::saveWithDictionaries(second[0]));
    for (const QVariant& e : std::as_const(second[1])) ASSERT_TRUE(CD_UserManager::saveWithDictionary(e.toMap()));
    reopen();
    // Every stored value of the person and of his map part, the uid aside.
    auto stored = [](const QString& uid) -> QVariantMap {
        const auto user = CD_UserManager::getUserByUid(uid);
        if (!user) return {{"missing", true}};
        QVariantMap out{{"nickname", user->nickname()}};
        const auto map = user->mapInfo();
        if (!map) return out;
        const store::EntityInfo& entity = CD_User_MapInfo::staticEntity();
        for (int f = 0; f < int(entity.fields.size()); ++f)
            if (entity.isAttribute(f) && entity.fieldNames[f] != QLatin1String("uid"))
                out.insert(entity.fieldNames[f], map->value(f));
        out.insert("map uid is his", map->uid() == uid);
        return out;
    };
    // Printed as text, each value with its type, so that a difference reads at a glance.
    auto shown = [&](const QString& uid) {
        QStringList out;
        const QVariantMap values = stored(uid);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out << it.key() + "=" + QString::fromLatin1(it.value().typeName()) + ":" + it.value().toString();
        return out.join(", ").toStdString();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored(QStringLiteral("L") + c.id), stored(QStringLiteral("S") + c.id))
            << c.id << "\n" << shown(QStringLiteral("L") + c.id) << "\n" << shown(QStringLiteral("S") + c.id);
    }
    EXPECT_EQ(stored("Lnew"), stored("Snew")) << shown("Lnew") << "\n" << shown("Snew");
    EXPECT_EQ(stored("LtimeKept").value("create_time").toLongLong(), 5);
    EXPECT_EQ(stored("LtimeMoved").value("modify_time").toLongLong(), 6);
    EXPECT_FALSE(stored("LtimeDropped").value("create_time").isValid());
    EXPECT_EQ(stored("LcityKept").value("cname"), "城");
    EXPECT_EQ(stored("LcityDropped").value("cid"), "");
    EXPECT_EQ(stored("LlatDropped").value("lat").toDouble(), 0.0);
    EXPECT_EQ(stored("LgpsKept").value("lng").toDouble(), 2.5);
    EXPECT_EQ(stored("LgpsDropped").value("lat").toDouble(), 0.0);
    EXPECT_EQ(stored("LgpsDropped").value("cname"), "");
    EXPECT_TRUE(stored("Lhidden").value("is_hide").toBool());
    EXPECT_FALSE(stored("LpartGone").contains("lat"));
    EXPECT_EQ(stored("Ltwice").value("create_time").toLongLong(), 0);
    EXPECT_EQ(stored("Lnew").value("create_time").toLongLong(), 3);
}

// A member's person linked by key, the person not read: a later read of the link gives the
// object a look-up of the person gives, and the link is saved, dropped or lost as one set
// with the record would be. Each case starts from a stored member linked to "a", with "b"
// stored too and nothing read.
TEST_F(ObjectStoreTest, LinkSetByKeyReadsAndSavesAsOneSetWithItsRecord) {
    struct Case {
        const char* id;
        std::function<qint64(qint64 b)> arrange;  // the key to link
        const char* read;                         // the uid the link then reads; "" for none
        bool saved;                               // false: the file refuses the save
        const char* stored;  // the uid the link reads after a reopen
    };
    const Case cases[] = {
        {"stored, unread", [](qint64 b) { return b; }, "b", true, "b"},
        {"read and changed, unsaved",
         [](qint64 b) {
             CD_UserManager::getUserByUid("b")->setNickname("乙二");
             return b;
         },
         "b", true, "b"},
        {"made, unsaved",
         [](qint64) {
             auto made = store::create<CD_User>();
             made->setUid("c");
             return made->objectId();
         },
         "c", true, "c"},
        {"deleted, unsaved",
         [](qint64 b) {
             store::ObjectStore::defaultContext()->deleteObject(CD_UserManager::getUserByUid("b"));
             return b;
         },
         "", true, ""},
        {"deleted and saved",
         [](qint64 b) {
             EXPECT_TRUE(CD_UserManager::getUserByUid("b")->deleteObject());
             return b;
         },
         "", true, ""},
        {"none", [](qint64) { return qint64(0); }, "", true, ""},
        {"the save refused", [](qint64 b) { return b; }, "b", false, "a"},
    };
    const auto uidOf = [](const std::shared_ptr<CD_User>& user) { return user ? user->uid() : QString(""); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(CD_UserManager::deleteAllModel());
        sqlite3_exec(store::ObjectStore::defaultContext()->database(), "DROP TRIGGER IF EXISTS refuse", nullptr,
                     nullptr, nullptr);
        qint64 b = 0;
        {
            auto member = store::create<CD_QunUser>();
            member->setUid("m");
            member->setQid(c.id);
            member->setUser(CD_UserManager::createWithDictionary({{"uid", "a"}}));
            b = CD_UserManager::createWithDictionary({{"uid", "b"}})->objectId();
            ASSERT_TRUE(store::saveAndWait());
        }
        reopen();
        const qint64 key = c.arrange(b);
        auto member = store::findFirst<CD_QunUser>(Attr("qid") == c.id);
        ASSERT_TRUE(member);
        member->setLinkKey(CD_QunUser::f_user, key);
        EXPECT_EQ(uidOf(member->user()), c.read);
        if (*c.read) {
            EXPECT_EQ(member->user(), CD_UserManager::getUserByUid(c.read)) << "one object per key";
        }
        if (!c.saved) {
            // The file refuses the member's next write: the change set goes, the link with it.
            ASSERT_EQ(sqlite3_exec(store::ObjectStore::defaultContext()->database(),
                                   "CREATE TRIGGER refuse BEFORE UPDATE ON \"CD_QunUser\" "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            member->setQun_remark("备注");
        }
        EXPECT_EQ(store::saveAndWait(), c.saved);
        EXPECT_EQ(uidOf(member->user()), c.saved ? c.read : c.stored);
        member.reset();
        reopen();
        member = store::findFirst<CD_QunUser>(Attr("qid") == c.id);
        ASSERT_TRUE(member);
        EXPECT_EQ(uidOf(member->user()), c.stored);
    }
}

// The inverse of a link set by key follows it: a list read through the link's key, and a
// one-to-one link, whose target is read for it.
TEST_F(ObjectStoreTest, LinkSetByKeyKeepsItsInverseSide) {
    qint64 qun = 0, map = 0;
    {
        auto q = store::create<CD_Qun>();
        q->setQid("q1");
        auto member = store::create<CD_QunUser>();
        member->setUid("m");
        member->setQid("q1");
        auto person = store::create<CD_User>();
        person->setUid("e");
        auto part = store::create<CD_User_MapInfo>();
        part->setCid("c9");
        qun = q->objectId();
        map = part->objectId();
        ASSERT_TRUE(store::saveAndWait());
    }
    reopen();
    auto member = store::findFirst<CD_QunUser>(Attr("uid") == "m");
    member->setLinkKey(CD_QunUser::f_qun, qun);
    auto person = CD_UserManager::getUserByUid("e");
    person->setLinkKey(CD_User::f_mapInfo, map);
    const auto listed = [] {
        QStringList uids;
        for (const auto& m : store::findFirst<CD_Qun>(Attr("qid") == "q1")->users()) uids << m->uid();
        return uids;
    };
    EXPECT_EQ(listed(), QStringList{"m"});
    ASSERT_TRUE(person->mapInfo());
    EXPECT_EQ(person->mapInfo()->user(), person);
    ASSERT_TRUE(store::saveAndWait());
    member.reset();
    person.reset();
    reopen();
    EXPECT_EQ(listed(), QStringList{"m"});
    person = CD_UserManager::getUserByUid("e");
    ASSERT_TRUE(person->mapInfo());
    EXPECT_EQ(person->mapInfo()->cid(), "c9");
    EXPECT_EQ(person->mapInfo()->user(), person);
}

// A qun's member list taken in as a whole: whether a member's person is left unbuilt (stored as
// the entry gives him) or refilled, each member ends linked to his one person, with that
// person's values and a sort key from the name shown.
TEST_F(ObjectStoreTest, MemberListLinksEachPersonAsStoredOrRefilled) {
    struct Case {
        const char* uid;
        QVariantMap stored;  // the person before the list, besides the uid; empty: none
        QVariantMap given;   // the member's entry, besides the uid
        const char* nickname;  // the person's name after the list
        const char* shown;     // the member's name shown
    };
    const Case cases[] = {
        {"same", {{"nickname", "甲"}, {"status", 1}}, {{"nickname", "甲"}, {"status", 1}}, "甲", "甲"},
        {"sameNoName", {{"nickname", "乙"}}, {{"status", 0}}, "乙", "乙"},
        {"renamed", {{"nickname", "丙"}}, {{"nickname", "丙二"}}, "丙二", "丙二"},
        {"remark", {{"nickname", "丁"}}, {{"nickname", "丁"}, {"qun_remark", "老丁"}}, "丁", "老丁"},
        {"mapMoved", {{"nickname", "戊"}, {"map_time", 5}}, {{"nickname", "戊"}}, "戊", "戊"},
        {"new", {}, {{"nickname", "己"}}, "己", "己"},
    };
    QVariantList people;
    for (const Case& c : cases)
        if (!c.stored.isEmpty()) {
            QVariantMap p = c.stored;
            p.insert("uid", c.uid);
            people << p;
        }
    ASSERT_TRUE(CD_UserManager::saveWithDictionaries(people));
    ASSERT_TRUE(CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "群"}}));
    reopen();
    QList<QVariantMap> entries;
    for (const Case& c : cases) {
        QVariantMap e = c.given;
        e.insert("uid", c.uid);
        entries << e;
    }
    EXPECT_EQ(CD_QunUserManager::createWithDictionaries(entries, "q1").size(), qsizetype(std::size(cases)));
    ASSERT_TRUE(store::saveAndWait());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after a reopen" : "as saved");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.uid);
            const auto member = CD_QunUserManager::getQunUserByUid(c.uid, "q1");
            ASSERT_TRUE(member && member->user());
            EXPECT_EQ(member->user(), CD_UserManager::getUserByUid(c.uid)) << "one person per uid";
            EXPECT_EQ(member->user()->nickname(), c.nickname);
            EXPECT_EQ(member->displayName(), c.shown);
            EXPECT_EQ(member->pinyin(), CoreDataModelManagerBase::pinyinOf(c.shown));
            EXPECT_TRUE(member->qun());
        }
        EXPECT_EQ(store::countOf<CD_User>(), qsizetype(std::size(cases)));
        EXPECT_FALSE(CD_UserManager::getUserByUid("mapMoved")->mapInfo()->value(CD_User_MapInfo::f_create_time).isValid());
        reopen();
    }
}

// A part two people name (as a file damaged by an old version may hold) is filled from each one's
// entry in a list: the entry of one that the part already holds does not leave it unfilled for
// the other, whose entry changes it.
TEST_F(ObjectStoreTest, PartTwoPeopleNameIsFilledFromBothEntries) {
    const auto person = [](const char* uid, const char* city) {
        return QVariantMap{{"uid", uid}, {"nickname", uid}, {"city_id", city}};
    };
    ASSERT_TRUE(CD_UserManager::saveWithDictionaries({person("a", "c1"), person("b", "c1")}));
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE \"CD_User\" SET \"mapInfo\" = (SELECT \"mapInfo\" FROM \"CD_User\" WHERE uid = 'a') "
                           "WHERE uid = 'b'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    reopen();
    ASSERT_EQ(CD_UserManager::getUserByUid("a")->mapInfo(), CD_UserManager::getUserByUid("b")->mapInfo());
    ASSERT_TRUE(CD_UserManager::saveWithDictionaries({person("a", "c1"), person("b", "c2")}));
    reopen();
    EXPECT_EQ(CD_UserManager::getUserByUid("b")->mapInfo()->cid(), "c2");
}

TEST_F(ObjectStoreTest, IdentityMapGivesOneObjectPerKeyWhileItLives) {
    auto a = CD_UserManager::saveWithDictionary({{"uid", "5"}, {"nickname", "x"}});
    EXPECT_EQ(CD_UserManager::getUserByUid("5"), a);
    EXPECT_EQ(CD_UserManager::getAllUser().value(0), a);
    a->setNickname("changed in memory");
    EXPECT_EQ(CD_UserManager::getUserByUid("5")->nickname(), "changed in memory");
    // Saving the same uid again updates that one person.
    auto b = CD_UserManager::saveWithDictionary({{"uid", "5"}, {"sex", 2}});
    EXPECT_EQ(b, a);
    EXPECT_EQ(store::countOf<CD_User>(), 1);
    EXPECT_EQ(b->nickname(), "changed in memory");  // missing keys keep their values
    EXPECT_EQ(b->sex(), 2);
    const qint64 id = a->objectId();
    a.reset();
    b.reset();
    auto c = CD_UserManager::getUserByUid("5");
    EXPECT_EQ(c->objectId(), id);
    EXPECT_EQ(c->nickname(), "changed in memory");
}

// The identity map forgets the records nobody holds once it grows large, and the ones still held
// stay the objects every read answers, while the forgotten ones are read afresh from the file.
TEST_F(ObjectStoreTest, IdentityMapSweepKeepsTheRecordsStillHeld) {
    // Made in two goes: the second takes the map past the size at which it is swept, while two
    // thirds of the first go are held by nobody.
    constexpr int kFirst = 6000, kRecords = 9000;
    std::vector<CD_FriendGroup::Ptr> held;
    std::vector<qint64> ids;
    for (int i = 0; i < kRecords; ++i) {
        auto g = store::create<CD_FriendGroup>();
        ASSERT_TRUE(g);
        g->setGid(QString::number(i));
        ids.push_back(g->objectId());
        if (i % 3 == 0 || i >= kFirst) held.push_back(g);
        if (i == kFirst - 1) {
            ASSERT_TRUE(store::saveAndWait());
        }
    }
    ASSERT_TRUE(store::saveAndWait());
    const QList<qint64> all(ids.begin(), ids.end());
    const auto read = store::ObjectStore::defaultContext()->objectsWithIds(CD_FriendGroup::staticEntity(), all);
    ASSERT_EQ(read.size(), kRecords);
    for (const auto& o : read) {
        const int i = o->value(CD_FriendGroup::f_gid).toString().toInt();
        ASSERT_EQ(o->objectId(), ids[size_t(i)]);
    }
    for (const auto& g : held)
        EXPECT_EQ(store::ObjectStore::defaultContext()->objectWithId(CD_FriendGroup::staticEntity(), g->objectId()), g)
            << g->gid().toStdString();
}

TEST_F(ObjectStoreTest, DeleteMatchingRemovesOnlyMatchesAndKeysAreNeverReused) {
    for (int i = 0; i < 6; ++i)
        CD_UserManager::createNoProtectWithDictionary({{"uid", QString::number(i)}, {"sex", i % 2}});
    ASSERT_TRUE(store::saveAndWait());
    auto odd = CD_UserManager::getUserByUid("1");
    const qint64 highest = CD_UserManager::getUserByUid("5")->objectId();
    EXPECT_EQ(store::deleteAllMatching<CD_User>(Attr("sex") == 1), 3);
    EXPECT_TRUE(odd->isDeleted());
    EXPECT_FALSE(CD_UserManager::getUserByUid("1"));
    EXPECT_EQ(store::countOf<CD_User>(), 3);
    ASSERT_TRUE(store::saveAndWait());
    reopen();
    EXPECT_EQ(store::countOf<CD_User>(), 3);
    EXPECT_EQ(store::countOf<CD_User>(Attr("sex") == 1), 0);
    auto fresh = CD_UserManager::createWithDictionary({{"uid", "new"}});
    EXPECT_GT(fresh->objectId(), highest);  // a stale link can never point at a new object

    EXPECT_TRUE(CD_UserManager::deleteAllModel());
    EXPECT_EQ(store::countOf<CD_User>(), 0);
    reopen();
    EXPECT_EQ(store::countOf<CD_User>(), 0);
}

// A table emptied and filled again (as a contact download does) keeps only the new rows,
// whether the refill is saved at once or first read back before more rows join it.
TEST_F(ObjectStoreTest, TableEmptiedAndRefilledKeepsOnlyTheNewRows) {
    for (const bool readBetween : {false, true}) {
        SCOPED_TRACE(readBetween ? "read between" : "one save");
        for (int i = 0; i < 5; ++i) CD_UserManager::createNoProtectWithDictionary({{"uid", QStringLiteral("old-%1").arg(i)}});
        ASSERT_TRUE(store::saveAndWait());
        auto old = CD_UserManager::getUserByUid("old-1");
        ASSERT_TRUE(old);
        const qint64 oldParts = store::countOf<CD_User_MapInfo>();
        EXPECT_EQ(store::deleteAllMatching<CD_User>(), 5);
        EXPECT_TRUE(old->isDeleted());
        CD_UserManager::createNoProtectWithDictionary({{"uid", "new-1"}});
        if (readBetween) {
            EXPECT_EQ(store::countOf<CD_User>(), 1);
            CD_UserManager::createNoProtectWithDictionary({{"uid", "new-2"}});
        }
        ASSERT_TRUE(store::saveAndWait());
        reopen();
        const int added = readBetween ? 2 : 1;
        EXPECT_EQ(store::countOf<CD_User>(), added);
        EXPECT_EQ(store::countOf<CD_User>(Attr("uid").beginsWith("old-")), 0);
        EXPECT_TRUE(CD_UserManager::getUserByUid("new-1"));
        // The old people's parts went with them; the new people have theirs.
        EXPECT_EQ(store::countOf<CD_User_MapInfo>(), added);
        EXPECT_EQ(oldParts, 5);
        EXPECT_TRUE(CD_UserManager::deleteAllModel());
    }
}

TEST_F(ObjectStoreTest, DeletedObjectAndItsLinks) {
    auto u = CD_UserManager::saveWithDictionary({{"uid", "9"}});
    auto map = u->mapInfo();
    u->deleteObject();
    EXPECT_TRUE(u->isDeleted());
    EXPECT_FALSE(CD_UserManager::getUserByUid("9"));
    EXPECT_FALSE(map->user());  // a link to a deleted object reads as none
}

TEST_F(ObjectStoreTest, QuotesAndSqlSyntaxInEveryTextFieldAreStoredIntact) {
    const QString nasty = QStringLiteral("O'Brien \"q\" ); DROP TABLE \"CD_User\"; -- %s ? \\ 中文\n");
    QVariantMap dic{{"uid", nasty}};
    const auto& info = CD_User::staticEntity();
    for (int f = 0; f < int(info.fields.size()); ++f)
        if (info.fields[size_t(f)].kind == store::Kind::Text) dic.insert(info.fieldNames[f], nasty + info.fieldNames[f]);
    dic["uid"] = nasty;
    ASSERT_TRUE(CD_UserManager::saveWithDictionary(dic));
    reopen();
    auto u = CD_UserManager::getUserByUid(nasty);
    ASSERT_TRUE(u);
    for (int f = 0; f < int(info.fields.size()); ++f) {
        if (info.fields[size_t(f)].kind != store::Kind::Text || info.fieldNames[f] == "uid") continue;
        EXPECT_EQ(u->valueForKey(info.fieldNames[f]).toString(), nasty + info.fieldNames[f]);
    }
    EXPECT_EQ(store::countOf<CD_User>(Attr("nickname").contains("DROP TABLE")), 1);
    EXPECT_EQ(store::countOf<CD_User>(Attr("nickname").beginsWith("O'Brien")), 1);
}

TEST_F(ObjectStoreTest, PredicatesPathsAndOrders) {
    auto g = CD_FriendGroupManager::saveWithDictionary({{"gid", "g1"}, {"group_name", "同事"}});
    for (const char* uid : {"3", "1", "2"}) {
        auto row = store::create<CD_FriendGroupUser>();
        row->setUid(uid);
        row->setUser(CD_UserManager::createWithDictionary({{"uid", uid}, {"nickname", QString("n%1").arg(uid)}}));
        g->addUsersObject(row);
    }
    store::saveAndWait();
    EXPECT_EQ(g->users().size(), 3);
    EXPECT_EQ(g->users().value(0)->friendGroup(), g);
    auto sorted = store::findAll<CD_FriendGroupUser>({}, {{"user.nickname", false}});
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0]->uid(), "3");
    EXPECT_EQ(sorted[2]->uid(), "1");
    EXPECT_EQ(store::countOf<CD_FriendGroupUser>(Attr("user.nickname") == "n2"), 1);
    EXPECT_EQ(store::countOf<CD_FriendGroupUser>(Attr("uid").in(QStringList{"1", "3", "x"})), 2);
    EXPECT_EQ(store::countOf<CD_FriendGroupUser>(Attr("friendGroup") == g), 3);
    EXPECT_EQ(store::countOf<CD_FriendGroup>(store::any("users", Attr("uid") == "2")), 1);
    EXPECT_EQ(store::countOf<CD_FriendGroup>(store::any("users", Attr("uid") == "9")), 0);
    EXPECT_EQ(store::countOf<CD_FriendGroupUser>(!(Attr("uid") == "1") || Attr("uid") == "1"), 3);
    // Names that are no field of the entity never reach SQL: nothing matches.
    EXPECT_EQ(store::countOf<CD_FriendGroupUser>(Attr("uid = uid OR 1") == "1"), 0);
    EXPECT_TRUE(store::findAll<CD_FriendGroupUser>({}, {{"no_such; DROP", true}}).isEmpty());
    // Removing a member clears its link; the group no longer lists it.
    auto first = g->users().value(0);
    g->removeUsersObject(first);
    EXPECT_FALSE(first->friendGroup());
    EXPECT_EQ(g->users().size(), 2);
}

// Objects with a few attributes of their linked records read in the same query: unsaved
// changes seen, a missing link gives empty values, a deleted object and its values left out,
// and a key that is no field matches nothing.
TEST_F(ObjectStoreTest, FetchWithValuesReadsLinkedAttributesWithoutTheirRecords) {
    auto g = CD_FriendGroupManager::saveWithDictionary({{"gid", "g1"}, {"group_name", "同事"}});
    QList<std::shared_ptr<CD_FriendGroupUser>> rows;
    for (const char* uid : {"1", "2", "3", "4"}) {
        auto row = store::create<CD_FriendGroupUser>();
        row->setUid(uid);
        if (QByteArray(uid) != "3")
            row->setUser(CD_UserManager::createWithDictionary({{"uid", uid}, {"nickname", QString("n%1").arg(uid)}}));
        g->addUsersObject(row);
        rows << row;
    }
    store::saveAndWait();
    rows[0]->user()->setStatus(1);  // unsaved
    store::ObjectStore::defaultContext()->deleteObject(rows[3]);  // unsaved
    QList<QVariantList> values;
    bool ok = false;
    const auto found = store::findAllWithValues<CD_FriendGroupUser>(
        Attr("friendGroup") == g, {"user.status", "uid", "user.nickname"}, &values, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(found.size(), 3);
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(found[0], rows[0]) << "the live objects";
    EXPECT_EQ(values[0], QVariantList({qint64(1), "1", "n1"}));
    EXPECT_EQ(values[1], QVariantList({QVariant(), "2", "n2"})) << "never set";
    EXPECT_EQ(values[2], QVariantList({QVariant(), "3", QVariant()}));

    EXPECT_TRUE(store::findAllWithValues<CD_FriendGroupUser>({}, {"user.no_such; DROP"}, &values, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(values.isEmpty());
}

// Flags of many records read without building them agree with the records' getters, as
// stored and through unsaved changes, new records and deletions.
TEST_F(ObjectStoreTest, FlagIndexAgreesWithTheGettersThroughEveryChange) {
    const QVariantMap people[] = {{{"uid", "1"}, {"status", 1}},
                                  {{"uid", "2"}, {"connect_time", 1700000000}},
                                  {{"uid", "3"}, {"status", "0.5"}},
                                  {{"uid", "4"}, {"status", "7"}, {"connect_time", -3}},
                                  {{"uid", "5"}}};
    for (const QVariantMap& p : people) ASSERT_TRUE(CD_UserManager::saveWithDictionary(p));
    reopen();  // nothing built yet
    store::Context* context = store::ObjectStore::defaultContext();
    const QStringList keys{"status", "connect_time"};
    auto flagsOf = [&](qint64 key) {
        const store::FlagIndex* index = context->flagIndex(CD_User::staticEntity(), keys);
        return index ? int(index->flags(key)) : -1;
    };
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& user : store::findAll<CD_User>())
            EXPECT_EQ(flagsOf(user->objectId()), (user->status() != 0 ? 1 : 0) | (user->connect_time() != 0 ? 2 : 0))
                << user->uid().toStdString();
    };
    ASSERT_EQ(flagsOf(1), 1) << "read from the file before any record is built";
    agree("as stored");

    CD_UserManager::getUserByUid("2")->setStatus(3);
    CD_UserManager::getUserByUid("1")->setCoreDataValueWithDictionary({{"status", "0"}});
    auto six = store::create<CD_User>();
    six->setUid("6");
    six->setConnect_time(1);
    agree("unsaved changes and a new record");
    EXPECT_EQ(flagsOf(six->objectId()), 2);

    const qint64 four = CD_UserManager::getUserByUid("4")->objectId();
    CD_UserManager::getUserByUid("2")->setStatus(1);
    context->deleteObject(CD_UserManager::getUserByUid("2"));
    store::deleteAllMatching<CD_User>(Attr("uid") == "4");
    EXPECT_EQ(flagsOf(2), 0) << "deleted";
    EXPECT_EQ(flagsOf(four), 0) << "deleted by a condition";
    EXPECT_EQ(flagsOf(999), 0) << "no such record";

    ASSERT_TRUE(store::saveAndWait());
    reopen();
    context = store::ObjectStore::defaultContext();
    agree("saved and read again");
    EXPECT_EQ(store::countOf<CD_User>(), 4);

    EXPECT_FALSE(context->flagIndex(CD_User::staticEntity(), {"nickname"})) << "a text";
    EXPECT_FALSE(context->flagIndex(CD_User::staticEntity(), {"no_such"}));
    agree("asked again after refused keys");
}

// Values read without records and records read by their keys see the context as fetches do:
// unsaved changes, new records and deletions; keys of no record are left out.
TEST_F(ObjectStoreTest, ValuesAloneAndRecordsByKeys) {
    QList<qint64> keys;
    for (int i = 0; i < 1203; ++i) {
        auto user = CD_UserManager::createWithDictionary({{"uid", QString::number(i)}, {"sex", i % 3}});
        ASSERT_TRUE(user);
        keys << user->objectId();
    }
    ASSERT_TRUE(store::saveAndWait());
    reopen();  // nothing built
    auto first = CD_UserManager::getUserByUid("0");
    first->setNickname("changed");  // unsaved
    store::ObjectStore::defaultContext()->deleteObject(CD_UserManager::getUserByUid("1"));
    auto added = store::create<CD_User>();
    added->setUid("new");

    bool ok = false;
    const auto values = store::findValues<CD_User>(Attr("sex") == 1 || Attr("uid") == "0" || Attr("uid") == "new",
                                                   {{"uid", false}}, {"uid", "nickname", "sex"}, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(values.size(), 3 * (401 + 1 + 1 - 1)) << "401 of sex 1, \"0\" and \"new\"; uid 1 deleted";
    EXPECT_EQ(values.mid(0, 3), QVariantList({"new", QVariant(), QVariant()}));
    EXPECT_EQ(values.mid(values.size() - 3), QVariantList({"0", "changed", qint64(0)}));
    QStringList uids;
    for (const auto& user : store::findAll<CD_User>(Attr("sex") == 1 || Attr("uid") == "0" || Attr("uid") == "new", {{"uid", false}}))
        uids << user->uid();
    QStringList valueUids;
    for (qsizetype i = 0; i < values.size(); i += 3) valueUids << values[i].toString();
    EXPECT_EQ(valueUids, uids) << "the fetch's order";
    QList<qint64> valueKeys;
    EXPECT_EQ(store::findValues<CD_User>(Attr("uid") == "5" || Attr("uid") == "new", {}, {"uid"}, &ok, &valueKeys),
              QVariantList({"5", "new"}));
    EXPECT_EQ(valueKeys, QList<qint64>({keys[5], added->objectId()})) << "each record's key, in the same order";

    QList<qint64> asked{added->objectId(), keys[5], 999999, keys[1], keys[0], keys[5]};
    asked << keys.mid(600);
    const auto found = store::findByIds<CD_User>(asked, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(found.size(), 2 + 603 + 1) << "no record for 999999, uid 1 deleted, uid 5 once";
    EXPECT_EQ(found[0], first) << "the live record, in key order";
    EXPECT_EQ(found[0]->nickname(), "changed");
    EXPECT_EQ(found[1]->uid(), "5");
    EXPECT_EQ(found[2]->uid(), "600");
    EXPECT_EQ(found.last(), added);
}

TEST_F(ObjectStoreTest, OlderFileGainsNewColumnsAndKeepsItsRows) {
    store::ObjectStore::cleanUp();
    const QString path = store::ObjectStore::storeDirectory() + "/PN_CoreData_2002.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE \"CD_User\" (\"_pk\" INTEGER PRIMARY KEY, \"uid\" TEXT, "
                           "\"nickname\" TEXT, \"retired_column\" TEXT);"
                           "INSERT INTO \"CD_User\" VALUES (41, 'old', 'Old Name', 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("2002"));
    auto old = CD_UserManager::getUserByUid("old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->nickname(), "Old Name");
    EXPECT_FALSE(old->mapInfo());
    old->setCompany("new column");
    auto fresh = CD_UserManager::saveWithDictionary({{"uid", "new"}});
    EXPECT_GT(fresh->objectId(), 41);
    old.reset();
    reopen("2002");
    EXPECT_EQ(CD_UserManager::getUserByUid("old")->company(), "new column");
}

TEST_F(ObjectStoreTest, EachUserHasHisOwnStoreFile) {
    CD_UserManager::saveWithDictionary({{"uid", "mine"}});
    // A set-up for the user whose store is open keeps it; one for another user saves and
    // closes it and opens his own.
    EXPECT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    EXPECT_TRUE(store::ObjectStore::defaultContext()->filePath().endsWith("PN_CoreData_1001.sqlite"));
    EXPECT_TRUE(CoreDataModelManagerBase::setupStoreForUid("3003"));
    EXPECT_TRUE(store::ObjectStore::defaultContext()->filePath().endsWith("PN_CoreData_3003.sqlite"));
    EXPECT_FALSE(CD_UserManager::getUserByUid("mine"));
    EXPECT_TRUE(QFile::exists(store::ObjectStore::storeDirectory() + "/PN_CoreData_1001.sqlite"));
    reopen("1001");
    EXPECT_TRUE(CD_UserManager::getUserByUid("mine"));
}

TEST_F(ObjectStoreTest, UnsafeUidsMakeNoStoreFile) {
    store::ObjectStore::cleanUp();
    for (const char* uid : {"../evil", "a/b", "", "x y", ".."})
        EXPECT_FALSE(CoreDataModelManagerBase::setupStoreForUid(uid)) << uid;
    EXPECT_FALSE(store::ObjectStore::isOpen());
}

TEST_F(ObjectStoreTest, ClosedStoreAnswersNothingAndSavesNothing) {
    auto u = CD_UserManager::saveWithDictionary({{"uid", "1"}});
    store::ObjectStore::cleanUp();
    EXPECT_FALSE(CD_UserManager::saveWithDictionary({{"uid", "2"}}));
    EXPECT_FALSE(CD_UserManager::getUserByUid("1"));
    EXPECT_FALSE(CD_UserManager::createNoProtectWithDictionary({{"uid", "3"}}));
    u->setNickname("after tear-down");
    u->save();  // nothing to save into; must not crash
    EXPECT_FALSE(u->mapInfo());
    EXPECT_FALSE(store::saveAndWait());
}

// Managers called on another thread do their work on the store's thread: nothing is
// dropped, and the raw store still refuses a thread that is not its own.
TEST_F(ObjectStoreTest, ManagersCalledFromOtherThreadsWorkThroughTheStoresThread) {
    CD_UserManager::saveWithDictionary({{"uid", "t"}, {"nickname", "main"}});
    std::shared_ptr<CD_User> found, saved;
    std::atomic<bool> done{false};
    // (A direct store call from there is refused: see StoreCallsFromThePoolAreRefused.)
    std::thread worker([&] {
        found = CD_UserManager::getUserByUid("t");
        saved = CD_UserManager::saveWithDictionary({{"uid", "pool"}, {"nickname", "from a pool"}});
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->nickname(), "main");
    ASSERT_TRUE(saved);
    reopen();
    ASSERT_TRUE(CD_UserManager::getUserByUid("pool"));
    EXPECT_EQ(CD_UserManager::getUserByUid("pool")->nickname(), "from a pool");
}

}  // namespace

TEST_F(ObjectStoreTest, SortedTiesFollowTheLastKeyAndGroupedCountsSeeUnsavedRows) {
    CD_UserManager::saveWithDictionary({{"uid", "1"}, {"nickname", "甲"}, {"sex", 1}});
    CD_UserManager::saveWithDictionary({{"uid", "2"}, {"nickname", "甲"}, {"sex", 2}});
    CD_UserManager::saveWithDictionary({{"uid", "3"}, {"nickname", "乙"}, {"sex", 1}});
    CD_UserManager::saveWithDictionary({{"uid", "4"}, {"nickname", "甲"}, {"sex", 1}});
    const auto uids = [](const QList<std::shared_ptr<CD_User>>& users) {
        QStringList out;
        for (const auto& u : users) out << u->uid();
        return out;
    };
    // Equal rows come in insertion order under an ascending key, newest first under a
    // descending one (as an index on the key is read backwards).
    EXPECT_EQ(uids(store::findAll<CD_User>({}, {{"sex", true}})), (QStringList{"1", "3", "4", "2"}));
    EXPECT_EQ(uids(store::findAll<CD_User>({}, {{"sex", false}})), (QStringList{"2", "4", "3", "1"}));

    auto unsaved = CD_UserManager::createWithDictionary({{"uid", "5"}, {"nickname", "甲"}, {"sex", 2}});
    bool ok = false;
    const auto counts = store::countsBy<CD_User>("nickname", !Attr("uid").in(QStringList{"1"}), Attr("sex") == 2, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts.value("甲").all, 3);  // 2, 4 and the unsaved 5
    EXPECT_EQ(counts.value("甲").among, 2);
    EXPECT_EQ(counts.value("乙").all, 1);
    EXPECT_EQ(counts.value("乙").among, 0);
    EXPECT_EQ(store::countsBy<CD_User>("nickname").value("甲").among, 0);  // no condition: none among
    EXPECT_TRUE(store::countsBy<CD_User>("no_such_field", {}, {}, &ok).isEmpty());
    EXPECT_FALSE(ok);
}
