// Conversation rows of discussion groups, notice replay, message type numbers, the hidden
// flag, local notifications and the colour codes.
#include "client/GetData/GetData.h"
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QImageIOHandler>

#include "basescreens/ShareMethods.h"
#include "HelpersTestSupport.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/Message.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/NewMessage.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/PNColor.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "stores/ConversationCategory.h"

using namespace helperstest;

namespace {

// The fields of a group its conversation row reads.
DiscussionModel rowGroup(const QString& id, const QString& industry, double modifyTime) {
    DiscussionModel g;
    g.strDGId = id;
    g.industry_id = industry;
    g.fModifyTime = modifyTime;
    return g;
}


TEST(HelperMessageTypes, TableByConversationAndContent) {
    // Picks the number by conversation kind first, then by content type. An unlisted content type
    // falls back to its kind's default, as 99 in kind 1 gives 2, the same as text. Kinds without a
    // row of their own, such as 12 and 0, also give 2.
    struct Case { int communicate; quint64 content; qint64 type; };
    const std::vector<Case> cases = {
        {1, 1, 2},  {1, 2, 10}, {1, 3, 6},   {1, 6, 8},  {1, 0, 2},   {1, 99, 2},
        {2, 1, 24}, {2, 2, 26}, {2, 3, 25},  {2, 6, 27}, {3, 1, 19},  {3, 2, 21},
        {3, 3, 20}, {3, 6, 22}, {7, 2, 38},  {7, 3, 37}, {7, 5, 109}, {7, 6, 89},
        {9, 2, 56}, {9, 3, 57}, {9, 5, 59},  {9, 6, 55},  // no file column: its default
        {12, 2, 2}, {0, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareMethods::getMsgType(c.communicate, c.content), c.type) << c.communicate << "/" << c.content;
    EXPECT_EQ(ShareMethods::appendIToMsgContent(QString()), "我:");
    EXPECT_EQ(ShareMethods::appendIToMsgContent("hi"), "我:hi");
}

TEST(HelperColours, CodesAndHexTexts) {
    // A null value does not fail; it gets the code 10.
    EXPECT_EQ(ShareMethods::getColorTypeByBinaryValue(QVariant::fromValue(nullptr)), 10);
    EXPECT_EQ(ShareMethods::getColorTypeByBinaryValue(QString("-7274493")), 1);
    EXPECT_EQ(ShareMethods::getBinaryStringByColorType(4), "-16347136");
    // 11 lies outside the known codes and gives an empty text instead of some other code's value.
    EXPECT_EQ(ShareMethods::getBinaryStringByColorType(11), "");
    EXPECT_EQ(ShareMethods::getTextColorByColorType(1), QColor("#e60012"));
    EXPECT_EQ(ShareMethods::getTextColorByColorType(0), ShareMethods::descriptionColorByColorString(""));

    // Blanks around the text and a leading "#" or "0X" are dropped, and then six or eight digits
    // must remain. With eight, the first pair is the alpha: "80FF0000" is alpha 128 and red 255.
    // Any other length gives transparent, so "#abc" is not widened to six digits.
    struct Case { QString text; QColor color; };
    const std::vector<Case> cases = {
        {"#abc", Qt::transparent},
        {"#12345", Qt::transparent},
        {"  #FF8000 \n", QColor(255, 128, 0)},
        {"ff8000", QColor(255, 128, 0)},
        {"0X80FF0000", QColor(255, 0, 0, 128)},
        {"#80FF0000", QColor(255, 0, 0, 128)},
        {"#zz0000", QColor(0, 0, 0)},           // a pair that is not hex reads 0
        {"#FF000011", QColor(0, 0, 0x11, 0xff)},
    };
    // Compares the four 8-bit channels only, since QColor's own equality also takes in how the
    // colour was specified.
    for (const Case& c : cases)
        EXPECT_EQ(ShareMethods::colorWithHexString(c.text).rgba(), c.color.rgba()) << c.text.toStdString();
}

TEST_F(HelpersTest, HiddenFlagOnlyForPlainIds) {
    EXPECT_FALSE(ShareMethods::getStateForHideConversation("42"));
    ShareMethods::saveStateForHideConversation(true, "42");
    ShareMethods::saveStateForHideConversation(true, "../x");
    ShareMethods::saveStateForHideConversation(true, "");
    // Reading the defaults anew shows that the flag for "42" was stored, and not only remembered.
    platform::UserDefaults::reloadStandard();
    EXPECT_TRUE(ShareMethods::getStateForHideConversation("42"));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(ShareMethods::signedInUserKey("42_blockmessage")));
    EXPECT_FALSE(ShareMethods::getStateForHideConversation("../x"));
    // Looks for the key itself, because a flag that reads false could still have been written
    // under a bad id.
    EXPECT_FALSE(platform::UserDefaults::standard().contains("../x_blockmessage"));
    EXPECT_FALSE(platform::UserDefaults::standard().contains("_blockmessage"));
    EXPECT_FALSE(ShareMethods::getStateForHideConversation(""));

    // Signed in, the flag is the user's own: another account does not see it.
    GetData::data().setMyUid("me1");
    EXPECT_FALSE(ShareMethods::getStateForHideConversation("42"));
    ShareMethods::saveStateForHideConversation(true, "7");
    // The key is made of the uid, a slash, the chat's id and the suffix, here
    // "me1/7_blockmessage".
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("me1/7_blockmessage"));
    GetData::data().setMyUid("me2");
    EXPECT_FALSE(ShareMethods::getStateForHideConversation("7"));
    // The uid is shared state, so it is cleared again for the tests that follow.
    GetData::data().setMyUid(QString());
}

