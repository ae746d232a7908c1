// The publish settings and their header row and option row: what the record, the confirmation
// and the descriptions say for each choice, and when the lower organisations come late or never.
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "AnnouncementTestSupport.h"
#include "features/AnnouncementCompose/AnnmentBuildRadio_Cell.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/AnnouncementCompose/Announce_SettingView.h"
#include "features/Contacts/OrganizationChoose_Cell.h"
#include "stores/CD_Organization.h"
#include "TestHelpers.h"
#include "uikit/PNSwitch.h"
#include "RenderChecks.h"
#include "uikit/UITableViewEx.h"
#include "ui/Window.h"

namespace {

// The lower organisation lookup is replaced by one that only files its answer callback in asks, so
// a test decides when the organisations arrive, that the lookup fails (std::nullopt) or that it
// stays open. Tests take callbacks off the front, which makes asks.size() the number of requests
// not yet answered.
class PublishSettings : public anntest::SignedIn {
protected:
    testsupport::VirtualClock clock;
    QList<std::function<void(std::optional<Announce_SettingView::Organizations>)>> asks;

    void SetUp() override {
        SignedIn::SetUp();
        // The lookup is static and shared by all settings views. It has to be in place before a
        // view is built, because building one already sends a request.
        Announce_SettingView::setSubordinateLookup(
            [this](const QString&, const QString&, auto answer) { asks << answer; });
    }
    void TearDown() override {
        // The installed lambda captures the fixture. Clearing it here keeps the static from
        // calling into a destroyed test object.
        Announce_SettingView::setSubordinateLookup({});
        SignedIn::TearDown();
    }
    // The lower organisations in the server's order.
    Announce_SettingView::Organizations lower(const QStringList& ids) {
        // Each organisation is saved in the store and the stored record is handed back, in the
        // order of ids: {"o9", "o3"} gives 组织o9, then 组织o3.
        Announce_SettingView::Organizations out;
        for (const QString& id : ids) out << CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", "组织" + id}});
        return out;
    }
    std::unique_ptr<Announce_SettingView> view(int smsType = 1, bool relay = false) {
        return std::unique_ptr<Announce_SettingView>(
            relay ? Announce_SettingView::initExcludeSettingWithOrgId("o1", 400, smsType)
                  : Announce_SettingView::initWithOrgId("o1", 400, smsType));
    }
};

}  // namespace

TEST_F(PublishSettings, DefaultsAreBuiltAtOnceAndSurviveAFailedLowerList) {
    auto v = view();
    // Checked before asks is touched: rows, summary and record must not wait for the lookup, or a
    // slow server would leave the settings empty.
    EXPECT_FALSE(v->tableItems().isEmpty());  // built before the lower organisations answer
    const QString summary = "默认发送给所有成员，不发送短信，永久有效，发布到本组织";
    EXPECT_EQ(v->summaryText(), summary);
    EXPECT_EQ(v->settingDesc()->text(), summary);
    ASSERT_EQ(asks.size(), 1);
    asks.takeFirst()(std::nullopt);
    const AnnmentSubmitData& d = v->submitData();
    // Three create types turn up in these tests: 3 for the own organisation alone, 1 once lower
    // organisations are picked singly, 2 for all lower ones. is_contain_this_org is 1 with the own
    // organisation and 2 without it, so it must not be read as a 0/1 flag.
    EXPECT_EQ(d.org_notice_create_type, 3);
    EXPECT_EQ(d.is_contain_this_org, 1);
    EXPECT_EQ(d.be_overdue_time, 0);
    EXPECT_EQ(d.subordinate_immediate_org_ids, "");
    EXPECT_EQ(d.toLevels, (QList<int>{400, 300, 200, 100}));
    EXPECT_EQ(d.customAlertText, "该条公告将发布到本组织，确认发送？");
    EXPECT_EQ(v->errorString(), "");
    // Opening "发布到" asks again, and the answer joins the section in the server's order.
    v->sendToHeader()->sendActions(platform::ControlEventFlag::TouchUpInside);
    // The first request was already taken, so a size of 1 means that opening the section sent a
    // new one after the failure.
    ASSERT_EQ(asks.size(), 1);
    asks.takeFirst()(lower({"o9", "o3", "o5"}));
    // The ids are deliberately out of alphabetical order, so sorting them anywhere on the way
    // would show here.
    EXPECT_EQ(v->lowerOrganizationIds(), (QStringList{"o9", "o3", "o5"}));
    ASSERT_TRUE(v->lowerRow("o3"));
    EXPECT_EQ(v->lowerRow("o3")->nameLbl()->text(), "组织o3");
    EXPECT_FALSE(v->lowerRow("o3")->chosen());
}

