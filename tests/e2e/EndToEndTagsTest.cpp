// The tag logic between app processes, driven from the tag management screen: hobbies one user
// adds reach another's fetch, a removal reaches the other's table by push alone, and an add
// past the server's limit shows its refusal and stores nothing. (The need switch's way to the
// server is in EndToEndOwnTagsTest.)
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using e2e::uidOf;
using EndToEndTagsTest = e2e::EndToEndFixture;

QStringList own(const QVariantMap& page) { return page.value(QStringLiteral("own")).toStringList(); }

QVariantMap pageWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
    return answerOf(d, QStringLiteral("owntags-report"), QStringLiteral("owntags_page"), done);
}

void addByScreen(DriverProcess& d, const QString& name) {
    d.command(QStringLiteral("owntags-type ") + name);
    d.command(QStringLiteral("owntags-add"));
}

TEST_F(EndToEndTagsTest, HobbyChangesReachAnotherUserAndTheLimitStoresNothing) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    one.command(QStringLiteral("owntags-open 1"));
    addByScreen(one, QStringLiteral("足球"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList{"足球"}; });
    addByScreen(one, QStringLiteral("摄影"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList({"足球", "摄影"}); });

    QVariantMap fetched = answerOf(two, QStringLiteral("tags-fetch %1 1").arg(uidOf(1)), QStringLiteral("tags_fetched"));
    QStringList names = fetched.value(QStringLiteral("names")).toStringList();
    names.sort();
    EXPECT_EQ(names, QStringList({"摄影", "足球"}));

    one.command(QStringLiteral("owntags-hold 摄影"));
    pageWhen(one, [](const QVariantMap& p) { return !p.value(QStringLiteral("removing")).toStringList().isEmpty(); });
    one.command(QStringLiteral("owntags-remove 摄影"));
    pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList{"足球"}; });
    // No fetch on 2's side: the push alone changes the table its screens draw from.
    const QVariantMap shown = answerOf(two, QStringLiteral("tags-show %1 1").arg(uidOf(1)), QStringLiteral("tags_shown"),
                                       [](const QVariantMap& s) { return s.value(QStringLiteral("line")) == QStringLiteral("足球"); });
    EXPECT_EQ(shown.value(QStringLiteral("title")).toString(), QStringLiteral("兴趣爱好"));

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
    one.command(QStringLiteral("owntags-open 1"));
    QStringList reopened = own(pageWhen(one, [&](const QVariantMap& p) { return own(p).size() == expected.size(); }));
    reopened.sort();
    expected.sort();
    EXPECT_EQ(reopened, expected) << "the table holds ten";
    fetched = answerOf(two, QStringLiteral("tags-fetch %1 1").arg(uidOf(1)), QStringLiteral("tags_fetched"));
    EXPECT_EQ(fetched.value(QStringLiteral("names")).toStringList().size(), 10);
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
}

}  // namespace