// Adds a counter for conversation reloads to the helpers' fixture and, at the end, puts back the
// hooks and notice handlers that single tests replace.
class ConversationRows : public HelpersTest {
protected:
    void SetUp() override {
        HelpersTest::SetUp();
        observer_ = std::make_unique<QObject>();
        platform::NotificationCenter::defaultCenter().addObserver(
            observer_.get(), "kNotificationConversationReload", [this](const auto&) { ++reloads_; });
    }
    void TearDown() override {
        // The observer's lambda captures the fixture, so it must be removed before the fixture
        // goes away.
        platform::NotificationCenter::defaultCenter().removeObserver(observer_.get());
        GetDataHooks::reset();
        NoticeHandlerRegistry::resetRegisteredHandlers();
        HelpersTest::TearDown();
    }
    // The notice list's row, which a copy would wrongly take counts from.
    void addNoticeListRow() {
        // Nearly every field differs from what a fresh discussion row holds (unread 9, type 1, not
        // read, a reserved text), so a value taken over from this row would show.
        MessageModel_New m;
        m.opt_id = "000";
        m.categoryId = categoryValue(ConversationCategory::NoticeList);
        m.title = "通知";
        m.type = 1;
        m.isread = 0;
        m.unreadCount = 9;
        m.reserved = "the msg is unread";
        EXPECT_TRUE(MessageManage_New::insertModel(m));
        // insertModel writes the new row's id into the model. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(m.mid, 1);
    }
    std::unique_ptr<QObject> observer_;
    int reloads_ = 0;
};

