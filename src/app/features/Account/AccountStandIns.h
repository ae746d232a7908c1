#pragma once
// What the account screens need from elsewhere: the privacy statement (the settings' page) and
// the pictures of the login form (drawn here, our own).
#include <QtCore/QString>

namespace AccountStandIns {

inline const QString kPrivacyTitle = QStringLiteral("隐私政策");

// Opens the privacy statement over the current screen.
void pushPrivacyStatement();
// Registers "login_bg.png" and "icon.png" unless resources/images has them.
void registerLoginImages();

}  // namespace AccountStandIns
