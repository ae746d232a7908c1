#pragma once
// Plugs the pickers and send screens into the chat input bar's composers, sharing into the chat
// screens' "分享", and the picture send screen into the chats' senders.
namespace PictureHooks {

// Installs the picture picker, picture send screen, document picker and file send screen as the
// toolbar screens' composers, the message share and the picture senders. Later calls do
// nothing new.
void install();

}  // namespace PictureHooks
