// The two relay screens: what a person is told when a choice is missing, what reaches the
// server, and how organisations that hold the announcement already are shown.
#include <QtCore/QBuffer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "AnnouncementTestSupport.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Announcement/OrganizationFromDicCell.h"
#include "features/AnnouncementCompose/AnnmentBuildRadio_Cell.h"
#include "features/AnnouncementCompose/Announce_SettingView.h"
#include "features/AnnouncementCompose/AnnouncementRelay_Cell.h"
#include "features/AnnouncementCompose/AnnouncementRelay_TVC.h"
#include "features/AnnouncementCompose/AnnouncementRelay_VC.h"
#include "stores/CD_Organization.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "basescreens/BaseViewController.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;

namespace {

// Both relay screens send to this one route, so the tests script answers and wait for frames under
// the same name.
const QString kRelayRoute = QStringLiteral("api.noticeBoardHandler.relay_org_notice_board_40");

// Puts two recorders in place of the outside world: toasts are collected as text, and the lookup
// of subordinate organisations is held back as a callback. A test therefore decides when, and with
// what, the lookup is answered. Requests still go through the test server of the base fixture.
class RelayScreens : public chattest::ChatTest {
protected:
    // Texts in the order they were shown since the test began. Tests read them with value(i),
    // which gives an empty string when no such toast came, so a missing toast fails the comparison
    // instead of stopping the run.
    QStringList toasts;
    // Callbacks of lookups not yet answered, oldest first. Taking one out and calling it delivers
    // the organisations to the screen that asked.
    QList<std::function<void(std::optional<Announce_SettingView::Organizations>)>> asks;

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        // Both string arguments are ignored: the tests care only that a lookup was made and when
        // its answer arrives.
        Announce_SettingView::setSubordinateLookup([this](const QString&, const QString&, auto answer) { asks << answer; });
    }
    // Both hooks are static and their lambdas capture this fixture, so they must be cleared before
    // it goes; otherwise a later toast or lookup would write into a destroyed object.
    void TearDown() override {
        UINotify::setRecorder({});
        Announce_SettingView::setSubordinateLookup({});
        ChatTest::TearDown();
    }
    // One organisation in the dictionary form the screens take as result, for example id o2 with
    // the name 组织o2. The picture address is left empty, so these rows have no address to load
    // from.
    static QVariantMap entry(const QString& id, bool relayed) {
        return {{"org_id", id}, {"org_name", "组织" + id}, {"org_avatar_breviary_img_url", ""}, {"is_relay_already", relayed}};
    }
    // Confirms the newest alert by calling its callback with the button title, without a click.
    // The asserts return from this helper only, so after a failure here the calling test still
    // runs on.
    static void pressSure() {
        AlertView_Alert* alert = testsupport::lastAlertOf<AlertView_Alert>();
        ASSERT_TRUE(alert && alert->callback());
        alert->callback()("确定", alert);
        // Deletion is left to the event loop, because the callback has only just been handed this
        // same alert.
        alert->deleteLater();
    }
};

}  // namespace

