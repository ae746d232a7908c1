// The creation module as a plain client meets it: user 1001's rights in his details, a grant
// by scrambled number pushed to the person and its refusals, the person creating in the public
// scope up to his quota (679 for a taken name), the creators list and the revocation.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ui/Images.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// A signed-in user with his own open link. The unique_ptr makes it movable but not copyable, so it
// is handed to helpers by reference.
struct CreateSigned {
    QString uid;
    std::unique_ptr<LinkClient> link;
};

// Signs in in two steps: the login over HTTP gives the uid and access token, and the connect
// request then presents both on the socket. Until that is answered with 200 the link belongs to
// nobody. The checks are EXPECTs because the function returns a value, so a failed sign-in is
// recorded here and the test goes on.
CreateSigned createSignIn(testsupport::ServerProcess& server, const QString& phone) {
    const QVariantMap me = login(server.httpPort(), phone, QStringLiteral("123456"));
    CreateSigned s{me.value(QStringLiteral("uid")).toString(), std::make_unique<LinkClient>()};
    EXPECT_TRUE(s.link->open(server.wsPort()));
    EXPECT_EQ(s.link->request(QStringLiteral("connector.entryHandler.connect"),
                              {{QStringLiteral("token"), me.value(QStringLiteral("access_token"))}, {QStringLiteral("uid"), s.uid}})
                  ->value(QStringLiteral("code")).toInt(),
              200);
    return s;
}

// -1 stands for no reply at all, so it cannot be mistaken for one of the codes the tests want.
int createCodeOf(const std::optional<QVariantMap>& reply) { return reply ? reply->value(QStringLiteral("code")).toInt() : -1; }

// One story on one server, each step needing the one before: 1001's rights are read, refused
// grants leave no trace, the real grant gives a quota of two, the quota is used up, and the right
// is taken back.
TEST(OrgCreateRoutesTest, GrantCreateListAndRevoke) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    CreateSigned one = createSignIn(server, QStringLiteral("13800000001"));
    CreateSigned newcomer = createSignIn(server, QStringLiteral("13800000021"));

    const auto detail = one.link->request(QStringLiteral("api.systemHandler.getUserDetail"), {{"my_uid", one.uid}});
    const QVariantMap info = detail->value("data").toMap().value("user_info").toMap();
    EXPECT_EQ(info.value("manage_authority").toMap().value("create_normal_manager").toInt(), 1);
    EXPECT_EQ(info.value("org_manage_info").toMap().value("authorize_normal_manager_level").toInt(), 3);
    const auto industries = one.link->request("api.industryHandler.get_manager_industries",
                                              {{"my_uid", one.uid}, {"opt_uid", one.uid}});
    ASSERT_EQ(createCodeOf(industries), codeValue(ReplyCode::Ok));
    ASSERT_EQ(industries->value("data").toList().size(), 1);
    EXPECT_EQ(industries->value("data").toList().first().toMap().value("name").toString(), "教育");

    // A grant that is valid as it stands. The refusals below each change one field of a copy, so
    // the changed field is what causes the code. The empty industry_id means the public scope, and
    // max_org_limit is the quota of two used up further down.
    const QVariantMap grant{{"my_uid", one.uid},       {"mobile", scrambled("13800000021")}, {"industry_id", ""},
                            {"max_org_limit", 2},      {"max_authrize_limit", 0},            {"is_transmit_authrize", false},
                            {"is_create", true}};
    // These run before the real grant, so the count checked after it also shows that none of them
    // was recorded. A limit of 0 is refused with the same code as one above the granter's own
    // quota.
    const struct {
        const char* what;
        QString key;
        QVariant value;
        int code;
    } refusals[] = {{"no such number", "mobile", scrambled("13900000000"), codeValue(ReplyCode::NoSuchUser)},
                    {"over the own quota", "max_org_limit", 11, codeValue(ReplyCode::BadOrgLimit)},
                    {"none at all", "max_org_limit", 0, codeValue(ReplyCode::BadOrgLimit)}};
    for (const auto& r : refusals) {
        QVariantMap body = grant;
        body.insert(r.key, r.value);
        EXPECT_EQ(createCodeOf(one.link->request("api.userHandler.general_authorization_by_mobile_to_appclient", body)), r.code)
            << r.what;
    }
    const auto granted = one.link->request("api.userHandler.general_authorization_by_mobile_to_appclient", grant);
    ASSERT_EQ(createCodeOf(granted), codeValue(ReplyCode::Ok));
    // The reply brings the granter's own details up to date. A count of 1 after three refusals and
    // one success means that only the success was counted.
    EXPECT_EQ(granted->value("data").toMap().value("my_userinfo").toMap().value("org_manage_info").toMap()
                  .value("authorize_normal_manager_count").toInt(), 1);
    // The push travels on the other person's link and may arrive after the granter has his reply,
    // so it is waited for rather than read at once.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const auto& p : newcomer.link->pushes())
            if (p.value("type") == "notify_set_normal_manager_msg") return true;
        return false;
    }));

    // The person creates up to his quota of two; the same name again is refused.
    const auto create = [&](const QString& name) {
        return newcomer.link->request("api.orgHandler.create_org",
                                      {{"my_uid", newcomer.uid}, {"org_name", name}, {"higher_org_id", ""},
                                       {"administrative_id", "440106"}});
    };
    const auto first = create("新星科技");
    ASSERT_EQ(createCodeOf(first), codeValue(ReplyCode::Ok));
    const QVariantMap org = first->value("data").toMap();
    // 400 is the level of a head: whoever creates an organisation leads it.
    EXPECT_EQ(org.value("org_user_level").toInt(), 400);
    // The request gives only the id of the district; the reply spells out the whole path from the
    // province down.
    EXPECT_EQ(org.value("org_administration_name").toString(), "广东省,广州市,天河区");
    // The refused duplicate does not use up the quota: the second name still succeeds as number
    // two of two, and only the third meets OrgQuotaFull.
    EXPECT_EQ(createCodeOf(create("新星科技")), codeValue(ReplyCode::SameName));
    EXPECT_EQ(createCodeOf(create("第二家")), codeValue(ReplyCode::Ok));
    EXPECT_EQ(createCodeOf(create("第三家")), codeValue(ReplyCode::OrgQuotaFull));

    const auto list = one.link->request("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient",
                                        {{"my_uid", one.uid}, {"opt_uid", one.uid}, {"industry_id", ""}});
    ASSERT_EQ(createCodeOf(list), codeValue(ReplyCode::Ok));
    const QVariantList creators = list->value("data").toMap().value("manager_list").toList();
    ASSERT_EQ(creators.size(), 1);
    // Counts the two organisations that were created, not the four attempts.
    EXPECT_EQ(creators.first().toMap().value("org_manage_info").toMap().value("org_count").toInt(), 2);

    // Only the authoriser takes it back.
    const QVariantMap removal{{"my_uid", newcomer.uid}, {"opt_uid", newcomer.uid}, {"industry_id", ""}, {"is_create", false}};
    EXPECT_EQ(createCodeOf(newcomer.link->request("api.orgManageHandler.delete_manager", removal)), codeValue(ReplyCode::NoAuthoriseRight));
    QVariantMap mine = removal;
    mine.insert("my_uid", one.uid);
    ASSERT_EQ(createCodeOf(one.link->request("api.orgManageHandler.delete_manager", mine)), codeValue(ReplyCode::Ok));
    // Asked afresh by the person himself, so this is what the server now holds for him and not an
    // echo of the authoriser's reply.
    const auto after = newcomer.link->request("api.systemHandler.getUserDetail", {{"my_uid", newcomer.uid}});
    EXPECT_EQ(after->value("data").toMap().value("user_info").toMap().value("manage_authority").toMap()
                  .value("create_org").toInt(), 0);
}

