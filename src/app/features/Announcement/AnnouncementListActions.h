#pragma once
// What a member does on an announcement list, shared by the list page of the organisation
// chat and the board screen: the menu ("发布公告", "全部标为已读", "筛选"), the filter menu,
// marking every listed announcement read, the long-press menu of one announcement (copy,
// share, forward, delete), the delete and the opening of a detail. `owner` is the screen or
// page: an answer that comes after it is gone changes nothing.
#include <QtCore/QPointer>

#include <functional>

#include "features/Announcement/AnnouncementListRules.h"

class AnnouncementListLoader;
class QObject;

namespace AnnouncementListActions {

// Redraws the rows from the listed records (no reading).
using RedrawTable = std::function<void()>;

void showMenu(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable);
void showFilterMenu(QObject* owner, AnnouncementListLoader* loader);
void markAllRead(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable);
void longPress(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record);
void deleteAnnouncement(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record);
// The detail of the record; coming back reads the loaded pages again in place.
void openDetail(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record);

}  // namespace AnnouncementListActions
