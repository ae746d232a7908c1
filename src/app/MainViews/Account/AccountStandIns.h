#pragma once
// What the account screens need from pieces that do not exist on a desktop or are not built
// yet: the privacy statement page (a placeholder page), the pictures of the login form (drawn
// here, our own), and the text message of the quick registration, which a desktop cannot send
// (the user is shown the number and the text to send from a phone).
#include <QtCore/QString>

#include <functional>

class RtData;

namespace AccountStandIns {

inline const QString kPrivacyTitle = QStringLiteral("隐私政策");

void pushPrivacyStatement();
// Registers "login_bg.png" and "icon.png" unless resources/images has them.
void registerLoginImages();
// Shows the number and the text with a copy button; `done` gets a result that never claims
// the message went out ("未知" after copying, "取消消息发送" after cancelling).
void sendSmsFromPhone(const QString& number, const QString& body,
                      std::function<void(const RtData&)> done);

}  // namespace AccountStandIns
