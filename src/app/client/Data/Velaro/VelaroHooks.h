#pragma once
// What the push link and the HTTP calls need from their neighbours, behind one seam: the
// session's values for the HTTP headers, the session's link repair and logout-failure flag,
// and the centre toast of the UI kit. The session and the UI kit install their functions at
// start-up; until then the session values read as unset, the session calls do nothing and
// the toast is only logged. Tests install recording functions.
#include <QtCore/QString>
#include <functional>

struct VelaroHooks {
    // The signed-in user's id, sent as "my_uid"; empty before login.
    std::function<QString()> myUid;
    // The HTTP access token, sent as "x-access-token"; empty before login.
    std::function<QString()> httpToken;
    // Asks the session to check and repair the link; must return at once. May be called on
    // any thread (sends come from any thread).
    std::function<void()> ensureSocketStatus;
    // Tells the session whether the last close of the link carried a reason.
    std::function<void(bool)> setIsLogoutFailed;
    // Shows a short text in the centre of the screen. Called on the main thread.
    std::function<void(const QString&)> notifyCenterWithText;

    // Replaces the installed hooks (any thread). Empty members fall back to the defaults.
    static void install(const VelaroHooks& hooks);
    // Changes some members under the lock, keeping the others: the way for two neighbours
    // (the session, the UI kit) to each plug in their part.
    static void update(const std::function<void(VelaroHooks&)>& change);
    // A copy of the installed hooks with every member callable.
    static VelaroHooks current();
    // Back to the defaults.
    static void reset();
};
