// The full-profile route as a plain client meets it: the demo user 1002 with his hobby tags
// and tags in two industries, each carrying its industry's record; an unknown person refused.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Signs in by hand and without the shared helper: the HTTP login gives the uid and the access
// token, and the connect request presents both on the web socket link before the profile is asked
// for.
TEST(UserDetailRoutesTest, TheDemoPersonCarriesTagsOfTwoIndustries) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QVariantMap me = login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    const QString uid = me.value(QStringLiteral("uid")).toString();
    // Declared after the server, so the link is closed before the server process is ended.
    LinkClient link;
    ASSERT_TRUE(link.open(server.wsPort()));
    ASSERT_EQ(link.request(QStringLiteral("connector.entryHandler.connect"),
                           {{QStringLiteral("token"), me.value(QStringLiteral("access_token"))},
                            {QStringLiteral("uid"), uid}})
                  ->value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));

    const auto reply = link.request(QStringLiteral("api.userHandler.get_user_most_detail"),
                                    {{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), "1002"}});
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    const QVariantMap data = reply->value(QStringLiteral("data")).toMap();
    EXPECT_EQ(data.value(QStringLiteral("uid")).toString(), "1002");
    EXPECT_EQ(data.value(QStringLiteral("user_hobby_relation")).toList().size(), 2);
    QStringList industries;
    for (const QVariant& t : data.value(QStringLiteral("user_tag_industry_relation")).toList()) {
        const QVariantMap tag = t.toMap();
        const QVariantMap info = tag.value(QStringLiteral("tag_industry_info")).toMap()
                                     .value(QStringLiteral("industry_info")).toMap();
        // Each tag holds its industry twice, as the plain "industry_id" and as the record nested
        // under "tag_industry_info". Both must name the same industry.
        EXPECT_EQ(info.value(QStringLiteral("_id")), tag.value(QStringLiteral("industry_id")));
        // Joins id and name, such as 1 and 法律服务 to "1:法律服务", so that the one comparison below
        // checks the number of tags, their order and the names together.
        industries << tag.value(QStringLiteral("industry_id")).toString() + QLatin1Char(':') +
                          info.value(QStringLiteral("name")).toString();
    }
    EXPECT_EQ(industries, QStringList({"1:法律服务", "2:医疗健康", "1:法律服务"}));
    // An empty list passes here, and so does a missing key, since both read as a list without
    // elements.
    EXPECT_TRUE(data.value(QStringLiteral("user_tag_tutor_demand_relation")).toList().isEmpty());

    const auto unknown = link.request(QStringLiteral("api.userHandler.get_user_most_detail"),
                                      {{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), "9999"}});
    // An unknown person is still answered, with a code of its own; silence would be a failure of
    // its own kind.
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::NoSuchUser));
}

}  // namespace
