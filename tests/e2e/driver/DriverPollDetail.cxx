// A vote, score or sign-up opened as a member meets it: the organisation chat from its entry
// point, its "公告" page, a click on the card, the detail with its poll block and comment list,
// and the block's own buttons clicked there.
// Commands:
//   pd-open <org> <ori>      opens the organisation chat, selects the announcement page, waits
//                            for the card of that announcement (by its first-published id) and
//                            clicks it; once the detail has its poll block built and its comment
//                            list has answered: one "pd_state" event (below); after 15 s, the
//                            state as it is, with "waited" naming what never came
//   pd-vote <row> <0|1>      clicks the row of the detail's vote block (0 from the top), sets the
//                            anonymity box and clicks submit; "pd_state" once the block shows
//                            the counts
//   pd-signup                clicks the sign-up block's button; "pd_state" once it has changed
//   pd-score <row> <star>    clicks the row of the detail's score block (0 from the top), the
//                            star (0 to 4 from the left) of the stars it opens and submit;
//                            "pd_state" once the block shows the score with the new rating
//   pd-vote-results          taps the vote block's result bar; once the summary is on top of
//                            the detail: one "pd_above" event with shown (whether it is)
//   pd-return                taps the back button of the screen above the detail; once the
//                            detail is in front again with its comment list answered:
//                            "pd_state"
//   pd-state                 one "pd_state" event now
//   pd-list <org> <ori>      opens the organisation chat's announcement page as pd-open does;
//                            once the card shows and no page of the server is awaited: one
//                            "pd_card" event
//   pd-card <ori>            one "pd_card" event now, of the announcement page in front
//   pd-back <ori>            taps the detail's back button; once the announcement page has its
//                            card and no page of the server is awaited: one "pd_card" event
// "pd_state": screen ("detail" or "none"), block ("vote", "score", "signup" or ""), button (the
// block's submit title), lines (the vote rows' count lines), texts (every text shown on the
// detail, top to bottom), end_texts (the same scrolled to the end, where the comments are),
// comments_answered (the comment list shows its rows or its notice),
// counters (the counts beside the detail's time, left to right: comments, repliers).
// "pd_card": shown, counters (the card's counts left to right: praises, comments, repliers,
// then voters, sign-ups or scorers when their results show).
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "features/Announcement/AnnListCellView.h"
#include "features/Announcement/AnnmentDetail_TitleView.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementComment_Cell.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "features/Announcement/AnnouncementPullTable.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Score/AnnmentDetail_ScoreView.h"
#include "features/SignUp/AnnmentDetail_BaomingView.h"
#include "features/Vote/AnnmentDetail_VoteView.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollResultScreens.h"
#include "stores/CD_Score.h"
#include "stores/AnnouncementModel.h"
#include "TestHelpers.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

// The hooks the app's start installs (the organisation chat's pages, the detail the cards open,
// the poll blocks) come with e2e::openAnnouncementPage.
platform::NavigationController& pdNav() { return e2e::screenNavigation(); }

AnnouncementDetail_VC* pdDetail() { return qobject_cast<AnnouncementDetail_VC*>(pdNav().topViewController()); }

