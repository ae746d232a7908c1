#pragma once
// Plugs the UI kit's alerts, toasts and waiting overlay into the seams of the push link and
// the session client, and tells the user with a toast when saving meets a full disk. The start-up code calls install() once, on the main thread, after the
// window exists; installing again does no harm.
#include <QtCore/QString>

class GetDataPanel;

class UIKitHooks {
public:
    // A call that nothing here can place.
    static inline const QString kNoCallProgramTitle = QStringLiteral("拨打电话");
    static inline const QString kNoCallProgramText = QStringLiteral("本机没有可用的电话程序，未拨打。\n号码：%1");
    // Also installs the person look-ups and draws the skin pictures.
    static void install();
    // The person avatars of PNAvatarViewEx and of the verification alert look people up in the
    // local person store. Other hooks already installed (the server fetch, the detail screen)
    // stay as they are.
    static void installPersonLookups();
    // Draws a session panel as a progress overlay on the key window (GetDataHooks::panelChanged).
    static void panelChanged(GetDataPanel* panel);
};
