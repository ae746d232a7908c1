// Votes, scores and sign-ups in the driver: published through the organisation's announcement
// page (its menu's "发布公告", the kind's tile, keys typed into the composer, each option's picture
// picked through the menu its picture opens), loaded, answered and exported by the logic.
// Commands:
//   poll-compose <vote|vote-pic|score|signup> <org> [limit]   reaches the composer, fills it and publishes it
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
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QImage>

#include "DriverCore.h"
#include "foundation/RtData.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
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
#include "uikit/AlertView_Choose.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNSwitch.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace {

// Both figures apply to each wait separately. A poll with slow pictures can use close to 20 s for
// the uploads in submitPoll and then up to another 20 s for the sending in reportPublished.
constexpr int kPollWatchMs = 50;
constexpr int kPollWatchRounds = 400;  // 20 s at most

// Runs `step` every 50 ms until it answers true or the rounds run out (then `gaveUp`).
void watchUntil(std::function<bool()> step, std::function<void()> gaveUp) {
    // The timer has no parent and is also the connection's context object, so it must delete
    // itself once the wait ends. The first call of step comes one interval after the start, not at
    // once, and nothing here blocks: the caller returns while the event loop goes on serving the
    // app.
    auto* timer = new QTimer;
    // The count sits behind a shared pointer because the lambda isn't mutable and couldn't change
    // a captured int.
    auto rounds = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, rounds, step, gaveUp] {
        if (step()) {
            // deleteLater rather than delete, because the timer is still emitting the signal that
            // runs this lambda.
            timer->deleteLater();
        } else if (++*rounds > kPollWatchRounds) {
            // With 400 rounds the increment gives 401 on the 401st failing call, which ends the
            // wait after about 20.05 s. Exactly one of the two endings happens: step answers true,
            // or gaveUp runs once.
            timer->deleteLater();
            gaveUp();
        }
    });
    timer->start(kPollWatchMs);
}

// A picture file of one colour for an option, as a person would have one on disk.
QString pollPictureFile(const QColor& colour) {
    // The process id keeps drivers running side by side from writing to one file, and the colour
    // keeps a poll's two options apart: Qt::red is named "#ff0000", and mid(1) drops the "#" to
    // leave "ff0000". A second call with the same colour in one run writes to the same path again.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("pellion-poll-%1-%2.png")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(colour.name().mid(1)));
    image.save(path);
    return path;
}

// Types into a composer field, one key at a time.
void typeInto(AutoGrowingTextView* field, const QString& text) {
    // A null field is passed over in silence. The keys go to the inner text view, which is the
    // widget that takes the typing, not to the growing wrapper around it.
    if (field) e2e::typeKeys(field->internalTextView(), text);
}

// Taps "确定" on the latest alert of the plain kind. The list is walked from its end, so an older
// alert still open underneath isn't confirmed by mistake, and views of other kinds, such as a
// choose menu, are stepped over.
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
    // `before` is the creation time of the organisation's last announcement as read ahead of the
    // submit. It's what tells the new copy from an earlier one of the same kind.
    watchUntil(
        [org, kind, before] {
            const auto copy = AnnouncementChatManager::getLastModelByOrgID(org);
            // Keeps waiting while the organisation has no announcement, while its latest is of
            // another kind, or while the copy is still being sent. Any other status counts as an
            // outcome, good or bad.
            if (!copy || copy->type != kind || copy->status == AnnouncementModel::kSending) return false;
            // An equal time means the same old announcement. With before = 1000, a copy made at
            // 1000 is ignored and one made at 1001 is reported.
            if (copy->org_notice_board_create_time <= before) return false;
            // Kinds are 7 for a vote, 8 for a sign-up and otherwise a score, the numbers the
            // composer factories are registered under. A vote's id is the first of a list, and
            // value(0) gives an empty string rather than failing when that list is empty.
            const QString id = kind == 7 ? copy->voteIds.value(0) : kind == 8 ? copy->signup_id : copy->score_id;
            // Code 200 stands for the sent status and 0 for any other final one. When the wait
            // runs out, the event carries code 0 alone, without ori and id, so a reader of the
            // events can tell the two failures apart.
            e2e::emitEvent(QStringLiteral("poll_published"),
                           {{QStringLiteral("code"), copy->status == AnnouncementModel::kSent ? 200 : 0},
                            {QStringLiteral("ori"), copy->ori_notice_id},
                            {QStringLiteral("id"), id}});
            return true;
        },
        [] { e2e::emitEvent(QStringLiteral("poll_published"), {{QStringLiteral("code"), 0}}); });
}

