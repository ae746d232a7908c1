#pragma once
// What the announcement detail screen shows or opens but others build: the vote, sign-up and
// score blocks with their result screens, and the related topics of video announcements. Each
// is empty until its builder installs it; an empty maker adds no row, an empty opener opens
// nothing.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class AnnouncementModel;

struct AnnouncementDetailSeams {
    // A block for the record, as wide as given; `changed` is called when its content or height
    // changed (the screen lays out again). `refresh` reloads the block from the server and
    // calls its completion once. The screen keeps the view across its rebuilds: the table lends
    // it rows and never deletes it.
    struct Block {
        QPointer<QWidget> view;
        std::function<void(const AnnouncementModel& record)> update;
        std::function<void(std::function<void()> done)> refresh;
    };
    using BlockMaker = std::function<Block(const AnnouncementModel& record, double width, std::function<void()> changed)>;
    BlockMaker makeVoteBlock;
    BlockMaker makeSignUpBlock;
    BlockMaker makeScoreBlock;
    // The result screens of a sign-up and a score; `back` runs when they are left.
    std::function<void(const AnnouncementModel& record, std::function<void()> back)> openSignUpDetail;
    std::function<void(const AnnouncementModel& record, std::function<void()> back)> openScoreDetail;
    // The related topics row (48 high), or null.
    std::function<QWidget*(const AnnouncementModel& record, double width)> makeTopicsRow;

    static AnnouncementDetailSeams& current();
};
