// The unread counts of a user's conversations set aside at his logout and added back after his
// next login's fetch: over the deletion of his conversation database, on top of what came in
// meanwhile, to conversations that still exist, and never to another user's conversations.
#include <gtest/gtest.h>

#include <optional>

#include "client/GetData/KeptUnreadCounts.h"
#include "foundation/UserDefaults.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/StorageSession.h"

namespace {

const QString kKeptFirstUid = QStringLiteral("1001");
const QString kKeptSecondUid = QStringLiteral("1002");

constexpr int kKeptChat = 2;
constexpr int kKeptOrganization = 4;
constexpr int kKeptQun = 8;
constexpr int kKeptNoRow = -1;  // no such row

// The signed-in user's conversation database, opened, deleted and opened again as login and
// logout do.
class KeptUnreadCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([this] { return uid_; });
    }
    void TearDown() override {
        DBDataAccess_New::shareInstance()->close();
        StorageSession::setMyUidProvider({});
    }

    void signIn(const QString& uid) {
        uid_ = uid;
        DBDataAccess_New::shareInstance()->close();
        ASSERT_NE(DBDataAccess_New::shareInstance()->database(), nullptr);
    }
    // What the logout does with the databases, after setting the counts aside.
    static void logOut(const QString& uid) {
        EXPECT_TRUE(KeptUnreadCounts::keepAside(uid));
        DBDataAccess_New::deleteAllDBFiles();
    }
    static MessageModel_New stored(const QString& optId, int category, int unread,
                                   const QString& reserved = QString()) {
        MessageModel_New m;
        m.opt_id = optId;
        m.categoryId = category;
        m.unreadCount = unread;
        m.reserved = reserved;
        m.time = 1000;
        EXPECT_TRUE(MessageManage_New::insertModel(m));
        return m;
    }
    // The count of the listed row of the conversation; kKeptNoRow when it is not listed.
    static int unreadOf(const QString& optId, int category, const QString& reserved = QString()) {
        for (const MessageModel_New& row : MessageManage_New::getAllUndeletedModels())
            if (row.opt_id == optId && row.categoryId == category && row.reserved == reserved)
                return row.unreadCount;
        return kKeptNoRow;
    }

    QString uid_;
};

TEST_F(KeptUnreadCountsTest, CountsComeBackOnTopOfTheFetchOnlyForTheirOwnUserAndOnlyOnce) {
    const QString callLog = MessageModel_New::kReservedCallLog;
    struct Case {
        const char* what;
        QString optId;
        int category;
        QString reserved;
        int beforeLogout;  // kKeptNoRow: no row then
        int fetched;       // the row the next login's fetch made; kKeptNoRow: none
        int expected;
    };
    const std::vector<Case> cases = {
        {"kept over the logout", "2001", kKeptChat, {}, 2, 0, 2},
        {"counts that came in meanwhile are added", "2002", kKeptChat, {}, 2, 3, 5},
        {"gone: its count is dropped", "2003", kKeptChat, {}, 4, kKeptNoRow, kKeptNoRow},
        {"read before the logout", "2004", kKeptChat, {}, 0, 1, 1},
        {"new since the logout", "2005", kKeptChat, {}, kKeptNoRow, 2, 2},
        {"a qun of the same id as...", "7", kKeptQun, {}, 1, 0, 1},
        {"...an organisation", "7", kKeptOrganization, {}, 3, 0, 3},
        {"the call log apart from its caller's chat", "2001", kKeptChat, callLog, 6, 0, 6},
    };

    signIn(kKeptFirstUid);
    for (const Case& c : cases)
        if (c.beforeLogout != kKeptNoRow) stored(c.optId, c.category, c.beforeLogout, c.reserved);
    logOut(kKeptFirstUid);

    // Another user signs in on this machine with conversations of the same ids: nothing of the
    // first user's reaches his.
    signIn(kKeptSecondUid);
    for (const Case& c : cases)
        if (c.fetched != kKeptNoRow) stored(c.optId, c.category, c.fetched, c.reserved);
    EXPECT_FALSE(KeptUnreadCounts::takeBack(kKeptSecondUid));
    for (const Case& c : cases) {
        if (c.fetched != kKeptNoRow) {
            EXPECT_EQ(unreadOf(c.optId, c.category, c.reserved), c.fetched) << c.what;
        }
    }
    logOut(kKeptSecondUid);

    signIn(kKeptFirstUid);
    EXPECT_EQ(MessageManage_New::getAllUndeletedModels().size(), 0)
        << "the logout deleted the database";
    for (const Case& c : cases)
        if (c.fetched != kKeptNoRow) stored(c.optId, c.category, c.fetched, c.reserved);
    EXPECT_TRUE(KeptUnreadCounts::takeBack(kKeptFirstUid));
    for (const Case& c : cases)
        EXPECT_EQ(unreadOf(c.optId, c.category, c.reserved), c.expected) << c.what;

    // Applied once: a later fetch, with the gone conversation back, adds nothing.
    stored(QStringLiteral("2003"), kKeptChat, 0);
    EXPECT_FALSE(KeptUnreadCounts::takeBack(kKeptFirstUid));
    EXPECT_EQ(unreadOf(QStringLiteral("2003"), kKeptChat), 0);
    EXPECT_EQ(unreadOf(QStringLiteral("2001"), kKeptChat), 2);
}

TEST_F(KeptUnreadCountsTest, CountsNotYetTakenBackAddUpWithTheNextLogout) {
    signIn(kKeptFirstUid);
    stored(QStringLiteral("2001"), kKeptChat, 2);
    logOut(kKeptFirstUid);

    // A login whose fetch never came (nothing taken back), a text read live, another logout.
    signIn(kKeptFirstUid);
    stored(QStringLiteral("2001"), kKeptChat, 1);
    logOut(kKeptFirstUid);

    signIn(kKeptFirstUid);
    // While the conversation table reads as empty the counts wait.
    EXPECT_FALSE(KeptUnreadCounts::takeBack(kKeptFirstUid));
    stored(QStringLiteral("2001"), kKeptChat, 0);
    EXPECT_TRUE(KeptUnreadCounts::takeBack(kKeptFirstUid));
    EXPECT_EQ(unreadOf(QStringLiteral("2001"), kKeptChat), 3);
}

TEST_F(KeptUnreadCountsTest, AUidThatNamesNoKeyOfItsOwnKeepsNothing) {
    signIn(kKeptFirstUid);
    stored(QStringLiteral("2001"), kKeptChat, 2);
    for (const QString& uid : {QString(), QStringLiteral("../1001"), QStringLiteral("10 01")}) {
        EXPECT_FALSE(KeptUnreadCounts::keepAside(uid)) << uid.toStdString();
        EXPECT_TRUE(KeptUnreadCounts::keyFor(uid).isEmpty()) << uid.toStdString();
    }
    const QVariantMap all = platform::UserDefaults::standard().dictionaryRepresentation();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        EXPECT_FALSE(it.key().contains(QStringLiteral("Unread"))) << it.key().toStdString();
}

}  // namespace
