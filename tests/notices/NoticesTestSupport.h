#pragma once
// Fixtures of the notice tests: a signed-in uid for the stores, and both databases closed
// after each test so that the next one opens its own fresh files.
#include <gtest/gtest.h>

#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "store/ObjectStore.h"

namespace noticetest {

class SignedInTest : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([this] { return uid_; });
    }
    void TearDown() override {
        if (objectStoreOpen_) platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    void signIn(const QString& uid) { uid_ = uid; }
    // The signed-in user's object store, for tests whose code reads or saves records.
    void openObjectStore() {
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid_));
        objectStoreOpen_ = true;
    }

    QString uid_ = QStringLiteral("10001");
    bool objectStoreOpen_ = false;
};

}  // namespace noticetest
