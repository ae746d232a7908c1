// A notice of a change that holds, which the store does not take, still reaches the links open
// now and is reported on the server's console: it is never dropped unseen.
#include <gtest/gtest.h>

#include "DemoServerTest.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

class UnkeptNoticeTest : public DemoServerTest {};

TEST_F(UnkeptNoticeTest, ANoticeTheStoreRefusesStillReachesTheOpenLinksAndIsReported) {
    start();
    User one = user(1);
    User two = user(2);  // a fellow member of 1's organisations, online
    ASSERT_FALSE(two.uid.isEmpty());
    ASSERT_TRUE(server.sql(QStringLiteral("CREATE TRIGGER no_pushes BEFORE INSERT ON pushes BEGIN "
                                          "SELECT RAISE(ABORT, 'disk full'); END"))
                    .has_value());
    ASSERT_EQ(code(call(one, QStringLiteral("api.userHandler.update_user_info"), {{"nickname", "新名字"}})),
              codeValue(ReplyCode::Ok));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !two.pushed(QStringLiteral("notify_user_info")).isEmpty(); }));
    EXPECT_EQ(two.pushed(QStringLiteral("notify_user_info")).first().value("nickname").toString(), QStringLiteral("新名字"));
    EXPECT_TRUE(server.output().contains(QStringLiteral("a notice notify_user_info for %1 was not kept").arg(two.uid)))
        << server.output().toStdString();
}

}  // namespace