TEST_F(ConversationRows, NewDiscussionRowIsFreshWithOrWithoutNoticeListRow) {
    GetDataHooks::update([](GetDataHooks& h) {
        // Answers only for industry "i1" and the signed-in user, so the right title below also
        // proves that the right arguments were passed.
        h.getIndustryModelById = [](const QString& id, const QString& uid) {
            return id == "i1" && uid == kMe ? QVariantMap{{"name", "餐饮"}, {"logo", "l.png"}} : QVariantMap();
        };
    });
    addNoticeListRow();
    // The order matters: the first pass needs the notice list row, and the second one deletes it.
    for (bool withNoticeRow : {true, false}) {
        if (!withNoticeRow) {
            // The deletion reports through a callback that may come from another thread, hence the
            // atomic flag and the wait.
            std::atomic<bool> gone{false};
            MessageManage_New::deleteModelReal(*MessageManage_New::getNoticeListModel(), [&](bool) { gone = true; });
            ASSERT_TRUE(testsupport::waitUntil([&] { return gone.load(); }));
            ASSERT_FALSE(MessageManage_New::getNoticeListModel());
        }
        const QString gid = withNoticeRow ? "g2" : "g1";
        const auto row = ShareMethods::addMsgToConversationByDiscussion(rowGroup(gid, withNoticeRow ? "i1" : "", 5000));
        ASSERT_TRUE(row);
        const auto stored = MessageManage_New::getModelByOptId(gid, categoryValue(ConversationCategory::Discussion));
        ASSERT_TRUE(stored);
        // The returned row already carries the id it has in the store, so a caller can update it
        // directly.
        EXPECT_EQ(stored->mid, row->mid);
        EXPECT_EQ(stored->content, "进入热聊");
        EXPECT_EQ(stored->type, 0);
        EXPECT_EQ(stored->isread, 1);
        EXPECT_EQ(stored->unreadCount, 0);
        EXPECT_EQ(stored->reserved, "");
        EXPECT_EQ(stored->time, 5000);
        // A group with an industry takes its name and logo from the hook; one without gets the
        // hobby title and the fixed icon.
        EXPECT_EQ(stored->title, withNoticeRow ? "餐饮-同城热聊" : "兴趣爱好-同城热聊");
        EXPECT_EQ(stored->image_url, withNoticeRow ? "l.png" : "hobby_insterest_icon.png");
        if (withNoticeRow) {
            EXPECT_EQ(MessageManage_New::getNoticeListModel()->unreadCount, 9);  // untouched
        }
    }
    // One reload for each added row, so 2 after both passes. The count is waited for, because a
    // post may arrive later.
    EXPECT_TRUE(testsupport::waitUntil([&] { return reloads_ == 2; }));
}

TEST_F(ConversationRows, ExistingDiscussionRowIsRevivedKeepingItsTitle) {
    ASSERT_TRUE(ShareMethods::addMsgToConversationByDiscussion(rowGroup("g1", "", 1)));
    auto row = *MessageManage_New::getModelByOptId("g1", categoryValue(ConversationCategory::Discussion));
    // Marks the row as deleted without removing it, and gives it a title and text that differ from
    // what adding the group would write.
    row.deleted = 1;
    row.title = "我的群";
    row.content = "old";
    EXPECT_TRUE(MessageManage_New::updateModel(row));
    // The group comes in with time 2, so the check below can tell whether the row's time 1 was
    // kept.
    ASSERT_TRUE(ShareMethods::addMsgToConversationByDiscussion(rowGroup("g1", "", 2)));
    const auto again = MessageManage_New::getModelByOptId("g1", categoryValue(ConversationCategory::Discussion));
    // The same id as before: the deleted row is found and used again, not replaced by a new one.
    EXPECT_EQ(again->mid, row.mid);
    EXPECT_EQ(again->deleted, 0);
    EXPECT_EQ(again->content, "进入热聊");
    EXPECT_EQ(again->title, "我的群");
    EXPECT_EQ(again->time, 1);
    // Reviving must not leave a second row for the same group.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::Discussion)).size(), 1);
}

