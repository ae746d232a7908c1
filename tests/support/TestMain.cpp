// The main of every test program: a QApplication on the offscreen platform, and a fresh
// temporary PELLION_HOME for every test so that no test sees another's files or defaults.
#include "ui/FilePicker.h"
#include "ui/WebView.h"
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <memory>

#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

namespace {

class FreshHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        dir_ = std::make_unique<QTemporaryDir>();
        qputenv("PELLION_HOME", dir_->path().toLocal8Bit());
        platform::UserDefaults::reloadStandard();
        platform::Keychain::reloadShared();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        // Let deleteLater and queued work of the test finish before its folder goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::UserDefaults::reloadStandard();
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", platform::WebView::kChromiumFlags);
    // Tests keep secrets in their temporary home, never in the user's keyring.
    qputenv("PELLION_NO_KEYRING", "1");
    // A store call from a thread other than the main thread stops the program at once.
    qputenv("PELLION_STRICT_THREADS", "1");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("PellionTests"));
    platform::FilePicker::setDialogsAllowed(false);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
    return RUN_ALL_TESTS();
}
