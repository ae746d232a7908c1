#pragma once
// Shared pieces of the session tests: hooks that record what the user is shown and how the
// panels change, an object store of plain records, stand-in screens for the navigation
// rules, and a fixture that puts the session into a known state.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <mutex>
#include <ostream>

#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "foundation/RtData.h"
#include "foundation/Dispatch.h"
#include "ui/ViewController.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace getdatatest {

// The login screen as the start-up screens will name it; the session finds it by class name.
class Login_VC : public platform::ViewController {
    Q_OBJECT
};
// A login screen of another kind still counts as one.
class PhoneLogin_VC : public Login_VC {
    Q_OBJECT
};
class Home_VC : public platform::ViewController {
    Q_OBJECT
};

// Everything the session shows, in one ordered log: "toast:<text>", "alert:<text>",
// "rtdata:<code>:<msg>", "panel:<title or ask>:shown|hidden".
struct UiRecorder {
    mutable std::mutex mutex;
    QStringList log;
    QList<RtData> results;
    QStringList threads;  // "main" or "other" for each UI call

    QStringList entries() const {
        std::lock_guard lock(mutex);
        return log;
    }
    QStringList only(const QString& prefix) const {
        QStringList out;
        for (const QString& e : entries())
            if (e.startsWith(prefix)) out << e;
        return out;
    }
    void add(const QString& entry) {
        std::lock_guard lock(mutex);
        log << entry;
        threads << (platform::isMainThread() ? QStringLiteral("main") : QStringLiteral("other"));
    }
};

// Organisations, quns, activities and industries by id, and member rows by uid.
struct FakeStore {
    QHash<QString, QVariantMap> organizations, quns, activities, industries;
    QHash<QString, QVariantList> orgMembers, qunMembers;

    void addOrg(const QString& orgId, const QVariantMap& fields) {
        QVariantMap org = fields;
        org.insert(QStringLiteral("org_id"), orgId);
        organizations.insert(orgId, org);
    }
    void addOrgMember(const QString& uid, const QString& orgId, int level) {
        orgMembers[uid].append(QVariantMap{{QStringLiteral("org_id"), orgId},
                                           {QStringLiteral("org_user_level"), level}});
    }
    void addQun(const QString& qid, const QString& creator, bool wallet) {
        quns.insert(qid, QVariantMap{{QStringLiteral("qid"), qid},
                                     {QStringLiteral("uid"), creator},
                                     {QStringLiteral("has_wallet"), wallet ? 1 : 0},
                                     {QStringLiteral("qun_name"), QStringLiteral("群") + qid}});
    }
    void addQunMember(const QString& uid, const QString& qid) {
        qunMembers[uid].append(
            QVariantMap{{QStringLiteral("qid"), qid}, {QStringLiteral("uid"), uid}});
    }
};

class SessionTest : public ::testing::Test {
protected:
    UiRecorder ui;
    FakeStore store;
    GetData& session = GetData::data();

    void SetUp() override {
        GetDataHooks hooks;
        hooks.notifyBottomWithText = [this](const QString& t) { ui.add("toast:" + t); };
        hooks.showAlertBy = [this](const QString& t) { ui.add("alert:" + t); };
        hooks.alertWithRtdata = [this](const RtData& r) {
            {
                std::lock_guard lock(ui.mutex);
                ui.results << r;
            }
            ui.add(QStringLiteral("rtdata:%1:%2").arg(r.code()).arg(r.msg()));
        };
        hooks.panelChanged = [this](GetDataPanel* p) {
            const QString name = p == session.loadingViewForAsk().get() ? QStringLiteral("ask")
                                 : p == session.loadingView().get()     ? QStringLiteral("loading")
                                                                        : QStringLiteral("other");
            ui.add(QStringLiteral("panel:%1:%2").arg(name, p->isShowing() ? "shown" : "hidden"));
        };
        hooks.getOrganizationByOrgId = [this](const QString& id) {
            return store.organizations.value(id);
        };
        hooks.getOrganizationUsersByUid = [this](const QString& uid) {
            return store.orgMembers.value(uid);
        };
        hooks.getQunByQid = [this](const QString& id) { return store.quns.value(id); };
        hooks.getQunUsersByUid = [this](const QString& uid) { return store.qunMembers.value(uid); };
        hooks.getActivityByActivityId = [this](const QString& id) {
            return store.activities.value(id);
        };
        hooks.getIndustryModelById = [this](const QString& id, const QString& uid) {
            return store.industries.value(uid + "/" + id);
        };
        GetDataHooks::install(hooks);

        session.setMyUid(QStringLiteral("1001"));
        session.setShowLoadingViewForNetAsk(false);
        session.setLoadingViewForAsk(nullptr);
        session.setIsLogin_ing(false);
        session.setServerIsRepaired(false);
        session.setStrHttpToken(QString());
        session.setVelaroInstance(nullptr);
        session.setStrBeforeLoginHttpHost(QString());
        session.setIBeforeLoginHttpPort(0);
        session.setLoginServerHost(QString());
        session.setLoginServerPort(0);
    }

    void TearDown() override {
        session.setVelaroInstance(nullptr);
        // Let the dropped link's deletion and queued work of the test run while the hooks
        // still point at this fixture.
        testsupport::spin(20);
        GetDataHooks::reset();
    }
};

}  // namespace getdatatest
