// A SIP call's whole life, 20 rounds in turns: start the core, register (digest) with SIPp as
// registrar, call SIPp as callee until the media run, hang up, destroy the core; once through
// the app's SIP manager and its settings store, once through a bare loop over the SIP library
// in this process that iterates the core every 20 ms as the manager does. Prints the mean round,
// its parts (registered, media running after the call was placed) and the ratio (goal: within
// 1.2x).
#include <linphone/core.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <cstdio>

#include "support/BenchProgram.h"
#include "SippProcess.h"
#include "TestHelpers.h"
#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Reachability.h"

namespace {

constexpr int kRounds = 20;
// The limit holds for one wait, not for a round: managerRound makes up to four waits and bareRound
// up to three.
constexpr int kWaitMs = 10000;
// SIPp gets this value as its pass key and both clients derive their credentials from it, so the
// two sides agree only while all of them use this one constant.
const QString kHash = QStringLiteral("7c4a8d09ca3762af61e59520943dc26494f8941b");

// On a failed round only totalNs is put back to -1. The other two may then hold the time spent
// waiting, so check totalNs before using them.
struct Round {
    qint64 registeredNs = -1;  // from start to registered
    qint64 streamsNs = -1;     // from placing the call to running media
    qint64 totalNs = -1;       // the whole round, destruction included
};

// --- through the app's manager ---
Round managerRound(const QString& registrar) {
    Round r;
    int reg = -1, call = -1;
    bool configured = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Only the address matters: it is the key under which the three observers are added and later
    // removed together.
    static int observer;
    center.addObserver(&observer, QStringLiteral("LinphoneRegistrationUpdate"),
                       [&](const platform::Notification& n) { reg = n.userInfo.value(QStringLiteral("state")).toInt(); });
    center.addObserver(&observer, QStringLiteral("LinphoneCallUpdate"),
                       [&](const platform::Notification& n) { call = n.userInfo.value(QStringLiteral("state")).toInt(); });
    // A notification with a zero core pointer turns the flag off again, so it tells whether a core
    // exists now, not whether one ever did.
    center.addObserver(&observer, QStringLiteral("LinphoneCoreUpdate"), [&](const platform::Notification& n) {
        configured = n.userInfo.value(QStringLiteral("core")).value<quintptr>() != 0;
    });
    QElapsedTimer t;
    t.start();
    LinphoneManager& m = LinphoneManager::instance();
    m.startLibLinphone();
    bool ok = testsupport::waitUntil([&] { return configured; }, kWaitMs);
    if (ok) {
        LinphoneCoreSettingsStore store;
        store.setSessionAccount(QStringLiteral("1001"), QStringLiteral("127.0.0.1"), registrar.section(':', 1).toInt(), kHash);
        store.synchronize();
        ok = testsupport::waitUntil([&] { return reg == LinphoneManager::RegOk; }, kWaitMs);
    }
    r.registeredNs = t.nsecsElapsed();
    // A fresh reading after registration keeps that phase out of streamsNs.
    const qint64 placed = t.nsecsElapsed();
    if (ok) {
        m.call(QStringLiteral("1002"), QString(), false);
        ok = testsupport::waitUntil([&] { return call == LinphoneManager::CallStreamsRunning; }, kWaitMs);
    }
    r.streamsNs = t.nsecsElapsed() - placed;
    if (ok) {
        linphone_call_terminate(linphone_core_get_current_call(LinphoneManager::getLc()));
        ok = testsupport::waitUntil([&] { return call == LinphoneManager::CallReleased; }, kWaitMs);
    }
    m.destroyLibLinphone();
    r.totalNs = t.nsecsElapsed();
    // The observers hold references to this function's locals, so they must be gone before it
    // returns. Removing them after the core is destroyed means that notifications sent during the
    // teardown still find those locals alive.
    center.removeObserver(&observer);
    if (!ok) r.totalNs = -1;
    return r;
}

// --- a bare loop over the library ---
struct Bare {
    // -1 lies outside the library's states, which count from 0, so it means that no callback has
    // come yet.
    int reg = -1;
    int call = -1;
};

// The library calls this from within linphone_core_iterate, on the thread that polls the state, so
// plain ints need no lock.
void bareReg(LinphoneCore* lc, LinphoneAccount*, LinphoneRegistrationState s, const char*) {
    static_cast<Bare*>(linphone_core_get_user_data(lc))->reg = int(s);
}
void bareCall(LinphoneCore* lc, LinphoneCall*, LinphoneCallState s, const char*) {
    static_cast<Bare*>(linphone_core_get_user_data(lc))->call = int(s);
}

// The condition is tested before the clock, so a state reached in the last pass still counts. A
// change made by one iterate is noticed only after the sleep that follows it, which adds up to one
// interval to each phase.
bool iterateUntil(LinphoneCore* lc, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kWaitMs) return false;
        linphone_core_iterate(lc);
        QThread::msleep(LinphoneManager::kIterateIntervalMs);
    }
    return true;
}

