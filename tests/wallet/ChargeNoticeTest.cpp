// The settled-order notice ("notify_wallet_order_result_msg") through the handler the notice
// table names: what it stores, the one notice-list line per trade, the notice-list row, and who
// is told (the own charge: the wallet screens and an alert; another's: the tone when online).
#include <gtest/gtest.h>

#include "AlertChecks.h"
#include "foundation/RtData.h"
#include "client/NoticeManager/NoticeCategoryFactory.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "stores/ConversationCategory.h"

namespace {

// The signed-in user. A charge paid by this uid is the own charge; any other payer, such as
// "1003", is another member.
const QString kNoticeMe = QStringLiteral("1001");

// Each test builds a notice with `charge()` and hands it to the handler through `deliver()`, then
// reads the results in two places: the stores, and the counters below, which the sound sink and
// the two observers fill.
class ChargeNotice : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kNoticeMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kNoticeMe));
        GetData::data().setMyUid(kNoticeMe);
        auto& d = platform::UserDefaults::standard();
        // Sound on, shake and night silence off, so the tone count does not depend on saved
        // settings or on the hour of the run.
        d.setBool(true, PlayNoticeSound::kSoundKey);
        d.setBool(false, PlayNoticeSound::kShakeKey);
        d.setBool(false, PlayNoticeSound::kNightSilenceKey);
        // Counts tones instead of playing them. The sink and both observers capture this fixture,
        // so `TearDown` has to remove them before the object is destroyed.
        PlayNoticeSound::setEffectSink([this](PlayNoticeSound::Effect) { ++tones; });
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, NoticeCategoryManage_Chat::kNotificationWalletCharged,
                           [this](const platform::Notification& n) { charged << n.object.value<RtData>(); });
        center.addObserver(this, GetData::kNoticeListViewRefresh, [this](const platform::Notification&) { ++refreshes; });
    }
    void TearDown() override {
        // Both observers were registered under `this`, so one call removes them.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        PlayNoticeSound::setEffectSink({});
        AlertView_Manager::shared().removeAllAlertViews();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    // Only tests that call this have a notice-list row; the handler updates an existing one and
    // makes none itself.
    static void addNoticeListRow() {
        MessageModel_New row;
        row.opt_id = "000";
        row.categoryId = categoryValue(ConversationCategory::NoticeList);
        row.time = 1.0;
        row.title = "通知";
        // Left empty, so any content read from the row later must have been written by the
        // handler.
        row.content = "";
        row.reserved = "";
        EXPECT_TRUE(MessageManage_New::insertModel(row));
    }
    // Looks the handler up by its class and method names, as the notice table does, so a handler
    // no longer registered under them fails here. The assertions leave only this helper, not the
    // calling test. `arrival` says whether the notice came while online.
    static void deliver(const QVariantMap& content, int arrival = NoticeCategory_New::Online) {
        NoticeCategory_New row;
        row.type = 101;
        row.className = "NoticeCategoryManage_Chat";
        row.methodName = "handleChargeOrder";
        row.noticeType = arrival;
        const auto handler = NoticeHandlerRegistry::find(row.className, row.methodName);
        ASSERT_TRUE(handler);
        handler(content, row);
    }
    // A settled charge of `money` by `payer` into a wallet of `kind` owned by `owner`.
    static QVariantMap charge(const QString& id, const QString& payer, int kind, const QString& owner, double money) {
        // The balance is 500 plus the money, as after the charge: 50 gives the 550 the first test
        // expects. The account id is built from the owner in the same way as `relation_account_id`
        // below.
        QVariantMap account{{"_id", "wa-" + owner}, {"relation_id", owner}, {"account_type", kind},
                            {"account_balance", 500.0 + money}};
        // The wallet's name for the notice text comes from here for an organisation (kind 2) and
        // from `group_info` for a group (kind 3). A personal wallet (kind 1) carries neither.
        if (kind == 2) account.insert("org_info", QVariantMap{{"org_id", owner}, {"org_name", "佩利恩总部"},
                                                              {"org_avatar_original_img_url", "http://127.0.0.1/o.png"}});
        if (kind == 3) account.insert("group_info", QVariantMap{{"qid", owner}, {"qun_name", "项目讨论群"}});
        return {{"_id", id},
                {"order_type", 1},
                {"order_status", 5},
                {"money", money},
                {"modify_time", 2.0e12},
                {"my_uid", payer},
                {"my_user_info", QVariantMap{{"uid", payer}, {"nickname", "张伟"}}},
                {"relation_account_id", "wa-" + owner},
                {"relation_account_info", account}};
    }

    // GoogleTest builds a new fixture for each test, so these start from zero every time.
    int tones = 0;
    int refreshes = 0;
    QList<RtData> charged;
};

