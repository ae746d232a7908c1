#pragma once
// Puts the announcement lists where their neighbours reach them: the latest-announcement bar
// over organisation chats (made once, refreshed at each appearance). The app shell calls it
// at start-up.
namespace AnnouncementListScreens {
void install();
}