TEST_F(ConversationRows, LatestDiscussionMessageText) {
    ASSERT_TRUE(ShareMethods::addMsgToConversationByDiscussion(rowGroup("g1", "", 1)));
    // Types 2, 3 and 4 show a label in place of their text, while type 1 and the unlisted 5 show
    // the text itself. The part before the colon is "我" for the user's own message and otherwise
    // the sender's name.
    struct Case { quint64 content; bool mine; QString shown; };
    const std::vector<Case> cases = {
        {1, true, "我:你好"}, {1, false, "张三:你好"}, {2, false, "张三:[图片]"},
        {3, true, "我:[语音]"}, {4, false, "张三:[视频]"}, {5, false, "张三:你好"},
    };
    for (const Case& c : cases) {
        NewMessage m;
        m.contentType = c.content;
        m.textContent = "你好";
        // Whose message it is follows from the uid alone; the name is 张三 in both cases.
        m.strUid = c.mine ? kMe : "2";
        m.strName = "张三";
        m.msgTimestamp = 777;
        ASSERT_TRUE(ShareMethods::updateMsgToConversationByDiscussion(&m, "g1"));
        EXPECT_EQ(MessageManage_New::getModelByOptId("g1", categoryValue(ConversationCategory::Discussion))->content, c.shown);
    }
    // An incoming message does move the row's time, here from 1 to 777, unlike adding the group
    // again.
    EXPECT_EQ(MessageManage_New::getModelByOptId("g1", categoryValue(ConversationCategory::Discussion))->time, 777);
    EXPECT_FALSE(ShareMethods::updateMsgToConversationByDiscussion(nullptr, "nope"));
}

// A chat's last remaining message is replayed through the notice path: every kind and content
// type reaches its handler with the body its route expects; files and other kinds do nothing.
TEST_F(ConversationRows, ReplayGoesThroughTheNoticePathForChatMessagesOnly) {
    const QString me = GetData::data().myUid();
    struct Case {
        int kind;
        quint64 contentType;
        const char* method;  // nullptr: nothing is replayed
        QVariantMap body;
    };
    // Text goes under "content". Pictures, audio and video carry their description under "text",
    // and it comes from audioText for all three.
    const QVariantMap text{{"content", "hi"}}, described{{"text", "说明"}};
    // Takes the first map by value, so the shared base maps stay unchanged from case to case.
    auto with = [](QVariantMap a, const QVariantMap& b) {
        for (auto it = b.begin(); it != b.end(); ++it) a.insert(it.key(), it.value());
        return a;
    };
    // In a one-to-one body "my_uid" holds the partner's id, here "42". For organisations and
    // groups it holds the signed-in user, and the chat's id has a key of its own, org_id or qid.
    const QVariantMap person{{"my_uid", "42"}, {"time", 123.0}};
    const QVariantMap org{{"org_id", "42"}, {"my_uid", me}, {"time", 123.0}};
    const QVariantMap qun{{"qid", "42"}, {"my_uid", me}, {"time", 123.0}};
    const QList<Case> cases{
        {1, 1, "handleUserTextMessage", with(person, text)},
        {1, 2, "handleUserPictureMessage", with(person, described)},
        {1, 3, "handleUserAudioMessage", with(person, described)},
        {1, 4, "handleUserVideoMessage", with(person, described)},
        {2, 1, "handleOrganizationTextMessage", with(org, text)},
        {2, 2, "handleOrganizationPictureMessage", with(org, described)},
        {2, 3, "handleOrganizationAudioMessage", with(org, described)},
        {2, 4, "handleOrganizationVideoMessage", with(org, described)},
        {3, 1, "handleQunTextMessage", with(qun, text)},
        {3, 2, "handleQunPictureMessage", with(qun, described)},
        {3, 3, "handleQunAudioMessage", with(qun, described)},
        {3, 4, "handleQunVideoMessage", with(qun, described)},
        {1, 6, nullptr, {}},
        {7, 1, nullptr, {}},
        {9, 1, nullptr, {}},
    };
    // All handlers are registered before the first replay, so a message sent to the wrong one is
    // recorded there instead of passing unnoticed.
    QList<QPair<QString, QVariantMap>> seen;
    for (const Case& c : cases) {
        if (!c.method) continue;
        NoticeHandlerRegistry::registerHandler(
            "NoticeCategoryManage_Chat", c.method,
            [&seen, method = QString::fromLatin1(c.method)](const QVariantMap& content, const NoticeCategory_New&) {
                seen.append({method, content});
            });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, content %2").arg(c.kind).arg(c.contentType).toStdString());
        seen.clear();
        Message m;
        m.contentType = c.contentType;
        // Both text fields are filled with different values, so a body built from the wrong field
        // would not match.
        m.textContent = "hi";
        m.audioText = "说明";
        m.msgTimestamp = 123;
        ShareMethods::postNoticeToConversationByMsg(m, "42", c.kind);
        if (!c.method) {
            EXPECT_TRUE(seen.isEmpty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].first, c.method);
        EXPECT_EQ(seen[0].second, c.body);
    }
    // The handlers refer to the local list, so they are dropped while it still exists. If an
    // assertion ends the test early, TearDown does the same.
    NoticeHandlerRegistry::resetRegisteredHandlers();
}

