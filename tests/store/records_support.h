#pragma once
// The fixture of the record tests: a store open for one user, closed after each test, and
// reopened on demand to show what reached the file.
#include <gtest/gtest.h>

#include "stores/CoreDataModelManagerBase.h"
#include "foundation/PNColor.h"
#include "store/ObjectStore.h"

class RecordsTest : public testing::Test {
protected:
    void SetUp() override {
        PNColor::reloadShared();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    }
    void TearDown() override { platform::store::ObjectStore::cleanUp(); }
    static void reopen() {
        platform::store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    }
};
