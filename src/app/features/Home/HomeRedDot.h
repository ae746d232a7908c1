#pragma once
// The red-dot markers the home tabs show (the new-feature dot over the "more" tab): by default
// the user's markers of UnreadCenter, and no dot over the "more" tab while it offers nothing
// that dot's chain leads to; tests may install their own.
#include <QtCore/QString>

#include <functional>

class QWidget;

struct HomeRedDot {
    // Loads the signed-in user's markers.
    std::function<void(const QString& uid)> loadWithUid;
    // The dot view of the "more" tab's marker (it shows and hides itself); none by default.
    std::function<QWidget*()> moreTabDot;

    static void install(const HomeRedDot& hooks);
    // A copy of the installed hooks with every member callable.
    static HomeRedDot current();
};
