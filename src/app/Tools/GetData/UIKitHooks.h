#pragma once
// Plugs the UI kit's alerts, toasts and waiting overlay into the seams of the push link and
// the session client, and tells the user with a toast when saving meets a full disk. The start-up code calls install() once, on the main thread, after the
// window exists; installing again does no harm.
class GetDataPanel;

class UIKitHooks {
public:
    // Also installs the person look-ups and draws the skin pictures.
    static void install();
    // The person avatars of PNAvatarViewEx and of the verification alert look people up in the
    // local person store. Other hooks already installed (the server fetch, the detail screen)
    // stay as they are.
    static void installPersonLookups();
    // Draws a session panel as a progress overlay on the key window (GetDataHooks::panelChanged).
    static void panelChanged(GetDataPanel* panel);
};
