// Chat screens closed after a removal, phone calls, exports, SMS invitations and the city
// look-up against a local server.
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include "foundation/City.h"
#include "basescreens/ShareMethods.h"
#include "ChatScreens.h"
#include "HelpersTestSupport.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_UserManager.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "client/GetData/StorageHooks.h"
#include "TestServer.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/Data/Velaro/Velaro.h"
#include "foundation/RtData.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "telephony/Dialer.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"
#include "stores/ConversationCategory.h"

using namespace helperstest;

namespace {

class NavigationTest : public HelpersTest {
protected:
    // The hook holds a bare pointer to the navigation controller, so it is dropped before the
    // window's root is replaced. The base tear-down comes last because it destroys the window.
    void TearDown() override {
        GetDataHooks::reset();
        window_->setRootViewController(nullptr);
        HelpersTest::TearDown();
    }
    // Puts the screens on a navigation stack, bottom first, makes that the window's root and
    // publishes it through the hook, which is how the ShareMethods calls below find it. The
    // returned pointer is for checking the count and stays with the window.
    platform::NavigationController* stack(const QList<platform::ViewController*>& screens) {
        auto* nav = new platform::NavigationController;
        nav->setViewControllers(screens, false);
        window_->setRootViewController(nav);
        GetDataHooks::update([nav](GetDataHooks& h) { h.rootNavController = [nav] { return nav; }; });
        return nav;
    }
};

// The stack is a plain screen, an organisation chat of o1 and a chat of kind 2 in o2. A kick must
// match the organisation, and for the general chat the kind as well: (2, o3) and (3, o2) leave
// three screens, (2, o2) leaves two and (2, o1) leaves the plain one.
TEST_F(NavigationTest, KickFallsThroughFromAnotherOrganisationsChat) {
    auto* nav = stack({new helperstandin::PlainScreen, new helperstandin::OrganizationChat_VC("o1"),
                       new helperstandin::ChatViewController(2, "o2")});
    EXPECT_TRUE(ShareMethods::isExistChatViewController());
    ShareMethods::kickUserFromChatVC(2, "o3");  // neither screen is of o3
    EXPECT_EQ(nav->count(), 3);
    ShareMethods::kickUserFromChatVC(3, "o2");  // the chat screen is of another kind
    EXPECT_EQ(nav->count(), 3);
    ShareMethods::kickUserFromChatVC(2, "o2");  // falls through to the general chat screen
    // The count is polled, since the screen need not have left the stack by the time the kick
    // returns.
    EXPECT_TRUE(testsupport::waitUntil([nav] { return nav->count() == 2; }));
    ShareMethods::kickUserFromChatVC(2, "o1");
    EXPECT_TRUE(testsupport::waitUntil([nav] { return nav->count() == 1; }));
    EXPECT_FALSE(ShareMethods::isExistChatViewController());
    EXPECT_EQ(ShareMethods::findViewControllerByClass("ChatViewController"), nullptr);
}

// --- Phone calls ---

class PhoneTest : public HelpersTest {
protected:
    // The base comes first because the records below need the open store. The organisation o1
    // shows its phones, and users 2, 3 and 1001 are ordinary members of it at level 100.
    void SetUp() override {
        HelpersTest::SetUp();
        StorageHooks::install();  // the session's phone rules read the store through its hooks
        // Stands in for the system's URL handler: it notes each URL offered and answers with
        // handlerPresent_, so a test decides whether a dial is accepted and no real call is made.
        platform::Dialer::setOpener([this](const QUrl& url) {
            offered_ << url.toString();
            return handlerPresent_;
        });
        // The server-side-looking log step is replaced by one that keeps just the uid, so a test
        // can tell whom a call was logged for and in which order.
        ShareMethodsSeams::update([this](ShareMethodsSeams& s) {
            s.saveCallLogIntoDBByUid = [this](const QString& uid, int, int, qint64, double, bool, const QString&,
                                              const PNEnterInfo&) { callLogs_ << uid; };
        });
        CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "甲"}, {"phone_visible", 1}});
        // Numbers are stored encrypted, as the code under test expects to decrypt them. User 2
        // gets 13800000002 and the signed-in user 13800000001001. The second save for 1001 also
        // replaces the nickname given above with n1001, which the caller texts rely on.
        for (const QString& uid : {QString("2"), QString("3"), kMe}) {
            CD_UserManager::saveWithDictionary({{"uid", uid}, {"nickname", "n" + uid},
                                                {"mobile_no", ShareMethods::rc4Key1(ShareMethods::phoneNumberKey(), "1380000000" + uid)}});
            CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"org_user_level", 100}}, "o1");
        }
    }
    // The opener captures this fixture, so it is removed before the fixture goes. An open dial
    // panel is closed while the window still exists.
    void TearDown() override {
        platform::Dialer::setOpener({});
        GetDataHooks::reset();
        if (auto* panel = platform::Dialer::currentPanel()) panel->close();
        HelpersTest::TearDown();
    }
    QStringList offered_;
    QStringList callLogs_;
    // False means that a URL is offered but nobody takes it, which makes the dialer show its panel
    // instead.
    bool handlerPresent_ = false;
};

