#pragma once
// What the tag map needs from features built elsewhere: the discussion groups behind the
// hot-chat button, and the screen of the user's own reviews behind "我评论过的". Each
// neighbour installs its functions at start-up. Until one is installed the map offers nothing
// that would need it: no hot-chat button, no "我评论过的" item. Tests install recording ones.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

#include "basescreens/DiscussionModel.h"

namespace platform {
class ViewController;
}

struct TagMapSeams {
    // The group the user is in now for the kind's discussions: its city id and tag names.
    struct CurrentGroup {
        QString strCityId;
        QStringList arrTagNames;
    };
    // The group the user is in for the tab's type (industry for 8, the general one otherwise);
    // nullopt for none.
    std::function<std::optional<CurrentGroup>(qint64 tagType)> currentDiscussionGroup;
    // Joins the group of the tag ids in the city; the callback runs once with the group, or
    // with null when the server refused.
    std::function<void(qint64 tagType, const QStringList& tagIds, const QString& cityId, const QString& cityName,
                       std::function<void(const DiscussionModelPtr&)> done)>
        joinDiscussionGroup;
    // Opens the group's chat screen.
    std::function<void(const DiscussionModelPtr&)> openDiscussionChat;

    // The screen of the user's own reviews for the tab's type, the map's types and mode.
    std::function<platform::ViewController*(qint64 tagType, const QList<qint64>& tagTypes, bool volunteerMode)>
        myReviewsScreen;

    bool hasDiscussion() const { return currentDiscussionGroup && joinDiscussionGroup && openDiscussionChat; }

    static TagMapSeams& shared();
};
