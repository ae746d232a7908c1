// Map attention: many are asked at once only by a manager, and only members of the
// organisations he manages; an uploaded point's time and type are bounded, with the app's
// bounds.
#include <gtest/gtest.h>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/GetData/FieldLimits.h"
#include "stores/MapAttentionLocationInfoModel.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kRoute = QStringLiteral("mapAttention.mapAttentionHandler.");

class MapAttentionRules : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
    SignedInUser user(int n) {
        SignedInUser u = signInDemoUser(server.httpPort(), server.wsPort(), n);
        EXPECT_FALSE(u.uid.isEmpty()) << n;
        return u;
    }
    static int askMany(SignedInUser& u, const QStringList& called) {
        return u.link
            ->request(kRoute + "launch_map_attentions",
                      {{"my_uid", u.uid}, {"calling_uid", u.uid}, {"called_uids", QVariant(called)}})
            .value_or(QVariantMap())
            .value("code")
            .toInt();
    }

    testsupport::ServerProcess server;
};

TEST_F(MapAttentionRules, ManyAreAskedOnlyByTheirManager) {
    // The app sends its lists in pieces of the server's size.
    EXPECT_EQ(FieldLimits::kMapAttentionUidsPerRequest, pserver::ServerLimits::kMaxMapUidsPerRequest);
    SignedInUser member = user(14);   // 1014: an ordinary member everywhere
    SignedInUser manager = user(2);   // 1002: co-manager of the head organisation
    SignedInUser officer = user(11);  // 1011: head of office 5 only (1013, 1015, ...)
    EXPECT_EQ(askMany(member, {"1002"}), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(askMany(member, {"1014"}), 200);  // his own footprint
    EXPECT_EQ(askMany(manager, {"1003", "1014"}), 200);
    EXPECT_EQ(askMany(officer, {"1013"}), 200);
    EXPECT_EQ(askMany(officer, {"1013", "1002"}), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(askMany(manager, {"1021"}), codeValue(ReplyCode::NoRight));  // in no organisation
}

TEST_F(MapAttentionRules, AnUploadedPointsTimeAndTypeAreBounded) {
    EXPECT_EQ(pserver::ServerLimits::kMaxMapPointTimeMs, MapAttentionLocationInfoModel::kMaxTimeMs);
    EXPECT_EQ(pserver::ServerLimits::kMinMapPointType, MapAttentionLocationInfoModel::kTypeCoarse);
    EXPECT_EQ(pserver::ServerLimits::kMaxMapPointType, MapAttentionLocationInfoModel::kTypePrecise);
    SignedInUser me = user(1);
    HttpClient http(server.httpPort());
    const QVariantList points{"1700000000000;31.1;121.1;2;10",
                              "253402300799999;31.1;121.1;1;10",
                              "1e300;31.1;121.1;1;10",
                              "253402300800000;31.1;121.1;1;10",
                              "1700000001000;31.1;121.1;3e12;10",
                              "1700000002000;31.1;121.1;1.5;10",
                              "1700000003000;31.1;121.1;0;10",
                              "1700000004000;31.1;121.1;-2;10"};
    const QVariantMap reply = http.post(kRoute + "upload_pos_for_map_attention",
                                        QVariantMap{{"my_uid", me.uid}, {"token", me.token}, {"client_current_time", 1},
                                                    {"upload_map_attention_info_list", points}})
                                  .json();
    EXPECT_EQ(reply.value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reply.value("data").toMap().value("count").toInt(), 2);
    // The app refuses the same texts (tests/mapattention: PointTextsOutOfBoundsAreRefused).
}

}  // namespace
