/*
 * Checks the five colour skins value by value, and how the shared theme is switched, previewed,
 * restored, saved and announced. Member values are compared by index with a table, so the member
 * list and the table have to keep the same order. The fixture listens for the style-changed
 * notification, and tests compare its counters with the current theme and the saved setting. Each
 * test begins with the shared theme reloaded and expects no saved style.
 */
#include <gtest/gtest.h>

#include <QtCore/QHash>

#include "ThemeTable.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace {

class ThemeTest : public testing::Test {
protected:
    void SetUp() override {
        // Drops the theme left by an earlier test, so the next call to PNColor::c() reads the
        // saved style afresh.
        PNColor::reloadShared();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kNotifyColorStyleChanged), [this](const platform::Notification&) {
                ++posts;
                // Samples the flag while the notification is being delivered. That moment matters:
                // a restore still reports a temporary theme here, although the flag is clear once
                // the call has returned.
                postedTemp.append(PNColor::c()->isTempStyle());
            });
    }
    void TearDown() override {
        // The callback captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        PNColor::reloadShared();
    }
    // Asks whether the key exists, since 0 is itself a valid style and the number alone could not
    // show that nothing was saved.
    static bool saved() { return platform::UserDefaults::standard().contains(QString::fromLatin1(kLocal_ColorStyle)); }
    static qint64 savedStyle() {
        return platform::UserDefaults::standard().integerForKey(QString::fromLatin1(kLocal_ColorStyle));
    }

    int posts = 0;
    QList<bool> postedTemp;
};

using Getter = const QString& (PNColor::*)() const;

// Expands the theme's own member macro into name and getter pairs. Both halves come from one
// token, so a name cannot be paired with another member's getter, and the list follows the macro's
// order.
QList<std::pair<QString, Getter>> members() {
    QList<std::pair<QString, Getter>> list;
#define PN_LIST_MEMBER(name, Name) list.append({QStringLiteral(#name), &PNColor::name});
    PN_COLOR_MEMBERS(PN_LIST_MEMBER)
#undef PN_LIST_MEMBER
    return list;
}

// Reads a table entry in one of three forms. A leading "=" names another member, whose value is
// taken from the same theme; "U+E884" becomes the single character 0xE884; the rest is literal. An
// "=" entry that matches no member falls through and is returned with its "=", so the comparison
// shows it.
QString expected(const ExpectedMember& m, int style, const PNColor& theme) {
    const QString v = QString::fromUtf8(m.values[style]);
    if (v.startsWith(u'=')) {
        for (const auto& [name, getter] : members())
            if (name == v.mid(1)) return (theme.*getter)();
    }
    if (v.startsWith(QLatin1String("U+"))) return QString(QChar(char16_t(v.mid(2).toUInt(nullptr, 16))));
    return v;
}

}  // namespace

TEST_F(ThemeTest, EverySkinHoldsEveryMemberValueInDeclarationOrder) {
    const auto list = members();
    // Has to stop the test on a mismatch, because the loops below index the table by positions in
    // the list.
    ASSERT_EQ(list.size(), int(std::size(kExpectedMembers)));
    for (int style = 0; style < 5; ++style) {
        const auto theme = PNColor::themeWithColorStyle(quint64(style));
        EXPECT_EQ(theme->style(), quint64(style));
        EXPECT_EQ(theme->styleName(), PNColor::allStyleNames().at(style));
        EXPECT_FALSE(theme->isTempStyle());
        for (int i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("style %1 member %2").arg(style).arg(list[i].first).toStdString());
            EXPECT_EQ(list[i].first, QString::fromLatin1(kExpectedMembers[i].name));
            EXPECT_EQ((*theme.*list[i].second)(), expected(kExpectedMembers[i], style, *theme));
        }
    }
}

TEST_F(ThemeTest, AnIndexOutsideTheSkinsGivesOnlyTheBaseMembers) {
    const auto theme = PNColor::themeWithColorStyle(7);
    EXPECT_EQ(PNColor::classNameForStyle(7), QStringLiteral("PNColor"));
    EXPECT_TRUE(theme->styleName().isEmpty());
    const auto list = members();
    for (int i = 0; i < list.size(); ++i) {
        const QString value = (*theme.*list[i].second)();
        // Style 7 has no column, so members marked base are compared with column 0. The text is
        // used as it stands, so a base entry there must be a literal, not an "=" or "U+" form.
        if (kExpectedMembers[i].base) EXPECT_EQ(value, QString::fromUtf8(kExpectedMembers[i].values[0]));
        else EXPECT_TRUE(value.isEmpty()) << kExpectedMembers[i].name;
    }
}

TEST_F(ThemeTest, StyleNamesAndClassNames) {
    EXPECT_EQ(PNColor::allStyleNames(),
              QStringList({"经典黑", "清新绿", "天空蓝", "高贵红", "琉璃蓝"}));
    EXPECT_EQ(PNColor::styleForStyleName(QStringLiteral("天空蓝")), 2u);
    // An unknown name gives 0, the same answer as the first skin's name, so callers cannot tell
    // the two apart.
    EXPECT_EQ(PNColor::styleForStyleName(QStringLiteral("nothing")), 0u);
    // Class names count from 1 while styles count from 0.
    EXPECT_EQ(PNColor::classNameForStyle(0), QStringLiteral("PNColor_1"));
    EXPECT_EQ(PNColor::classNameForStyle(4), QStringLiteral("PNColor_5"));
}

