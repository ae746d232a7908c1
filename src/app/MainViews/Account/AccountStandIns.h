#pragma once
// What the account screens need from pieces that do not exist on a desktop or are not built
// yet: the privacy statement page (a placeholder page), the pictures of the login form (drawn
// here, our own).
#include <QtCore/QString>

namespace AccountStandIns {

inline const QString kPrivacyTitle = QStringLiteral("隐私政策");

void pushPrivacyStatement();
// Registers "login_bg.png" and "icon.png" unless resources/images has them.
void registerLoginImages();

}  // namespace AccountStandIns
