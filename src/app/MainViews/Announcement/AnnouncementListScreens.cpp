/*
 * Fills two group chat hooks, so that the chat can create and refresh an announcement board while
 * holding it only as a plain QWidget.
 */
#include "MainViews/Announcement/AnnouncementListScreens.h"

#include "AppCore/GroupChatSeams.h"
#include "MainViews/Announcement/AnnouncementBoard_View.h"

namespace AnnouncementListScreens {

void install() {
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.makeAnnouncementBoard = [](int width, const QString& orgId, QWidget* parent) -> QWidget* {
            return AnnouncementBoard_View::makeForChat(width, orgId, parent);
        };
        s.refreshAnnouncementBoard = [](QWidget* board) {
            // The cast gives null for a null pointer or another widget type, and nothing happens.
            if (auto* bar = qobject_cast<AnnouncementBoard_View*>(board)) bar->refreshForAppearance();
        };
    });
}

}  // namespace AnnouncementListScreens