TEST_F(PublishSettings, ATapOnTheDimmedAreaBelowAShortOpenViewClosesIt) {
    auto v = view();
    // A single lower organisation keeps the rows shorter than the table. The ASSERT_LT below
    // guards this, since without free space the tap would land on a row instead.
    asks.takeFirst()(lower({"o9"}));
    int reports = 0;
    v->chosenSettingAction = [&](Announce_SettingView*) { ++reports; };
    v->show();
    v->setSelectedSettingView(true);
    ASSERT_EQ(v->height(), 400);
    auto* table = v->tableView();
    const double content = table->contentSize().height();
    ASSERT_LT(content, table->height());
    // Below the rows: closed to the summary row, and the owner hears of it.
    const int before = reports;
    // The tap lands 20 points below the last row: with rows 300 high, at y 320. Reports are
    // compared with the count taken just before, so those made while opening don't matter.
    testsupport::tap(table, QPoint(table->width() / 2, int(content) + 20));
    EXPECT_FALSE(v->selectedSettingView());
    EXPECT_EQ(v->height(), int(Announce_SettingView::kSummaryHeight));
    EXPECT_EQ(reports, before + 1);
}

TEST_F(PublishSettings, MemberLevels) {
    struct Case {
        QStringList taps;
        QList<int> levels;
        QString description;
        QString error;
    };
    // Levels start as 400, 300, 200, 100. A tap removes a chosen level and appends an unchosen
    // one, so two taps on 主管 move 400 to the end; the description still says all members, as it
    // does not depend on order. With no level left, description and error are the same text.
    const QList<Case> cases{
        {{"主管", "主管"}, {300, 200, 100, 400}, "默认发送给所有成员", ""},
        {{"协管"}, {400, 200, 100}, "发送给主管、VIP、普通成员", ""},
        {{"主管", "协管", "VIP", "普通成员"}, {}, "请选择要发送给的成员", "请选择要发送给的成员"},
    };
    for (const Case& c : cases) {
        // Taps add up on a view, so each case gets a new one. Its lookup stays unanswered, which
        // the levels do not need.
        auto v = view();
        for (const QString& t : c.taps) v->tapLevel(t);
        EXPECT_EQ(v->submitData().toLevels, c.levels) << c.description.toStdString();
        EXPECT_EQ(v->sendForHeader()->describeLbl()->text(), c.description);
        EXPECT_EQ(v->errorString(), c.error);
    }
}