// The profile an organisation's managers set (introduction, administrative level, avatar) is
// one stored value that every member gets wherever the organisation is sent: the setter's
// reply, the others' notice, the organisation's info and the contacts download, which also
// keeps the phone switch as it is.
TEST(OrgCreateRoutesTest, ProfileReachesEveryMemberWhereverTheOrganisationIsSent) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    CreateSigned head = createSignIn(server, QStringLiteral("13800000001"));
    CreateSigned member = createSignIn(server, QStringLiteral("13800000002"));
    // Puts the caller's uid into each request and turns a lost reply into an empty map, whose code
    // reads as 0 and fails the checks.
    const auto ask = [](CreateSigned& u, const QString& route, QVariantMap body) {
        body.insert("my_uid", u.uid);
        return u.link->request(route, body).value_or(QVariantMap());
    };
    // The upload takes base64 of an image file, so a small real JPEG is made here instead of
    // sending arbitrary bytes.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray jpeg = platform::Images::jpegData(image, 0.8);
    ASSERT_EQ(ask(head, "api.orgHandler.setAdministrativeLevel", {{"org_id", "1"}, {"administrative_id", "440106"}})
                  .value("code").toInt(), codeValue(ReplyCode::Ok));
    const QVariantMap uploaded =
        ask(head, "api.orgHandler.upload_org_avatar", {{"org_id", "1"}, {"avatar_img", QString::fromLatin1(jpeg.toBase64())}});
    ASSERT_EQ(uploaded.value("code").toInt(), codeValue(ReplyCode::Ok));
    // The server chooses the address, so it is taken from the setter's reply and then expected,
    // unchanged, in what the other member receives.
    const QString avatar = uploaded.value("data").toMap().value("org_avatar_original_img_url").toString();
    ASSERT_FALSE(avatar.isEmpty());
    ASSERT_EQ(ask(head, "api.orgHandler.setOrgUserPhoneWhetherVisible", {{"org_id", "1"}, {"is_enable", 0}}).value("code").toInt(),
              200);

    // Folds the three profile fields into one text, so a single comparison covers them all and a
    // failure shows which one differs.
    const auto profile = [](const QVariantMap& org) {
        return QStringLiteral("%1|%2|phone %3")
            .arg(org.value("org_avatar_original_img_url").toString(), org.value("org_administration_name").toString())
            .arg(org.value("phone_visible").toInt());
    };
    const QString expected = avatar + "|广东省,广州市,天河区|phone 0";
    QVariantMap told;
    // Notices with an empty avatar address are passed over, so one sent before the upload cannot
    // end the wait. When several qualify, the last in the list is kept.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const auto& p : member.link->pushes())
            if (p.value("type") == "notify_org_info" && !p.value("content").toMap().value("org_avatar_original_img_url").toString().isEmpty())
                told = p.value("content").toMap();
        return !told.isEmpty();
    }));
    EXPECT_EQ(profile(told), expected);
    // Asked by the ordinary caller and not by the head who made the changes, so it shows what the
    // server serves to others.
    EXPECT_EQ(profile(ask(member, "org2.orgHandler.get_org_info", {{"my_org_id", "1"}, {"opt_org_id", "1"}}).value("data").toMap()),
              expected);
    // If organisation 1 is not in the download this stays empty, and its profile text then lacks
    // the avatar and the district, so the comparison fails.
    QVariantMap downloaded;
    for (const QVariant& o : ask(member, "api.initHandler.get_contacts_list", {}).value("data").toMap().value("org_list").toList())
        if (o.toMap().value("org_id") == "1") downloaded = o.toMap();
    EXPECT_EQ(profile(downloaded), expected);
    EXPECT_FALSE(downloaded.value("user_list").toList().isEmpty());

    // The introduction given at creation is the one every reply serves, and an edit replaces it
    // everywhere.
    const QVariantMap created = ask(head, "api.orgHandler.create_org",
                                    {{"org_name", "新星科技"}, {"higher_org_id", ""}, {"org_introduction", "做科技"}});
    ASSERT_EQ(created.value("code").toInt(), codeValue(ReplyCode::Ok)) << created.value("error_string").toString().toStdString();
    const QString orgId = created.value("data").toMap().value("org_id").toString();
    EXPECT_EQ(created.value("data").toMap().value("org_introduction"), "做科技");
    // Asks the server again on each call, so it reads the introduction as stored at that moment
    // and not from an earlier reply.
    const auto introduction = [&] {
        return ask(head, "org2.orgHandler.get_org_info", {{"my_org_id", orgId}, {"opt_org_id", orgId}})
            .value("data").toMap().value("org_introduction").toString();
    };
    EXPECT_EQ(introduction(), "做科技");
    ASSERT_EQ(ask(head, "api.orgHandler.edit_org_introduction", {{"org_id", orgId}, {"org_introduction", "做更多科技"}})
                  .value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(introduction(), "做更多科技");
    // Changing the administrative level answers with the whole organisation. It must carry the
    // edited introduction, which shows that this route neither serves nor restores the text given
    // at creation.
    EXPECT_EQ(ask(head, "api.orgHandler.setAdministrativeLevel", {{"org_id", orgId}, {"administrative_id", "440106"}})
                  .value("data").toMap().value("org_introduction"), "做更多科技");
}

