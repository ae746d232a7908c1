/*
 * Stands in for the server side of the chat screens. SetUp replaces hooks on the shared
 * ChatScreenServices with lambdas that write each request into this fixture's lists, then shows
 * the window, so a test drives a screen and compares the lists. A derived fixture runs this SetUp
 * before its own and this TearDown after its own, since hooks, alerts and network status are
 * shared between tests.
 */
#pragma once
// A shown phone window with a root navigation controller, recording chat services, and
// helpers that make chat messages the way the server client makes them.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>

#include <optional>

#include "basescreens/ChatScreenServices.h"
#include "stores/Message.h"
#include "TestHelpers.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "foundation/Reachability.h"
#include "ui/NavigationController.h"
#include "ui/UiTestUtil.h"
#include "PhoneWindow.h"
#include "basescreens/BaseViewController.h"
#include "RecordSeeds.h"

struct ChatScreenFixture : ::testing::Test {
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    // What the screens asked of the server client, in order ("send:1:text", "resend:id", ...).
    QStringList asked;
    QList<QVariantMap> deleteBodies;
    // The key each page request read its stored page from.
    QList<ChatPageKey> pageKeys;

    // The window's width decides the widest bubble content (width − 142).
    virtual QSize windowSize() const { return QSize(375, 667); }

    void SetUp() override {
        ChatScreenServices::reset();
        auto& s = ChatScreenServices::shared();
        // With kind 1, id u2 and content 1, the text 你好 is recorded as "send:1:u2:1:你好". The text
        // is filled in last, so a percent marker typed in it stays as it is.
        s.sendMessage = [this](const QString& id, quint64 content, const QString& text, int kind) {
            asked << QStringLiteral("send:%1:%2:%3:%4").arg(kind).arg(id).arg(content).arg(text);
        };
        s.resendMessage = [this](const MessagePtr& m) { asked << QStringLiteral("resend:") + m->messageId; };
        // Clearing `asked` leaves `pageKeys` alone, so the two lists match by their last entries,
        // not by index.
        s.requestPage = [this](const QString& id, int page, int kind, const ChatPageKey& before) {
            asked << QStringLiteral("page:%1:%2:%3").arg(kind).arg(id).arg(page);
            pageKeys << before;
        };
        s.deleteOneMessage = [this](const QString& route, const QVariantMap& body) {
            asked << QStringLiteral("delete:") + route;
            deleteBodies << body;
        };
        s.shareMessage = [this](const MessagePtr& m) { asked << QStringLiteral("share:") + m->messageId; };
        s.relayMessage = [this](const MessagePtr& m) { asked << QStringLiteral("relay:") + m->messageId; };
        platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);

        // The window comes after the hooks, so requests made while the root screen appears are
        // recorded too.
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController, .reloadSkin = true, .size = windowSize()}).nav();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        platform::Reachability::shared().clearStatusForTesting();
        // The hooks capture this fixture, and `phone` is destroyed after the lists, so they must
        // be gone before that.
        ChatScreenServices::reset();
        uitest::flushDeletes();
    }

    // A one-to-one text message at a local time of 1 March 2026 (hh:mm), received and sent
    // unless `state` tells otherwise.
    struct TextState {
        bool mine = false;
        bool sent = true;
        bool failed = false;
    };
    // An overload, because a default argument of TextState{} would need its member initializers
    // before the enclosing class is complete.
    static MessagePtr textMessage(const QString& id, const QString& text, const QString& hhmm = "10:00") {
        return textMessage(id, text, hhmm, TextState{});
    }
    static MessagePtr textMessage(const QString& id, const QString& text, const QString& hhmm, TextState state) {
        // Bound by declaration order: reordering the three bools in TextState would swap their
        // meanings silently.
        const auto [mine, sent, failed] = state;
        // A string that does not parse gives an invalid time, which QDateTime turns into midnight.
        const QDateTime at(QDate(2026, 3, 1), QTime::fromString(hhmm, QStringLiteral("HH:mm")));
        MessagePtr m = testsupport::MessageSeed{.messageId = id,
                                                .conversationId = QStringLiteral("u2"),
                                                .isMyMessage = mine,
                                                .textContent = text,
                                                .msgTimestamp = double(at.toMSecsSinceEpoch()),
                                                .isSend = sent,
                                                .isFailed = failed}.make();
        m->communicateType = Message::kCommunicateUser;
        return m;
    }
    // Kinds 1 and 5 give the id "k1_5", so a second message of the same kinds needs its own id set
    // by the test.
    static MessagePtr messageOfKind(int communicateType, quint64 contentType, bool failed = false) {
        MessagePtr m = textMessage(QStringLiteral("k%1_%2").arg(communicateType).arg(contentType), "内容");
        m->communicateType = communicateType;
        m->contentType = contentType;
        m->isFailed = failed;
        return m;
    }
};