template <typename T>
T* pdShown(QWidget* root) {
    for (T* w : root->findChildren<T*>())
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

QStringList pdTexts(QWidget* root) {
    QList<std::pair<QPoint, QString>> found;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty()) found.append({l->mapTo(root, QPoint(0, 0)), l->text()});
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

// What `look` finds at the end of the detail, where its comment list is, looked at as the user
// does: scrolled down to the end of the detail (a vote block can fill the first screen), then
// back.
template <typename Look>
auto pdAtTheEnd(AnnouncementDetail_VC* detail, Look look) {
    UITableViewEx* table = detail->tableView()->tableView();
    const QPointF was = table->contentOffset();
    table->setContentOffset(QPointF(was.x(), std::max(0.0, table->contentSize().height() - table->height())));
    const auto found = look();
    table->setContentOffset(was);
    return found;
}

// Whether the comment list shows its rows or its notice.
bool pdCommentsAnswered(AnnouncementDetail_VC* detail) {
    return pdAtTheEnd(detail, [detail] {
        const QStringList texts = pdTexts(detail->view());
        return texts.contains(AnnouncementDetail_VC::kNoCommentsText) ||
               texts.contains(AnnouncementDetail_VC::kFetchFailedText) ||
               pdShown<AnnouncementComment_Cell>(detail->tableView()) != nullptr;
    });
}

// The block the detail shows for its kind, built (a vote or score block with its rows).
bool pdBlockBuilt(AnnouncementDetail_VC* detail) {
    QWidget* table = detail->tableView();
    switch (detail->annModel.type) {
    case 7: {
        auto* vote = pdShown<AnnmentDetail_VoteView>(table);
        return vote && !vote->rows().isEmpty();
    }
    case 8: {
        auto* signUp = pdShown<AnnmentDetail_BaomingView>(table);
        return signUp && signUp->submitButton();
    }
    case 9: {
        auto* score = pdShown<AnnmentDetail_ScoreView>(table);
        return score && score->score() && !score->rows().isEmpty();
    }
    default:
        return pdShown<QWidget>(table) != nullptr;
    }
}

// The counts drawn under `root` (the labels the card and the detail name "counter"), left to
// right.
QStringList pdCounters(QWidget* root) {
    QList<QLabel*> counters = root->findChildren<QLabel*>(QStringLiteral("counter"));
    std::stable_sort(counters.begin(), counters.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QStringList drawn;
    for (QLabel* c : counters)
        if (c->isVisibleTo(root)) drawn << c->text();
    return drawn;
}

QVariantMap pdState() {
    QVariantMap state{{QStringLiteral("screen"), QStringLiteral("none")}};
    AnnouncementDetail_VC* detail = pdDetail();
    if (!detail) return state;
    state.insert(QStringLiteral("screen"), QStringLiteral("detail"));
    state.insert(QStringLiteral("texts"), pdTexts(detail->view()));
    state.insert(QStringLiteral("comments_answered"), pdCommentsAnswered(detail));
    state.insert(QStringLiteral("end_texts"), pdAtTheEnd(detail, [detail] { return pdTexts(detail->view()); }));
    if (auto* title = pdShown<AnnmentDetail_TitleView>(detail->tableView()))
        state.insert(QStringLiteral("counters"), pdCounters(title));
    QWidget* table = detail->tableView();
    if (auto* vote = pdShown<AnnmentDetail_VoteView>(table)) {
        QVariantList lines;
        for (const pollblock::PollOptionRow* row : vote->rows()) lines << row->content().countLine;
        state.insert(QStringLiteral("block"), QStringLiteral("vote"));
        state.insert(QStringLiteral("lines"), lines);
        if (vote->submitButton()) state.insert(QStringLiteral("button"), vote->submitButton()->currentTitle());
    } else if (auto* signUp = pdShown<AnnmentDetail_BaomingView>(table)) {
        state.insert(QStringLiteral("block"), QStringLiteral("signup"));
        if (signUp->submitButton()) state.insert(QStringLiteral("button"), signUp->submitButton()->currentTitle());
    } else if (detail->annModel.type == 9) {
        state.insert(QStringLiteral("block"), QStringLiteral("score"));
    }
    return state;
}

void pdReport(const QString& waited = {}) {
    QVariantMap state = pdState();
    if (!waited.isEmpty()) state.insert(QStringLiteral("waited"), waited);
    emitEvent(QStringLiteral("pd_state"), state);
}

AnnouncementList_Cell* pdCard(const QPointer<OrganizationChat_VC>& chat, const QString& ori) {
    auto* page = chat ? qobject_cast<AnnouncementList_View*>(chat->viewAnn()) : nullptr;
    if (!page) return nullptr;
    for (AnnouncementList_Cell* cell : page->visibleCells()) {
        const auto record = cell->annModel();
        if (record && (record->ori_notice_id == ori || record->org_notice_board_id == ori)) return cell;
    }
    return nullptr;
}

OrganizationChat_VC* pdChat() { return qobject_cast<OrganizationChat_VC*>(pdNav().topViewController()); }

AnnouncementList_View* pdPage(OrganizationChat_VC* chat) {
    return chat ? qobject_cast<AnnouncementList_View*>(chat->viewAnn()) : nullptr;
}

void pdCardReport(const QString& ori) {
    AnnouncementList_Cell* card = pdCard(pdChat(), ori);
    emitEvent(QStringLiteral("pd_card"), {{QStringLiteral("shown"), card != nullptr},
                                          {QStringLiteral("counters"), card ? pdCounters(card) : QStringList()}});
}

// Runs `then` once the announcement page in front shows the card and awaits no page of the
// server (with false after 15 s).
void pdWhenCardSettled(const QString& ori, std::function<void(bool)> then) {
    e2e::whenReady(
        [ori] {
            OrganizationChat_VC* chat = pdChat();
            AnnouncementList_View* page = pdPage(chat);
            return page && !page->loader()->waitingForServer() && pdCard(chat, ori) != nullptr;
        },
        std::move(then));
}

// The organisation chat with a finger on its announcement page: then(whether it showed).
void pdOpenPage(const QString& org, std::function<void(bool)> then) {
    e2e::openAnnouncementPage(org, [then](platform::ViewController* page) { then(page != nullptr); });
}

const e2e::DriverCommand kPdOpen(QStringLiteral("pd-open"), QStringLiteral("pd-open <org> <ori>"), [](const QString& line) {
    const QString ori = e2e::word(line, 2);
    pdOpenPage(e2e::word(line, 1), [ori](bool shown) {
        if (!shown) return pdReport(QStringLiteral("chat"));
        QPointer<OrganizationChat_VC> chat(pdChat());
        e2e::whenReady([chat, ori] { return pdCard(chat, ori) != nullptr; },
               [chat, ori](bool found) {
                   if (!found) return pdReport(QStringLiteral("card"));
                   AnnouncementList_Cell* card = pdCard(chat, ori);
                   testsupport::tap(card->view(), QPoint(card->view()->width() / 2, 30));
                   pdNav().finishTransition();
                   e2e::whenReady(
                       [] {
                           AnnouncementDetail_VC* detail = pdDetail();
                           return detail && pdBlockBuilt(detail) && pdCommentsAnswered(detail);
                       },
                       [](bool ready) {
                           AnnouncementDetail_VC* detail = pdDetail();
                           if (ready) return pdReport();
                           pdReport(!detail ? QStringLiteral("detail")
                                            : !pdBlockBuilt(detail) ? QStringLiteral("block") : QStringLiteral("comments"));
                       });
               });
    });
});

const e2e::DriverCommand kPdList(QStringLiteral("pd-list"), QStringLiteral("pd-list <org> <ori>"), [](const QString& line) {
    const QString ori = e2e::word(line, 2);
    pdOpenPage(e2e::word(line, 1), [ori](bool shown) {
        if (!shown) return e2e::emitError(QStringLiteral("no organisation chat"));
        pdWhenCardSettled(ori, [ori](bool) { pdCardReport(ori); });
    });
});

const e2e::DriverCommand kPdBack(QStringLiteral("pd-back"), QStringLiteral("pd-back <ori>"), [](const QString& line) {
    AnnouncementDetail_VC* detail = pdDetail();
    if (!detail) return e2e::emitError(QStringLiteral("no detail screen"));
    if (!e2e::tapShown(detail->navigationItem()->leftItem())) return;
    pdNav().finishTransition();
    // The list redraws what the detail changed in a turn of the event loop after the back tap.
    QApplication::processEvents();
    const QString ori = e2e::word(line, 1);
    pdWhenCardSettled(ori, [ori](bool) { pdCardReport(ori); });
});

const e2e::DriverCommand kPdCard(QStringLiteral("pd-card"), QStringLiteral("pd-card <ori>"),
                                [](const QString& line) { pdCardReport(e2e::word(line, 1)); });

const e2e::DriverCommand kPdVote(QStringLiteral("pd-vote"), QStringLiteral("pd-vote <row> <0|1>"), [](const QString& line) {
    AnnouncementDetail_VC* detail = pdDetail();
    auto* vote = detail ? pdShown<AnnmentDetail_VoteView>(detail->tableView()) : nullptr;
    const int row = e2e::word(line, 1).toInt();
    if (!vote || row < 0 || row >= vote->rows().size()) return e2e::emitError(QStringLiteral("no vote row"));
    testsupport::tap(vote->rows()[row]);
    if (platform::Button* box = vote->anonymityButton())
        if (box->isSelected() != (e2e::word(line, 2) == QLatin1String("1"))) testsupport::tap(box);
    testsupport::tap(vote->submitButton());
    e2e::whenReady(
        [] {
            AnnouncementDetail_VC* d = pdDetail();
            auto* v = d ? pdShown<AnnmentDetail_VoteView>(d->tableView()) : nullptr;
            return v && !v->rows().isEmpty() && !v->rows().first()->content().countLine.isEmpty();
        },
        [](bool) { pdReport(); });
});

const e2e::DriverCommand kPdSignUp(QStringLiteral("pd-signup"), QStringLiteral("pd-signup"), [](const QString&) {
    AnnouncementDetail_VC* detail = pdDetail();
    auto* block = detail ? pdShown<AnnmentDetail_BaomingView>(detail->tableView()) : nullptr;
    if (!block || !block->submitButton()) return e2e::emitError(QStringLiteral("no sign-up block"));
    const QString before = block->submitButton()->currentTitle();
    testsupport::tap(block->submitButton());
    e2e::whenReady(
        [before] {
            AnnouncementDetail_VC* d = pdDetail();
            auto* b = d ? pdShown<AnnmentDetail_BaomingView>(d->tableView()) : nullptr;
            return b && b->submitButton() && b->submitButton()->currentTitle() != before;
        },
        [](bool) { pdReport(); });
});

const e2e::DriverCommand kPdScore(QStringLiteral("pd-score"), QStringLiteral("pd-score <row> <star>"), [](const QString& line) {
    AnnouncementDetail_VC* detail = pdDetail();
    auto* block = detail ? pdShown<AnnmentDetail_ScoreView>(detail->tableView()) : nullptr;
    const int row = e2e::word(line, 1).toInt();
    const int star = e2e::word(line, 2).toInt();
    if (!block || !block->score() || row < 0 || row >= block->rows().size()) return e2e::emitError(QStringLiteral("no score row"));
    const qint64 before = block->score()->totalscoreusercount();
    testsupport::tap(block->rows()[row]);
    AnnmentScore_EditScore* stars = block->editScore(row);
    if (!stars || star < 0 || star >= stars->buttons().size()) return e2e::emitError(QStringLiteral("the row opened no stars"));
    testsupport::tap(stars->buttons()[star]);
    if (!block->submitButton()) return e2e::emitError(QStringLiteral("no score submit button"));
    testsupport::tap(block->submitButton());
    e2e::whenReady(
        [before] {
            AnnouncementDetail_VC* d = pdDetail();
            auto* b = d ? pdShown<AnnmentDetail_ScoreView>(d->tableView()) : nullptr;
            return b && b->score() && b->score()->totalscoreusercount() > before;
        },
        [](bool) { pdReport(); });
});

const e2e::DriverCommand kPdVoteResults(QStringLiteral("pd-vote-results"), QStringLiteral("pd-vote-results"), [](const QString&) {
    AnnouncementDetail_VC* detail = pdDetail();
    auto* vote = detail ? pdShown<AnnmentDetail_VoteView>(detail->tableView()) : nullptr;
    if (!vote || !vote->detailBar()) return e2e::emitError(QStringLiteral("no result bar"));
    if (!e2e::tapShown(vote->detailBar())) return;
    pdNav().finishTransition();
    emitEvent(QStringLiteral("pd_above"),
              {{QStringLiteral("shown"), qobject_cast<pollresult::PollSummary_VC*>(pdNav().topViewController()) != nullptr}});
});

const e2e::DriverCommand kPdReturn(QStringLiteral("pd-return"), QStringLiteral("pd-return"), [](const QString&) {
    platform::ViewController* above = pdNav().topViewController();
    if (!above || pdDetail()) return e2e::emitError(QStringLiteral("no screen above the detail"));
    if (!e2e::tapShown(above->navigationItem()->leftItem())) return;
    pdNav().finishTransition();
    e2e::whenReady(
        [] {
            AnnouncementDetail_VC* d = pdDetail();
            return d && pdCommentsAnswered(d);
        },
        [](bool) { pdReport(); });
});

const e2e::DriverCommand kPdState(QStringLiteral("pd-state"), QStringLiteral("pd-state"), [](const QString&) { pdReport(); });

}  // namespace
