/*
 * Keeps the loaded announcements of one organisation and tells the view when to redraw. Rows come
 * from the local store; a server request only refreshes that store, and its answer makes the
 * loader read the page again. Page loads and reloads end in add, which merges into items_ and
 * redraws, while a single changed record is replaced in place. A timer can also ask for the counts
 * of the shown cards, and a change comes back as a notification that reloads the stored pages.
 * Late callbacks reach the loader through a weak pointer to self_, which expires with it.
 */
#include "features/Announcement/AnnouncementListLoader.h"

#include <algorithm>
#include <mutex>

#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "stores/AnnouncementChatManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PNNotificationCenter.h"

namespace {

// Guards the replaceable page request below, which is set and read through separate functions.
std::mutex gLoaderPageMutex;
AnnouncementListLoader::ServerPage gLoaderServerPage;

// Returns a copy, so the request itself runs outside the lock. Without a replacement the manager
// is asked, and only success or failure is passed on because the rows are read from the store.
AnnouncementListLoader::ServerPage loaderServerPage() {
    std::lock_guard lock(gLoaderPageMutex);
    if (gLoaderServerPage) return gLoaderServerPage;
    return [](const QString& orgId, int pageIndex, std::function<void(bool)> done) {
        AnnouncementManager::shareInstance().getListFromByNet(
            orgId, pageIndex, [done](const RtData& r) { done(r.status()); });
    };
}

}  // namespace

// self_ owns a small cell holding this pointer, not the loader itself. The cell goes when the
// loader is destroyed, and from then on weak.lock() gives null in every callback that is still
// under way.
AnnouncementListLoader::AnnouncementListLoader(QString orgId)
    : orgId_(std::move(orgId)), self_(std::make_shared<AnnouncementListLoader*>(this)) {
    std::weak_ptr<AnnouncementListLoader*> weak = self_;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementManager::kPostAnnouncementCountersChanged, [weak](const platform::Notification& n) {
            const auto held = weak.lock();
            if (!held) return;
            AnnouncementListLoader* loader = *held;
            // Notices for other organisations are ignored. Of five notices in one pass the first
            // sets the flag and queues a reload, and the other four return here.
            if (n.object.toString() != loader->orgId_ || loader->countersReloadQueued_) return;
            // Several copies' counts come in one pass (a round's answers): the cards redraw once.
            loader->countersReloadQueued_ = true;
            platform::runOnMain([weak] {
                // Locked a second time because the loader may be gone by the time the queued block
                // runs. The flag falls before the reload, so a change that arrives later can queue
                // another.
                const auto again = weak.lock();
                if (!again) return;
                (*again)->countersReloadQueued_ = false;
                (*again)->reloadLoadedNow(AnnouncementListRules::kScrollNone);
            });
        });
}

