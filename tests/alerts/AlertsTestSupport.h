#pragma once
// Shared set-up of the alert tests: a shown phone window, virtual time, a clean alert manager
// with the keyboard down, and helpers to run the event loop and tap widgets.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <memory>
#include <ostream>

#include "TestHelpers.h"
#include "uikit/AlertView_Base.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Window.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace alerttest {

inline void postKeyboard(bool shown, double height = 216, double duration = 0.25) {
    const QRectF frame(0, platform::ScreenMetrics::bounds().height() - height,
                       platform::ScreenMetrics::bounds().width(), height);
    platform::NotificationCenter::defaultCenter().post(
        shown ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, QVariant(),
        {{kKeyboardFrameEndUserInfoKey, frame},
         {kKeyboardAnimationDurationUserInfoKey, duration},
         {kKeyboardAnimationCurveUserInfoKey, 7}});
}

using testsupport::nextPass;
using testsupport::tap;

class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpWindow(QSize(375, 667)); }

    void SetUpWindow(QSize size) {
        clock_ = std::make_unique<platform::VirtualClock>();
        window_ = std::make_unique<platform::Window>();
        window_->resize(size);
        window_->show();
        AlertView_Manager::shared().removeAllAlertViews();
        postKeyboard(false);
        nextPass();
    }

    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        AlertView_Manager::setTopmostWindowSource({});
        UINotify::setRecorder({});
        postKeyboard(false);
        nextPass();
        window_.reset();
        nextPass();
        clock_.reset();
    }

    // Advances virtual time, then lets queued work run.
    void advance(qint64 ms) {
        clock_->advance(ms);
        nextPass();
    }
    // The pop-in's three phases, so that viewDidAppear has run.
    void finishPopIn() { advance(AlertView_Base::kPopInPhase1Ms + AlertView_Base::kPopInPhase2Ms + AlertView_Base::kPopInPhase3Ms + 50); }
    void finishFade() { advance(AlertView_Base::kFadeOutMs + 50); }

    bool isManaged(AlertView_Base* a) const { return AlertView_Manager::shared().alertViews().contains(a); }

    std::unique_ptr<platform::VirtualClock> clock_;
    std::unique_ptr<platform::Window> window_;
};

}  // namespace alerttest
