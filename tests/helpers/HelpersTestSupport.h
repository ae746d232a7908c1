/*
 * Gives a derived test a fresh virtual clock, a shown 375 by 667 window and an open store for user
 * 1001. SetUp builds in that order and then resets the shared seams; TearDown undoes the state,
 * and a fixture that overrides either must still call it here. The alert manager, GetData and the
 * stores are process-wide, so whatever is left behind reaches the next test.
 */
#pragma once
// Shared set-up of the app-wide helper tests: a signed-in user's store, virtual time, a shown
// window for alerts, and a way to read the alerts on screen.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <memory>
#include <ostream>

#include "client/GetData/ShareMethodsSeams.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "AlertChecks.h"
#include "store/ObjectStore.h"
#include "ui/Window.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace helperstest {

inline const QString kMe = QStringLiteral("1001");

using testsupport::nextPass;

using testsupport::lastAlertOf;
using testsupport::shownAlertMessages;

class HelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_unique<platform::VirtualClock>();
        window_ = std::make_unique<platform::Window>();
        window_->resize(375, 667);
        window_->show();
        AlertView_Manager::shared().removeAllAlertViews();
        StorageSession::setMyUidProvider([] { return kMe; });
        // If the store cannot be opened, the assertion leaves SetUp here and the test body is
        // skipped, though TearDown still runs.
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        GetData::data().setMyUid(kMe);
        ShareMethodsSeams::reset();
        nextPass();
    }
    // Alerts go while the window and clock still exist, and the uid provider outlives the closing
    // of the stores.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        nextPass();
        ShareMethodsSeams::reset();
        GetData::data().setMyUid(QString());
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
        window_.reset();
        nextPass();
        clock_.reset();
    }

    // Sets the virtual clock to today's local time hh:mm.
    void setLocalTime(int h, int m) {
        clock_->setNowMs(QDateTime(QDate(2026, 3, 2), QTime(h, m)).toMSecsSinceEpoch());
    }

    std::unique_ptr<platform::VirtualClock> clock_;
    std::unique_ptr<platform::Window> window_;
};

}  // namespace helperstest
