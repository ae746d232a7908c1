#pragma once
// The composer tests: a signed-in session with a push link to the test server (whose HTTP
// server is the resource host too), virtual time, recorded toasts, and the screens on a real
// navigation stack.
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>

#include <optional>

#include "AlertChecks.h"
#include "features/AnnouncementCompose/Announce_SettingView.h"
#include "features/AnnouncementCompose/Annment_New_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace composertest {

inline const QString kOrg = QStringLiteral("1");
inline const QString kOrgName = QStringLiteral("总部");

// A composer of any kind on the base screen alone.
class KindComposer : public Annment_New_VC {
public:
    explicit KindComposer(quint64 kind) : kind_(kind) {}
    quint64 msgType() const override { return kind_; }

private:
    quint64 kind_;
};

class ComposerTest : public chattest::ChatTest {
protected:
    QStringList toasts;
    QList<std::pair<QString, int>> charges;
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        ChatTest::SetUp();
        clockFor_ = &clock;
        // As every start does: the bootstrap document names the resource host (this server).
        ASSERT_EQ(session.takeBootstrapBody(QJsonDocument::fromVariant(server.bootstrap()).toJson()),
                  GetData::BootstrapBody::Stored);
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        // The direct lower organisations never arrive: only the own organisation is offered.
        Announce_SettingView::setSubordinateLookup([](const QString&, const QString&, auto) {});
        ShareMethodsSeams::update([this](ShareMethodsSeams& s) {
            s.openCharge = [this](const QString& id, int type) { charges.append({id, type}); };
        });
        CD_OrganizationManager::saveWithDictionary({{"org_id", kOrg}, {"org_name", kOrgName}});
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    void TearDown() override {
        closeAlerts();
        phone.reset();
        testsupport::spin(10);
        UINotify::setRecorder({});
        Announce_SettingView::setSubordinateLookup({});
        ShareMethodsSeams::reset();
        ChatTest::TearDown();
    }
    // Pushes the screen and waits until it is shown.
    template <typename T>
    T* show(T* screen) {
        screen->setBelongID(kOrg);
        nav->pushViewController(screen, false);
        testsupport::spin(5);
        return screen;
    }
    static void closeAlerts() {
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::spin(5);
    }
    // Presses a button of the newest alert of that kind.
    template <typename T = AlertView_Base>
    bool press(const QString& title) {
        T* alert = testsupport::lastAlertOf<T>();
        if (!alert) return false;
        if (title == QStringLiteral("取消")) {
            alert->hide();
        } else if (alert->callback()) {
            alert->callback()(title, alert);
            alert->hide();
        }
        // The fade-out runs on the virtual clock; then the alert is gone.
        testsupport::spin(5);
        if (clockFor_) clockFor_->advance(AlertView_Base::kFadeOutMs + 50);
        testsupport::spin(5);
        return true;
    }
    testsupport::VirtualClock* clockFor_ = nullptr;
    static int alertCount() { return int(AlertView_Manager::shared().alertViews().size()); }
};

}  // namespace composertest
