// The mass message choice: offered members, choosing order, one one-to-one send per chosen
// member with the organisation as entry, and what the user is told.
#include <gtest/gtest.h>

#include "basescreens/ChatScreenServices.h"
#include "features/Chat/Group/MassMessageChoice.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"
#include "notices/NoticesTestSupport.h"

namespace {

// One call of the replaced sendMessage: its four arguments, plus the entry that was in force at
// that moment.
struct SentMessage {
    QString to;
    quint64 contentType;
    QString text;
    int communicateType;
    quint64 enterType;
    QString enterId;
};

class MassMessageTest : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        openObjectStore();
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
        // The names are out of order and one member has do-not-disturb set, so both sorting and
        // filtering show in the offered list.
        const QList<std::tuple<QString, QString, bool>> members{
            {"2001", "zhao", false}, {"2002", "Li", false}, {"2003", "wang", true},
            {uid_, "me", false}, {"2004", "an", false}};
        for (const auto& [uid, name, noDisturb] : members) {
            CD_OrganizationUserManager::saveWithDictionary(
                {{"uid", uid}, {"nickname", name}, {"org_user_level", 100},
                 {"org_no_disturb", noDisturb ? 1 : 0}},
                "o1");
        }
        // The lambda captures the fixture, so TearDown must reset the shared services before the
        // fixture is destroyed.
        ChatScreenServices::shared().sendMessage = [this](const QString& to, quint64 type,
                                                          const QString& text, int kind) {
            // The entry is no argument of sendMessage. It is read from shared state during the
            // call, so the choice has to set it before it sends. 0 and an empty id record that
            // there was none.
            const auto info = PNEnterInfo::getUserChatEnterInfo();
            sent_.append({to, type, text, kind, info ? info->enterType() : 0,
                          info ? info->enterId() : QString()});
        };
    }
    void TearDown() override {
        ChatScreenServices::reset();
        SignedInTest::TearDown();
    }
    // Looks only among the offered members, so loadMembers must have run first. A uid that is not
    // offered, such as "2003", gives nullptr.
    MassMessageChoice::Member byUid(const MassMessageChoice& c, const QString& uid) {
        for (const auto& m : c.offered()) {
            if (m->uid() == uid) return m;
        }
        return nullptr;
    }

    QList<SentMessage> sent_;
};

TEST_F(MassMessageTest, OffersMembersWithoutDoNotDisturbSortedByName) {
    MassMessageChoice c;
    QStringList uids;
    // Case is ignored in the sorting: an, Li, me, zhao. A plain character comparison would put
    // "Li" before "an".
    for (const auto& m : c.loadMembers("o1")) uids << m->uid();
    // "wang" set do-not-disturb; the user himself stays.
    EXPECT_EQ(uids, (QStringList{"2004", "2002", uid_, "2001"}));
    EXPECT_TRUE(MassMessageChoice().loadMembers("missing").isEmpty());
}

TEST_F(MassMessageTest, SendsOneMessagePerMemberInChoosingOrder) {
    MassMessageChoice c;
    c.loadMembers("o1");
    const auto enter = std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, "o1");

    // The text is valid here, so the refusal comes from the empty choice alone.
    auto r = c.send(1, "hi", enter);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.alertText, MassMessageChoice::kNobodyText);

    // The index is the member's place in the choosing order, counted from 0, not its row in the
    // offered list.
    EXPECT_EQ(c.toggle(byUid(c, "2001")).index, 0);
    EXPECT_EQ(c.toggle(byUid(c, "2004")).index, 1);
    EXPECT_EQ(c.toggle(byUid(c, "2002")).index, 2);
    EXPECT_TRUE(byUid(c, "2004")->user()->selected());

    r = c.send(1, "", enter);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.alertTitle, "温馨提示");
    EXPECT_EQ(r.alertText, "请输入内容后发送");
    EXPECT_TRUE(sent_.isEmpty());

    r = c.send(1, "通知", enter);
    EXPECT_TRUE(r.sent);
    // The text names the first chosen member and gives the total: zhao, 3 members.
    EXPECT_EQ(r.alertText, "消息已发送给zhao等3位");
    ASSERT_EQ(sent_.size(), 3);
    QStringList order;
    for (const auto& s : sent_) {
        order << s.to;
        EXPECT_EQ(s.contentType, 1u);
        EXPECT_EQ(s.text, "通知");
        EXPECT_EQ(s.communicateType, 1);
        EXPECT_EQ(s.enterType, quint64(PNEnterInfo::Organization));
        EXPECT_EQ(s.enterId, "o1");
    }
    // This is the order of the toggles. The offered order would have been 2004, 2002, 2001.
    EXPECT_EQ(order, (QStringList{"2001", "2004", "2002"}));

    // A picture goes to the same members (the choice stays); an empty name is the
    // composer's business.
    sent_.clear();
    EXPECT_TRUE(c.send(2, "pic.jpg", enter).sent);
    EXPECT_EQ(sent_.size(), 3);
}

TEST_F(MassMessageTest, UntickAndRemoveKeepOrderAndMarks) {
    MassMessageChoice c;
    c.loadMembers("o1");
    const auto a = byUid(c, "2001");
    const auto b = byUid(c, "2002");
    c.toggle(a);
    c.toggle(b);
    // Toggling a chosen member takes it out, and the index tells where it stood before.
    const auto untick = c.toggle(a);
    EXPECT_FALSE(untick.nowChosen);
    EXPECT_EQ(untick.index, 0);
    EXPECT_FALSE(a->user()->selected());
    // "Li" was at 1 and moved up to 0 when "zhao" left. A second removal finds nothing and answers
    // -1.
    EXPECT_EQ(c.remove(b), 0);
    EXPECT_EQ(c.remove(b), -1);
    EXPECT_TRUE(c.chosen().isEmpty());

    c.toggle(b);
    auto r = c.send(1, "x", nullptr);
    // With a single receiver the text has the name only, without a count. The send also goes
    // through without an entry.
    EXPECT_EQ(r.alertText, "消息已发送给Li");
    // Reloading keeps the marks of who is chosen.
    c.loadMembers("o1");
    EXPECT_TRUE(byUid(c, "2002")->user()->selected());
    EXPECT_FALSE(byUid(c, "2001")->user()->selected());
}

}  // namespace
