#pragma once
// The paging of an organisation's announcement list, shared by the list page of the
// organisation chat and the board screen: pages of five from the store first and from the
// server when the store runs short, the loaded pages read again after a change, and the merge
// of what was read into the listed records. The owner draws on `redraw`; no widget here.
//
//   AnnouncementListLoader loader(orgId);
//   loader.redraw = [](bool loadedAll, int position) { ... };
//   loader.fullLoad();      // stored newest page at once, then the server's
//   loader.olderPage();     // a pull on the list's header
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

#include "features/Announcement/AnnouncementListRules.h"

namespace platform {
class Timer;
}

class AnnouncementListLoader {
public:
    // One server page of the organisation, stored when it arrives; `done(ok)` on the main
    // thread, exactly once.
    using ServerPage = std::function<void(const QString& orgId, int pageIndex, std::function<void(bool ok)> done)>;

    explicit AnnouncementListLoader(QString orgId);
    ~AnnouncementListLoader();
    AnnouncementListLoader(const AnnouncementListLoader&) = delete;
    AnnouncementListLoader& operator=(const AnnouncementListLoader&) = delete;

    // After every change of the records: whether the last page has been seen (the owner stops
    // offering older pages for good) and the scroll position (AnnouncementListRules::Scroll).
    std::function<void(bool loadedAll, int position)> redraw;
    // The pull for an older page has ended, whatever came of it.
    std::function<void()> endRefreshing;
    // One listed record alone changed (its index in items()): the owner redraws that row. Without
    // it, `redraw` draws the list again.
    std::function<void(int index)> redrawRow;

    const QString& orgId() const { return orgId_; }
    int pageIdx() const { return pageIdx_; }
    int filter() const { return filter_; }
    // The filter code; the loaded pages keep their number.
    void setFilter(int filter) { filter_ = filter; }
    // Ascending by creation time, then id; never two of one id.
    const QList<AnnouncementPtr>& items() const { return items_; }
    bool waitingForServer() const { return pending_ > 0; }

    // Page 0 from the store at once, then from the server.
    void fullLoad();
    // The next older page: from the store when it holds a full page, else from the server. A
    // failed server page leaves the index where it was, so the next pull asks for it again.
    void olderPage();
    // Every loaded page read again from the store (never the server), queued on the main
    // thread so that it runs after the event that asked for it.
    void reloadLoaded(int position);
    void reloadLoadedNow(int position);
    // The listed record read again from the store after a screen that showed it was left,
    // queued on the main thread like reloadLoaded: that screen changes nothing but the record,
    // so only its row is drawn again, however many pages are loaded. A record no longer stored
    // (or no longer listed) has the loaded pages read again.
    void reloadRecord(const QString& id);
    void reloadRecordNow(const QString& id);
    // Merges the records in and redraws.
    void add(const QList<AnnouncementModel>& models, bool loadedAll, int position);

    // Live counts on the cards: while started, the praise, comment and reader counts of the
    // copies `shown` answers (the cards in view), and the result counter of a vote, sign-up or
    // score among them (its poll fetched again), are asked of the server at once and every
    // kLiveCountersMs, one round at a time; whenever a stored copy of the organisation gets new
    // counts (from here, a praise, the detail), the loaded pages are read again, once per pass.
    static constexpr qint64 kLiveCountersMs = 10000;
    void startLiveCounters(std::function<QList<AnnouncementPtr>()> shown);
    void stopLiveCounters();
    // One round now (nothing while the last one is unanswered or live counts are stopped).
    void refreshCounters();

    // Where server pages come from (the announcement service unless a test sets another);
    // an empty function restores the service.
    static void setServerPage(ServerPage page);

private:
    void askServer(int pageIndex, std::function<void(bool ok)> done);
    QList<AnnouncementModel> storedOlderPage(int page) const;
    // Whether the copy is a poll whose figure can be asked (it names its poll).
    static bool pollFigureRequest(const AnnouncementModel& copy);
    // Fetches and stores the copy's poll; done(whether the card's figure changed, the
    // copy's organisation) once, whatever the answer.
    static void askPollFigure(const AnnouncementModel& copy, std::function<void(bool changed, const QString& orgId)> done);

    QString orgId_;
    int pageIdx_ = 0;
    int filter_ = 2;
    int pending_ = 0;
    QList<AnnouncementPtr> items_;
    std::function<QList<AnnouncementPtr>()> shownForCounters_;
    std::shared_ptr<platform::Timer> countersTimer_;
    int countersPending_ = 0;
    bool countersReloadQueued_ = false;
    // Answers that come after the owner is gone find this expired and change nothing.
    std::shared_ptr<AnnouncementListLoader*> self_;
};
