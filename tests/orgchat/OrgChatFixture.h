#pragma once
// A shown window with a signed-in user's store, for the organisation chat screens.
#include "AppCore/GroupChatSeams.h"
#include "Foundation/ChatHandlerHooks.h"
#include "MainViews/Organization/Organization_SelectMember_VC.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/DBDataAccess.h"
#include "Storage/DBDataAccess_New.h"
#include "Storage/StorageSession.h"
#include "Tools/InputBar/UIChatToolbar.h"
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
