#pragma once
// A phone-sized window on virtual time for the input bar tests, with the toasts, opened
// addresses and alerts recorded.
#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

#include "TestHelpers.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "uikit/UINotify.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace inputbartest {

using testsupport::nextPass;
using testsupport::tap;

// A font every test machine has, so that glyph positions are the same everywhere.
inline QFont fixedFont(int pixels = 16) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    return f;
}

// Share of pixels in a rectangle of the image whose colour is near `c`.
inline double shareNear(const QImage& img, const QRect& r, const QColor& c, int tolerance = 60) {
    int hits = 0, all = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            ++all;
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <
                tolerance)
                ++hits;
        }
    return all ? double(hits) / all : 0;
}

class InputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        PNColor::reloadShared();
        clock_ = std::make_unique<platform::VirtualClock>();
        window_ = std::make_unique<platform::Window>();
        window_->resize(375, 667);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        window_->activateWindow();
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts_ << r.text; });
        platform::Application::shared().setUrlOpener([this](const QUrl& u) {
            opened_ << u;
            return true;
        });
        nextPass();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder({});
        platform::Application::shared().setUrlOpener({});
        nextPass();
        window_.reset();
        nextPass();
        clock_.reset();
    }
    void advance(qint64 ms) {
        clock_->advance(ms);
        nextPass();
    }
    QWidget* host() { return window_.get(); }

    std::unique_ptr<platform::VirtualClock> clock_;
    std::unique_ptr<platform::Window> window_;
    QStringList toasts_;
    QList<QUrl> opened_;
};

}  // namespace inputbartest
