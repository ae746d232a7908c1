/*
 * Binds one uid to the storage layer and to the in-memory user data before each test, opens that
 * user's store and routes notice effects into a counter. The helpers then write organizations or
 * query the main database directly, so a test can check stored rows without going through the
 * announcement code. Teardown closes the stores while the uid is still set.
 */
#pragma once
// The announcement tests: a signed-in user on real stores (the main database and the user's
// object store), and announcement dictionaries as the server sends them.
#include <gtest/gtest.h>

#include "features/Announcement/Logic/AnnouncementManager.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

namespace anntest {

inline const QString kMe = QStringLiteral("1001");

class SignedIn : public testing::Test {
protected:
    void SetUp() override {
        // The lambda reads uid at each call, so signIn takes effect without registering a new
        // provider.
        StorageSession::setMyUidProvider([this] { return uid; });
        GetData::data().setMyUid(uid);
        GetData::data().setDownContactListFlag(2);
        // A failure here leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid));
        PlayNoticeSound::setEffectSink([this](PlayNoticeSound::Effect) { ++sounds; });
        platform::UserDefaults::standard().setBool(true, PlayNoticeSound::kSoundKey);
    }
    void TearDown() override {
        // The old sink captures this fixture and would dangle once the test object is destroyed;
        // the uid provider below is cleared for the same reason.
        PlayNoticeSound::setEffectSink({});
        GetDataHooks::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        DB::close();
        StorageSession::setMyUidProvider({});
        GetData::data().setMyUid(QString());
    }
    // Another user of the same device (the stores follow the signed-in uid).
    void signIn(const QString& who) {
        // The provider reads uid while GetData keeps its own value, so both must change together.
        uid = who;
        GetData::data().setMyUid(who);
    }
    static void storeOrg(const QString& id, const QString& name) {
        CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", name}});
    }
    // Runs SQL on the main database as it stands.
    static QVariantList raw(const QString& sql, const QVariantList& params = {}) {
        return DBDataAccess::shareInstance()->ExecuteQueryWithParam(sql, params);
    }
    // An empty id counts the whole table: with two rows for "a1" and one for "a2", copies() gives
    // 3 and copies("a1") gives 2. A query that returns no row also reads as 0.
    static int copies(const QString& id = {}) {
        return int(raw(id.isEmpty() ? "SELECT count(*) AS n FROM AnnouncementChat"
                                    : "SELECT count(*) AS n FROM AnnouncementChat WHERE org_notice_board_id = ?",
                       id.isEmpty() ? QVariantList{} : QVariantList{id})
                       .value(0).toMap().value("n").toInt());
    }

    QString uid = kMe;
    int sounds = 0;
};

// An announcement as a list page, a push or the offline box carries it.
inline QVariantMap annDict(const QString& id, const QString& toOrg, int type, double time,
                           const QVariantMap& more = {}) {
    QVariantMap d{{"org_notice_board_id", id},
                  {"to_org_id", toOrg},
                  {"type", type},
                  {"org_notice_board_title", "标题" + id},
                  {"org_notice_board_content", "正文" + id},
                  {"org_notice_board_create_time", time},
                  {"original_info", QVariantMap{{"create_org_id", toOrg},
                                                {"create_uid", "2002"},
                                                {"org_name", "发布组织"},
                                                {"user_name", "李明"}}}};
    // Entries in more replace defaults with the same key. The merge is shallow: passing
    // original_info replaces that whole nested map, including create_uid.
    for (auto it = more.cbegin(); it != more.cend(); ++it) d.insert(it.key(), it.value());
    return d;
}

}  // namespace anntest
