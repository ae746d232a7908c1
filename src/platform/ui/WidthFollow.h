#pragma once
// How the widgets of a window follow its width. Screens lay their views out once, for the width
// the window had then; when the window's width changes, every page already made (the one on
// show, those under it on the navigation stack when they come back, presented ones) follows
// by this one rule instead of each screen laying itself out again.
//
// The first time a widget inside a platform::Window changes width after the window's width
// changed, its children move by the springs their places imply, as the phone's autoresizing
// would with the usual masks:
//   - a child inside the widget and wider than half of it stretches (keeps both margins);
//   - a child inside it and centred on it stays centred;
//   - a child inside it and in its right half keeps its right margin;
//   - any other child (in the left half, or reaching outside) keeps its place.
// A widget with a layout, and any widget's own resize handling, come after the rule and have
// the last word on the children they place. Width changes while the window keeps its width
// (content growing, animations) are the screens' own and follow no rule. A scroll view whose
// content was exactly as wide as itself keeps it so (ScrollView).
#include <QtCore/QRect>

namespace platform {

class WidthFollow {
public:
    // Installs the rule for the application (once; Window does it).
    static void install();

    // Where a child at `child` goes when its parent's width changes from oldWidth to newWidth.
    static QRect followedGeometry(const QRect& child, int oldWidth, int newWidth);
};

}  // namespace platform
