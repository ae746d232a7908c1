#pragma once
// Plugs the UI kit's alerts, toasts and waiting overlay into the seams of the push link and
// the session client. The start-up code calls install() once, on the main thread, after the
// window exists; installing again does no harm.
class GetDataPanel;

class UIKitHooks {
public:
    static void install();
    // Draws a session panel as a progress overlay on the key window (GetDataHooks::panelChanged).
    static void panelChanged(GetDataPanel* panel);
};