// Visible phones are open to a level 100 member, while hidden ones need a higher level, here 200.
// Level 400 does not help with one's own number or with user 9, who has no record and so no
// number.
TEST_F(PhoneTest, VisibilityByLevelAndPhoneVisible) {
    struct Case { QString uid; bool visible; int myLevel; bool offered; };
    const std::vector<Case> cases = {
        {"2", true, 100, true},
        {"2", false, 100, false},  // hidden phones: an ordinary member may not
        {"2", false, 200, true},
        {kMe, true, 400, false},   // never oneself
        {"9", true, 400, false},   // no number
    };
    for (const Case& c : cases) {
        // The store keeps the previous row's values, so visibility and level are written anew for
        // each case. The level goes into both the organisation and the membership record, to keep
        // the two in agreement.
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"phone_visible", c.visible ? 1 : 0}, {"org_user_level", c.myLevel}});
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", c.myLevel}}, "o1");
        EXPECT_EQ(ShareMethods::canPhoneWihtOptUid(c.uid, "o1"), c.offered) << c.uid.toStdString() << c.visible << c.myLevel;
    }
}

// The number is offered once, but a refusal makes the call return false before either a call log
// or a conversation row is written. The panel then shows the number and says that it was not
// dialled.
TEST_F(PhoneTest, DialWithoutHandlerSendsAndWritesNothing) {
    EXPECT_FALSE(ShareMethods::phoneWithOptUid("2", "o1", PNEnterInfo(PNEnterInfo::Organization, "o1")));
    EXPECT_EQ(offered_, QStringList{"tel:13800000002"});
    EXPECT_TRUE(callLogs_.isEmpty());
    EXPECT_FALSE(MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User)));
    ASSERT_NE(platform::Dialer::currentPanel(), nullptr);
    const auto labels = platform::Dialer::currentPanel()->findChildren<QLabel*>();
    QStringList texts;
    for (auto* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains("13800000002"));
    EXPECT_TRUE(texts.join("\n").contains("未拨打"));
}

TEST_F(PhoneTest, AcceptedDialLogsAndRowIdsComeFromTheInsert) {
    handlerPresent_ = true;
    // Rows made and deleted before: counting rows would give an id that is taken. Their
    // category is none of the conversation kinds, so that only their ids matter.
    constexpr int kNoConversationKind = 3;
    for (const char* id : {"a", "b", "c"}) {
        MessageModel_New m;
        m.opt_id = id;
        m.categoryId = kNoConversationKind;
        m.reserved = "";
        EXPECT_TRUE(MessageManage_New::insertModel(m));
    }
    // Deleting the first of three rows leaves two. If the ids were 1 to 3, an id taken from the
    // row count plus one would be 3, which row c still holds.
    MessageModel_New first = *MessageManage_New::getModelByOptId("a", kNoConversationKind);
    // The flag is atomic so that the wait reads it correctly even if the deletion completes on
    // another thread.
    std::atomic<bool> deleted{false};
    MessageManage_New::deleteModelReal(first, [&](bool) { deleted = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return deleted.load(); }));

    QStringList posts;
    // Serves as the key under which both handlers are registered. They write to the local list, so
    // they are removed before the test ends.
    QObject observer;
    for (const char* name : {"kNotificationConversationAdd", "kNotificationConversationUpdate"})
        platform::NotificationCenter::defaultCenter().addObserver(&observer, name, [&posts, name](const auto&) { posts << name; });
    ASSERT_TRUE(ShareMethods::phoneWithOptUid("2", "o1", PNEnterInfo(PNEnterInfo::Organization, "o1")));
    ASSERT_TRUE(ShareMethods::phoneWithOptUid("3", "o1", PNEnterInfo(PNEnterInfo::Organization, "o1")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return posts.size() == 2; }));
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    // The call to user 2 creates the recent-contact row and announces an addition. The call to
    // user 3 reuses that row and announces an update, so a list on screen changes in place.
    EXPECT_EQ(posts, (QStringList{"kNotificationConversationAdd", "kNotificationConversationUpdate"}));
    EXPECT_EQ(callLogs_, (QStringList{"2", "3"}));
    const auto row = MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User));
    ASSERT_TRUE(row);
    // The single row now describes the latest call: its opt_id went from 2 to 3 and its text names
    // n3. The log above still holds both calls.
    EXPECT_EQ(row->opt_id, "3");
    EXPECT_EQ(row->content, "最近联系人:n3");
    EXPECT_EQ(row->type, 34);
    const auto all = MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::User));
    EXPECT_EQ(all.size(), 1);
    // Ids stay unique: the call-log row did not take an id another row holds.
    for (const char* id : {"b", "c"}) EXPECT_NE(MessageManage_New::getModelByOptId(id, kNoConversationKind)->mid, row->mid);
}

