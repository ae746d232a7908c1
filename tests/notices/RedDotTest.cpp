// Red-dot markers: chains added once per user, read through their leaf, kept per user in a
// file of the caches folder.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QWidget>

#include "client/NoticeManager/UnreadCenter.h"
#include "client/NoticeManager/UnreadCode.h"
#include "client/NoticeManager/UnreadConfiguration.h"
#include "client/NoticeManager/UnreadView.h"
#include "uikit/AlertView_Choose.h"
#include "foundation/Paths.h"
#include "ui/Button.h"

namespace {

// Exercises red-dot markers from loading to display. UnreadCenter loads one user's file into the
// shared configuration and adds the chains that are missing, UnreadCode gives access to the
// markers, and UnreadView shows a dot while its marker is unread. The configuration holds the last
// loaded uid, so each test loads one before it looks at markers, and a reload stands for a
// restart. The tests count on finding no files for their uids other than those they cause or write
// themselves.
const UnreadCode& code() { return UnreadCode::shared(); }
UnreadConfiguration& configuration() { return UnreadConfiguration::shared(); }

// Builds the name by hand, without asking unreadPath(), so that a change of the naming scheme
// shows up as a failed test.
QString fileOf(const QString& uid) {
    return UnreadConfiguration::folderPath() + "/UnreadConfiguration_" + uid + ".json";
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(RedDots, FirstLoadAddsThreeChainsAndASecondWritesNothing) {
    UnreadCenter::shared().loadWithUid("10001");
    EXPECT_TRUE(UnreadCenter::shared().exsitNewUnread());
    const QList<UnreadObj>& all = configuration().findAll();
    ASSERT_EQ(all.size(), 6);
    QStringList gids;
    for (const UnreadObj& o : all) gids << o.gid;
    // Six markers make three chains of two, three and one; the gid is what holds a chain together.
    EXPECT_EQ(gids, (QStringList{"1", "1", "2", "2", "2", "3"}));
    // The root lists its whole chain in ids, while the middle marker below has no list and only
    // points up with supId and down with subId.
    EXPECT_EQ(all[2].ids, "pn_mainpage_gengduo,pn_gengduo_general,pn_gengduo_general_skin");
    EXPECT_EQ(all[3].supId, "pn_mainpage_gengduo");
    EXPECT_EQ(all[3].subId, "pn_gengduo_general_skin");
    EXPECT_TRUE(all[3].ids.isNull());

    const QJsonArray stored = QJsonDocument::fromJson(readAll(fileOf("10001"))).array();
    ASSERT_EQ(stored.size(), 6);
    EXPECT_FALSE(stored[0].toObject().contains("supId"));  // a root has none
    EXPECT_EQ(stored[0].toObject().value("valid").toBool(), true);

    // Written by hand in another layout: a rewrite would show.
    const QByteArray compact = QJsonDocument(stored).toJson(QJsonDocument::Compact);
    writeAll(fileOf("10001"), compact);
    UnreadCenter::shared().loadWithUid("10001");
    EXPECT_FALSE(UnreadCenter::shared().exsitNewUnread());
    EXPECT_EQ(readAll(fileOf("10001")), compact);
    EXPECT_EQ(configuration().findAll().size(), 6);
}

TEST(RedDots, ReadingTheLeafClearsTheWholeChainForGood) {
    UnreadCenter::shared().loadWithUid("10001");
    QWidget host;
    UnreadView* moreTab = UnreadView::unreadViewWithObj(code().pn_mainpage_gengduo(), &host);
    // The dot needs a shown parent: isVisible() is true only when the widget and its ancestors are
    // shown.
    host.show();
    EXPECT_TRUE(moreTab->isVisible());
    EXPECT_EQ(moreTab->size(), QSize(6, 6));

    // Not leaves: nothing changes.
    code().pn_gengduo_general().read();
    code().pn_chatmenu().read();
    for (const UnreadObj& o : configuration().findAll()) EXPECT_TRUE(o.valid) << o.identifier.toStdString();

    code().pn_gengduo_general_skin().read();
    // One read of the leaf takes all three markers of its chain to 0; the chat menu belongs to
    // another chain and keeps its 1.
    EXPECT_EQ(code().pn_mainpage_gengduo().unreadCount(), 0);
    EXPECT_EQ(code().pn_gengduo_general().unreadCount(), 0);
    EXPECT_EQ(code().pn_gengduo_general_skin().unreadCount(), 0);
    EXPECT_EQ(code().pn_chatmenu().unreadCount(), 1);
    EXPECT_FALSE(moreTab->isVisible());
    moreTab->show();  // a host showing its subviews does not bring a read dot back
    EXPECT_FALSE(moreTab->isVisible());

    // After a restart the chain stays read and is not added again.
    UnreadCenter::shared().loadWithUid("10001");
    // The stored file still holds the chain as read, so nothing is missing and nothing new is
    // reported; adding it again would bring the dot back.
    EXPECT_FALSE(UnreadCenter::shared().exsitNewUnread());
    EXPECT_EQ(code().pn_mainpage_gengduo().unreadCount(), 0);
    EXPECT_EQ(code().pn_chatmenu_zelta_review().unreadCount(), 1);

    // Another user on the same device keeps his own dots.
    UnreadCenter::shared().loadWithUid("10002");
    EXPECT_EQ(code().pn_mainpage_gengduo().unreadCount(), 1);
}

TEST(RedDots, StoredGroupNumbersAndDamagedFiles) {
    QDir().mkpath(UnreadConfiguration::folderPath());
    writeAll(fileOf("10001"),
             R"([{"identifier":"old_a","gid":"1","valid":false},{"identifier":"old_b","gid":7,"valid":true}])");
    UnreadCenter::shared().loadWithUid("10001");
    const QList<UnreadObj> chats = configuration().findAllWithAttribute("identifier", "pn_chatmenu");
    ASSERT_EQ(chats.size(), 1);
    // New chains are numbered past the ones on file: with 1 and 7 stored the chat menu gets 8, so
    // it does not fall into a group that an old marker uses.
    EXPECT_EQ(chats[0].gid, "8");
    // The file has this gid as the number 7 and the other as a string; both forms load as text.
    EXPECT_EQ(configuration().findAll()[1].gid, "7");

    // Not an array: loads as empty, the chains come back and the file is rewritten at once.
    writeAll(fileOf("10002"), R"({"identifier":"x"})");
    UnreadCenter::shared().loadWithUid("10002");
    EXPECT_EQ(configuration().findAll().size(), 6);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(fileOf("10002"))).isArray());
}

