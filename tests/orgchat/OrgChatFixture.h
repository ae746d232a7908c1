#pragma once
// A shown window with a signed-in user's store, for the organisation chat screens.
#include "basescreens/GroupChatSeams.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Organization/Organization_SelectMember_VC.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "features/InputBar/UIChatToolbar.h"
#include "chatscreen/ChatScreenFixture.h"
#include "store/ObjectStore.h"

inline const QString kOrgChatMe = QStringLiteral("1001");

struct OrgChatFixture : ChatScreenFixture {
    void SetUp() override {
        ChatScreenFixture::SetUp();
        UIChatToolbar::installFactory();
        StorageSession::setMyUidProvider([] { return kOrgChatMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kOrgChatMe));
    }
    void TearDown() override {
        nav->popToRootViewController(false);
        uitest::flushDeletes();
        GroupChatSeams::reset();
        ChatHandlerHooks::reset();
        Organization_SelectMember_VC::setFetchMembers({});
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
        ChatScreenFixture::TearDown();
    }
};