// The kind picks the wording: 2 a mobile call, 1 a conference call and 3 a plain call. A remark is
// joined to the organisation's name with a hyphen, and an empty one leaves no hyphen behind. An
// unknown organisation falls back to o1, which caller and callee share.
TEST_F(PhoneTest, CallerTextAndCallBackOffer) {
    struct Case { QString remark; qint64 kind; QString orgId; QString text; };
    const std::vector<Case> cases = {
        {"", 2, "o1", "n1001\n(甲)\n将向您拨打手机电话"},
        {"", 1, "missing", "n1001\n(甲)\n将向您拨打会议电话"},  // the shared organisation instead
        {"老王", 3, "o1", "n1001\n(甲-老王)\n将向您拨打电话"},
    };
    for (const Case& c : cases) {
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_remark", c.remark}}, "o1");
        EXPECT_EQ(ShareMethods::getPhoneDesc(c.kind, c.orgId, "2"), c.text);
    }
    // Without memberships there is no organisation to name, so the text becomes the general one
    // even though o1 itself is still stored.
    EXPECT_TRUE(CD_OrganizationUserManager::deleteAllModel());
    EXPECT_EQ(ShareMethods::getPhoneDesc(2, "o1", "2"), "Pellion组织用户将呼叫您");  // in no organisation

    // Calling back needs three things: another person than oneself, the use_person_recall_phone
    // authority and the local switch not set. The last check sets the switch while the authority
    // is still there, which shows that the switch wins.
    EXPECT_FALSE(ShareMethods::canCallReturnWithOptUid(kMe, {}));
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"manage_authority", QVariantMap{{"use_person_recall_phone", 1}}}});
    EXPECT_TRUE(ShareMethods::canCallReturnWithOptUid("2", {}));
    platform::UserDefaults::standard().setBool(true, "user_recall_disable_tag");
    EXPECT_FALSE(ShareMethods::canCallReturnWithOptUid("2", {}));
}

TEST_F(PhoneTest, CallBackChecksTheBalanceWithTolerance) {
    // The balance is 0.99995 against an amount of 1.0. Both seams capture the wallet and the list
    // by reference, so changing the balance later alters what the next confirmation hands over.
    RecallWallet wallet{1.0 - 0.00005, 1.0, "w1", 1};
    QStringList asked;
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) {
        s.showCallRetConfirm = [&](const QString&, const QString&, quint64, std::function<void(const RecallWallet&)> ok) { ok(wallet); };
        s.askRecall = [&](const QString& uid, const QString& orgId, int, const QString&, const PNEnterInfo&,
                          std::function<void(const RtData&)> done) {
            asked << uid + "/" + orgId;
            // Answering at once, even with an error, ends the request. Otherwise the second
            // attempt could be held back by the outstanding one and would say nothing about the
            // balance.
            done(RtData::data(QVariant(), 500, "线路忙"));
        };
    });
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    // The request carries the chosen wallet's w1, not the op passed by the caller.
    EXPECT_EQ(asked, QStringList{"2/w1"});  // 0.00005 short still pays
    wallet.balance = 0.5;
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    // At 0.5 the shortfall is beyond the tolerance: the count stays at one and the alert explains
    // why.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(shownAlertMessages().contains("您所选择的账户余额不足，请选择有可用余额的账户，或者充值后继续"));
}

