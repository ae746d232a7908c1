/*
 * Gives the qun tests a signed-in session with a window, and fills the local store with quns,
 * members and messages. SetUp runs the contact fixture first and then opens the window, whose
 * navigation the tests push screens on. The static makers write through the same store managers
 * the tests read from, so they need SetUp to have run. openQunChat and isOnStack work as a pair to
 * show whether a chat was closed.
 */
#pragma once
// The qun tests' fixture: the contact fixture's signed-in user, a window whose navigation the
// session uses, makers of quns with named members, a qun's conversation row and message, and a
// stand-in qun chat screen to see it closed.
#include <QtCore/QPointer>

#include <optional>

#include "contacts/ContactsTestSupport.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/ChatTables.h"
#include "stores/MessageManage_New.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "PhoneWindow.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

namespace quntest {

using contactstest::kMe;

// Found by its class name, the way the session finds the qun chat to close it.
class ChatViewController : public platform::ViewController {
    Q_OBJECT
public:
    // Both values are dynamic properties, so code holding a plain ViewController pointer can read
    // them by name.
    ChatViewController(int communicateType, const QString& id) {
        setProperty("communicateType", communicateType);
        setProperty("nowObjectOptId", id);
    }
};

// An unknown uid still gets a readable name: "2009" becomes 用户2009.
inline QString qunPersonName(const QString& uid) {
    static const QHash<QString, QString> names{{kMe, QStringLiteral("我")},
                                               {QStringLiteral("2002"), QStringLiteral("李明")},
                                               {QStringLiteral("2003"), QStringLiteral("张伟")},
                                               {QStringLiteral("2004"), QStringLiteral("赵四")}};
    return names.value(uid, QStringLiteral("用户") + uid);
}

class QunTest : public contactstest::SignedInTest {
protected:
    // Optional so that the window is made in SetUp, after the session exists, and not with the
    // fixture object. nav is borrowed from it.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        nav = phone.emplace(testsupport::PhoneWindowSetup{.sessionRoot = true}).nav();
    }

    // Saves the qun, then each member under its qid, attaches them, and saves the qun again to
    // keep the links. Members start offline. The count is the length of uids, so a uid given twice
    // is counted twice.
    static std::shared_ptr<CD_Qun> qun(const QString& qid, const QString& name, const QString& owner,
                                       const QStringList& uids) {
        auto q = CD_QunManager::saveWithDictionary(
            {{"qid", qid}, {"qun_name", name}, {"uid", owner}, {"count", int(uids.size())}});
        for (const QString& uid : uids) {
            auto member = CD_QunUserManager::saveWithDictionary(
                {{"uid", uid}, {"nickname", qunPersonName(uid)}, {"status", 0}}, qid);
            q->addUsersObject(member);
        }
        q->save();
        return q;
    }
    // Members go first, while their qun can still supply the qid they are looked up by.
    static void resetQuns() {
        for (const auto& q : CD_QunManager::getAllQuns()) {
            for (const auto& m : CD_QunUserManager::getQunUsersByQid(q->qid())) m->deleteObject();
            q->deleteObject();
        }
    }
    // Sorted, so that comparisons do not depend on the store's order.
    static QStringList memberUids(const QString& qid) {
        QStringList uids;
        for (const auto& m : CD_QunUserManager::getQunUsersByQid(qid)) uids << m->uid();
        uids.sort();
        return uids;
    }
    static void qunRowAndMessage(const QString& qid) {
        MessageModel_New row;
        row.opt_id = qid;
        row.categoryId = categoryValue(ConversationCategory::Qun);
        EXPECT_TRUE(MessageManage_New::insertModel(row));
        EXPECT_TRUE((testsupport::MessageSeed{.messageId = QStringLiteral("m-") + qid,
                                             .messageSeq = 5,
                                             .conversationId = qid,
                                             .textContent = QStringLiteral("hi"),
                                             .msgTimestamp = 1000}
                         .insertAsQunMember(QStringLiteral("2002"))));
    }
    // The QPointer becomes null if the screen is destroyed, so a test can keep it past the
    // closing.
    QPointer<platform::ViewController> openQunChat(const QString& qid) {
        auto* chat = new ChatViewController(3, qid);
        nav->pushViewController(chat, false);
        return chat;
    }
    // False both for a screen that was popped and for one already destroyed.
    bool isOnStack(const QPointer<platform::ViewController>& screen) const {
        return screen && nav->viewControllers().contains(screen.data());
    }
    static bool spinUntil(const std::function<bool()>& done) { return testsupport::waitUntil(done); }
};

}  // namespace quntest