AnnouncementListLoader::~AnnouncementListLoader() {
    stopLiveCounters();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// A second call replaces the source of shown copies but keeps the running timer. The first round
// is asked at once instead of after a full interval.
void AnnouncementListLoader::startLiveCounters(std::function<QList<AnnouncementPtr>()> shown) {
    shownForCounters_ = std::move(shown);
    if (!countersTimer_) {
        std::weak_ptr<AnnouncementListLoader*> weak = self_;
        countersTimer_ = platform::Timer::schedule(kLiveCountersMs, true, [weak] {
            if (const auto held = weak.lock()) (*held)->refreshCounters();
        });
    }
    refreshCounters();
}

// Dropping the source also stops any later refreshCounters call; answers still under way go on
// lowering the pending count.
void AnnouncementListLoader::stopLiveCounters() {
    if (countersTimer_) countersTimer_->invalidate();
    countersTimer_.reset();
    shownForCounters_ = nullptr;
}

// Starts a round only when the previous one is fully answered. Three sent copies, one of them with
// a vote, make four requests, and timer ticks do nothing until all four have come back.
void AnnouncementListLoader::refreshCounters() {
    if (!shownForCounters_ || countersPending_ > 0) return;
    std::weak_ptr<AnnouncementListLoader*> weak = self_;
    for (const AnnouncementPtr& copy : shownForCounters_()) {
        // A copy still sending or failed has no counts at the server yet.
        if (!copy || copy->org_notice_board_id.isEmpty() || copy->status != AnnouncementModel::kSent) continue;
        // Counted before the request goes out, so an answer given straight away cannot take the
        // count below zero.
        ++countersPending_;
        AnnouncementManager::shareInstance().getAnnouncementStatisticsInfo(
            *copy,
            [weak](std::optional<AnnouncementModel>) {
                if (const auto held = weak.lock()) --(*held)->countersPending_;
            },
            false);
        // Votes, sign-ups and scores of others reach no one by a notice: the card's result
        // counter is asked along with the other counts.
        if (!pollFigureRequest(*copy)) continue;
        ++countersPending_;
        askPollFigure(*copy, [weak](bool changed, const QString& orgId) {
            // The count falls first, then the change is posted even if this loader is gone, since
            // another loader of the same organisation may be listening.
            if (const auto held = weak.lock()) --(*held)->countersPending_;
            if (changed) PNNotificationCenter::postNotificationInMainName(AnnouncementManager::kPostAnnouncementCountersChanged, orgId);
        });
    }
}

// Says whether the copy has a poll to ask about. askPollFigure relies on this check: it takes the
// first vote id without looking, and treats whatever is neither a vote nor a sign-up as a score.
bool AnnouncementListLoader::pollFigureRequest(const AnnouncementModel& copy) {
    switch (copy.type) {
    case AnnouncementModel::kVote: return !copy.voteIds.isEmpty();
    case AnnouncementModel::kSignUp: return !copy.signup_id.isEmpty();
    case AnnouncementModel::kScore: return !copy.score_id.isEmpty();
    default: return false;
    }
}

void AnnouncementListLoader::askPollFigure(const AnnouncementModel& copy,
                                           std::function<void(bool changed, const QString& orgId)> done) {
    // Read before the request, because the answer overwrites the stored poll. If the stored figure
    // goes from 4 to 5, changed is true; an answer that leaves it alone gives false, whatever its
    // status.
    const auto before = AnnouncementListRules::storedPollFigure(copy);
    // The fetch stores the poll; the copy's kind and ids say where the figure is read again.
    auto answered = [copy, before, done = std::move(done)](const RtData&) {
        done(AnnouncementListRules::storedPollFigure(copy) != before, copy.to_org_id);
    };
    switch (copy.type) {
    case AnnouncementModel::kVote: return VoteLogic::getVoteDetailByVoteId(copy.voteIds.first(), answered);
    case AnnouncementModel::kSignUp: return SignUpLogic::getSignUpDetalBySignUpId(copy.signup_id, answered);
    default: return ScoreLogic::getScoreDetailByScoreId(copy.score_id, answered);
    }
}

// An empty function brings the manager's own request back.
void AnnouncementListLoader::setServerPage(ServerPage page) {
    std::lock_guard lock(gLoaderPageMutex);
    gLoaderServerPage = std::move(page);
}

// done is not called once the loader is gone, which is what lets fullLoad and olderPage capture a
// plain this in their callbacks.
void AnnouncementListLoader::askServer(int pageIndex, std::function<void(bool ok)> done) {
    ++pending_;
    std::weak_ptr<AnnouncementListLoader*> weak = self_;
    loaderServerPage()(orgId_, pageIndex, [weak, done = std::move(done)](bool ok) {
        const auto held = weak.lock();
        if (!held) return;
        --(*held)->pending_;
        done(ok);
    });
}

// Shows the first stored page at once, then replaces it when the server has answered. The first
// add passes false for loadedAll because the server may still hold more.
void AnnouncementListLoader::fullLoad() {
    pageIdx_ = 0;
    items_.clear();
    add(AnnouncementChatManager::getListByPageIndex(0, filter_, orgId_, AnnouncementChatManager::kOnePage), false,
        AnnouncementListRules::kScrollBottom);
    askServer(0, [this](bool ok) {
        if (!ok) return;  // the stored page stays
        const auto page =
            AnnouncementChatManager::getListByPageIndex(pageIdx_, filter_, orgId_, AnnouncementChatManager::kOnePage);
        AnnouncementManager::shareInstance().postAnnouncementToConversation(orgId_);
        // Cleared again because add merges: rows shown from the older stored page would otherwise
        // stay even if the fresh page lacks them.
        items_.clear();
        add(page, AnnouncementListRules::isLastPage(page.size()), AnnouncementListRules::kScrollBottom);
    });
}

// The stored page after the oldest copy shown (the page by its number while none is shown).
QList<AnnouncementModel> AnnouncementListLoader::storedOlderPage(int page) const {
    if (items_.isEmpty())
        return AnnouncementChatManager::getListByPageIndex(page, filter_, orgId_, AnnouncementChatManager::kOnePage);
    // Going by the oldest record instead of the page number keeps the place when new announcements
    // have entered the store since: they would shift every numbered page and bring back rows
    // already shown.
    return AnnouncementChatManager::getListOlderThan(*items_.first(), filter_, orgId_);
}

// Takes the next page from the store if it is a full one, and asks the server only when the store
// runs short. On each way out the pull animation is ended, and before the rows are added when
// there are any to add.
void AnnouncementListLoader::olderPage() {
    const int page = ++pageIdx_;
    const auto stored = storedOlderPage(page);
    if (!AnnouncementListRules::isLastPage(stored.size())) {
        if (endRefreshing) endRefreshing();
        add(stored, false, AnnouncementListRules::kScrollKeep);
        return;
    }
    askServer(page, [this, page](bool ok) {
        if (!ok) {
            // The page was not loaded: the next pull asks for it again rather than the one after.
            if (pageIdx_ == page) pageIdx_ = page - 1;
            if (endRefreshing) endRefreshing();
            return;
        }
        // Read from the store again, now that the server's answer has been saved there.
        const auto fetched = storedOlderPage(page);
        if (endRefreshing) endRefreshing();
        add(fetched, AnnouncementListRules::isLastPage(fetched.size()), AnnouncementListRules::kScrollKeep);
    });
}

void AnnouncementListLoader::reloadLoaded(int position) {
    std::weak_ptr<AnnouncementListLoader*> weak = self_;
    platform::runOnMain([weak, position] {
        if (const auto held = weak.lock()) (*held)->reloadLoadedNow(position);
    });
}

// Reads all loaded pages in one go: with pageIdx_ at 2 that is pages 0 to 2, so a count of 3.
// Clearing first lets records drop out that were deleted or no longer match the filter.
void AnnouncementListLoader::reloadLoadedNow(int position) {
    const auto stored = AnnouncementChatManager::getListByPageIndex(pageIdx_ + 1, filter_, orgId_,
                                                                    AnnouncementChatManager::kUpToPage);
    items_.clear();
    add(stored, false, position);
}

void AnnouncementListLoader::reloadRecord(const QString& id) {
    std::weak_ptr<AnnouncementListLoader*> weak = self_;
    platform::runOnMain([weak, id] {
        if (const auto held = weak.lock()) (*held)->reloadRecordNow(id);
    });
}

// Swaps one row without touching the others, so the list keeps its place. A record that is not
// listed, or has left the store, makes the whole loaded range be read instead.
void AnnouncementListLoader::reloadRecordNow(const QString& id) {
    const auto listed = std::find_if(items_.begin(), items_.end(), [&id](const AnnouncementPtr& p) {
        return p && p->org_notice_board_id == id;
    });
    const auto stored = listed == items_.end() ? std::nullopt : AnnouncementChatManager::getModelByID(id, orgId_);
    if (!stored) return reloadLoadedNow(AnnouncementListRules::kScrollNone);
    // A new record rather than a change to the shared one: cells and screens holding the old
    // copy keep what they were given.
    *listed = std::make_shared<AnnouncementModel>(*stored);
    // The index is passed to the row redraw; a view that has not set one gets a full redraw
    // without scrolling.
    const int index = int(listed - items_.begin());
    if (redrawRow) redrawRow(index);
    else if (redraw) redraw(false, AnnouncementListRules::kScrollNone);
}

// Redraws even when models is empty, so that a list cleared just before is shown as empty.
void AnnouncementListLoader::add(const QList<AnnouncementModel>& models, bool loadedAll, int position) {
    AnnouncementListRules::mergeAnnModels(items_, models);
    if (redraw) redraw(loadedAll, position);
}
