// The user settings a client may store on the server: each key with its type and bound, the
// app's own values taken, anything else refused and never handed back.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"

using namespace servertest;

namespace {

// Sends setting maps to a freshly started server over one signed-in link and judges each by its
// reply code: 200 is taken, any other is refused. A final read of the config then shows what the
// server holds after the refusals.
const QString kUpdate = "api.configHandler.update_config";

class SettingRules : public testing::Test {
protected:
    // signInDemoUser() clears the uid when the link fails to connect, so the second assert stops
    // the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        me = signInDemoUser(server.httpPort(), server.wsPort(), 5);
        ASSERT_FALSE(me.uid.isEmpty());
    }
    // Gives 0 when no reply comes in time or it carries no code, so a taken setting then fails its
    // check.
    int update(const QVariantMap& settings) {
        QVariantMap body = settings;
        body.insert("my_uid", me.uid);
        body.insert("opt_uid", me.uid);
        return me.link->request(kUpdate, body).value_or(QVariantMap()).value("code").toInt();
    }
    // Declared before the user so that the link is destroyed first, while the server still exists.
    testsupport::ServerProcess server;
    SignedInUser me;
};

TEST_F(SettingRules, EachKeyHasItsTypeAndBound) {
    // What the app sends.
    const QVariantMap taken[] = {
        {{"refuse_stranger_msg", "1"}},
        {{"refuse_put_msg", "0"}},
        {{"night_no_disturb", true}},
        {{"night_no_disturb", 1}},
        {{"show_position_mode", 2}, {"show_position_precision", 1}, {"fixed_position_mode", 0}, {"pause_upload", "0"},
         {"upload_position_time_interval", "06:00;07:59;12:00;13:59;00:00;00:00"}, {"upload_position_mode", 1}},
    };
    for (const QVariantMap& s : taken) EXPECT_EQ(update(s), 200) << s.firstKey().toStdString();
    // All digits, so only its length of 1,500,000 sets it apart from a number.
    const QString huge(1500 * 1000, QLatin1Char('1'));
    const struct {
        const char* name;
        QVariantMap settings;
    } refused[] = {
        {"a huge switch", {{"refuse_stranger_msg", huge}}},
        {"a switch of 2", {{"refuse_searched", "2"}}},
        {"a switch as text", {{"validate_add_friend", "yes"}}},
        {"a huge mode", {{"show_position_mode", huge}}},
        {"a mode as words", {{"upload_position_mode", "fast"}}},
        {"long periods", {{"upload_position_time_interval", QString(36, QLatin1Char('0'))}}},
        {"periods as a number", {{"upload_position_time_interval", 5}}},
        {"a switch as a list", {{"refuse_call_status", QVariantList{1}}}},
    };
    // The long periods have 36 characters, one more than the taken value: six times of 5 plus 5
    // semicolons make 35.
    for (const auto& r : refused) EXPECT_NE(update(r.settings), 200) << r.name;
    // Nothing refused was kept: the stored switch is the one taken.
    const QVariantMap config = me.link->request("api.configHandler.get_config", {{"my_uid", me.uid}, {"opt_uid", me.uid}})
                                   .value_or(QVariantMap()).value("data").toMap().value("config").toMap();
    EXPECT_EQ(config.value("refuse_stranger_msg").toString(), "1");
    // No taken map sets this key, so "0" is what the server reports unasked.
    EXPECT_EQ(config.value("refuse_searched").toString(), "0");
}

}  // namespace