// Takes one screen through its whole life: two refusals before anything is sent, a request that
// fails, and a second attempt refused by the server. The steps build on each other, since each tap
// flips a state that the next step starts from.
TEST_F(RelayScreens, SettingsRelayScreen) {
    auto* screen = new AnnouncementRelay_TVC;
    screen->org_id = "o1";
    screen->org_notice_board_id = "n1";
    screen->result = {entry("o2", true), entry("o3", false)};
    // The ids and the result are set first, because loading the view already triggers the lookup
    // that the next asserts expect.
    screen->loadViewIfNeeded();
    Announce_SettingView* settings = screen->settingView();
    ASSERT_TRUE(settings);
    // Exactly one lookup must be waiting, and its callback is what fills the lower rows further
    // down.
    ASSERT_EQ(asks.size(), 1);
    Announce_SettingView::Organizations lower;
    // The stored organisations carry the same ids as the entries in result. That match is how o2,
    // flagged there as relayed, ends up as a locked row.
    for (const QString& id : QStringList{"o2", "o3"})
        lower << CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", "组织" + id}});
    asks.takeFirst()(lower);
    // Already relayed: "已下发", never chosen.
    auto* served = qobject_cast<AnnouncementRelay_Cell*>(settings->lowerRow("o2"));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->nameLbl()->text(), "组织o2");
    EXPECT_EQ(served->radioBtn()->title(platform::ControlStateFlag::Normal), OrganizationChoose_Cell::kIssuedText);
    EXPECT_FALSE(served->takesTouches());
    ASSERT_TRUE(settings->lowerRow("o3"));
    EXPECT_EQ(settings->lowerRow("o3")->chooseStatus(), OrganizationChoose_Cell::Open);
    // A tap through the settings view has to be refused too, not just touches on the cell.
    settings->tapLowerOrganization("o2");
    EXPECT_FALSE(settings->lowerOrganizationChosen("o2"));

    // Missing choices: a toast, nothing sent.
    settings->tapOwnOrganization();
    // The own organisation starts chosen and no lower one has been picked, so the single tap above
    // leaves no target at all.
    screen->submit();
    EXPECT_EQ(toasts.value(0), "请选择要发布到的组织");
    settings->tapOwnOrganization();
    // The levels start chosen as well. One tap on each clears them all, which gives the toast
    // about members, and the second round of taps further down restores them.
    for (const QString& l : Announce_SettingView::kLevelNames) settings->tapLevel(l);
    screen->submit();
    EXPECT_EQ(toasts.value(1), "请选择要发送给的成员");
    for (const QString& l : Announce_SettingView::kLevelNames) settings->tapLevel(l);

    // Only the lower organisations: type 2, not the own one, no ids; a failure keeps the screen
    // and lets the user try again.
    settings->tapOwnOrganization();
    // The own organisation has just been tapped off, so all lower organisations are now the only
    // target.
    settings->tapAllLower();
    // The answer is scripted before submitting, so it is ready by the time the request reaches the
    // server.
    answer(kRelayRoute, {{"code", 556}, {"error_string", "不行"}});
    screen->submit();
    // With every choice made, submit only asks for confirmation; the request goes out once the
    // alert's callback runs.
    EXPECT_EQ(testsupport::shownAlertMessages().last(), "该条公告将发布到所有下级组织，确认发送？");
    pressSure();
    auto frame = server.waitForFrame(kRelayRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_create_type"), 2);
    EXPECT_EQ(frame->body.value("is_contain_this_org"), 2);
    EXPECT_EQ(frame->body.value("subordinate_immediate_org_ids"), "");
    EXPECT_EQ(frame->body.value("org_notice_board_id"), "n1");
    // The reply arrives asynchronously, so the toast has to be waited for. Only after it does the
    // state of the publish button say anything about recovery.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnouncementRelay_TVC::kFailedText); }));
    EXPECT_TRUE(screen->publishButton()->isEnabled());
    // For an ordinary error code such as 556 the server's own text is kept from the user. The
    // already relayed code below is the case where that text is shown.
    EXPECT_FALSE(toasts.contains("不行"));

    // Every chosen organisation held it already: the server's reason, not a plain failure.
    answer(kRelayRoute, {{"code", AnnouncementManager::kAlreadyRelayedCode}, {"error_string", "该公告已下发到所选组织"}});
    screen->submit();
    pressSure();
    ASSERT_TRUE(server.waitForFrame(kRelayRoute));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("该公告已下发到所选组织"); }));
    // This screen was never pushed onto a navigation controller, so the test deletes it itself.
    delete screen;
}

