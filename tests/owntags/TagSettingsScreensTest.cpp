// The small tag screens: the do-not-disturb switch per type family, the volunteer switch (each
// turning back when the change was not taken), the personal tag cell and the good-at list.
#include <QtWidgets/QLabel>

#include "features/Tag/BeGoodAtViewController.h"
#include "features/Tag/PersonalSetting_TagCell.h"
#include "features/Tag/TagDisturb_ViewController.h"
#include "features/Tag/TagVolunteer_ViewController.h"
#include "OwnTagsSupport.h"
#include "stores/UserTagInfoManager.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewEx.h"
#include "foundation/TagKind.h"

using namespace owntags;
using testsupport::waitUntil;

namespace {

// The disturb tests script the reply on this route, then read the body of the last frame sent on
// it.
const QString kSettings = QStringLiteral("api.userTagHandler.modify_user_tag_info");

class TagSettingsScreensTest : public OwnTagsTest {
protected:
    // The industry id sits in a shared handler and outlives the test that sets it, so it is
    // cleared here; otherwise a later test in the same process would start with "12".
    void TearDown() override {
        TagManagerHandler::shared().industryLogic().setIndustry_id(QString());
        OwnTagsTest::TearDown();
    }
    // The type is set before the push, so the screen knows its family by the time it is shown. The
    // caller pops it again.
    TagDisturb_ViewController* openDisturb(qint64 type) {
        auto* vc = new TagDisturb_ViewController;
        vc->setTagType(type);
        return push(vc);
    }
    // Flattens a request body to "key=value" strings. The two uid keys are dropped so that the
    // expected lists name just what the switch contributes.
    static QStringList switchKeys(const QVariantMap& body) {
        QStringList keys;
        for (auto it = body.cbegin(); it != body.cend(); ++it)
            if (it.key() != "my_uid" && it.key() != "opt_uid") keys << it.key() + "=" + it.value().toString();
        return keys;
    }
};

TEST_F(TagSettingsScreensTest, EachTypeSwitchesItsFamily) {
    // Only the Industry row expects this id back, as "industry_id=12"; the exact comparison in the
    // other rows shows that it is not sent with them.
    TagManagerHandler::shared().industryLogic().setIndustry_id("12");
    answer(kSettings, ok());
    struct Case {
        qint64 type;
        // Must be written in sorted order, because the sent keys are sorted before the comparison.
        // An empty list means that no request may go out at all.
        QStringList sent;
    };
    // Need and Adept expect the same two flags, and so do the tutor types and the zvoc types: one
    // tap switches both sides of such a pair. Hobby and Industry have one flag each.
    const QList<Case> cases{
        {tagTypeValue(TagType::Hobby), {"user_hobby_donot_disturb=1"}},
        {tagTypeValue(TagType::Need), {"user_interest_donot_disturb=1", "user_need_donot_disturb=1"}},
        {tagTypeValue(TagType::Adept), {"user_interest_donot_disturb=1", "user_need_donot_disturb=1"}},
        {tagTypeValue(TagType::TutorDemand), {"user_tag_tutor_demand_donot_disturb=1", "user_tag_tutor_supply_donot_disturb=1"}},
        {tagTypeValue(TagType::TutorSupply), {"user_tag_tutor_demand_donot_disturb=1", "user_tag_tutor_supply_donot_disturb=1"}},
        {tagTypeValue(TagType::ZeltaProblem), {"user_tag_zvoc_answer_donot_disturb=1", "user_tag_zvoc_problem_donot_disturb=1"}},
        {tagTypeValue(TagType::ZeltaAnswer), {"user_tag_zvoc_answer_donot_disturb=1", "user_tag_zvoc_problem_donot_disturb=1"}},
        {tagTypeValue(TagType::Industry), {"industry_id=12", "user_tag_industry_donot_disturb=1"}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Both types of a pair share their flags, so what the Need row stored would make the Adept
        // screen open switched on and fail the "off" check.
        ASSERT_TRUE(UserTagInfoManager::shareInstance().deleteAll());
        TagDisturb_ViewController* vc = openDisturb(c.type);
        EXPECT_EQ(vc->title(), TagDisturb_ViewController::kTitle);
        ASSERT_TRUE(vc->disturbSwitch());
        EXPECT_FALSE(vc->disturbSwitch()->isOn()) << "no settings row: off";
        // Frames pile up over the rows. Counting them before the tap lets the wait below look for
        // a new one instead of accepting the previous row's.
        const auto before = server.frames(kSettings).size();
        testsupport::tap(vc->disturbSwitch());
        if (c.sent.isEmpty()) {
            // With no request expected there is no condition to wait for, so pending work gets its
            // chance to run before the count is compared.
            settle();
            EXPECT_EQ(server.frames(kSettings).size(), before);
        } else {
            ASSERT_TRUE(waitUntil([&] { return server.frames(kSettings).size() > before; }));
            QStringList keys = switchKeys(server.frames(kSettings).last().body);
            keys.sort();
            EXPECT_EQ(keys, c.sent);
            // Taken: stored, and the pair's other screen shows it on.
            ASSERT_TRUE(waitUntil([&] { return TagDisturb_ViewController::storedFlag(c.type); }));
            const qint64 pair = TagManagerHandler::oppositeTagTypeWithTagType(c.type);
            // This screen is never tapped, so its switch can be on only because of what the first
            // screen stored.
            EXPECT_TRUE(openDisturb(pair)->disturbSwitch()->isOn());
            nav->popViewController(false);
            nav->finishTransition();
        }
        // Holds for type 9 as well: nothing was sent, and the switch keeps the position the tap
        // gave it.
        EXPECT_TRUE(vc->disturbSwitch()->isOn());
        nav->popViewController(false);
        nav->finishTransition();
        settle();
    }
}

// The switch turns on with the tap, ahead of any reply, and has to turn back by itself when the
// reply is a refusal or never comes.
TEST_F(TagSettingsScreensTest, AChangeNotTakenTurnsTheSwitchBack) {
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // none: no answer
        QStringList toasts;
    };
    // Code 500 shows the general failure text and not the server's "x", code 556 has a text of its
    // own, and a missing reply turns the switch back without a toast.
    const QList<Case> cases{
        {"refused", QVariantMap{{"code", 500}, {"error_string", "x"}}, {"修改免打扰设置失败"}},
        {"refused with a code of its own", QVariantMap{{"code", 556}}, {"您的权限不够"}},
        {"unanswered", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // The handler stays registered beyond this statement, so it captures its own copy of the
        // reply.
        const auto reply = c.reply;
        server.onRoute(kSettings, [reply](const testsupport::WsFrame&) { return reply; });
        TagDisturb_ViewController* vc = openDisturb(tagTypeValue(TagType::Need));
        testsupport::tap(vc->disturbSwitch());
        // Checked before any waiting, so this is the effect of the tap alone.
        EXPECT_TRUE(vc->disturbSwitch()->isOn());
        ASSERT_TRUE(server.waitForFrame(kSettings));
        // Jumps a second past the message timeout. The request has to be out first, which the wait
        // above ensures, or there would be nothing to time out.
        if (!reply) clock.advance(GetData::kMessageTimeoutMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return !vc->disturbSwitch()->isOn(); }));
        settle();
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_FALSE(TagDisturb_ViewController::storedFlag(tagTypeValue(TagType::Need)));
        nav->popViewController(false);
        nav->finishTransition();
        settle();
        server.onRoute(kSettings, {});
    }
}