// Gives 0 for an organisation without announcements, so any later positive time counts as new. It
// must be called before the submit: read afterwards it could already return the new copy's time,
// and reportPublished would wait for something newer still.
double lastCreateTime(const QString& org) {
    const auto last = AnnouncementChatManager::getLastModelByOrgID(org);
    return last ? double(last->org_notice_board_create_time) : 0;
}

// A finger on the submit button once every picture has gone up, then on the confirmation's "确定".
void submitPoll(AnnmentPollCompose_VC* screen, const QString& org, int kind, double before) {
    // The composer can be closed and deleted while the uploads run, so the polling lambda holds a
    // guarded pointer and ends without an event once the screen is gone.
    QPointer<AnnmentPollCompose_VC> self(screen);
    watchUntil(
        [self, org, kind, before] {
            if (!self) return true;
            // Only options that have a picture hold the submit back; an empty option is skipped. A
            // text poll therefore passes on the first round, about 50 ms after the call.
            for (VoteImageItemView* item : self->selectedPage()->imageOptions())
                if (!item->image().isNull() && item->status() != VoteImageItemView::kUploaded) return false;
            if (!e2e::tapControl(self->submitButton())) {
                e2e::emitError(QStringLiteral("no submit button"));
                return true;
            }
            // The confirmation is looked for straight after the tap, with no wait in between, so
            // it has to be on screen by the time tapControl returns.
            confirmLastAlert();
            reportPublished(org, kind, before);
            return true;
        },
        [] { e2e::emitError(QStringLiteral("the pictures were not uploaded")); });
}

// A finger on each option's picture, then on the original-picture item of the menu it opens, the
// file dialog answering with the option's file; then() once every option shows its picture.
void pickOptionPictures(QPointer<UIStaticTableView> list, QList<QPointer<VoteImageItemView>> items, QStringList files,
                        std::function<void()> then) {
    // One option is handled per call and the rest are passed on by value, so the recursion ends
    // here when the list is empty. `files` must hold at least as many entries as `items`, because
    // takeFirst on an empty list isn't allowed.
    if (items.isEmpty()) return then();
    QPointer<VoteImageItemView> item = items.takeFirst();
    const QString file = files.takeFirst();
    // If the option's view has gone, the chain stops here and then() isn't called, so nothing is
    // submitted.
    if (!item) return;
    // The option's row scrolled into sight first, as the finger scrolls the composer to it.
    if (list)
        for (int s = 0; s < list->tableItems().size(); ++s)
            for (int r = 0; r < list->tableItems()[s]->cells().size(); ++r)
                if (QWidget* row = list->tableItems()[s]->cells()[r]->cellView(); row && row->isAncestorOf(item))
                    list->tableView()->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
    // Lets the scroll and its layout take effect before the tap, which needs the picture at its
    // final place on the screen.
    QCoreApplication::processEvents();
    if (!e2e::tapShown(item->avaterView())) return;
    const QString original = QString::fromUtf8(VoteImageItemView::kOriginalTitle);
    // Looks the menu's button up afresh on each call instead of keeping a pointer, as the menu
    // appears some time after the tap. Only a visible choose menu that is last in the alert list
    // counts; otherwise the answer is null and the wait goes on.
    const auto offered = [original]() -> platform::Button* {
        const auto alerts = AlertView_Manager::shared().alertViews();
        auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
        return menu && menu->isVisible() ? menu->itemButtonWithItem(original) : nullptr;
    };
    e2e::whenReady([offered] { return offered() != nullptr; }, [list, offered, item, file, items, files, then, original](bool shown) {
        if (!shown) return e2e::emitError(QStringLiteral("the option's picture offered no ") + original);
        // The answer has to be in place before the tap, because the tap is what opens the file
        // dialog.
        platform::FilePicker::setNextChoice(file);
        if (!e2e::tapShown(offered())) return;
        // The next option once this one shows its picture and the menu has gone from the screen.
        e2e::whenReady([item] {
                           // A menu still visible from this option could be taken by the next call
                           // for its own, and the second file would then go to the wrong option.
                           // That's why the picture alone isn't enough to go on.
                           const auto shown = AlertView_Manager::shared().alertViews();
                           for (AlertView_Base* a : shown)
                               if (qobject_cast<AlertView_Choose*>(a) && a->isVisible()) return false;
                           // Any status but "no picture" will do, so an upload may still be
                           // running here; submitPoll waits for it to finish. A deleted option
                           // also ends the wait and is then reported as an error below.
                           return !item || item->status() != VoteImageItemView::kNoPicture;
                       },
                       [list, item, items, files, then](bool picked) {
                           if (!picked || !item) return e2e::emitError(QStringLiteral("the option took no picture"));
                           pickOptionPictures(list, items, files, then);
                       });
    });
}

