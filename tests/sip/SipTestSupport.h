#pragma once
// What the SIP tests share: a fresh manager per test on the test's own data root, the network
// taken as Wi-Fi, the account of a user set through the settings store as the call layer sets
// it, and the registration and call states the manager posted.
#include <gtest/gtest.h>

#include <linphone/core.h>

#include <QtCore/QList>

#include "SippProcess.h"
#include "TestHelpers.h"
#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"
#include "ui/Button.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Reachability.h"

namespace siptest {

class SipTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinphoneManager::resetInstanceForTesting();
        platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, QStringLiteral("LinphoneRegistrationUpdate"), [this](const platform::Notification& n) {
            registrations << n.userInfo.value(QStringLiteral("state")).toInt();
        });
        center.addObserver(this, QStringLiteral("LinphoneCallUpdate"), [this](const platform::Notification& n) {
            calls << n.userInfo.value(QStringLiteral("state")).toInt();
            lastCall = reinterpret_cast<LinphoneCall*>(n.userInfo.value(QStringLiteral("call")).value<quintptr>());
        });
        center.addObserver(this, QStringLiteral("LinphoneCoreUpdate"), [this](const platform::Notification& n) {
            coreUpdates << n.userInfo.value(QStringLiteral("core")).value<quintptr>();
        });
        LinphoneCoreSettingsStore::setAccountErrorHandlerForTesting([this](const QString& e) { accountErrors << e; });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        LinphoneCoreSettingsStore::setAccountErrorHandlerForTesting({});
        LinphoneManager::resetInstanceForTesting();
        platform::Reachability::shared().clearStatusForTesting();
        AlertView_Manager::shared().removeAllAlertViews();
    }

    // Starts the core and waits until its configuration is finished.
    bool startCore() {
        const int before = int(coreUpdates.size());
        LinphoneManager::instance().startLibLinphone();
        // Voice from and to files, whatever sound devices the machine has.
        LinphoneManager::instance().setAudioFilesForTesting(
            LinphoneManager::bundleFile(QStringLiteral("sounds/notice.wav")),
            LinphoneManager::documentFile(QStringLiteral("heard.wav")));
        return testsupport::waitUntil([&] { return coreUpdates.size() > before && coreUpdates.last() != 0; }, 10000);
    }

    // The account of a user as the call layer sets it: uid, registrar, TCP, outbound proxy,
    // the login hash as password, GSM on.
    void setAccount(const QString& uid, const QString& hostPort, const QString& password) {
        LinphoneCoreSettingsStore store;
        store.setSessionAccount(uid, hostPort.section(QLatin1Char(':'), 0, 0),
                                hostPort.section(QLatin1Char(':'), 1).toInt(), password);
        store.synchronize();
    }

    // The message alerts on screen as "title: message [buttons]", oldest first.
    static QStringList shownAlerts() {
        QStringList out;
        for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
            if (auto* alert = qobject_cast<AlertView_Alert*>(a)) {
                QStringList buttons;
                for (platform::Button* b : alert->buttons()) buttons << b->currentTitle();
                out << QStringLiteral("%1: %2 [%3]").arg(alert->title(), alert->message(), buttons.join(QLatin1Char(',')));
            }
        return out;
    }

    bool waitRegistration(int state, int timeoutMs = 10000) {
        return testsupport::waitUntil([&] { return registrations.contains(state); }, timeoutMs);
    }
    // The SIP TCP port the core listens on.
    static int sipTcpPort() {
        LinphoneTransports* used = linphone_core_get_transports_used(LinphoneManager::getLc());
        const int port = linphone_transports_get_tcp_port(used);
        linphone_transports_unref(used);
        return port;
    }
    testing::AssertionResult waitCall(int state, int timeoutMs = 10000) {
        if (testsupport::waitUntil([&] { return calls.contains(state); }, timeoutMs)) return testing::AssertionSuccess();
        QStringList seen;
        for (int c : calls) seen << QString::number(c);
        return testing::AssertionFailure() << "call state " << state << " never came; states: "
                                           << seen.join(QLatin1Char(',')).toStdString();
    }

    QList<int> registrations;
    QList<int> calls;
    QList<quintptr> coreUpdates;
    QStringList accountErrors;
    LinphoneCall* lastCall = nullptr;
};

// A login hash as the keychain keeps it: the SHA-1 of the password in hex.
inline const QString kLoginHash = QStringLiteral("7c4a8d09ca3762af61e59520943dc26494f8941b");

}  // namespace siptest