TEST_F(ConversationRows, AnnouncementUnreadCountPrefersTheBoard) {
    EXPECT_EQ(ShareMethods::getAnnouceUnreadedCountFromConversation("o1"), 0);
    MessageModel_New chat;
    chat.opt_id = "o1";
    chat.categoryId = categoryValue(ConversationCategory::Organization);
    chat.unreadCount = 3;
    chat.reserved = "";
    EXPECT_TRUE(MessageManage_New::insertModel(chat));
    // Without an announcement row the count comes from the organisation's chat row.
    EXPECT_EQ(ShareMethods::getAnnouceUnreadedCountFromConversation("o1"), 3);
    MessageModel_New board = chat;
    board.categoryId = categoryValue(ConversationCategory::Announcement);
    board.unreadCount = 7;
    EXPECT_TRUE(MessageManage_New::insertModel(board));
    // The board's 7 replaces the chat's 3; the two are not added up to 10.
    EXPECT_EQ(ShareMethods::getAnnouceUnreadedCountFromConversation("o1"), 7);
}

TEST_F(HelpersTest, LocalPushRefusedOrSilentWithVibration) {
    std::vector<PlayNoticeSound::Effect> effects;
    // Records the effects instead of playing them. The sink refers to a local vector and is
    // therefore removed at the end of the test.
    PlayNoticeSound::setEffectSink([&](PlayNoticeSound::Effect e) { effects.push_back(e); });
    auto& app = platform::Application::shared();
    app.clearDeliveredNotifications();
    auto& defaults = platform::UserDefaults::standard();
    // Refusing messages outranks the vibration setting, so with both on neither an effect nor a
    // notice may come.
    defaults.setBool(true, "refuse_put_msg");
    defaults.setBool(true, PlayNoticeSound::kShakeKey);
    defaults.setBool(false, PlayNoticeSound::kSoundKey);
    ShareMethods::sendLocalPush("新消息", nullptr);
    // Moves the clock further than the 500 that is enough for delivery below, so the empty list is
    // not just a notice still waiting.
    clock_->advance(1000);
    nextPass();
    EXPECT_TRUE(app.deliveredNotifications().isEmpty());
    EXPECT_TRUE(effects.empty());

    defaults.setBool(false, "refuse_put_msg");
    ShareMethods::sendLocalPush("新消息", nullptr);
    EXPECT_EQ(effects.size(), 1u);  // vibrates at once, silent notice
    EXPECT_TRUE(app.deliveredNotifications().isEmpty());
    // The notice is delayed on the test clock: it was missing right after the call and is there
    // once 500 have passed.
    clock_->advance(500);
    nextPass();
    ASSERT_EQ(app.deliveredNotifications().size(), 1);
    EXPECT_EQ(app.deliveredNotifications()[0].body, "新消息");
    EXPECT_FALSE(app.deliveredNotifications()[0].userInfo.value("sound").toBool());
    PlayNoticeSound::setEffectSink({});
    app.clearDeliveredNotifications();
}

}  // namespace

