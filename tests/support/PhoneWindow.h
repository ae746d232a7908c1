#pragma once
// The phone window a screen test shows its screens in, set up as the app's start leaves it: a
// window of the phone's size whose root navigation controller starts at a bottom screen, shown
// and laid out, and named to the screens as the app's root navigation. The window and its screens
// go with the helper, and so does that naming. A test body keeps one on its stack; a fixture keeps
// one in a std::optional, made in its SetUp once the signed-in user and the hooks the screens read
// are in place, and reset where its TearDown must see the screens gone before it undoes them.
#include <QtCore/QSize>
#include <QtWidgets/QApplication>

#include "basescreens/BaseViewController.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/PNColor.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace testsupport {

struct PhoneWindowSetup {
    // The screen at the bottom of the root navigation; a plain screen when none.
    platform::ViewController* root = nullptr;
    // Reads the stored skin again before the window is made, as a start does.
    bool reloadSkin = false;
    // Also names the navigation to the session's hooks (the root GetData pops and pushes on), as
    // the app's shell does.
    bool sessionRoot = false;
    // The window's size when not the phone's.
    QSize size{};
};

class PhoneWindow {
public:
    explicit PhoneWindow(PhoneWindowSetup setup = {}) {
        if (setup.reloadSkin) PNColor::reloadShared();
        nav_ = new platform::NavigationController(setup.root ? setup.root : new platform::ViewController);
        if (setup.size.isValid()) window_.resize(setup.size);
        window_.setRootViewController(nav_);
        BaseViewController::setRootNavControllerSource([nav = nav_] { return nav; });
        if (setup.sessionRoot) {
            sessionRoot_ = true;
            GetDataHooks::update([nav = nav_](GetDataHooks& h) { h.rootNavController = [nav] { return nav; }; });
        }
        window_.show();
        QApplication::processEvents();
    }
    ~PhoneWindow() {
        BaseViewController::setRootNavControllerSource(nullptr);
        if (sessionRoot_)
            GetDataHooks::update([](GetDataHooks& h) { h.rootNavController = []() -> platform::NavigationController* { return nullptr; }; });
    }
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;

    platform::Window& window() { return window_; }
    platform::NavigationController* nav() const { return nav_; }

    // Pushes the screen without the slide and lets it lay out.
    template <typename T>
    T* push(T* screen) {
        nav_->pushViewController(screen, false);
        nav_->finishTransition();
        QApplication::processEvents();
        return screen;
    }

private:
    platform::Window window_;
    platform::NavigationController* nav_ = nullptr;
    bool sessionRoot_ = false;
};

}  // namespace testsupport