// One view runs through the whole sequence, and each step builds on the choices the step before
// left behind. Moving a block changes what the later ones expect.
TEST_F(PublishSettings, PublishTargets) {
    auto v = view();
    asks.takeFirst()(lower({"o9", "o3", "o5"}));
    v->sendToHeader()->sendActions(platform::ControlEventFlag::TouchUpInside);
    // Own and every lower one chosen one by one: "直属下级组织" follows; dropping one clears it.
    for (const QString& id : QStringList{"o9", "o3", "o5"}) v->tapLowerOrganization(id);
    EXPECT_TRUE(v->directLowerChosen());
    // A copy, not a reference, so it has to be fetched again after further taps.
    AnnmentSubmitData d = v->submitData();
    EXPECT_EQ(d.org_notice_create_type, 1);
    EXPECT_EQ(d.is_contain_this_org, 1);
    EXPECT_EQ(d.subordinate_immediate_org_ids, "o9,o3,o5");
    EXPECT_EQ(d.customAlertText, "该条公告将发布到本组织及3个直属下级组织，确认发送？");
    EXPECT_EQ(v->sendToHeader()->describeLbl()->text(), "发布到本组织,直属下级组织");
    // With o3 dropped the group name no longer fits, and the description falls back to the single
    // names that remain, o9 and o5, in the server's order.
    v->tapLowerOrganization("o3");
    EXPECT_FALSE(v->directLowerChosen());
    EXPECT_EQ(v->sendToDescription(), "发布到本组织,组织o9,组织o5");

    // Only all lower organisations; turning it off clears every lower choice.
    v->tapOwnOrganization();
    v->tapAllLower();
    d = v->submitData();
    EXPECT_EQ(d.org_notice_create_type, 2);
    EXPECT_EQ(d.is_contain_this_org, 2);
    EXPECT_EQ(d.customAlertText, "该条公告将发布到所有下级组织，确认发送？");
    EXPECT_EQ(v->sendToDescription(), "发布到所有下级组织");
    EXPECT_FALSE(v->targetRow(QStringLiteral("直属下级组织"))->isEnabled());
    v->tapAllLower();
    // Turning all lower organisations off does not bring back o9 and o5, chosen before it was
    // turned on. The own organisation is off as well, so no target is left and the error appears.
    EXPECT_FALSE(v->directLowerChosen());
    for (const QString& id : QStringList{"o9", "o3", "o5"}) EXPECT_FALSE(v->lowerOrganizationChosen(id));
    EXPECT_EQ(v->sendToDescription(), "请选择要发布到的组织");
    EXPECT_EQ(v->errorString(), "请选择要发布到的组织");

    // Every check row of "发送给" and "发布到" shows its name beside its mark, as drawn in a
    // window tall enough for all of them.
    v->tapOwnOrganization();
    v->sendForHeader()->sendActions(platform::ControlEventFlag::TouchUpInside);
    platform::Window window;
    window.resize(375, 1400);
    v->setParent(&window);
    v->resize(375, 1400);
    window.show();
    // Qt hides a widget when its parent changes, so the view must be shown again even though its
    // window already is.
    v->show();
    QApplication::processEvents();
    QStringList rows;
    for (const auto& section : v->tableItems())
        for (const auto& cell : section->cells())
            if (auto* radio = qobject_cast<AnnmentBuildRadio_Cell*>(cell->cellView())) rows << radio->text();
    // Only the member level rows are found directly among the table's cells. The target rows are
    // therefore fetched through targetRow() in the loop below.
    EXPECT_EQ(rows, Announce_SettingView::kLevelNames);
    for (const QString& name : rows + QStringList{"本组织", "所有下级组织", "直属下级组织"}) {
        AnnmentBuildRadio_Cell* row = nullptr;
        for (const auto& section : v->tableItems())
            for (const auto& cell : section->cells())
                if (auto* radio = qobject_cast<AnnmentBuildRadio_Cell*>(cell->cellView()); radio && radio->text() == name)
                    row = radio;
        if (!row) row = v->targetRow(name);
        ASSERT_TRUE(row) << name.toStdString();
        ASSERT_TRUE(row->isVisible()) << name.toStdString();
        EXPECT_EQ(row->nameLbl()->text(), name);
        // With whole pixels this means at least as wide as the text: a name 42 wide needs a label
        // wider than 41.
        EXPECT_GT(row->nameLbl()->width(), row->nameLbl()->fontMetrics().horizontalAdvance(name) - 1) << name.toStdString();
        EXPECT_EQ(rendercheck::clippedTexts(row), QStringList()) << name.toStdString();
    }
    // The window is declared after the view and so destroyed first, taking its children along.
    // Detaching the view leaves it to its unique_ptr alone and avoids a double delete.
    v->setParent(nullptr);
}