TEST(RedDots, ChooserItemsCarryTheMarkersDot) {
    UnreadCenter::shared().loadWithUid("10001");
    AlertView_Choose menu("菜单", QStringList{"点赞和评论", "举报"});
    menu.attachUnreadWithItem("点赞和评论", QVariant::fromValue(code().pn_chatmenu_zelta_review()));
    platform::Button* item = menu.itemButtonWithItem("点赞和评论");
    ASSERT_NE(item, nullptr);
    const auto dots = item->findChildren<UnreadView*>();
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(dots[0]->unreadObj().identifier, "pn_chatmenu_zelta_review");
    // isHidden() reads the dot's own state. The menu is never shown here, so isVisible() would be
    // false even for an unread dot.
    EXPECT_FALSE(dots[0]->isHidden());

    code().pn_chatmenu_zelta_review().read();
    EXPECT_TRUE(dots[0]->isHidden());
    EXPECT_EQ(code().pn_chatmenu().unreadCount(), 0);
}

TEST(RedDots, AUidThatIsNotAnIdNamesNoFile) {
    for (const QString& uid : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("")}) {
        UnreadCenter::shared().loadWithUid(uid);
        // An empty path stops everything after it: no markers load, not even the default chains,
        // and save() returns false instead of writing.
        EXPECT_TRUE(configuration().unreadPath().isEmpty()) << uid.toStdString();
        EXPECT_TRUE(configuration().findAll().isEmpty());
        EXPECT_FALSE(configuration().save());
    }
    // These are places where a file could land if the uid were pasted into the name as it stands,
    // the way fileOf() does it.
    EXPECT_FALSE(QFile::exists(platform::Paths::caches() + "/UnreadConfiguration_.json"));
    EXPECT_FALSE(QFile::exists(platform::Paths::caches() + "/x.json"));
    EXPECT_FALSE(QFile::exists(UnreadConfiguration::folderPath() + "/../UnreadConfiguration_../x.json"));
}

}  // namespace
