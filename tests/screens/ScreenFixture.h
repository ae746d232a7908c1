#pragma once
// A shown phone window whose root navigation controller holds a base screen, as the app's
// start leaves it, and small screen classes for the class rules.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "TestHelpers.h"
#include "foundation/PNColor.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "ui/UiTestUtil.h"

// Counts the re-style hook and the style it was given.
class CountingScreen : public BaseViewController {
    Q_OBJECT
public:
    int styleCalls = 0;
    quint64 lastStyle = 99;
    void appStyleChanged(quint64 style) override {
        ++styleCalls;
        lastStyle = style;
    }
};

class RootScreen : public CountingScreen {
    Q_OBJECT
};
class ScreenA : public CountingScreen {
    Q_OBJECT
};
class ScreenASub : public ScreenA {
    Q_OBJECT
};
class ScreenB : public CountingScreen {
    Q_OBJECT
};

struct ScreenFixture : ::testing::Test {
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    RootScreen* root = nullptr;

    void SetUp() override {
        PNColor::reloadShared();
        root = new RootScreen;
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = root}).nav();
    }
    void TearDown() override { BaseViewController::setRootNavControllerSource(nullptr); }

    template <typename T>
    T* push(bool animated = false) {
        auto* vc = new T;
        BaseViewController::pushViewController(vc, animated);
        return vc;
    }
    // A point in the window at the centre of a widget.
    QPoint centreOf(QWidget* w) { return w->mapTo(&window(), w->rect().center()); }
    platform::Window& window() { return phone->window(); }
};