// Fills the options of the page on the screen with keys and pictures as a person does, then submits.
void composeOptions(AnnmentPollCompose_VC* screen, const QString& org, int kind, bool pictures) {
    // The second tab holds the picture options. It has to be tapped before selectedPage() is read,
    // or the fields filled below would be those of the text page.
    if (pictures && !e2e::tapShown(screen->pageTab()->buttonAt(1))) return;
    AnnmentPoll_New_View* page = screen->selectedPage();
    typeInto(page->titleTextField(), kind == 7 ? QStringLiteral("团建地点") : QStringLiteral("食堂评分"));
    typeInto(page->vateExplainField(), QStringLiteral("请大家参与"));
    // Taken before the submit on both paths and handed down to reportPublished through submitPoll.
    const double before = lastCreateTime(org);
    if (pictures) {
        const QList<VoteImageItemView*> items = page->imageOptions();
        // Exactly two options get a text and a picture. Further ones stay empty and don't hold up
        // the submit.
        if (items.size() < 2) return e2e::emitError(QStringLiteral("fewer than two picture options"));
        for (int i = 0; i < 2; ++i) e2e::typeKeys(items[i]->textField(), i == 0 ? QStringLiteral("海边") : QStringLiteral("山里"));
        QPointer<AnnmentPollCompose_VC> self(screen);
        // The picking goes on after this function has returned, so the callback holds the screen
        // through a guarded pointer and submits only if it still exists.
        pickOptionPictures(page->staticView(), {items[0], items[1]}, {pollPictureFile(Qt::red), pollPictureFile(Qt::blue)},
                           [self, org, kind, before] {
                               if (self) submitPoll(self, org, kind, before);
                           });
        return;
    }
    // The option count is read again after each tap, and three tries bound the loop should the row
    // add nothing. A page that starts with two options needs one tap; one that starts with none
    // needs all three.
    if (kind == 7) {
        // "添加选项" until there are three.
        for (int tries = 0; page->textOptions().size() < 3 && tries < 3; ++tries)
            e2e::tapRowShowing(page->staticView()->tableView(), AnnmentPoll_New_View::kAddOptionText);
        if (page->textOptions().size() < 3) return e2e::emitError(QStringLiteral("no third option"));
        const QStringList texts{QStringLiteral("海边"), QStringLiteral("山里"), QStringLiteral("湖畔")};
        for (int i = 0; i < 3; ++i) e2e::typeKeys(page->textOptions()[i], texts[i]);
    } else {
        // A score gets its first option only, which the page must already have, as nothing is
        // added here.
        e2e::typeKeys(page->textOptions()[0], QStringLiteral("口味"));
    }
    submitPoll(screen, org, kind, before);
}

// The sign-up form filled with keys and fingers, then submitted.
void composeSignUp(Annment_NewBaoming_VC* screen, const QString& org, int limitSteps) {
    AnnmentBaoming_Form* form = screen->form();
    typeInto(form->titleTextField(), QStringLiteral("周末春游"));
    typeInto(form->vateExplainField(), QStringLiteral("名额有限"));
    // The switch is tapped only when it's off, since a tap on one that is on would turn it off
    // again. This comes before the limit's buttons are touched.
    if (!form->moreSetting()->isOn() && !e2e::tapShown(form->moreSetting())) return;
    // Each step is one tap on the increase button, so 3 means three taps up from the form's
    // starting value. With 0, which a missing or non-numeric argument also gives, the limit stays
    // as the form set it.
    for (int i = 0; i < limitSteps; ++i) e2e::tapShown(form->maxBaomingCount()->increaseButton());
    const double before = lastCreateTime(org);
    // No upload wait is needed as the form gets no pictures here, so the submit, the confirmation
    // and the start of the wait follow at once.
    if (!e2e::tapControl(screen->submitButton())) return e2e::emitError(QStringLiteral("no submit button"));
    confirmLastAlert();
    reportPublished(org, 8, before);
}

