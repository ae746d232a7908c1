// Votes, scores and sign-ups in the driver: the composers on the driver's window publish them,
// the logic loads and answers them and exports the voters.
// Commands:
//   poll-compose <vote|vote-pic|score|signup> <org> [limit]   fills the composer and publishes it
//                                                       (vote: three text options); one
//                                                       "poll_published" event: code, ori, id
//                                                       (the poll's server id)
//   poll-load <vote|score|signup> <ori-or-id>           one "poll_loaded" event: code, id, items
//                                                       [{id, seq}], nano, ano, count
//   poll-vote <vote id> <item id> <0|1> <org>           one "poll_voted" event: code
//   poll-vote-detail <vote id>                          one "poll_vote_detail" event: code, nano,
//                                                       ano, my_ano (my anonymous votes)
//   poll-export <vote id>                               one "poll_exported" event: code, path
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include "DriverCore.h"
#include "foundation/RtData.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "features/Score/Annment_NewScore_VC.h"
#include "features/SignUp/Annment_NewBaoming_VC.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/AnnmentPoll_New_View.h"
#include "features/Vote/Annment_NewVote_VC.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_Score_Item.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "stores/CD_Vote_Item.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNSwitch.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

constexpr int kPollWatchMs = 50;
constexpr int kPollWatchRounds = 400;  // 20 s at most

// Runs `step` every 50 ms until it answers true or the rounds run out (then `gaveUp`).
void watchUntil(std::function<bool()> step, std::function<void()> gaveUp) {
    auto* timer = new QTimer;
    auto rounds = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, rounds, step, gaveUp] {
        if (step()) {
            timer->deleteLater();
        } else if (++*rounds > kPollWatchRounds) {
            timer->deleteLater();
            gaveUp();
        }
    });
    timer->start(kPollWatchMs);
}

QImage pollPicture(QColor colour) {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void confirmLastAlert() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    for (auto it = alerts.crbegin(); it != alerts.crend(); ++it)
        if (auto* alert = qobject_cast<AlertView_Alert*>(*it)) {
            e2e::tapShown(alert->buttonWithTitle(QStringLiteral("确定")));
            return;
        }
    e2e::emitError(QStringLiteral("no confirmation was offered"));
}

// After "确定": waits for the own copy to be sent and reports the poll's server id.
void reportPublished(const QString& org, int kind, double before) {
    watchUntil(
        [org, kind, before] {
            const auto copy = AnnouncementChatManager::getLastModelByOrgID(org);
            if (!copy || copy->type != kind || copy->status == AnnouncementModel::kSending) return false;
            if (copy->org_notice_board_create_time <= before) return false;
            const QString id = kind == 7 ? copy->voteIds.value(0) : kind == 8 ? copy->signup_id : copy->score_id;
            e2e::emitEvent(QStringLiteral("poll_published"),
                           {{QStringLiteral("code"), copy->status == AnnouncementModel::kSent ? 200 : 0},
                            {QStringLiteral("ori"), copy->ori_notice_id},
                            {QStringLiteral("id"), id}});
            return true;
        },
        [] { e2e::emitEvent(QStringLiteral("poll_published"), {{QStringLiteral("code"), 0}}); });
}

void composeOptions(AnnmentPollCompose_VC* screen, const QString& org, int kind, bool pictures) {
    if (pictures) screen->selectPage(1);
    AnnmentPoll_New_View* page = screen->selectedPage();
    page->titleTextField()->setText(kind == 7 ? QStringLiteral("团建地点") : QStringLiteral("食堂评分"));
    page->vateExplainField()->setText(QStringLiteral("请大家参与"));
    if (pictures) {
        const QList<VoteImageItemView*> items = page->imageOptions();
        const QColor colours[] = {Qt::red, Qt::blue};
        for (int i = 0; i < items.size() && i < 2; ++i) {
            items[i]->textField()->setText(i == 0 ? QStringLiteral("海边") : QStringLiteral("山里"));
            items[i]->setImage(pollPicture(colours[i]));
        }
    } else if (kind == 7) {
        while (page->textOptions().size() < 3) page->addOption();
        const QStringList texts{QStringLiteral("海边"), QStringLiteral("山里"), QStringLiteral("湖畔")};
        for (int i = 0; i < 3; ++i) page->textOptions()[i]->setText(texts[i]);
    } else {
        page->textOptions()[0]->setText(QStringLiteral("口味"));
    }
    const double before = double(AnnouncementChatManager::getLastModelByOrgID(org)
                               ? AnnouncementChatManager::getLastModelByOrgID(org)->org_notice_board_create_time
                               : 0);
    QPointer<AnnmentPollCompose_VC> self(screen);
    watchUntil(
        [self, org, kind, before] {
            if (!self) return true;
            for (VoteImageItemView* item : self->selectedPage()->imageOptions())
                if (item->status() != VoteImageItemView::kUploaded) return false;
            if (!e2e::tapControl(self->submitButton())) {
                e2e::emitError(QStringLiteral("no submit button"));
                return true;
            }
            confirmLastAlert();
            reportPublished(org, kind, before);
            return true;
        },
        [] { e2e::emitError(QStringLiteral("the pictures were not uploaded")); });
}