TEST_F(PublishSettings, SmsAndExpiry) {
    auto sms = view(Announce_SettingView::kSmsAnnouncement);
    EXPECT_EQ(sms->smsDescription(), "默认仅向离线成员发送短信");
    EXPECT_FALSE(sms->submitData().isSmsNotifyAllUsers);
    EXPECT_TRUE(sms->submitData().customAlertText.startsWith("该条短信公告将发布到"));

    auto v = view(Announce_SettingView::kOptionalSms);
    // This form of setOn also reports the change, as the header test below counts, so the section
    // reacts as it would to a finger on the switch.
    v->smsHeader()->accessorySwitch()->setOn(true, false, true);
    ASSERT_EQ(v->smsCells().size(), 2);
    // Index 1 is the offline members' mode and chosen first; index 0, tapped below, sends to
    // everyone.
    EXPECT_TRUE(v->smsCells()[1]->chosen());
    EXPECT_EQ(v->smsHeader()->describeLbl()->text(), "仅向离线成员发送短信");
    v->tapSmsMode(0);
    EXPECT_TRUE(v->submitData().isSmsNotifyAllUsers);

    // The expiry: a day from construction, refused once it has passed.
    const qint64 built = clock.nowMs();
    v->timeHeader()->accessorySwitch()->setOn(true, false, true);
    EXPECT_EQ(v->submitData().be_overdue_time, double(built + 86'400'000));
    EXPECT_EQ(v->errorString(), "");
    // One minute past the day. The same view changes from no error to the expiry error with no
    // further input, so the check compares with the clock whenever it is asked.
    clock.advance(86'400'000 + 60'000);
    EXPECT_EQ(v->errorString(), Announce_SettingView::kPastExpiryText);

    // The relay variant: no SMS section, "发布到" open.
    auto relay = view(1, true);
    // A relay has no SMS header at all, so callers must expect nullptr here. Its target rows exist
    // without a tap on the section header.
    EXPECT_EQ(relay->smsHeader(), nullptr);
    EXPECT_TRUE(relay->sendToHeader()->isSelected());
    EXPECT_TRUE(relay->targetRow("本组织"));
}

TEST(AnnouncementHeaderViewTest, SwitchAndArrow) {
    AnnouncementHeaderView header(QRectF(0, 0, 375, 50));
    int taps = 0, changes = 0;
    header.onTouchUpInside([&] { ++taps; });
    header.onValueChanged([&] { ++changes; });
    EXPECT_EQ(header.accessorySwitch(), nullptr);
    header.setSelected(true);
    header.setSelected(false);
    EXPECT_EQ(header.arrowTurns(), 0);
    header.setAccessoryType(AnnouncementHeaderView::kSwitch);
    PNSwitch* sw = header.accessorySwitch();
    header.setAccessoryType(AnnouncementHeaderView::kSwitch);
    // Setting the same accessory type again must keep the switch object, or its state and the
    // pointer held in sw would be lost.
    EXPECT_EQ(header.accessorySwitch(), sw);
    header.show();
    testsupport::tap(&header, QPoint(40, 25));
    // The same point is tapped again once the switch is on, so the switch state alone decides
    // whether the header reports the tap.
    EXPECT_EQ(taps, 0);  // the switch is off
    sw->setOn(true, false, true);
    EXPECT_EQ(changes, 1);
    testsupport::tap(&header, QPoint(40, 25));
    EXPECT_EQ(taps, 1);

    AnnmentBuildRadio_Cell cell;
    EXPECT_EQ(cell.markGlyph(), AnnmentBuildRadio_Cell::kUnchosenGlyph);
    cell.setChosen(true);
    EXPECT_EQ(cell.markGlyph(), AnnmentBuildRadio_Cell::kChosenGlyph);
}
