// Opening the one-to-one chat to its first page shown, on a conversation of 100,000 stored
// messages beside one of 100, in the same run; then 50 pulls for older pages in a row, the
// last beside the first. The page request here reads the stored page of the chat table and
// posts it as the server client does for a stored page, so that both figures measure the
// screen and the store, not the network. Prints the ratios (goals: open within 1.2x, the
// 50th pull within 1.5x of the first).
#include <benchmark/benchmark.h>

#include "BestInTurns.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AppCore/ChatScreenServices.h"
#include "MainViews/Chat/MsgBubbleData.h"
#include "MainViews/Chat/UserChatEx_VC.h"
#include "Storage/CD_User_Protocol.h"
#include "Storage/ChatTables.h"
#include "Storage/DB.h"
#include "Storage/DBConnection.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/PNEnterInfo.h"
#include "Tools/InputBar/UIChatToolbar.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

constexpr int kPageSize = 10;
constexpr int kPulls = 50;
const QString kMe = QStringLiteral("10001");

void fillConversation(const QString& partner, int count) {
    auto db = DB::getInstance();
    db->beginTransaction();
    for (int i = 0; i < count; ++i) {
        MessagePtr m = Message::initWithMessageId(
            QStringLiteral("%1-%2").arg(partner).arg(i), i + 1, partner, i % 3 == 0, Message::kContentText,
            QStringLiteral("第 %1 条：明天上午九点在老地方见，别忘了带资料").arg(i), {}, {}, {}, {}, {}, {},
            1700000000000.0 + double(i) * 60000.0, true, true, false, 0);
        m->communicateType = Message::kCommunicateUser;
        UserChat::insertMessage(*m);
    }
    db->commit();
}

// The partner as a person row (the object store is not part of what is measured).
class BenchPartner : public CD_User_Protocol {
public:
    explicit BenchPartner(QString uid) : uid_(std::move(uid)) {}
    int userType() const override { return kUserTypeUser; }
    QString uid() const override { return uid_; }
    std::shared_ptr<CD_User> user() const override { return nullptr; }
    QString displayName() const override { return uid_; }
    QString belongId() const override { return QString(); }
    bool online() const override { return true; }
    QString pinyin() const override { return uid_; }

private:
    QString uid_;
};

// The stored page posted as the server client posts one.
void postStoredPage(const QString& partner, int pageIndex) {
    const QList<MessagePtr> rows = UserChat::getUserMessagesByFriendUid(partner, pageIndex, kPageSize);
    QList<MsgBubbleDataPtr> bubbles;
    for (const MessagePtr& m : rows) bubbles << MsgBubbleData::initWithMessage(m);
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("postChatMessagesListToUI"),
        QVariantMap{{rows.size() < kPageSize ? QStringLiteral("1") : QStringLiteral("0"), QVariant::fromValue(bubbles)}},
        {{QStringLiteral("u_org_qun_Id"), partner}, {QStringLiteral("communicateType"), 1}});
}

// Push to the first page shown (the rows laid out), then pop.
qint64 timeOpen(platform::NavigationController* nav, const QString& partner) {
    QElapsedTimer t;
    t.start();
    auto* chat = new UserChatEx_VC;
    chat->setUser(std::make_shared<BenchPartner>(partner));
    chat->setEnterInfo(std::make_shared<PNEnterInfo>());
    nav->pushViewController(chat, false);
    QCoreApplication::processEvents();
    const qint64 ns = chat->messageData().empty() ? -1 : t.nsecsElapsed();
    nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return kMe; });
    GetData::data().setMyUid(kMe);
    UIChatToolbar::installFactory();
    ChatScreenServices::shared().requestPage = [](const QString& id, int page, int) { postStoredPage(id, page); };

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    fillConversation(QStringLiteral("big"), 100000);
    fillConversation(QStringLiteral("small"), 100);

    platform::Window window;
    auto* nav = new platform::NavigationController(new BaseViewController);
    window.setRootViewController(nav);
    window.show();
    QCoreApplication::processEvents();

    const auto [big, small] = bestInTurns(9, [&] { return timeOpen(nav, QStringLiteral("big")); },
                                           [&] { return timeOpen(nav, QStringLiteral("small")); });
    if (big < 0 || small < 0) {
        std::printf("a chat opened without its first page\n");
        return 1;
    }

    // 50 pulls in a row on the big conversation, each to its page merged and laid out.
    auto* chat = new UserChatEx_VC;
    chat->setUser(std::make_shared<BenchPartner>(QStringLiteral("big")));
    chat->setEnterInfo(std::make_shared<PNEnterInfo>());
    nav->pushViewController(chat, false);
    QCoreApplication::processEvents();
    std::vector<qint64> pulls;
    for (int i = 0; i < kPulls; ++i) {
        QElapsedTimer t;
        t.start();
        chat->loadMoreData();
        QCoreApplication::processEvents();
        pulls.push_back(t.nsecsElapsed());
    }
    const size_t shown = chat->messageData().size();
    // The first and the last pull each as the best of a few neighbours, to even out noise.
    const auto bestAround = [&](size_t from) {
        return *std::min_element(pulls.begin() + long(from), pulls.begin() + long(from) + 3);
    };
    const qint64 firstPull = bestAround(0);
    const qint64 lastPull = bestAround(pulls.size() - 3);

    std::printf("open to the first page, 100,000 stored: %.2f ms\n", double(big) / 1e6);
    std::printf("open to the first page, 100 stored: %.2f ms\n", double(small) / 1e6);
    std::printf("open ratio 100,000 / 100: %.2f (goal 1.2 or less)\n", double(big) / double(small));
    std::printf("pulls: %d, bubbles shown after them: %zu\n", kPulls, shown);
    std::printf("first pull: %.2f ms, last pull: %.2f ms, ratio %.2f (goal 1.5 or less)\n", double(firstPull) / 1e6,
                double(lastPull) / 1e6, double(lastPull) / double(firstPull));
    return 0;
}