// The publish-to rows' check boxes, as drawn on the relay screen: the whole box, as tall as
// the organisation rows' boxes below them, and a tap on a row flips its box.
TEST_F(RelayScreens, TheTargetRowsDrawWholeCheckBoxesThatATapFlips) {
    // Measuring drawn pixels needs rows that are really laid out, hence the phone window, the push
    // and a pass after each change. The plain root controller gives the final pop somewhere to
    // return to.
    testsupport::PhoneWindow phone({.root = new BaseViewController});
    auto* nav = phone.nav();
    auto* screen = new AnnouncementRelay_TVC;
    screen->org_id = "o1";
    screen->org_notice_board_id = "n1";
    screen->result = {entry("o3", false)};
    nav->pushViewController(screen, false);
    testsupport::nextPass();
    ASSERT_EQ(asks.size(), 1);
    Announce_SettingView::Organizations lower;
    lower << CD_OrganizationManager::saveWithDictionary({{"org_id", "o3"}, {"org_name", "组织o3"}});
    asks.takeFirst()(lower);
    testsupport::nextPass();
    Announce_SettingView* settings = screen->settingView();

    // The height of the ink of one colour in a widget as drawn, in points.
    const auto inkHeight = [](QWidget* w, const QString& hex) {
        const QImage shot = w->grab().toImage();
        const QColor ink = PNString::color(hex);
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The three channel differences are added up, which lets slightly blended edge
                // pixels count as ink: 13 off in each channel makes 39 and matches, 14 makes 42
                // and does not.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 40) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            }
        return top < 0 ? 0.0 : (bottom - top + 1) / shot.devicePixelRatio();
    };
    OrganizationChoose_Cell* lowerRow = settings->lowerRow("o3");
    ASSERT_TRUE(lowerRow);
    const double boxHeight = inkHeight(lowerRow->radioBtn(), PNColor::c()->pn_btngray_n());
    // Guards the comparisons below. Without a minimum, a box that is not drawn at all would
    // measure 0 on both sides and still count as equal.
    EXPECT_GT(boxHeight, 18);
    for (const QString& text : {QStringLiteral("所有下级组织"), QStringLiteral("直属下级组织")}) {
        AnnmentBuildRadio_Cell* row = settings->targetRow(text);
        ASSERT_TRUE(row) << text.toStdString();
        auto* mark = row->findChild<QLabel*>("markView");
        ASSERT_TRUE(mark);
        EXPECT_FALSE(row->chosen());
        EXPECT_NEAR(inkHeight(mark, PNColor::c()->pn_btngray_n()), boxHeight, 1.5) << text.toStdString();
        // No stray picture over the title on the left.
        for (PNAvatarViewEx* avatar : row->findChildren<PNAvatarViewEx*>())
            EXPECT_FALSE(avatar->isVisible()) << text.toStdString();
    }

    // Unlike the two rows above, this one starts chosen, so its box is measured in the colour of a
    // ticked box first and in the grey one after the click.
    AnnmentBuildRadio_Cell* own = settings->targetRow(QStringLiteral("本组织"));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->chosen());
    QLabel* ownMark = own->findChild<QLabel*>("markView");
    EXPECT_GT(inkHeight(ownMark, PNColor::c()->pn_common()), 18);
    // A real mouse event at the centre of the row, so the row's own event handling is tested and
    // not only the tap method of the settings view.
    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(own->width() / 2, own->height() / 2));
    testsupport::nextPass();
    EXPECT_FALSE(settings->ownOrganizationChosen());
    // The row is looked up again after the pass, so the check also holds if the tap led to new row
    // widgets.
    own = settings->targetRow(QStringLiteral("本组织"));
    EXPECT_FALSE(own->chosen());
    EXPECT_NEAR(inkHeight(own->findChild<QLabel*>("markView"), PNColor::c()->pn_btngray_n()), boxHeight, 1.5);
    nav->popToRootViewController(false);
}

