// Application entries: the tree from one reply, the built-in kinds, the enabled and level
// lists of the discover screens, and replacing the whole list.
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "foundation/Json.h"
#include "records_support.h"

namespace store = platform::store;

namespace {

using M = CD_ApplicationsManager;
using ApplicationsTest = RecordsTest;

QVariantMap entry(const QString& id, qint64 type, qint64 seq, const QVariant& decision,
                  const QVariant& byDefault, const QString& pid = "0") {
    QVariantMap m{{"aplication_id", id}, {"aplication_type", type}, {"seq", seq}, {"pid", pid},
                  {"aplication_title", "应用" + id}, {"aplication_icon_url", "http://127.0.0.1/i/" + id}};
    // An invalid QVariant leaves the key out altogether, while 0 is a valid value and is sent. The
    // tests rely on this difference to tell "no decision sent" from "decision 0".
    if (decision.isValid()) m["user_subscribe_the_aplication_already"] = decision;
    if (byDefault.isValid()) m["is_default_subscriptions"] = byDefault;
    return m;
}

// Keeps the order of the list, so comparing the result with a literal list also checks the
// sorting.
QStringList idsOf(const QList<M::ApplicationPtr>& list) {
    QStringList out;
    for (const auto& a : list) out << a->aplication_id();
    return out;
}

// Decision 1 enables an entry whatever the default says. Decision 0 or a missing one falls back to
// the default, and other values, here 2 and 3, leave the entry disabled even when the default is
// 1. Texts count like numbers, so "1" with "0" is enabled.
TEST_F(ApplicationsTest, EnabledFollowsTheDecisionAndTheDefault) {
    struct Case {
        QVariant decision, byDefault;
        bool enabled;
    };
    const QVariant missing;
    const QList<Case> cases{
        {1, 0, true}, {1, 1, true}, {0, 1, true}, {0, 0, false}, {2, 1, false}, {2, 0, false},
        {missing, 1, true},    // no decision sent: undecided
        {missing, missing, false}, {"1", "0", true}, {3, 1, false},
    };
    for (int i = 0; i < cases.size(); ++i) {
        // The index serves as both id and seq, so the order by seq is the same as the order of the
        // cases.
        const auto app = M::saveWithDictionary(entry(QString::number(i), 0, i, cases[i].decision,
                                                     cases[i].byDefault), {});
        ASSERT_TRUE(app);
        EXPECT_EQ(app->isEnable(), cases[i].enabled) << i;
    }
    // The list queries agree with isEnable, missing values included.
    QStringList expected;
    // Collects "0", "1", "2", "6" and "8" from the table, in the order in which both enabled lists
    // must return them.
    for (int i = 0; i < cases.size(); ++i)
        if (cases[i].enabled) expected << QString::number(i);
    EXPECT_EQ(idsOf(M::getEnableAppListByLevel(0, "")), expected);
    EXPECT_EQ(idsOf(M::getEnableAppList()), expected);
    // The plain level list does not filter by decision, so all ten entries come back.
    EXPECT_EQ(M::getAppListByLevel(0, "").size(), cases.size());
}

TEST_F(ApplicationsTest, CancellingHidesAnEntryFromTheEnabledListButNotFromSettings) {
    // This entry is on through its default alone, and it is saved first with the higher seq. Both
    // lists below still put "map" first, because seq decides the order and not the time of saving.
    M::saveWithDictionary(entry("news", 1, 2, 0, 1), {});
    M::saveWithDictionary(entry("map", 2, 1, 1, 0), {});
    EXPECT_EQ(idsOf(M::getEnableAppListByLevel(0, "")), (QStringList{"map", "news"}));
    auto news = M::getApplicationByAppId("news");
    // An explicit unsubscription outweighs the default of 1. After save and reopen, the lists are
    // read from the file and not from objects still in memory.
    news->setUser_subscribe_the_aplication_already(CD_Application::kUnsubscribed);
    news->save();
    reopen();
    EXPECT_EQ(idsOf(M::getEnableAppListByLevel(0, "")), (QStringList{"map"}));
    EXPECT_EQ(idsOf(M::getAppListByLevel(0, "")), (QStringList{"map", "news"}));
    // Asking for parent "0" at level 0 gives the same entries as asking with an empty parent.
    EXPECT_EQ(idsOf(M::getAppListByLevel(0, "0")), (QStringList{"map", "news"}));
}

TEST_F(ApplicationsTest, ATreeFromOneReplyStoresLevelsAndParents) {
    // The input varies in form on purpose: pid comes as number and as text, and "childs" as a
    // filled list, an empty list, null and a plain string. Only the filled lists may add entries.
    const auto reply = platform::Json::parseObject(R"({"aplication_list": [
        {"aplication_id": "hub", "aplication_type": 7, "pid": 0, "seq": 1,
         "is_default_subscriptions": 1, "aplication_icon_url": "http://127.0.0.1/hub.png",
         "childs": [
            {"aplication_id": "qa-map", "aplication_type": 9, "pid": "hub", "seq": 2,
             "is_default_subscriptions": 1,
             "childs": [{"aplication_id": "deep", "aplication_type": 99, "pid": "qa-map", "seq": 1,
                         "user_subscribe_the_aplication_already": 1, "childs": []}]},
            {"aplication_id": "qa-web", "aplication_type": 10, "pid": "hub", "seq": 1,
             "user_subscribe_the_aplication_already": 2, "childs": null}
         ]},
        {"aplication_id": "industry", "aplication_type": 8, "pid": "0", "seq": 2,
         "user_subscribe_the_aplication_already": 1, "aplication_icon_url": "http://127.0.0.1/ind.png",
         "industry_id": 31, "childs": "not a list"}
    ]})");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(M::deleteAllModel());
    // Just the two top entries are passed in, with no level given. Saving an entry also saves its
    // children, each one level below its parent, which is how two calls lead to five records.
    for (const QVariant& e : reply->value("aplication_list").toList()) M::saveWithDictionary(e.toMap(), QVariant());
    EXPECT_EQ(store::countOf<CD_Application>(), 5);
    reopen();
    EXPECT_EQ(M::getApplicationByAppId("hub")->level(), 0);
    EXPECT_EQ(M::getApplicationByAppId("qa-map")->level(), 1);
    EXPECT_EQ(M::getApplicationByAppId("deep")->level(), 2);
    EXPECT_EQ(M::getApplicationByAppId("deep")->pid(), "qa-map");
    // The reply sends the number 31, and the field holds it as text.
    EXPECT_EQ(M::getApplicationByAppId("industry")->industry_id(), "31");
    // The hub lists its enabled level-1 entries; the unsubscribed web page is left out.
    EXPECT_EQ(idsOf(M::getEnableAppListByLevel(1, "hub")), (QStringList{"qa-map"}));
    // The reply lists qa-map first, but qa-web has seq 1 and qa-map seq 2, so qa-web leads.
    EXPECT_EQ(idsOf(M::getAppListByLevel(1, "hub")), (QStringList{"qa-web", "qa-map"}));
    EXPECT_EQ(idsOf(M::getEnableAppListByLevel(0, "")), (QStringList{"hub", "industry"}));
    EXPECT_EQ(idsOf(M::getAllApplications()).size(), 5);
    // Built-in kinds take local icons; the industry portal keeps the server's.
    EXPECT_EQ(M::getApplicationByAppId("hub")->aplication_icon_url(), "zelntaSound.png");
    // The reply sent no icon address for this entry, so the local icon is set from the type alone.
    EXPECT_EQ(M::getApplicationByAppId("qa-map")->aplication_icon_url(), "zeltaSoundMap.png");
    EXPECT_EQ(M::getApplicationByAppId("industry")->aplication_icon_url(), "http://127.0.0.1/ind.png");
}