// Payer and owner are both the signed-in user. The charge is confirmed by an alert and posted to
// the wallet screens, and the tone stays silent.
TEST_F(ChargeNotice, TheOwnChargeStoresTellsTheWalletScreensAndConfirmsWithoutATone) {
    addNoticeListRow();
    deliver(charge("t1", kNoticeMe, 1, kNoticeMe, 50));
    const auto account = CD_WalletAccountManager::getWalletAccountByOptId(kNoticeMe, 1);
    ASSERT_TRUE(account);
    EXPECT_DOUBLE_EQ(account->account_balance(), 550.0);
    const auto line = CD_NoticeManager::getNoticeByMsgId("t1");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->content(), "您给个人钱包充值50.00元");
    EXPECT_EQ(line->title(), "个人钱包充值");
    // The row's content becomes the line's title, not its longer text.
    EXPECT_EQ(MessageManage_New::getNoticeListModel()->content, "个人钱包充值");
    ASSERT_EQ(charged.size(), 1);
    EXPECT_EQ(charged.first().code(), 200);
    EXPECT_EQ(charged.first().data().value<std::shared_ptr<CD_WalletTrade>>()->x_id(), "t1");
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"充值成功"});
    EXPECT_EQ(tones, 0);

    // The same trade again updates its one line.
    deliver(charge("t1", kNoticeMe, 1, kNoticeMe, 50));
    int lines = 0;
    // Adds one for every line with this trade's id, so a second line for the repeated notice would
    // give 2.
    for (const auto& n : CD_NoticeManager::getAllNotice()) lines += n->msg_id() == "t1";
    EXPECT_EQ(lines, 1);
}

TEST_F(ChargeNotice, AnotherMembersChargeReadsWithTheirNameAndRingsOnlyWhenOnline) {
    addNoticeListRow();
    deliver(charge("t2", "1003", 2, "1", 20));
    // The text joins the payer's nickname, the organisation's name and the amount with two
    // decimals, so 20 reads 20.00.
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId("t2")->content(), "[张伟]给[佩利恩总部]组织充值20.00元");
    EXPECT_EQ(tones, 1);
    EXPECT_TRUE(charged.isEmpty());
    EXPECT_TRUE(testsupport::shownAlertMessages().isEmpty()) << testsupport::shownAlertMessages().join("|").toStdString();

    // An offline notice is still filed with its full text; only the tone is left out, so the count
    // stays at 1 from the delivery before.
    deliver(charge("t3", "1003", 3, "1", 5.5), NoticeCategory_New::Offline);
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId("t3")->content(), "[张伟]给[项目讨论群]群充值5.50元");
    EXPECT_EQ(tones, 1);
}

// Three notices, each lacking something different: the list row, the account details, and the
// order type that gets filed.
TEST_F(ChargeNotice, NoticesThatCannotBeFiledStoreOnlyWhatTheyCarry) {
    // Without the notice-list row: the line is kept and the list told, no row is made.
    deliver(charge("t4", kNoticeMe, 1, kNoticeMe, 1));
    EXPECT_TRUE(CD_NoticeManager::getNoticeByMsgId("t4"));
    EXPECT_FALSE(MessageManage_New::getNoticeListModel());
    EXPECT_EQ(refreshes, 1);

    // Without its account nothing is stored.
    QVariantMap bare = charge("t5", kNoticeMe, 1, kNoticeMe, 1);
    // The account's id stays in the notice, so it is the missing details alone that keep both the
    // trade and the line from being stored.
    bare.remove("relation_account_info");
    deliver(bare);
    EXPECT_FALSE(CD_WalletTradeManager::getWalletTradeById("t5"));
    EXPECT_FALSE(CD_NoticeManager::getNoticeByMsgId("t5"));

    // Another order type: stored, nothing filed or told.
    QVariantMap other = charge("t6", kNoticeMe, 1, kNoticeMe, 1);
    // Replaces the type set by `charge()`. The trade is still stored, but type 3 gets no line.
    other.insert("order_type", 3);
    deliver(other);
    EXPECT_TRUE(CD_WalletTradeManager::getWalletTradeById("t6"));
    EXPECT_FALSE(CD_NoticeManager::getNoticeByMsgId("t6"));
    // The one entry is from t4. Neither the notice without an account nor the one of another type
    // reached the wallet screens.
    EXPECT_EQ(charged.size(), 1);
}

}  // namespace
