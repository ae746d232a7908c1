// Opening an organisation's chat screen to its first page shown, on an organisation of 100,000
// stored messages beside one of 100, in the same run. The page request reads the stored page
// of the organisation chat table and posts it as the server client does for a stored page, so
// that the figures measure the screen and the store, not the network. Prints the ratio (goal:
// within 1.2x).
#include <benchmark/benchmark.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ScreenBench.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

#include "basescreens/ChatScreenServices.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationChat_View.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/ChatTables.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "features/InputBar/UIChatToolbar.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"
#include "../tests/support/RecordSeeds.h"

namespace {

// The limit given to the store for a page. Both organisations hold more than 20 messages, so
// neither open is spared rows by its organisation running short.
constexpr int kOrgPageSize = 20;
const QString kOrgBenchMe = QStringLiteral("10001");

// Stores the organisation and the signed-in user's membership first, then count messages under its
// id. The store has to be open before this is called.
void fillOrganization(const QString& orgId, int count) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", orgId}, {"org_name", "组织" + orgId}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kOrgBenchMe}, {"org_user_level", 100}}, orgId);
    auto db = DB::getInstance();
    // One transaction goes round the whole loop, so that 100,000 inserts are not committed one by
    // one. A failure in it is reported under the step's name.
    benchsupport::require(db->beginTransaction(), "BEGIN");
    for (int i = 0; i < count; ++i) {
        // Ids, sequence numbers and times all rise with i: for "big", i = 7 gives id big-7,
        // sequence 8 and a time 7 × 60000 after the first. Every fifth message, from i = 0, is
        // marked as the user's own.
        MessagePtr m = testsupport::MessageSeed{.messageId = QStringLiteral("%1-%2").arg(orgId).arg(i),
                                                .messageSeq = i + 1,
                                                .conversationId = orgId,
                                                .isMyMessage = i % 5 == 0,
                                                .textContent = QStringLiteral("第 %1 条：下午三点全体会议，请各部门负责人准时参加").arg(i),
                                                .msgTimestamp = 1700000000000.0 + double(i) * 60000.0}.make();
        m->communicateType = Message::kCommunicateOrganization;
        // Fifty senders take turns, 20000 to 20049: message 123 comes from 20023.
        m->memberUid = QString::number(20000 + i % 50);
        benchsupport::require(OrgMemberChat::insertOrgMemberMessageIntoDB(*m), "store a message");
    }
    benchsupport::require(db->commit(), "COMMIT");
}

void postStoredOrgPage(const QString& orgId, const ChatPageKey& before) {
    const QList<MessagePtr> rows = OrgMemberChat::getOrganizationMessagesByOrgId(orgId, before, kOrgPageSize);
    // The payload is a map of one entry, the rows, whose key tells whether the page came back
    // short: 20 rows go under "0", 19 or none under "1". The last map names the conversation and
    // its kind.
    platform::NotificationCenter::defaultCenter().post(
        GroupChatModel::kPageNotice,
        QVariantMap{{rows.size() < kOrgPageSize ? QStringLiteral("1") : QStringLiteral("0"), QVariant::fromValue(rows)}},
        {{GroupChatModel::kPageIdKey, orgId}, {GroupChatModel::kPageKindKey, Message::kCommunicateOrganization}});
}

// Push to the first page shown, then pop.
qint64 timeOpen(platform::NavigationController* nav, const QString& orgId) {
    // Hands over two steps: one makes the screen with its organisation already set, the other
    // tells whether the first page is shown. main takes a negative result as an open that failed.
    return benchsupport::timePushed(
        nav,
        [&] {
            auto* screen = new OrganizationChat_VC;
            screen->setOrganization(CD_OrganizationManager::getOrganizationByOrgId(orgId));
            return screen;
        },
        [](OrganizationChat_VC* screen) {
            // The view, the chat controller and its model may each still be null while the screen
            // comes up; that counts as not shown yet.
            ChatViewController* chat = screen->viewChat() ? screen->viewChat()->chat() : nullptr;
            return chat && chat->model() && !chat->model()->messages().isEmpty();
        });
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before QApplication, because Qt picks its platform plugin in that constructor.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kOrgBenchMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    UIChatToolbar::installFactory();
    // Has to be in place before the first screen opens. The two unnamed integers are ignored, so
    // the page length is kOrgPageSize whatever the caller asks for.
    ChatScreenServices::shared().requestPage = [](const QString& id, int, int, const ChatPageKey& before) {
        postStoredOrgPage(id, before);
    };

    benchsupport::runBenchmarks(argc, argv);

    // No ids are passed to bigAndSmallOpens below, so the ones it hands to timeOpen have to be
    // these two.
    fillOrganization(QStringLiteral("big"), 100000);
    fillOrganization(QStringLiteral("small"), 100);

    benchsupport::NavigationWindow screens;
    const auto [big, small] = benchsupport::bigAndSmallOpens(screens.nav, timeOpen);
    // Stops before the ratio is printed, since a negative time would make it meaningless.
    if (big < 0 || small < 0) {
        std::printf("an organisation chat opened without its first page\n");
        return 1;
    }
    printTimesAndRatio("open to the first page, 100,000 stored", big,
                       "open to the first page, 100 stored", small,
                       "open ratio 100,000 / 100", "1.2 or less");
    return 0;
}
