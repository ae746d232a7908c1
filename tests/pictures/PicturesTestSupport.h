#pragma once
// Shared set-up of the picture, file and sharing tests: a signed-in user, a shown window for
// alerts and screens, and a way to read the alerts on screen.
#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <memory>
#include <ostream>

#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "AlertChecks.h"
#include "ui/Window.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace picturestest {

inline const QString kMe = QStringLiteral("1001");

using testsupport::lastAlertOf;
using testsupport::shownAlertMessages;

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<platform::Window>();
        window_->resize(375, 667);
        window_->show();
        AlertView_Manager::shared().removeAllAlertViews();
        GetData::data().setMyUid(kMe);
        testsupport::nextPass();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
        GetData::data().setMyUid(QString());
        window_.reset();
        testsupport::nextPass();
    }
    std::unique_ptr<platform::Window> window_;
};

}  // namespace picturestest