TEST_F(RelayScreens, RelayRowShowsEntryAndLocksWhatHoldsItAlready) {
    // Each case gives the entry, whether the row must count as relayed, and the button title.
    // Touchability and the effect of setChosen are derived from the relayed flag, as its opposite.
    struct Case {
        const char* what;
        QVariantMap entry;
        bool relayed;
        QString buttonText;
    };
    const QList<Case> cases{
        {"not yet relayed: choosable", entry("o3", false), false, ""},
        {"relayed before: 已下发, no touches", entry("o2", true), true, OrganizationChoose_Cell::kIssuedText},
        {"flag missing counts as not relayed", {{"org_id", 7}, {"org_name", "组织o7"}}, false, ""},
    };
    for (const Case& c : cases) {
        AnnouncementRelay_Cell cell;
        cell.setInfo(c.entry);
        // Compared as strings because an id may arrive as a number: the last case passes 7 and the
        // cell must report "7".
        EXPECT_EQ(cell.org_id(), c.entry.value("org_id").toString()) << c.what;
        EXPECT_EQ(cell.nameLbl()->text(), c.entry.value("org_name").toString()) << c.what;
        EXPECT_EQ(cell.is_relay_already(), c.relayed) << c.what;
        EXPECT_EQ(cell.takesTouches(), !c.relayed) << c.what;
        EXPECT_EQ(cell.radioBtn()->title(platform::ControlStateFlag::Normal), c.buttonText) << c.what;
        // A relayed row is never marked, whatever is tapped.
        cell.setChosen(true);
        EXPECT_EQ(cell.chosen(), !c.relayed) << c.what;
    }
}

// Runs the rules behind the levels screen without any widget: entries go in, act plays the taps,
// and confirm yields either a relay to send or the text saying why not.
TEST(RelayChecksTest, Cases) {
    // A fixed moment is handed to confirm, so the expiry case, 60 seconds earlier, is in the past
    // whenever the test runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const auto e = [](const QString& id, bool relayed) {
        return QVariantMap{{"org_id", id}, {"is_relay_already", relayed}};
    };
    // The fields type, ids and own are compared only when error is empty; in the refused cases
    // their zeros and empty strings are mere fillers.
    struct Case {
        const char* what;
        QVariantList entries;
        std::function<void(RelayChecks&)> act;
        QString error;
        int type;
        QString ids;
        int own;
    };
    // Own only gives type 3, all lower gives type 2 without ids, and single rows give type 1 with
    // their ids. Switching the direct organisations on and off again leaves no target, just like
    // touching nothing. Levels start on, since the accepted cases never set them.
    const QList<Case> cases{
        {"nothing touched, own unticked", {e("a", false)}, [](RelayChecks&) {}, RelayChecks::kNobodyText, 0, "", 0},
        {"no level", {e("a", false)}, [](RelayChecks& c) { c.own = true; for (bool& l : c.levels) l = false; },
         RelayChecks::kNoLevelText, 0, "", 0},
        {"past expiry", {}, [now](RelayChecks& c) { c.own = true; c.expiryOn = true; c.expiry = now.addSecs(-60); },
         RelayChecks::kPastText, 0, "", 0},
        {"own only", {}, [](RelayChecks& c) { c.own = true; }, "", 3, "", 1},
        {"all lower", {e("a", false), e("b", true)}, [](RelayChecks& c) { c.toggleAll(); }, "", 2, "", 2},
        {"lower switched off, own unticked", {e("a", false)}, [](RelayChecks& c) { c.toggleDirect(); c.toggleDirect(); },
         RelayChecks::kNobodyText, 0, "", 0},
        {"one chosen of two, one relayed before", {e("a", false), e("b", true), e("c", false)},
         [](RelayChecks& c) { c.toggleRow("c"); }, "", 1, "c", 2},
    };
    for (const Case& c : cases) {
        RelayChecks checks;
        checks.setEntries(c.entries, false);
        c.act(checks);
        QString error;
        const auto relay = checks.confirm(now, &error);
        // An accepted case expects an empty text. QString treats null and empty as equal, so a
        // string that was never written to passes as well.
        EXPECT_EQ(error, c.error) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(relay) << c.what;
            continue;
        }
        ASSERT_TRUE(relay) << c.what;
        EXPECT_EQ(relay->createType, c.type) << c.what;
        EXPECT_EQ(relay->ids, c.ids) << c.what;
        // The value is 1 when the own organisation is included and 2 when it is not.
        EXPECT_EQ(relay->containThisOrg, c.own) << c.what;
    }

    // The last unticked row turns "直属下级组织" on and locks every row; marks follow a success only.
    RelayChecks checks;
    // Here b was relayed before, so just a and c can be ticked. After a there is still c left and
    // direct stays off; after c nothing is left and direct turns on by itself.
    checks.setEntries({e("a", false), e("b", true), e("c", false)}, false);
    checks.toggleRow("a");
    EXPECT_FALSE(checks.direct);
    checks.toggleRow("c");
    EXPECT_TRUE(checks.direct);
    EXPECT_EQ(checks.rowState("a"), 2);
    EXPECT_FALSE(checks.relayed("a"));
    // Takes the ids joined by commas. With a and c marked and b relayed from the start, all three
    // hold the announcement, which is what directRelayedAlready reports.
    checks.markRelayed("a,c");
    EXPECT_TRUE(checks.relayed("a"));
    EXPECT_TRUE(checks.directRelayedAlready());
}

