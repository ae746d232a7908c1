#pragma once
// Wires the meeting activities into the app at start-up: the notice handlers, the pushed
// activity notices and the activity chat store behind the session's hooks, the activity
// chat's sends, pages, resends, disband and deletes, and the menus' "创建会议活动".
namespace ActivityHooks {
void install();
}