TEST_F(ThemeTest, FirstStartIsTheClassicSkin) {
    const auto theme = PNColor::c();
    EXPECT_EQ(theme->style(), 0u);
    EXPECT_EQ(theme->styleName(), QStringLiteral("经典黑"));
    EXPECT_EQ(theme->pn_common(), QStringLiteral("#45c01a"));
    EXPECT_EQ(theme->pn_navbar_bg(), QStringLiteral("#22292C"));
    // Repeated calls return the same theme object until the style changes.
    EXPECT_EQ(PNColor::c(), theme);
}

TEST_F(ThemeTest, TheSavedStyleIsReadOnFirstUse) {
    // Works because the fixture has just reloaded and nothing has asked for the theme yet; the
    // setting is read at the first PNColor::c().
    platform::UserDefaults::standard().setInteger(3, QString::fromLatin1(kLocal_ColorStyle));
    EXPECT_EQ(PNColor::c()->style(), 3u);
    EXPECT_EQ(PNColor::c()->pn_common(), QStringLiteral("#d9213c"));
}

TEST_F(ThemeTest, ChangeStyleSavesReplacesAndPostsOnce) {
    const auto before = PNColor::c();
    PNColor::changeStyle(2);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(savedStyle(), 2);
    EXPECT_EQ(PNColor::c()->style(), 2u);
    EXPECT_FALSE(PNColor::c()->isTempStyle());
    // A caller holding the old theme keeps its colours.
    EXPECT_EQ(before->style(), 0u);
    EXPECT_EQ(before->pn_common(), QStringLiteral("#45c01a"));

    // Choosing the style already in use is a no-op, so the count stays at one.
    PNColor::changeStyle(2);
    EXPECT_EQ(posts, 1);
}

TEST_F(ThemeTest, ChangeToTheCurrentPreviewSavesNothing) {
    PNColor::setTempStyle(1);
    ASSERT_EQ(posts, 1);
    // The preview already has style 1, and the check for a change looks at the style alone. The
    // call therefore returns without saving, and the theme stays temporary.
    PNColor::changeStyle(1);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(saved());
    EXPECT_TRUE(PNColor::c()->isTempStyle());
}

TEST_F(ThemeTest, PreviewThenRestore) {
    PNColor::setTempStyle(1);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(PNColor::c()->style(), 1u);
    EXPECT_TRUE(PNColor::c()->isTempStyle());
    EXPECT_FALSE(saved());

    PNColor::setTempStyle(1);  // already current: nothing
    EXPECT_EQ(posts, 1);

    // With nothing saved, restoring goes back to style 0 and posts once more.
    PNColor::restoreDefaultStyle();
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(postedTemp, QList<bool>({true, true}));  // the restore is posted as temporary
    EXPECT_EQ(PNColor::c()->style(), 0u);
    EXPECT_FALSE(PNColor::c()->isTempStyle());

    PNColor::restoreDefaultStyle();  // no preview active
    EXPECT_EQ(posts, 2);
}

// The live theme is what listens for the request, so one is created before posting. The posted
// number is the style to change to.
TEST_F(ThemeTest, ChangeRequestNotificationActsLikeChangeStyle) {
    (void)PNColor::c();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNotifyChangeColorStyle), 3);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(PNColor::c()->style(), 3u);
    EXPECT_EQ(savedStyle(), 3);
    // Released themes stop listening.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(QString::fromLatin1(kNotifyChangeColorStyle)), 1);
}

TEST_F(ThemeTest, BubbleColoursAndImageNamesFollowTheSkin) {
    const QColor grey = QColor::fromRgbF(13 / 255.f, 13 / 255.f, 13 / 255.f);
    for (quint64 style = 0; style < 5; ++style) {
        PNColor::changeStyle(style);
        EXPECT_EQ(PNStyleImageHelper::bubbleTextColor(5, true), grey) << style;
        EXPECT_EQ(PNStyleImageHelper::bubbleTextColor(1, false), grey) << style;
        // White is expected in one case only: style 2 with arguments 1 and true. With 5 in place
        // of 1, or with false, the text stays grey.
        EXPECT_EQ(PNStyleImageHelper::bubbleTextColor(1, true), style == 2 ? QColor(Qt::white) : grey) << style;
        EXPECT_EQ(PNStyleImageHelper::bubbleMineImageName(), QStringLiteral("bubbleMine_%1.png").arg(style));
        EXPECT_EQ(PNStyleImageHelper::bubbleMineAudioImageName(), QStringLiteral("bubbleMineAudio_%1.png").arg(style));
    }
    PNColor::changeStyle(1);
    // The argument supplies the last digit, and the skin picks the digit before it: 0 for style 1,
    // 1 for style 3.
    EXPECT_EQ(PNStyleImageHelper::bubbleMineAudioImageName(2), QStringLiteral("audioPlayMine02.png"));
    PNColor::changeStyle(3);
    EXPECT_EQ(PNStyleImageHelper::bubbleMineAudioImageName(2), QStringLiteral("audioPlayMine12.png"));
}