const e2e::DriverCommand kPollCompose(
    QStringLiteral("poll-compose"), QStringLiteral("poll-compose <vote|vote-pic|score|signup> <org> [limit]"),
    [](const QString& args) {
        const QString what = e2e::word(args, 1);
        const QString org = e2e::word(args, 2);
        platform::NavigationController& nav = e2e::screenNavigation();
        if (what == QLatin1String("signup")) {
            auto* screen = new Annment_NewBaoming_VC;
            screen->setBelongID(org);
            nav.pushViewController(screen, false);
            AnnmentBaoming_Form* form = screen->form();
            form->titleTextField()->setText(QStringLiteral("周末春游"));
            form->vateExplainField()->setText(QStringLiteral("名额有限"));
            form->moreSetting()->setOn(true, false, true);
            for (int i = 0; i < e2e::word(args, 3).toInt(); ++i) e2e::tapShown(form->maxBaomingCount()->increaseButton());
            const double before = double(AnnouncementChatManager::getLastModelByOrgID(org)
                                       ? AnnouncementChatManager::getLastModelByOrgID(org)->org_notice_board_create_time
                                       : 0);
            nav.finishTransition();
            if (!e2e::tapControl(screen->submitButton())) return e2e::emitError(QStringLiteral("no submit button"));
            confirmLastAlert();
            reportPublished(org, 8, before);
            return;
        }
        AnnmentPollCompose_VC* screen = what == QLatin1String("score") ? static_cast<AnnmentPollCompose_VC*>(new Annment_NewScore_VC)
                                                                      : new Annment_NewVote_VC;
        screen->setBelongID(org);
        nav.pushViewController(screen, false);
        composeOptions(screen, org, what == QLatin1String("score") ? 9 : 7, what == QLatin1String("vote-pic"));
    });

QVariantList itemsOf(const QVariant& data) {
    QVariantList out;
    if (const auto vote = data.value<std::shared_ptr<CD_Vote>>())
        for (const auto& i : vote->sortedVoteItemsBySeq()) out << QVariantMap{{"id", i->id()}, {"seq", i->seq()}};
    if (const auto score = data.value<std::shared_ptr<CD_Score>>())
        for (const auto& i : score->sortedScoreItemsBySeq()) out << QVariantMap{{"id", i->id()}, {"seq", i->seq()}};
    return out;
}

const e2e::DriverCommand kPollLoad(
    QStringLiteral("poll-load"), QStringLiteral("poll-load <vote|score|signup> <ori-or-id>"), [](const QString& args) {
        const QString what = e2e::word(args, 1);
        const QString id = e2e::word(args, 2);
        const auto report = [what](const RtData& r) {
            QVariantMap e{{QStringLiteral("code"), r.code()}};
            QVariant data = r.data();
            if (what == QLatin1String("vote")) {
                const auto votes = data.value<QList<std::shared_ptr<CD_Vote>>>();
                data = votes.isEmpty() ? QVariant() : QVariant::fromValue(votes.first());
                if (!votes.isEmpty()) {
                    e.insert(QStringLiteral("id"), votes.first()->vote_id());
                    e.insert(QStringLiteral("nano"), votes.first()->nanovotusercount());
                    e.insert(QStringLiteral("ano"), votes.first()->anovotusercount());
                }
            }
            if (const auto score = data.value<std::shared_ptr<CD_Score>>()) e.insert(QStringLiteral("id"), score->score_id());
            if (const auto signUp = data.value<std::shared_ptr<CD_SignUp>>()) {
                e.insert(QStringLiteral("id"), signUp->signup_id());
                e.insert(QStringLiteral("count"), signUp->signupusercount());
                e.insert(QStringLiteral("limit"), signUp->signup_usercount_limit());
            }
            e.insert(QStringLiteral("items"), itemsOf(data));
            e2e::emitEvent(QStringLiteral("poll_loaded"), e);
        };
        if (what == QLatin1String("vote")) VoteLogic::getVotesByAnnounceOriId(id, id, QString(), report);
        else if (what == QLatin1String("score")) ScoreLogic::getScoreDetailByScoreId(id, report);
        else SignUpLogic::getSignUpDetalBySignUpId(id, report);
    });

const e2e::DriverCommand kPollVote(
    QStringLiteral("poll-vote"), QStringLiteral("poll-vote <vote id> <item id> <0|1> <org>"), [](const QString& args) {
        VoteLogic::announceVotingByVoteId(e2e::word(args, 1), {e2e::word(args, 2)}, e2e::word(args, 3) == QLatin1String("1"),
                                          CD_OrganizationManager::getOrganizationByOrgId(e2e::word(args, 4)),
                                          [](const RtData& r) {
                                              e2e::emitEvent(QStringLiteral("poll_voted"), {{QStringLiteral("code"), r.code()},
                                                                                            {QStringLiteral("msg"), r.msg()}});
                                          });
    });

const e2e::DriverCommand kPollVoteDetail(
    QStringLiteral("poll-vote-detail"), QStringLiteral("poll-vote-detail <vote id>"), [](const QString& args) {
        VoteLogic::getVoteDetailByVoteId(e2e::word(args, 1), [](const RtData& r) {
            QVariantMap e{{QStringLiteral("code"), r.code()}};
            if (const auto vote = r.data().value<std::shared_ptr<CD_Vote>>()) {
                e.insert(QStringLiteral("nano"), vote->nanovotusercount());
                e.insert(QStringLiteral("ano"), vote->anovotusercount());
                e.insert(QStringLiteral("my_ano"), vote->myAnoVotCount());
                e.insert(QStringLiteral("my_nano"), vote->myNanoVotCount());
            }
            e2e::emitEvent(QStringLiteral("poll_vote_detail"), e);
        });
    });

const e2e::DriverCommand kPollExport(QStringLiteral("poll-export"), QStringLiteral("poll-export <vote id>"),
                                     [](const QString& args) {
                                         VoteLogic::exportVoteDetailToExcelByVote(
                                             CD_VoteManager::getVoteByVoteId(e2e::word(args, 1)),
                                             [](const RtData& r) {
                                                 e2e::emitEvent(QStringLiteral("poll_exported"),
                                                                {{QStringLiteral("code"), r.code()},
                                                                 {QStringLiteral("path"), r.data().toString()}});
                                             },
                                             nullptr);
                                     });

}  // namespace
