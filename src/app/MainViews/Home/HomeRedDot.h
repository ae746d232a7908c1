#pragma once
// The red-dot markers the home tabs show (the new-feature dot over the "more" tab), as the
// notices part of the app provides them: it installs a loader of the user's markers and a
// maker of the dot view for the "more" tab's marker. Until it does, nothing is loaded and the
// dot is a hidden 6 x 6 red circle.
#include <QtCore/QString>

#include <functional>

class QWidget;

struct HomeRedDot {
    // Loads the signed-in user's markers.
    std::function<void(const QString& uid)> loadWithUid;
    // The dot view of the "more" tab's marker; it shows and hides itself.
    std::function<QWidget*()> moreTabDot;

    static void install(const HomeRedDot& hooks);
    // A copy of the installed hooks with every member callable.
    static HomeRedDot current();
};

// A filled red circle on a clear background, 6 x 6 points.
QWidget* homeMakeRedDotView();
