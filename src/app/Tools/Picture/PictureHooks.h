#pragma once
// Plugs the pickers and send screens into the chat input bar's composers.
namespace PictureHooks {

// Installs the picture picker, picture send screen, document picker and file send screen as the
// toolbar screens' composers. Later calls do nothing new.
void install();

}  // namespace PictureHooks
