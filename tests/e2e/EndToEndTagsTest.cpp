// The tag logic between app processes, driven from the tag management screen: hobbies one user
// adds reach another's page of him, a removal reaches what that page first draws (the local
// table) by push alone, and an add past the server's limit shows its refusal and stores
// nothing. (The need switch's way to the server is in EndToEndOwnTagsTest.)
#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using EndToEndTagsTest = e2e::EndToEndFixture;

QStringList own(const QVariantMap& page) { return page.value(QStringLiteral("own")).toStringList(); }

QVariantMap pageWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
    return answerOf(d, QStringLiteral("owntags-report"), QStringLiteral("owntags_page"), done);
}

const QString kOneShownName = QStringLiteral("王建国");

// The driver's "error" texts, for failure messages.
std::string errorsOf(const DriverProcess& d) {
    QStringList texts;
    for (const QVariantMap& e : d.events)
        if (e.value(QStringLiteral("event")) == QLatin1String("error")) texts << e.value(QStringLiteral("text")).toString();
    return texts.join(QStringLiteral("; ")).toStdString();
}

// 2 opens 1's page through the screens; what it shows once the server's answer for 1 redrew it.
QVariantMap profileWhen(DriverProcess& two, const std::function<bool(const QVariantMap&)>& done) {
    two.command(QStringLiteral("tags-profile ") + kOneShownName);
    return answerOf(two, QStringLiteral("tags-profile-shown"), QStringLiteral("tags_profile"), done);
}

void addByScreen(DriverProcess& d, const QString& name) {
    d.command(QStringLiteral("owntags-type ") + name);
    d.command(QStringLiteral("owntags-add"));
}

TEST_F(EndToEndTagsTest, HobbyChangesReachAnotherUserAndTheLimitStoresNothing) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    one.command(QStringLiteral("owntags-open"));
    addByScreen(one, QStringLiteral("足球"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList{"足球"}; });
    addByScreen(one, QStringLiteral("摄影"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList({"足球", "摄影"}); });

    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    const QVariantMap fetched =
        profileWhen(two, [&](const QVariantMap& p) { return sorted(e2e::profileTags(p)) == QStringList({"摄影", "足球"}); });
    EXPECT_EQ(sorted(e2e::profileTags(fetched)), QStringList({"摄影", "足球"}));

    const auto hobbyPushes = [&] {
        return two.count(QStringLiteral("push"), [](const QVariantMap& e) {
            return e.value(QStringLiteral("type")) == QStringLiteral("notify_user_hobby_relation");
        });
    };
    one.command(QStringLiteral("owntags-hold 摄影"));
    pageWhen(one, [](const QVariantMap& p) { return !p.value(QStringLiteral("removing")).toStringList().isEmpty(); });
    const int pushesBefore = hobbyPushes();
    one.command(QStringLiteral("owntags-remove 摄影"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList{"足球"}; });
    // No fetch on 2's side: once the removal's push came, his page of 1 opened again draws from
    // the table the push changed, before it asks the server.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hobbyPushes() > pushesBefore; }, e2e::kStepMs)) << pushesBefore;
    const int drawn = two.count(QStringLiteral("tags_profile"));
    two.command(QStringLiteral("tags-profile ") + kOneShownName);
    const auto firstDrawn = two.waitForNth(QStringLiteral("tags_profile"), drawn);
    ASSERT_TRUE(firstDrawn) << errorsOf(two);
    EXPECT_EQ(e2e::profileTags(*firstDrawn), QStringList{"足球"}) << "hobby pushes before the removal: " << pushesBefore;
    EXPECT_TRUE(firstDrawn->value(QStringLiteral("sections")).toStringList().contains(QStringLiteral("兴趣爱好")));

    // Up to the server's ten, then the refusal's text; nothing more stored.
    QStringList expected{"足球"};
    for (int i = 1; i <= 9; ++i) {
        const QString name = QStringLiteral("爱好%1").arg(i);
        expected << name;
        addByScreen(one, name);
        pageWhen(one, [&](const QVariantMap& p) { return own(p) == expected; });
    }
    addByScreen(one, QStringLiteral("第十一个"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("alert"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("您已添加的标签数量已达到上限");
    }));
    const QVariantMap page = pageWhen(one, {});
    EXPECT_EQ(own(page), expected);
    EXPECT_EQ(page.value(QStringLiteral("field")).toString(), QStringLiteral("第十一个")) << "the text stays";
    one.command(QStringLiteral("owntags-open"));
    QStringList reopened = own(pageWhen(one, [&](const QVariantMap& p) { return own(p).size() == expected.size(); }));
    reopened.sort();
    expected.sort();
    EXPECT_EQ(reopened, expected) << "the table holds ten";
    const QVariantMap full = profileWhen(two, [](const QVariantMap& p) { return e2e::profileTags(p).size() >= 10; });
    EXPECT_EQ(e2e::profileTags(full).size(), 10);
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
}

}  // namespace