TEST_F(PhoneTest, OneCallBackAtATimeAndOneAskedAgainAfterALostAnswerIsTheSameRequest) {
    RecallWallet wallet{5.0, 0.4, "w1", 1};
    QStringList ids;
    std::function<void(const RtData&)> answer;
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) {
        s.showCallRetConfirm = [&](const QString&, const QString&, quint64, std::function<void(const RecallWallet&)> ok) { ok(wallet); };
        s.askRecall = [&](const QString&, const QString&, int, const QString& requestId, const PNEnterInfo&,
                          std::function<void(const RtData&)> done) {
            ids << requestId;
            // The callback is kept instead of called, which leaves the request outstanding. Each
            // new request overwrites it, so answer belongs to the latest one.
            answer = std::move(done);
        };
    });
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    ASSERT_EQ(ids.size(), 1);
    EXPECT_FALSE(ids[0].isEmpty());
    // While it is out, confirming again asks nothing.
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    EXPECT_EQ(ids.size(), 1);
    // The link gave it up unanswered: asked again, it is the same request.
    clock_->advance(Velaro::kRequestTimeoutSeconds * 1000);
    // Once the timeout has passed, a new attempt is let through but carries the first id, so that
    // both attempts can be recognised as one call-back.
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[1], ids[0]);
    // Answered: the next call-back is a new request; so is one paid from another wallet.
    answer(RtData::data(QVariant(), 500, "线路忙"));
    // An answer, even a failed one, settles the request, so the same person and wallet now get a
    // fresh id.
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    ASSERT_EQ(ids.size(), 3);
    EXPECT_NE(ids[2], ids[0]);
    // The third request is left unanswered past its timeout, so the same wallet would repeat
    // ids[2]. Changing to w2 is therefore what makes the fourth id new.
    clock_->advance(Velaro::kRequestTimeoutSeconds * 1000);
    wallet.belongId = "w2";
    ShareMethods::phoneCallReturnWithOptUid("2", "op", 1, PNEnterInfo());
    ASSERT_EQ(ids.size(), 4);
    EXPECT_NE(ids[3], ids[2]);
    // Settles the last request, so that none is left outstanding when the locals captured by the
    // seams go.
    answer(RtData::data(QVariant(), 500, "线路忙"));
}

TEST_F(PhoneTest, ExportTwiceAddsNoDuplicatesAndHidesHiddenNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.vcf");
    // The second round writes to the file that the first one made. The choice is set again each
    // time because it stands for the next picker alone. Two cards at the end mean that known
    // members were not appended again.
    for (int round = 0; round < 2; ++round) {
        platform::FilePicker::setNextChoice(path);
        ShareMethods::exportTelephoneToAddressBookWithOrgId("o1");
        nextPass();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count("BEGIN:VCARD"), 2);  // members 2 and 3, not the user himself
    EXPECT_TRUE(text.contains("TEL;TYPE=CELL:13800000002"));
    EXPECT_FALSE(text.contains("13800000001001"));
    EXPECT_TRUE(shownAlertMessages().contains("导出通讯录文件成功"));

    // Hidden phones for an ordinary member: nothing leaves.
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"phone_visible", 0}, {"org_user_level", 100}});
    // Starts at -1 so that a 0 afterwards proves the export wrote the count and did not just leave
    // it alone.
    int added = -1;
    EXPECT_TRUE(ShareMethods::exportVCardOfOrganization("o1", {}, &added).isEmpty());
    EXPECT_EQ(added, 0);
}

