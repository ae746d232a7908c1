#pragma once
// The announcement screens that the lists, the bar and the cards open but that are built
// elsewhere: the detail of one announcement, the chooser that starts publishing, the live
// notes of an announcement and its video. Each is empty until the screen that fills it
// installs itself with update(); an empty member opens nothing.
//
// Every member is called on the main thread.
#include <QtCore/QString>

#include <functional>
#include <memory>

class AnnouncementModel;

struct AnnouncementScreenSeams {
    // The detail screen of the record (pushed, animated); `back` runs when it is left.
    std::function<void(const std::shared_ptr<AnnouncementModel>& record, std::function<void()> back)> openDetail;
    // The kind chooser that starts publishing for the organisation.
    std::function<void(const QString& orgId)> openPublish;
    // The live notes ("图文速记") of the record, for reading.
    std::function<void(const std::shared_ptr<AnnouncementModel>& record)> openTeletext;
    // The video screen of the record; `back` gets the record the video screen holds when left.
    std::function<void(const std::shared_ptr<AnnouncementModel>& record,
                       std::function<void(const std::shared_ptr<AnnouncementModel>&)> back)>
        openVideo;

    static AnnouncementScreenSeams current();
    static void update(const std::function<void(AnnouncementScreenSeams&)>& change);
    static void reset();
};