// A refusal and an acceptance run on the same screen, which also shows that the switch still works
// after it has turned back.
TEST_F(TagSettingsScreensTest, TheVolunteerSwitchStaysOnlyWhenTaken) {
    const QString join = QStringLiteral("api.userHandler.join_volunteer");
    answer(join, {{"code", 556}});
    auto* vc = push(new TagVolunteer_ViewController);
    EXPECT_EQ(vc->title(), TagDisturb_ViewController::kTitle);
    EXPECT_FALSE(vc->volunteerSwitch()->isOn());
    testsupport::tap(vc->volunteerSwitch());
    ASSERT_TRUE(server.waitForFrame(join));
    ASSERT_TRUE(waitUntil([&] { return !vc->volunteerSwitch()->isOn(); }));
    EXPECT_EQ(toasts, QStringList{"您的权限不够"});

    answer(join, ok(QVariantMap{{"uid", kMe}, {"nickname", "我"}, {"is_volunteer", 1}}));
    testsupport::tap(vc->volunteerSwitch());
    // The alert marks the point where the reply has been handled; the switch and the stored flag
    // are read only after it.
    ASSERT_TRUE(waitUntil([&] { return alerts.contains("alert:加入志愿者成功!"); }));
    EXPECT_TRUE(vc->volunteerSwitch()->isOn());
    EXPECT_TRUE(TagVolunteer_ViewController::storedVolunteer());
    nav->popViewController(false);
    nav->finishTransition();
    EXPECT_TRUE(push(new TagVolunteer_ViewController)->volunteerSwitch()->isOn());
}