const e2e::DriverCommand kPollCompose(
    QStringLiteral("poll-compose"), QStringLiteral("poll-compose <vote|vote-pic|score|signup> <org> [limit]"),
    [](const QString& args) {
        // Word 0 is the command's own name, so the arguments start at 1. The limit matters for a
        // sign-up only.
        const QString what = e2e::word(args, 1);
        const QString org = e2e::word(args, 2);
        const int limitSteps = e2e::word(args, 3).toInt();
        // As the app's start wires them: the chooser's vote, sign-up and score tiles.
        Annment_Sel_VC::setPollComposerFactory(7, [] { return new Annment_NewVote_VC; });
        // The numbers are the same kinds that reportPublished compares with the announcement's
        // type, so the two must be changed together.
        Annment_Sel_VC::setPollComposerFactory(8, [] { return new Annment_NewBaoming_VC; });
        Annment_Sel_VC::setPollComposerFactory(9, [] { return new Annment_NewScore_VC; });
        // Anything but "signup" and "score" takes the vote tile, including "vote-pic", which is
        // told from a plain vote only when the options are filled in.
        const QString tile = what == QLatin1String("signup")  ? QStringLiteral("报名")
                             : what == QLatin1String("score") ? QStringLiteral("评分")
                                                              : QStringLiteral("投票");
        e2e::openAnnouncementKind(org, tile, [what, org, limitSteps](bool tapped) {
            if (!tapped) return e2e::emitEvent(QStringLiteral("poll_published"), {{QStringLiteral("code"), 0}});
            // A push still being animated is finished first, so the controller returned is the one
            // the tile opened.
            const auto top = [] {
                e2e::screenNavigation().finishTransition();
                return e2e::screenNavigation().topViewController();
            };
            // The result of the wait is ignored on purpose: the casts below run either way, and a
            // timeout ends in the "opened no composer" error.
            e2e::whenReady([top] { return qobject_cast<Annment_New_VC*>(top()) != nullptr; },
                           [top, what, org, limitSteps](bool) {
                               if (auto* signUp = qobject_cast<Annment_NewBaoming_VC*>(top()))
                                   return composeSignUp(signUp, org, limitSteps);
                               auto* poll = qobject_cast<AnnmentPollCompose_VC*>(top());
                               if (!poll) return e2e::emitError(QStringLiteral("the tile ") + what + QStringLiteral(" opened no composer"));
                               composeOptions(poll, org, what == QLatin1String("score") ? 9 : 7, what == QLatin1String("vote-pic"));
                           });
        });
    });

// A QVariant holding another type yields a null pointer, so at most one of the two branches adds
// items. A sign-up or an empty QVariant gives an empty list.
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
                // Votes arrive as a list, while scores and sign-ups come as a single object. Only
                // the first vote is reported, and `data` is narrowed to it so that itemsOf can
                // read it; an empty list leaves an empty QVariant and so no items.
                const auto votes = data.value<QList<std::shared_ptr<CD_Vote>>>();
                data = votes.isEmpty() ? QVariant() : QVariant::fromValue(votes.first());
                if (!votes.isEmpty()) {
                    e.insert(QStringLiteral("id"), votes.first()->vote_id());
                    e.insert(QStringLiteral("nano"), votes.first()->nanovotusercount());
                    e.insert(QStringLiteral("ano"), votes.first()->anovotusercount());
                }
            }
            // These two checks need no look at `what`: the pointer is null unless the reply holds
            // that type. If it holds neither, the event has just the code and an empty item list.
            if (const auto score = data.value<std::shared_ptr<CD_Score>>()) e.insert(QStringLiteral("id"), score->score_id());
            if (const auto signUp = data.value<std::shared_ptr<CD_SignUp>>()) {
                e.insert(QStringLiteral("id"), signUp->signup_id());
                e.insert(QStringLiteral("count"), signUp->signupusercount());
                e.insert(QStringLiteral("limit"), signUp->signup_usercount_limit());
            }
            e.insert(QStringLiteral("items"), itemsOf(data));
            e2e::emitEvent(QStringLiteral("poll_loaded"), e);
        };
        // A vote is looked up by its announcement's ori id, a score or sign-up by its own id. Any
        // word other than "vote" and "score" is treated as a sign-up.
        if (what == QLatin1String("vote")) VoteLogic::getVotesByAnnounceOriId(id, id, QString(), report);
        else if (what == QLatin1String("score")) ScoreLogic::getScoreDetailByScoreId(id, report);
        else SignUpLogic::getSignUpDetalBySignUpId(id, report);
    });

const e2e::DriverCommand kPollVote(
    QStringLiteral("poll-vote"), QStringLiteral("poll-vote <vote id> <item id> <0|1> <org>"), [](const QString& args) {
        // The item id is wrapped in a list of one, so the command casts a single choice per call.
        // Only the exact word "1" sets the flag; anything else, a missing word included, counts as
        // 0.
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
            // When the reply holds no vote, as after a refusal, the counts are left out rather
            // than sent as zeros.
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
                                         // The vote is fetched from the local store by its id, so
                                         // it should have been loaded earlier, for instance with
                                         // poll-load.
                                         VoteLogic::exportVoteDetailToExcelByVote(
                                             CD_VoteManager::getVoteByVoteId(e2e::word(args, 1)),
                                             [](const RtData& r) {
                                                 // The path is the reply's data read as text, which
                                                 // gives an empty string when there is none.
                                                 e2e::emitEvent(QStringLiteral("poll_exported"),
                                                                {{QStringLiteral("code"), r.code()},
                                                                 {QStringLiteral("path"), r.data().toString()}});
                                             },
                                             nullptr);
                                     });

}  // namespace