TEST_F(RelayScreens, LevelsScreenShowsWhatIsRelayedAndSendsAfterChecks) {
    auto* screen = new AnnouncementRelay_VC;
    screen->org_id = "o1";
    screen->org_notice_board_id = "n1";
    screen->result = {entry("o2", true), entry("o3", false)};
    screen->loadViewIfNeeded();
    // The entries do not have to be there right after loading. The clock is moved on and the test
    // waits for both, because the table walk and toggleRow below depend on them.
    clock.advance(600);
    ASSERT_TRUE(waitUntil([&] { return screen->checks().entries().size() == 2; }));
    QStringList relayedNames;
    // Looks through every section for organisation cells that contain a label named "relayed" and
    // collects their names. Comparing the whole list shows that o2 has the label and also that o3
    // does not.
    for (const auto& section : screen->table()->tableItems())
        for (const auto& cell : section->cells())
            if (auto* org = qobject_cast<OrganizationFromDicCell*>(cell->cellView());
                org && org->findChild<QLabel*>("relayed"))
                relayedNames << org->lbName()->text();
    EXPECT_EQ(relayedNames, QStringList{"组织o2"});

    // On this screen the own organisation is not ticked at the start, so confirming untouched is
    // refused; the settings screen begins with it chosen.
    screen->confirm();
    EXPECT_EQ(toasts.value(0), RelayChecks::kNobodyText);
    screen->checks().toggleRow("o3");
    answer(kRelayRoute, {{"code", 500}});
    // Once the checks pass, confirm sends straight away: no alert has to be pressed here, in
    // contrast to the settings screen.
    screen->confirm();
    auto frame = server.waitForFrame(kRelayRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("subordinate_immediate_org_ids"), "o3");
    // No level was touched, so all four go out, as a list of numbers from highest to lowest.
    EXPECT_EQ(frame->body.value("to_org_user_levels"), QVariant(QVariantList{400, 300, 200, 100}));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnouncementRelay_VC::kFailedText); }));
    EXPECT_FALSE(screen->checks().relayed("o3"));  // not marked: the server did not take it
    delete screen;
}

// Covers both branches of the picture: an empty address must leave the default alone, and a real
// one must replace it once the download is done.
TEST_F(RelayScreens, OrganizationRowShowsNameAndLoadsItsPicture) {
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image is saved into it; the encoded bytes
    // then land in png.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.onHttp("org7.png", [png](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::raw(png, "image/png"); });
    OrganizationFromDicCell cell;
    // The cache key changes when the label gets different pixmap contents, so comparing it with
    // this starting value tells whether the default is still shown.
    const qint64 before = cell.avatorImageView()->pixmap().cacheKey();
    cell.setInfo({{"org_name", "上海办事处"}, {"org_avatar_breviary_img_url", ""}});
    EXPECT_EQ(cell.lbName()->text(), "上海办事处");
    EXPECT_EQ(cell.avatorImageView()->pixmap().cacheKey(), before);  // no address: the default stays
    cell.setInfo({{"org_name", "上海办事处"},
                  {"org_avatar_breviary_img_url", QString("http://%1:%2/org7.png").arg(server.host()).arg(server.httpPort())}});
    // The picture comes over HTTP from the test server, so the change of key can only be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return cell.avatorImageView()->pixmap().cacheKey() != before; }));
    // PNG loses nothing and the picture has a single colour, so an exact comparison works even if
    // the row scaled it.
    EXPECT_EQ(cell.avatorImageView()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));
}