Round bareRound(const QString& dir, const QString& registrar) {
    Round r;
    Bare state;
    QElapsedTimer t;
    t.start();
    LinphoneFactory* f = linphone_factory_get();
    // Named so that the bytes outlive the calls that take their pointer.
    const QByteArray d = dir.toUtf8();
    linphone_factory_set_data_dir(f, d.constData());
    linphone_factory_set_config_dir(f, d.constData());
    const QByteArray rc = (dir + QStringLiteral("/.linphonerc")).toUtf8();
    const QByteArray factory = LinphoneManager::bundleFile(QStringLiteral("sip/linphonerc-factory")).toUtf8();
    LinphoneConfig* cfg = linphone_factory_create_config_with_factory(f, rc.constData(), factory.constData());
    LinphoneCoreCbs* cbs = linphone_factory_create_core_cbs(f);
    linphone_core_cbs_set_account_registration_state_changed(cbs, bareReg);
    linphone_core_cbs_set_call_state_changed(cbs, bareCall);
    LinphoneCore* lc = linphone_factory_create_core_with_config_3(f, cfg, nullptr);
    // The core keeps its own reference to the config, so the local one can go.
    linphone_config_unref(cfg);
    // Both callbacks dereference the user data, so it is set before they are attached and before
    // the core starts.
    linphone_core_set_user_data(lc, &state);
    linphone_core_add_callbacks(lc, cbs);
    linphone_core_cbs_unref(cbs);
    linphone_core_start(lc);
    // With files in use the call plays a wav and records to another, so the media run without a
    // sound device.
    linphone_core_set_use_files(lc, true);
    const QByteArray play = LinphoneManager::bundleFile(QStringLiteral("sounds/notice.wav")).toUtf8();
    linphone_core_set_play_file(lc, play.constData());
    linphone_core_set_record_file(lc, (dir + QStringLiteral("/heard.wav")).toUtf8().constData());
    linphone_core_set_network_reachable(lc, true);

    LinphoneAccountParams* p = linphone_account_params_new(lc);
    LinphoneAddress* id = linphone_factory_create_address(f, "sip:1001@127.0.0.1");
    linphone_account_params_set_identity_address(p, id);
    const QByteArray server = QStringLiteral("sip:%1;transport=tcp").arg(registrar).toUtf8();
    linphone_account_params_set_server_addr(p, server.constData());
    linphone_account_params_set_register_enabled(p, true);
    // The folder and its .linphonerc are shared by all rounds, so accounts saved in an earlier
    // round may have been loaded. They are dropped so that only the new one registers.
    linphone_core_clear_accounts(lc);
    LinphoneAccount* account = linphone_core_create_account(lc, p);
    linphone_core_add_account(lc, account);
    // The bare number dialled below is completed from the default account.
    linphone_core_set_default_account(lc, account);
    linphone_account_unref(account);
    linphone_account_params_unref(p);
    linphone_address_unref(id);
    // The realm is hashed into the digest secret, so it must equal the realm given to SIPp in main
    // and the one passed in the next call, or the registrar would refuse the answer.
    const QByteArray ha1 = LinphoneCoreSettingsStore::ha1(QStringLiteral("1001"), QStringLiteral("127.0.0.1"), kHash).toUtf8();
    LinphoneAuthInfo* ai = linphone_factory_create_auth_info(f, "1001", nullptr, nullptr, ha1.constData(), "127.0.0.1", "127.0.0.1");
    linphone_core_clear_all_auth_info(lc);
    linphone_core_add_auth_info(lc, ai);
    linphone_auth_info_unref(ai);

    bool ok = iterateUntil(lc, [&] { return state.reg == LinphoneRegistrationOk; });
    r.registeredNs = t.nsecsElapsed();
    const qint64 placed = t.nsecsElapsed();
    if (ok) {
        LinphoneAddress* to = linphone_core_interpret_url(lc, "1002");
        LinphoneCallParams* params = linphone_core_create_call_params(lc, nullptr);
        linphone_core_invite_address_with_params(lc, to, params);
        linphone_call_params_unref(params);
        linphone_address_unref(to);
        ok = iterateUntil(lc, [&] { return state.call == LinphoneCallStreamsRunning; });
    }
    r.streamsNs = t.nsecsElapsed() - placed;
    if (ok) {
        linphone_call_terminate(linphone_core_get_current_call(lc));
        // Waiting for the released state, not just the end of the call, puts the library's own
        // clean-up of the call inside the round.
        ok = iterateUntil(lc, [&] { return state.call == LinphoneCallReleased; });
    }
    linphone_core_set_user_data(lc, nullptr);
    linphone_core_unref(lc);
    r.totalNs = t.nsecsElapsed();
    if (!ok) r.totalNs = -1;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::TemporaryHome home;
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);

    testsupport::SippProcess peer;
    // One SIPp process serves as registrar and callee for every round of both ways.
    if (!peer.start(QStringLiteral("callee.xml"),
                    {QStringLiteral("user"), QStringLiteral("1001"), QStringLiteral("pass"), kHash, QStringLiteral("realm"),
                     QStringLiteral("127.0.0.1")},
                    100000)) {
        std::printf("SIPp did not start (sip-tester)\n");
        return 1;
    }
    QTemporaryDir bareDir;
    Round sumManager, sumBare;
    // The fields default to -1, which would skew the sums, so they start from zero.
    sumManager = sumBare = Round{0, 0, 0};
    for (int i = 0; i < kRounds; ++i) {
        // Running both ways in each pass spreads a slow spell of the machine over both sums.
        const Round a = managerRound(peer.hostPort());
        const Round b = bareRound(bareDir.path(), peer.hostPort());
        // One failed round ends the program, since the means divide by the full kRounds. If both
        // ways fail, the manager is the one named.
        if (a.totalNs < 0 || b.totalNs < 0) {
            std::printf("round %d failed (%s)\n", i, a.totalNs < 0 ? "manager" : "bare loop");
            return 1;
        }
        for (auto [sum, r] : {std::pair{&sumManager, a}, std::pair{&sumBare, b}}) {
            sum->registeredNs += r.registeredNs;
            sum->streamsNs += r.streamsNs;
            sum->totalNs += r.totalNs;
        }
    }
    // A sum of 9,000,000,000 ns over 20 rounds prints as 450.0 ms.
    auto ms = [](qint64 ns) { return double(ns) / kRounds / 1e6; };
    std::printf("SIP call round (start, register, call to running media, hang up, destroy), mean of %d:\n", kRounds);
    std::printf("  through the manager: %.1f ms (registered %.1f ms, media %.1f ms after the call)\n",
                ms(sumManager.totalNs), ms(sumManager.registeredNs), ms(sumManager.streamsNs));
    std::printf("  bare library loop:   %.1f ms (registered %.1f ms, media %.1f ms after the call)\n",
                ms(sumBare.totalNs), ms(sumBare.registeredNs), ms(sumBare.streamsNs));
    // Both sums cover the same number of rounds, so their ratio is that of the means: 9.6 s
    // against 8.0 s gives 1.20.
    std::printf("round ratio: %.2f (goal 1.2 or less)\n", double(sumManager.totalNs) / double(sumBare.totalNs));
    LinphoneManager::resetInstanceForTesting();
    return 0;
}
