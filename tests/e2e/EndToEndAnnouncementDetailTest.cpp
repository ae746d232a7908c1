// The announcement detail across three app processes, users 1 (head of the head organisation),
// 2 (level 300 there) and 14 (level 100 there): 1 publishes to the head organisation; 2
// comments, 14 comments and replies to 2; 1's detail lists both comments and 2's thread shows
// the reply. 1 deletes the announcement while 2's detail is open: 2's next pull closes it with
// "该公告已被删除" and the copy is gone. An expired announcement closes for 14 and stays for 2,
// marked "本公告已过期".
#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;

class EndToEndAnnouncementDetailTest : public e2e::EndToEndFixture {};

QVariantMap detailAsk(DriverProcess& d, const QString& command, const QString& event) {
    return e2e::answerOf(d, command, event);
}

QVariantMap detailStateWhen(DriverProcess& d, const DriverProcess::Match& done) {
    return e2e::answerOf(d, QStringLiteral("annd-state"), QStringLiteral("annd_state"), done);
}

bool detailCopyPresent(DriverProcess& d, const QString& id) {
    return detailAsk(d, "annd-copy 1 " + id, "annd_copy").value("present").toBool();
}

// Whether one of the "name|text" rows shows this text.
bool detailRowShows(const QVariant& rows, const QString& text) {
    for (const QVariant& r : rows.toList())
        if (r.toString().section(QLatin1Char('|'), 1) == text) return true;
    return false;
}

std::string detailDump(const QVariantMap& m) { return QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact).toStdString(); }

const QString kDetailEastSays = QStringLiteral("收到，马上落实");
const QString kDetailMemberSays = QStringLiteral("已传达到每个人");
const QString kDetailMemberReplies = QStringLiteral("好的，辛苦了");

}  // namespace

TEST_F(EndToEndAnnouncementDetailTest, CommentsRepliesDeletionAndExpiry) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    // The one that expires first, so that its few seconds pass while the rest goes on.
    const QVariantMap expiring = detailAsk(head, "annd-publish 1 5000 限时公告", "annd_published");
    ASSERT_EQ(expiring.value("code").toInt(), 200) << detailDump(expiring);
    const QString expiringId = expiring.value("id").toString();
    const QVariantMap sent = detailAsk(head, "annd-publish 1 0 评论公告", "annd_published");
    ASSERT_EQ(sent.value("code").toInt(), 200) << detailDump(sent);
    const QString id = sent.value("id").toString();
    const auto present = [](const QVariantMap& copy) { return copy.value("present").toBool(); };
    for (DriverProcess* d : {&east, &member})
        for (const QString& copy : {id, expiringId}) ASSERT_TRUE(d->ask("annd-copy 1 " + copy, "annd_copy", present));

    // 2 comments, then 14 comments and replies to 2 in 2's thread.
    EXPECT_EQ(detailAsk(east, "annd-open 1 " + id, "annd_state").value("screen"), "detail");
    EXPECT_TRUE(detailAsk(east, "annd-comment " + kDetailEastSays, "annd_sent").value("ok").toBool());
    EXPECT_EQ(detailAsk(member, "annd-open 1 " + id, "annd_state").value("screen"), "detail");
    EXPECT_TRUE(detailAsk(member, "annd-comment " + kDetailMemberSays, "annd_sent").value("ok").toBool());
    QVariantMap state = detailStateWhen(member, [](const QVariantMap& s) {
        return detailRowShows(s.value("comments"), kDetailEastSays) && detailRowShows(s.value("comments"), kDetailMemberSays);
    });
    ASSERT_TRUE(detailRowShows(state.value("comments"), kDetailEastSays)) << detailDump(state);
    state = detailAsk(member, "annd-tap " + kDetailEastSays, "annd_state");
    ASSERT_EQ(state.value("screen"), "thread") << detailDump(state);
    EXPECT_TRUE(detailRowShows(state.value("comments"), kDetailEastSays)) << detailDump(state);
    EXPECT_TRUE(detailAsk(member, "annd-reply " + kDetailMemberReplies, "annd_sent").value("ok").toBool());

    // 1's detail lists both comments.
    detailAsk(head, "annd-open 1 " + id, "annd_state");
    state = detailStateWhen(head, [](const QVariantMap& s) {
        return detailRowShows(s.value("comments"), kDetailEastSays) && detailRowShows(s.value("comments"), kDetailMemberSays);
    });
    EXPECT_TRUE(detailRowShows(state.value("comments"), kDetailEastSays) && detailRowShows(state.value("comments"), kDetailMemberSays))
        << detailDump(state);

    // 2's thread shows 14's reply.
    detailAsk(east, "annd-open 1 " + id, "annd_state");
    detailStateWhen(east, [](const QVariantMap& s) { return detailRowShows(s.value("comments"), kDetailEastSays); });
    state = detailAsk(east, "annd-tap " + kDetailEastSays, "annd_state");
    ASSERT_EQ(state.value("screen"), "thread") << detailDump(state);
    state = detailStateWhen(east, [](const QVariantMap& s) { return detailRowShows(s.value("replies"), kDetailMemberReplies); });
    EXPECT_TRUE(detailRowShows(state.value("replies"), kDetailMemberReplies)) << detailDump(state);

    // 1 deletes while 2's detail is open: 2's next pull closes it, says why, and the copy goes.
    EXPECT_EQ(detailAsk(east, "annd-open 1 " + id, "annd_state").value("screen"), "detail");
    EXPECT_TRUE(detailAsk(head, "annd-delete 1 " + id, "annd_deleted").value("gone").toBool());
    // The pull asks again; the detail's own first fetch may already have met the deletion, in
    // which case the screen is gone before the pull and the pull finds nothing to do.
    east.command("annd-refresh");
    state = detailStateWhen(east, [](const QVariantMap& s) { return s.value("screen") == "none"; });
    EXPECT_EQ(state.value("screen"), "none") << detailDump(state);
    EXPECT_EQ(state.value("alerts").toStringList(), QStringList{"该公告已被删除"}) << detailDump(state);
    EXPECT_FALSE(detailCopyPresent(east, id));

    // Expired (the server keeps time by the wall clock: wait until its expiry has passed).
    const qint64 expires = expiring.value("expires").toLongLong();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > expires; }, 10000));
    const int toastsBefore = member.count("annd_toast", [](const QVariantMap& e) { return e.value("text") == "该公告已过期"; });
    detailAsk(member, "annd-open 1 " + expiringId, "annd_state");
    state = detailStateWhen(member, [](const QVariantMap& s) { return s.value("screen") == "none"; });
    EXPECT_EQ(state.value("screen"), "none") << "closes for a member below level 200: " << detailDump(state);
    EXPECT_GT(member.count("annd_toast", [](const QVariantMap& e) { return e.value("text") == "该公告已过期"; }),
              toastsBefore);

    detailAsk(east, "annd-open 1 " + expiringId, "annd_state");
    state = detailStateWhen(east, [](const QVariantMap& s) { return s.value("texts").toStringList().contains("本公告已过期"); });
    EXPECT_EQ(state.value("screen"), "detail") << detailDump(state);
    EXPECT_TRUE(state.value("texts").toStringList().contains("本公告已过期")) << detailDump(state);
    EXPECT_TRUE(state.value("texts").toStringList().contains("限时公告")) << detailDump(state);
}