TEST_F(ApplicationsTest, BuiltInKindsAndTheLevelArgument) {
    // Types 0, 8 and 12 have no local icon here and keep the address that entry() built. The
    // remaining types replace it.
    const QList<std::pair<qint64, QString>> icons{
        {1, "app_1.png"}, {2, "friendMap.png"}, {3, "mapAttention.png"},
        {4, "hobby_insterest_icon.png"}, {5, "jiujinjiajiao_icon.png"}, {6, "volunteer_icon.png"},
        {7, "zelntaSound.png"}, {8, "http://127.0.0.1/i/t8"}, {9, "zeltaSoundMap.png"},
        {10, "zeltaSoundWeb.png"}, {11, "videoLive.png"}, {12, "http://127.0.0.1/i/t12"},
        {0, "http://127.0.0.1/i/t0"}};
    for (const auto& [type, icon] : icons) {
        const auto app = M::saveWithDictionary(entry(QString("t%1").arg(type), type, 0, 1, 0), {});
        EXPECT_EQ(app->aplication_icon_url(), icon) << type;
        // Type 1 also has its title replaced and a description set, although the record sends its
        // own title and no description.
        if (type == 1) {
            EXPECT_EQ(app->aplication_title(), M::kNewspaperTitle);
            EXPECT_EQ(app->app_description(), M::kNewspaperDescription);
        } else {
            EXPECT_EQ(app->aplication_title(), QString("应用t%1").arg(type));
        }
    }
    // The level may arrive as a number or as text, and a null value counts as 0.
    EXPECT_EQ(M::saveWithDictionary(entry("l1", 0, 0, 1, 0), 2)->level(), 2);
    EXPECT_EQ(M::saveWithDictionary(entry("l2", 0, 0, 1, 0), "3")->level(), 3);
    EXPECT_EQ(M::saveWithDictionary(entry("l3", 0, 0, 1, 0), QVariant::fromValue(nullptr))->level(), 0);
    // Saved again at another level, the stored entry moves.
    EXPECT_EQ(M::saveWithDictionary(entry("l1", 0, 0, 1, 0), {})->level(), 0);
    // An empty record yields no object, even when a level is given.
    EXPECT_FALSE(M::saveWithDictionary({}, 0));
}

