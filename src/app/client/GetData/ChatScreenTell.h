#pragma once
// Telling an open chat screen of a message: what GetData::refreshMessageWithNotifyUI does after
// its write, on its own for a message stored already.
#include <memory>

class Message;

namespace getdata {

// Posts the message to the chat screens on the main thread when it asks for it and a chat
// screen is open (a refresh type of GetData::RefreshType; kind 5 never).
void tellChatScreens(const std::shared_ptr<Message>& message, int refreshType);

}  // namespace getdata
