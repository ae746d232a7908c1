#pragma once
// The chat fixture with a phone window for screen tests: a navigation controller to push the
// screens on, the bottom toasts recorded, alerts cleared before and after, and settling that
// lets posted main-queue work run and time pass on the platform clock.
#include <QtWidgets/QApplication>

#include <optional>

#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "PhoneWindow.h"

namespace chattest {

class ChatScreenTest : public ChatTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList toasts;

    void SetUp() override {
        ChatTest::SetUp();
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        nav = phone.emplace().nav();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder({});
        ChatTest::TearDown();
    }
    // Pushes the screen without the slide and lets it settle.
    template <typename T>
    T* push(T* screen) {
        return phone->push(screen);
    }
    void settle(qint64 ms = 0) {
        QApplication::processEvents();
        if (ms > 0) clock.advance(ms);
        QApplication::processEvents();
    }
};

}  // namespace chattest