TEST_F(PhoneTest, SmsInvitations) {
    EXPECT_FALSE(ShareMethods::sendSMS_addFriendUserWithResult({{"data", QVariantList{}}}));
    // An entry without the isPellionUser flag is not taken for a non-user: an unclear reply
    // invites nobody.
    EXPECT_FALSE(ShareMethods::sendSMS_addQunUserWithResult(
        {{"data", QVariantMap{{"139", QVariantMap{{"sms_content", "来"}}}}}}));  // no flag: nobody
    // Gives an alert that was put off to the event loop the chance to appear before its absence is
    // checked.
    nextPass();
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    // One entry is flagged false and gets the invitation, the other is flagged true and must be
    // left out. Only confirming the alert offers the message, so the callback is run with the
    // confirm button's title in place of a tap.
    EXPECT_TRUE(ShareMethods::sendSMS_addQunUserWithResult({{"data", QVariantMap{
        {"139", QVariantMap{{"isPellionUser", false}, {"sms_content", "<b>来</b> & <img src=x>玩"}}},
        {"138", QVariantMap{{"isPellionUser", true}}}}}}));
    AlertView_Alert* alert = lastAlertOf<AlertView_Alert>();
    ASSERT_NE(alert, nullptr);
    alert->callback()("确定", alert);
    ASSERT_EQ(offered_.size(), 1);
    EXPECT_TRUE(offered_[0].startsWith("sms:139?body=")) << offered_[0].toStdString();
    EXPECT_FALSE(offered_[0].contains("138"));
    ASSERT_NE(platform::Dialer::currentPanel(), nullptr);  // no handler: shown, never sent
    // The server's invitation text is shown as it stands, its markup as text.
    auto* text = platform::Dialer::currentPanel()->findChild<QLabel*>("dialerText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "<b>来</b> & <img src=x>玩");
    // Equal text alone would not show how it is drawn: a label with automatic format detection
    // could still render the tags.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

// A leading plus and the digits stay; blanks, hyphens, letters and URL signs go. From 123?x=1&y
// the 1 after the equals sign survives, giving 1231, so the input cannot add a query to the URL.
// With nothing left the URL is empty, and an empty number is refused.
TEST(HelperDialer, DialStringsKeepOnlyDialCharacters) {
    EXPECT_EQ(platform::Dialer::dialString("+86 138-0000 0000"), "+8613800000000");
    EXPECT_EQ(platform::Dialer::telUrl("123?x=1&y").toString(), "tel:1231");
    EXPECT_TRUE(platform::Dialer::telUrl("abc").isEmpty());
    EXPECT_EQ(platform::Dialer::dial(""), platform::Dialer::Outcome::Refused);
}

// --- City look-up ---

class GeocoderTest : public HelpersTest {
protected:
    void SetUp() override {
        HelpersTest::SetUp();
        clock_.reset();  // the network runs in real time
        address_ = QStringLiteral("http://127.0.0.1:%1").arg(server_.httpPort());
        // Address and key are read from the fixture at each look-up, so a test can change them
        // between calls without setting the seam again.
        ShareMethodsSeams::update([this](ShareMethodsSeams& s) {
            s.geocoderEndpoint = [this] { return qMakePair(address_, key_); };
        });
    }
    // Turns the callback into a return value by waiting for it. The optional tells no answer from
    // a failed one: a missing answer fails the expectation and yields a default RtData.
    RtData lookUp() {
        std::optional<RtData> result;
        ShareMethods::getCityCodeByCoordinate(39.9, 116.4, [&](const RtData& r) { result = r; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 10000));
        return result.value_or(RtData());
    }
    testsupport::TestServer server_;
    QString address_;
    QString key_ = QStringLiteral("k");
};

// The city's name decides success. A reply with a name but no cityCode succeeds with id 0, while
// code 131 without a name fails, as does a reply with no result at all.
TEST_F(GeocoderTest, RepliesWithAndWithoutCity) {
    struct Case { QVariantMap reply; bool ok; qint64 code; };
    const std::vector<Case> cases = {
        {{{"result", QVariantMap{{"cityCode", 131}, {"addressComponent", QVariantMap{{"city", "北京市"}}}}}}, true, 131},
        {{{"result", QVariantMap{{"addressComponent", QVariantMap{{"city", "北京市"}}}}}}, true, 0},
        {{{"result", QVariantMap{{"cityCode", 131}, {"addressComponent", QVariantMap{}}}}}, false, 0},
        {{{"status", 1}}, false, 0},
    };
    for (const Case& c : cases) {
        // The reply is registered with and without the trailing slash, so the test does not depend
        // on which form of the path the server matches.
        server_.onHttp("geocoder/v2/", c.reply);
        server_.onHttp("geocoder/v2", c.reply);
        const RtData r = lookUp();
        EXPECT_EQ(r.status(), c.ok);
        EXPECT_EQ(r.code(), c.ok ? 200 : 0);
        if (c.ok) {
            const City city = r.data().value<City>();
            EXPECT_EQ(city.cityId, c.code);
            EXPECT_EQ(city.name, "北京市");
            EXPECT_DOUBLE_EQ(city.lat, 39.9);
        }
    }
    ASSERT_FALSE(server_.httpRequests().isEmpty());
    EXPECT_EQ(server_.httpRequests().first().method, "GET");
}

// First the key is empty with a good address, then the key is present but the address is a file
// URL. Both look-ups must still call back with a failure, and the server must see no request.
TEST_F(GeocoderTest, NoAddressOrKeyMeansNoRequest) {
    key_.clear();
    EXPECT_FALSE(lookUp().status());
    address_ = "file:///etc/passwd";
    key_ = "k";
    EXPECT_FALSE(lookUp().status());
    EXPECT_TRUE(server_.httpRequests().isEmpty());
}

}  // namespace
