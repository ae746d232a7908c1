#pragma once
// Plugs the in-app call screens into the session and the chats: the call screen and the
// incoming-call alert the session opens, the call offered by the chats, user details and
// member lists, the organisations' do-not-disturb check, and the call log the conversation
// list opens. The app shell installs it once.
struct CallHooks {
    static void install();
};