TEST_F(TagSettingsScreensTest, PersonalCellListsTheStoredNames) {
    struct Case {
        qint64 type;
        QStringList names;
        QString title, line;
    };
    const QList<Case> cases{
        {tagTypeValue(TagType::Hobby), {}, "兴趣爱好", "无"},
        {tagTypeValue(TagType::Hobby), {"篮球", "摄影", "读书"}, "兴趣爱好", "篮球、摄影、读书"},
        {tagTypeValue(TagType::Adept), {"英语"}, "擅长", "英语"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(HobbyTagManager::shareInstance().deleteAll());
        ASSERT_TRUE(AdeptTagManager::shareInstance().deleteAll());
        // The type selects both the store logic and the field names: a Hobby entry has "hobby_id"
        // and "hobby_info" with "hobby_name", an Adept entry the same fields with "interest".
        HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(c.type);
        QVariantList entries;
        int i = 0;
        for (const QString& n : c.names) {
            const QString stem = c.type == tagTypeValue(TagType::Hobby) ? "hobby" : "interest";
            entries << QVariantMap{{"_id", QStringLiteral("e%1").arg(i)},
                                   {stem + "_id", QStringLiteral("t%1").arg(i)},
                                   {"uid", kMe},
                                   {"create_time", 1000 + i},
                                   {stem + "_info", QVariantMap{{stem + "_name", n}}}};
            ++i;
        }
        logic->savaTagListToDB(kMe, entries);
        PersonalSetting_TagCell cell;
        cell.resize(375, 44);
        // This call fills the cell from the store, so the entries have to be saved before it.
        cell.setUid(kMe, c.type);
        EXPECT_EQ(cell.titleLbl()->text(), c.title);
        EXPECT_EQ(cell.tagsLbl()->text(), c.line);
    }
    // A line too long for the width wraps and the cell grows.
    PersonalSetting_TagCell one, many;
    ASSERT_TRUE(HobbyTagManager::shareInstance().deleteAll());
    // Filled while the store is empty, so this cell holds one short line. The heights are compared
    // with each other, which keeps the check independent of the font.
    one.setUid(kMe, tagTypeValue(TagType::Hobby));
    QVariantList entries;
    for (int i = 0; i < 30; ++i)
        entries << hobbyEntry(QStringLiteral("e%1").arg(i), QStringLiteral("t%1").arg(i), QStringLiteral("爱好%1").arg(i), kMe);
    ASSERT_TRUE(HobbyTagManager::shareInstance().deleteAll());
    TagManagerHandler::shared().hobbyLogic().savaTagListToDB(kMe, entries);
    many.setUid(kMe, tagTypeValue(TagType::Hobby));
    EXPECT_GT(many.height(), one.height());
    EXPECT_GT(many.tagsLbl()->height(), one.tagsLbl()->height());
}

TEST_F(TagSettingsScreensTest, GoodAtListMarksTheChoiceAndClosesOnATap) {
    auto* vc = new BeGoodAtViewController;
    vc->setSelectedStr("医疗");
    QString chosenAtBack;
    // Reads the choice when the screen reports going back, which is when an opener would collect
    // it.
    vc->setBackCallback([&chosenAtBack](BaseViewController* v) {
        chosenAtBack = static_cast<BeGoodAtViewController*>(v)->selectedStr();
    });
    // Becomes null when the screen is deleted, so the last wait proves that closing also frees it.
    QPointer<BeGoodAtViewController> watch = push(vc);
    EXPECT_EQ(vc->title(), BeGoodAtViewController::kTitle);
    EXPECT_FALSE(vc->isRowMarked(0));
    // Row 1 is the preset "医疗"; the tap below goes to row 2, "其他", so the value collected must
    // have changed.
    EXPECT_TRUE(vc->isRowMarked(1));
    auto* cell = vc->chooseGoodTable()->cellForRow(platform::IndexPath{0, 2});
    ASSERT_TRUE(cell);
    testsupport::tap(cell);
    nav->finishTransition();
    EXPECT_EQ(chosenAtBack, QStringLiteral("其他"));
    ASSERT_TRUE(waitUntil([&] { return !watch; }));
}

}  // namespace
