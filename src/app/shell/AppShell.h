#pragma once
// The top of the app: the one place that connects the layers, by installing into the lower
// layers' hooks the screens and services that live above them.

namespace AppShell {

// Installs every hook; the app delegate must have launched (the alerts draw in its window).
void installHooks();

}  // namespace AppShell
