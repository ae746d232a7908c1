#pragma once
// Fixtures of the notice tests: a signed-in uid for the stores, and both databases closed
// after each test so that the next one opens its own fresh files.
#include <gtest/gtest.h>

#include "Storage/DBDataAccess.h"
#include "Storage/DBDataAccess_New.h"
#include "Storage/StorageSession.h"

namespace noticetest {

class SignedInTest : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([this] { return uid_; });
    }
    void TearDown() override {
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    void signIn(const QString& uid) { uid_ = uid; }

    QString uid_ = QStringLiteral("10001");
};

}  // namespace noticetest