// The industry portal's one-time login is the user's own: issued for an industry he belongs
// to (1001 holds rights in 教育), refused for one he does not (1021).
TEST(OrgCreateRoutesTest, ThePortalLoginIsIssuedOnlyForTheUsersOwnIndustry) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    CreateSigned one = createSignIn(server, QStringLiteral("13800000001"));
    CreateSigned newcomer = createSignIn(server, QStringLiteral("13800000021"));
    // Both calls use the same route and industry, so the user is the only difference between being
    // issued a login and being refused.
    const QString route = QStringLiteral("api.thirdPartyAccessHandler.getIndustryLoginUrl");
    const auto own = one.link->request(route, {{"my_uid", one.uid}, {"industry_id", "3"}});
    ASSERT_EQ(createCodeOf(own), codeValue(ReplyCode::Ok));
    // Only the path is checked, because the rest of a one-time address cannot be known beforehand.
    EXPECT_TRUE(own->value("data").toMap().value("url").toString().contains("/portal/"));
    const auto foreign = newcomer.link->request(route, {{"my_uid", newcomer.uid}, {"industry_id", "3"}});
    EXPECT_EQ(createCodeOf(foreign), codeValue(ReplyCode::Refused));
    // The code alone is not enough: a refusal that still carried the address would let the login
    // be used.
    EXPECT_FALSE(foreign->value("data").toMap().contains("url"));
}

}  // namespace
