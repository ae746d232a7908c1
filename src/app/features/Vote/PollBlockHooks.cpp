/*
 * Fills the hooks of the announcement detail screen with the vote, score and sign-up blocks and
 * the screens they lead to. install() stores factories in the shared AnnouncementDetailSeams
 * object; nothing is built until the screen calls one. Each block factory creates a view, wires
 * its signal of new content to the screen's `changed` callback, and wraps the view with block().
 * From then on the screen reaches the view only through the returned record's update and refresh.
 */
#include "PollBlockHooks.h"

#include <QtCore/QPointer>

#include "AnnmentDetail_VoteView.h"
#include "features/Announcement/AnnouncementDetailSeams.h"
#include "features/Score/AnnmentDetail_ScoreView.h"
#include "features/SignUp/AnnmentDetail_BaomingView.h"
#include "features/SignUp/AnnmentSignupDetail_VC.h"
#include "PollResultScreens.h"
#include "stores/CD_ScoreManager.h"

namespace PollBlockHooks {

namespace {

// The seam's record of a block: its view, and the two calls the screen makes, which do nothing
// once the view is gone (the refresh still completes).
template <class View>
AnnouncementDetailSeams::Block block(View* view, std::function<void(View*, const AnnouncementModel&)> update,
                                     std::function<void(View*, std::function<void()>)> refresh) {
    // The two closures may outlive the view, so they hold a QPointer, which turns null when the
    // view is destroyed. A raw pointer would dangle.
    QPointer<View> v(view);
    AnnouncementDetailSeams::Block b;
    b.view = view;
    b.update = [v, update](const AnnouncementModel& record) {
        if (v) update(v, record);
    };
    // `done` must run even without a view, or a screen waiting for its blocks to finish refreshing
    // would wait on this one forever.
    b.refresh = [v, refresh](std::function<void()> done) {
        if (v)
            refresh(v, std::move(done));
        else if (done)
            done();
    };
    return b;
}

}  // namespace

void install() {
    AnnouncementDetailSeams& seams = AnnouncementDetailSeams::current();
    // The record is not used here. The view starts without one and gets it through the first
    // update.
    seams.makeVoteBlock = [](const AnnouncementModel&, double width, std::function<void()> changed) {
        auto* view = new AnnmentDetail_VoteView(width);
        // Tapping through to the voters goes from the view to this closure, which keeps the vote
        // block itself free of navigation.
        view->openVotedDetail = [](const std::shared_ptr<CD_Vote>& vote) {
            BaseViewController::pushViewController(pollresult::votedDetail(vote), true);
        };
        // Passes the view's load on to the screen, which may have to lay out again. `changed` may
        // be empty.
        view->viewDidLoadAction = [changed](AnnmentDetail_VoteView*) {
            if (changed) changed();
        };
        // The type is spelled out because a lambda argument cannot be used to deduce the
        // std::function parameters of the template.
        return block<AnnmentDetail_VoteView>(
            view,
            [](AnnmentDetail_VoteView* v, const AnnouncementModel& record) {
                // The screen hands its record again on every layout; only a new one loads.
                if (!v->vote() || v->annModel().voteIds != record.voteIds ||
                    v->annModel().to_org_id != record.to_org_id)
                    v->setAnnModel(record);
            },
            [](AnnmentDetail_VoteView* v, std::function<void()> done) { v->reloadVoteViewWithCallback(std::move(done)); });
    };
    seams.makeScoreBlock = [](const AnnouncementModel&, double width, std::function<void()> changed) {
        auto* view = new AnnmentDetail_ScoreView(width);
        view->viewDidLoadAction = [changed](AnnmentDetail_ScoreView*) {
            if (changed) changed();
        };
        // Same scheme as the vote block: a record is taken when no score is held yet, or when its
        // score id or organisation differs. Repeated layouts with the same record therefore load
        // nothing.
        return block<AnnmentDetail_ScoreView>(
            view,
            [](AnnmentDetail_ScoreView* v, const AnnouncementModel& record) {
                if (!v->score() || v->annModel().score_id != record.score_id ||
                    v->annModel().to_org_id != record.to_org_id)
                    v->setAnnModel(record);
            },
            [](AnnmentDetail_ScoreView* v, std::function<void()> done) { v->reloadVoteViewWithCallback(std::move(done)); });
    };
    seams.openScoreDetail = [](const AnnouncementModel& record, std::function<void()> back) {
        const auto score = CD_ScoreManager::getScoreByScoreId(record.score_id);
        // The detail screen is built from the stored score. With none stored nothing opens, and
        // `back` is not called.
        if (!score) return;
        auto* screen = pollresult::scoreDetail(score);
        if (back) screen->setBackCallback([back](BaseViewController*) { back(); });
        BaseViewController::pushViewController(screen, true);
    };
    seams.openSignUpDetail = [](const AnnouncementModel& record, std::function<void()> back) {
        auto* screen = new AnnmentSignupDetail_VC;
        // The record is set before the push, so the screen already has it when it appears.
        screen->annModel = record;
        if (back) screen->setBackCallback([back](BaseViewController*) { back(); });
        BaseViewController::pushViewController(screen, true);
    };
    seams.makeSignUpBlock = [](const AnnouncementModel&, double width, std::function<void()> changed) {
        auto* view = new AnnmentDetail_BaomingView(width);
        // This view reports through needReloadAction, where the other two use viewDidLoadAction;
        // the screen gets the same `changed` call.
        view->needReloadAction = [changed](AnnmentDetail_BaomingView*) {
            if (changed) changed();
        };
        // No comparison here: each update hands the record to the view, even when it is the same
        // one as before.
        return block<AnnmentDetail_BaomingView>(
            view, [](AnnmentDetail_BaomingView* v, const AnnouncementModel& record) { v->setAnnModel(record); },
            [](AnnmentDetail_BaomingView* v, std::function<void()> done) {
                v->reloadBaomingWithCallback(std::move(done));
            });
    };
}

}  // namespace PollBlockHooks
