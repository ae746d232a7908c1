#pragma once
// Shared set-up of the conversation screen tests: a signed-in user's stores, virtual time, a
// shown phone window with a root navigation controller, the seams reset, and helpers to make
// conversation rows and to read what the list posts and the alerts on screen.
#include "basescreens/ShareMethods.h"
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <memory>
#include <ostream>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "basescreens/ShareMethods.h"
#include "features/Conversation/ConversationSeams.h"
#include "client/NoticeManager/NoticeScreenFacts.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "AlertChecks.h"
#include "foundation/PNColor.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/UiTestUtil.h"
#include "PhoneWindow.h"

namespace convtest {

inline const QString kMe = QStringLiteral("1001");

using testsupport::nextPass;

class ConvRootScreen : public BaseViewController {
    Q_OBJECT
};

// Stand-ins of the chat screens, named as the screens are, so that the list can tell which
// conversation is on top (screens are matched by the class name after the namespace).
class ChatViewController : public BaseViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    QString shownId;
    QString noticeConversationId() const override { return shownId; }
};
class DiscussionChat_ViewController : public BaseViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    QString shownId;
    QString noticeConversationId() const override { return shownId; }
};

inline MessageModel_New row(const QString& optId, int category, double time, int unread = 0,
                            const QString& reserved = QStringLiteral("")) {
    MessageModel_New m;
    m.opt_id = optId;
    m.categoryId = category;
    m.time = time;
    m.unreadCount = unread;
    m.title = QStringLiteral("title ") + optId;
    m.content = QStringLiteral("content ") + optId;
    m.reserved = reserved;
    return m;
}

// Stores the row and answers it with its row id.
inline MessageModel_New stored(MessageModel_New m) {
    EXPECT_TRUE(MessageManage_New::insertModel(m));
    return m;
}

inline void hide(const QString& id, bool hidden = true) {
    ShareMethods::saveStateForHideConversation(hidden, id);
}

using testsupport::lastAlertOf;
using testsupport::shownAlertMessages;

// Clicks the alert's button of that title as a user would.
inline void clickAlert(AlertView_Base* alert, const QString& title) {
    ASSERT_NE(alert, nullptr);
    auto* button = alert->buttonWithTitle(title);
    ASSERT_NE(button, nullptr) << title.toStdString();
    testsupport::tap(button);
    nextPass();
}

class ConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_unique<platform::VirtualClock>(QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toMSecsSinceEpoch());
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        StorageSession::setMyUidProvider([] { return kMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        GetData::data().setMyUid(kMe);
        ConversationSeams::reset();
        ChatHandlerHooks::reset();
        root_ = new ConvRootScreen;
        nav_ = phone_.emplace(testsupport::PhoneWindowSetup{.root = root_}).nav();
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(&totals_, QStringLiteral("kNotificationHomeUnreadCount"),
                           [this](const platform::Notification& n) { totals_.append(n.object.toLongLong()); });
        nextPass();
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&totals_);
        AlertView_Manager::shared().removeAllAlertViews();
        nextPass();
        phone_.reset();
        nextPass();
        ConversationSeams::reset();
        ChatHandlerHooks::reset();
        DBDataAccess_New::shareInstance()->waitForQueuedWork();
        GetData::data().setMyUid(QString());
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
        nextPass();
        clock_.reset();
    }

    qint64 lastTotal() const { return totals_.isEmpty() ? -1 : totals_.last(); }

    std::unique_ptr<platform::VirtualClock> clock_;
    std::optional<testsupport::PhoneWindow> phone_;
    platform::NavigationController* nav_ = nullptr;
    ConvRootScreen* root_ = nullptr;
    QList<qint64> totals_;
};

}  // namespace convtest
