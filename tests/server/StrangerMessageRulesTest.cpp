// "拒绝接收陌生人的消息": a user who refuses strangers' messages gets none from somebody who is
// no friend of his and in none of his organisations or quns; those who are still reach him.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "TestHelpers.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

class StrangerMessageRules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        receiver = signInDemoUser(server.httpPort(), server.wsPort(), 3);   // 1003, head organisation
        colleague = signInDemoUser(server.httpPort(), server.wsPort(), 2);  // 1002, head organisation
        stranger = signInDemoUser(server.httpPort(), server.wsPort(), 21);  // 1021, in no organisation
        for (auto* u : {&receiver, &colleague, &stranger}) ASSERT_FALSE(u->uid.isEmpty());
    }
    static int say(SignedInUser& from, const QString& to, const QString& text) {
        return from.link->request("api.msgHandler.send_msg_by_text", {{"my_uid", from.uid}, {"opt_uid", to}, {"text", text}})
            .value_or(QVariantMap())
            .value("code")
            .toInt();
    }
    QStringList received() const {
        QStringList texts;
        for (const auto& p : receiver.link->pushes()) {
            const QString t = p.value("content").toMap().value("content").toString();
            if (!t.isEmpty()) texts << t;
        }
        return texts;
    }
    testsupport::ServerProcess server;
    SignedInUser receiver, colleague, stranger;
};

TEST_F(StrangerMessageRules, ARefusingUserGetsNoStrangersText) {
    // Without the setting a stranger's text arrives.
    ASSERT_EQ(say(stranger, "1003", "你好"), 200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return received().contains("你好"); }));
    ASSERT_EQ(receiver.link
                  ->request("api.configHandler.update_config",
                            {{"my_uid", "1003"}, {"opt_uid", "1003"}, {"refuse_stranger_msg", "1"}})
                  .value_or(QVariantMap())
                  .value("code")
                  .toInt(),
              200);
    EXPECT_EQ(say(stranger, "1003", "再问一次"), codeValue(ReplyCode::Refused));
    EXPECT_EQ(say(colleague, "1003", "开会了"), 200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return received().contains("开会了"); }));
    EXPECT_FALSE(received().contains("再问一次"));
    // The stranger himself, who refuses nothing, still gets answers.
    EXPECT_EQ(say(receiver, "1021", "请问您是？"), 200);
}

}  // namespace