TEST_F(HelpersTest, ForwardOriginNamesThePlaceAndTheMemberWhenKnown) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "7"}, {"org_remark", "老王"}}, "o1");
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "球友"}});
    CD_QunUserManager::saveWithDictionary({{"uid", "8"}, {"qun_remark", "小李"}}, "q1");
    struct Case {
        int communicateType;
        QString id;
        QString member;
        QString expected;
    };
    // The text shrinks with what is known. Place and member give [总部-老王], and an unknown member
    // leaves [总部]. An unknown place drops the brackets, even though member "7" exists elsewhere.
    // An activity is never named in these cases, and kind 12 gives no text at all.
    const Case cases[] = {
        {2, "o1", "7", "消息转自于组织[总部-老王]"},
        {2, "o1", "99", "消息转自于组织[总部]"},
        {2, "o9", "7", "消息转自于组织"},
        {3, "q1", "8", "消息转自于群[球友-小李]"},
        {3, "q1", "99", "消息转自于群[球友]"},
        {3, "q9", "8", "消息转自于群"},
        // A one-to-one partner who is no friend is found among organisation members, then qun members.
        {1, "7", "", "消息转自于 老王"},
        {1, "8", "", "消息转自于 小李"},
        {1, "55", "", "消息转自于 陌生人"},
        {9, "a1", "7", "消息转自于活动"},
        {12, "g1", "7", ""},
    };
    for (const Case& c : cases) {
        Message m;
        m.communicateType = c.communicateType;
        m.u_org_qun_Id = c.id;
        m.memberUid = c.member;
        EXPECT_EQ(ShareMethods::getMsgFromDesc(m), c.expected) << c.communicateType << " " << c.id.toStdString();
    }
    // An announcement names the organisation it reached and, without a member row there, its
    // publisher's name.
    struct AnnCase {
        QString member;
        QString userText;
        QString expected;
    };
    // The member row's name wins over user_text, so "7" shows 老王 and not 张三. With neither name the
    // organisation is left out too, unlike a forwarded organisation message, which keeps [总部].
    for (const AnnCase& c : {AnnCase{"7", "张三", "消息转自于公告[总部-老王]"},
                             AnnCase{"99", "张三", "消息转自于公告[总部-张三]"},
                             AnnCase{"99", "", "消息转自于公告"}}) {
        Message m;
        m.communicateType = Message::kCommunicateAnnouncement;
        m.memberUid = c.member;
        m.announcementModel = std::make_shared<AnnouncementModel>();
        // For announcements the organisation comes from the announcement model; the message's own
        // u_org_qun_Id stays unset here.
        m.announcementModel->to_org_id = "o1";
        m.announcementModel->user_text = c.userText;
        EXPECT_EQ(ShareMethods::getMsgFromDesc(m), c.expected) << c.member.toStdString();
    }
}

TEST(HelperImages, UprightPhotoKeepsTheImageAndTurnsOthers) {
    // Two pixels, red on the left and blue on the right, are enough to tell a turn from a
    // mirroring.
    QImage wide(2, 1, QImage::Format_RGB32);
    wide.setPixel(0, 0, qRgb(255, 0, 0));
    wide.setPixel(1, 0, qRgb(0, 0, 255));
    // QImage copies share their cache key until one is changed, so equal keys mean that no pixels
    // were redone.
    EXPECT_EQ(ShareMethods::fixOrientation(wide, QImageIOHandler::TransformationNone).cacheKey(), wide.cacheKey());
    const QImage turned = ShareMethods::fixOrientation(wide, QImageIOHandler::TransformationRotate90);
    ASSERT_EQ(turned.size(), QSize(1, 2));
    EXPECT_EQ(turned.pixel(0, 0), qRgb(255, 0, 0));  // a quarter clockwise: the left end goes up
    const QImage mirrored = ShareMethods::fixOrientation(wide, QImageIOHandler::TransformationMirror);
    // Mirroring swaps left and right, so the blue pixel now comes first.
    EXPECT_EQ(mirrored.pixel(0, 0), qRgb(0, 0, 255));
}

// The dictionary's keys are the record's own field names, and numbers stay readable as numbers.
TEST(HelperRecords, DictionaryFromRecordLeavesOutEmptyValues) {
    MessageModel_New row;
    row.opt_id = "42";
    row.unreadCount = 3;
    const QVariantMap dict = ShareMethods::dictionaryFromObject(row);
    EXPECT_EQ(dict.value("opt_id").toString(), "42");
    EXPECT_EQ(dict.value("unreadCount").toInt(), 3);
    EXPECT_FALSE(dict.contains("reserved"));  // never set: no value to give
}
