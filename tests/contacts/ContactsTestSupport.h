#pragma once
// The contact tests' fixture: a signed-in user with his object store and per-user database
// open, the session's alerts and toasts recorded, and makers of person rows whose pinyin,
// presence and role the test chooses.
#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Dispatch.h"
#include "foundation/RtData.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"

namespace contactstest {

inline const QString kMe = QStringLiteral("1001");

class SignedInTest : public testing::Test {
protected:
    QStringList shown;  // "alert:<text>", "toast:<text>"

    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kMe; });
        GetData::data().setMyUid(kMe);
        GetDataHooks::update([this](GetDataHooks& h) {
            h.showAlertBy = [this](const QString& t) { shown << QStringLiteral("alert:") + t; };
            h.notifyBottomWithText = [this](const QString& t) { shown << QStringLiteral("toast:") + t; };
        });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
    }
    void TearDown() override {
        GetData::data().setVelaroInstance(nullptr);
        testsupport::spin(20);
        // A test link that dropped leaves the session's reconnection checks running: they would
        // log in again during later tests.
        if (const auto timer = GetData::data().reloadTimer()) timer->invalidate();
        GetData::data().setReloadTimer(nullptr);
        platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
        GetDataHooks::reset();
    }

    // Counts the posts of a notification, with their objects as text.
    QStringList* record(const QString& name) {
        auto posted = std::make_shared<QStringList>();
        lists_.append(posted);
        platform::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void*>(this), name,
            [posted](const platform::Notification& n) { posted->append(n.object.toString()); });
        return posted.get();
    }

    // A member row of an organisation, named "用户<uid>"; `connected` gives him a first
    // connection time (he has used the app).
    struct MemberSeed {
        QString uid{};
        QString orgId{};
        QString pinyin{};
        bool online = false;
        bool connected = false;
        int level = 100;
    };
    static std::shared_ptr<CD_OrganizationUser> member(const MemberSeed& m) {
        auto row = CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", m.uid},
             {"nickname", QStringLiteral("用户") + m.uid},
             {"status", m.online ? 1 : 0},
             {"connect_time", m.connected ? 1700000000 : 0},
             {"org_user_level", m.level},
             {"org_id", m.orgId}},
            m.orgId);
        if (row) {
            row->setPinyin(m.pinyin);
            row->save();
        }
        return row;
    }

    static std::shared_ptr<CD_FriendGroup> friendGroup(const QString& gid, const QString& name,
                                                      qint64 createTime) {
        return CD_FriendGroupManager::saveWithDictionary(
            {{"gid", gid}, {"group_name", name}, {"create_time", createTime}, {"count", 0}});
    }

    static std::shared_ptr<CD_FriendGroupUser> addFriend(const std::shared_ptr<CD_FriendGroup>& group,
                                                         const QString& uid) {
        auto row = CD_FriendGroupUserManager::saveWithDictionary(
            {{"uid", uid}, {"nickname", QStringLiteral("朋友") + uid}, {"gid", group->gid()}},
            group->gid());
        group->addUsersObject(row);
        group->setCount(group->count() + 1);
        group->save();
        return row;
    }

private:
    QList<std::shared_ptr<QStringList>> lists_;
};

}  // namespace contactstest