TEST_F(ApplicationsTest, DeletedFlagListsAndReplacingTheWholeList) {
    EXPECT_TRUE(M::getAppListByIsDeleted(false).isEmpty());
    QVariantMap gone = entry("gone", 0, 0, 1, 0);
    // The flag is sent once as a number and once as text, and entry "a" leaves it out. A missing
    // flag must count as not deleted, otherwise "a" would drop out of the list of kept entries.
    gone["is_delete"] = 1;
    M::saveWithDictionary(gone, {});
    M::saveWithDictionary(entry("a", 0, 1, 1, 0), {});  // no deleted flag sent
    QVariantMap b = entry("b", 0, 2, 1, 0);
    b["is_delete"] = "0";
    M::saveWithDictionary(b, {});
    // Sorted before comparing, so the test does not depend on the order in which this query
    // returns entries.
    QStringList kept = idsOf(M::getAppListByIsDeleted(false));
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"a", "b"}));
    EXPECT_EQ(idsOf(M::getAppListByIsDeleted(true)), (QStringList{"gone"}));

    // Replacing the list means deleting everything and then saving the new entries. The reopen
    // shows that the deletion reached the file too.
    EXPECT_TRUE(M::deleteAllModel());
    M::saveWithDictionary(entry("new", 0, 0, 1, 0), {});
    reopen();
    EXPECT_EQ(idsOf(M::getAllApplications()), (QStringList{"new"}));
    // With the store closed, queries must answer with an empty list or a null entry. TearDown
    // calls cleanUp once more after this, so a repeated close has to work.
    store::ObjectStore::cleanUp();
    EXPECT_TRUE(M::getAllApplications().isEmpty());
    EXPECT_FALSE(M::getApplicationByAppId("new"));
}

}  // namespace
