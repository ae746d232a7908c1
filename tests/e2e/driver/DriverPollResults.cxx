// The poll result views in the driver: the vote and sign-up blocks of the announcement detail,
// the vote's result screens, the sign-up lists and their export, each reporting what a reader
// sees.
// Commands:
//   pr-vote-block <ori> <org>             a finger on the vote's card in the organisation's
//                                          announcement page; once the detail shows the vote
//                                          block: a "pr_vote_block" event, and after every
//                                          build: type, button, lines (the rows' count lines),
//                                          colours (the rows' bar colours), bar (the result bar's
//                                          count line, "" when the block shows no result bar)
//   pr-vote <row> <0|1>                    chooses the row (0 from the top) and votes, anonymously
//                                          with 1; the block's next build reports again
//   pr-vote-results                        taps the block's result bar, then the summary's row of an
//                                          option with an anonymous voter and the voters' anonymous
//                                          group: one "pr_results" event:
//                                          slices, groups (of the first option with an anonymous
//                                          voter), anonymous_opens; "bar" false when there is none
//   pr-signup-block <ori> <org>            a finger on the sign-up's card in the organisation's
//                                          announcement page; once the detail shows the sign-up
//                                          block: "pr_signup_block" with button, count (the
//                                          shown count line), and again after a sign-up
//   pr-signup-tap                          taps its button; "pr_signup_block" after a success, or
//                                          "pr_signup_refused" with the alert
//   pr-signup-raw <signup id> <org>        signs up through the logic, bypassing the button:
//                                          "pr_signup_raw" with code
//   pr-signup-move <ori> <org> <uid>       the detail's "报名详情" row, then the member moved to
//                                          "已确认" on the lists screen: "pr_signup_moved" with
//                                          confirmed (the uids on the tab)
//   pr-signup-export <ori> <org>           the lists' export button and "确定": "pr_signup_exported"
//                                          with code and path once the export screen has the file
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <optional>

#include "DriverCore.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementPullTable.h"
#include "features/SignUp/AnnmentDetail_BaomingView.h"
#include "features/Contacts/ContactCells.h"
#include "features/SignUp/AnnmentSignupDetail_VC.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/AnnmentDetail_VoteView.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollExports.h"
#include "features/Vote/PollResultScreens.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_Vote.h"
#include "stores/CD_Vote_Item.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

QPointer<AnnmentDetail_VoteView> gVoteBlock;
QPointer<AnnmentDetail_BaomingView> gSignUpBlock;

// Runs `step` every 50 ms until it answers true, for at most 20 s (then `gaveUp`).
void resultsWatch(std::function<bool()> step, std::function<void()> gaveUp) {
    auto* timer = new QTimer;
    auto rounds = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, rounds, step, gaveUp] {
        if (step()) {
            timer->deleteLater();
        } else if (++*rounds > 400) {
            timer->deleteLater();
            gaveUp();
        }
    });
    timer->start(50);
}

void reportVoteBlock(AnnmentDetail_VoteView* block) {
    QVariantList lines, colours;
    for (const pollblock::PollOptionRow* row : block->rows()) {
        lines << row->content().countLine;
        colours << row->content().barColour;
    }
    QString bar;
    if (platform::Button* detail = block->detailBar())
        for (QLabel* l : detail->findChildren<QLabel*>())
            if (PNLabel::text(l).contains(QStringLiteral("人参与"))) bar = PNLabel::text(l);
    e2e::emitEvent(QStringLiteral("pr_vote_block"), {{QStringLiteral("bar"), bar},
                                                     {QStringLiteral("type"), block->viewType()},
                                                     {QStringLiteral("button"), block->submitButton()->currentTitle()},
                                                     {QStringLiteral("lines"), lines},
                                                     {QStringLiteral("colours"), colours}});
}

// The organisation's stored copy of the announcement first published as `ori`.
std::optional<AnnouncementModel> storedCopy(const QString& ori, const QString& org) {
    for (const AnnouncementModel& r : AnnouncementChatManager::getListByPageIndex(
             1, AnnouncementChatManager::kAll, org, AnnouncementChatManager::kUpToPage))
        if (r.ori_notice_id == ori || r.org_notice_board_id == ori) return r;
    return std::nullopt;
}

// The vote block the detail on top shows, once it has its rows.
AnnmentDetail_VoteView* shownVoteBlock() {
    e2e::screenNavigation().finishTransition();
    auto* detail = qobject_cast<AnnouncementDetail_VC*>(e2e::screenNavigation().topViewController());
    if (!detail) return nullptr;
    for (AnnmentDetail_VoteView* block : detail->view()->findChildren<AnnmentDetail_VoteView*>())
        if (block->isVisibleTo(detail->view()) && !block->rows().isEmpty()) return block;
    return nullptr;
}

const e2e::DriverCommand kVoteBlock(
    QStringLiteral("pr-vote-block"), QStringLiteral("pr-vote-block <ori> <org>"), [](const QString& args) {
        const QString org = e2e::word(args, 2);
        const auto copy = storedCopy(e2e::word(args, 1), org);
        if (!copy) return e2e::emitError(QStringLiteral("no stored copy of the vote"));
        gVoteBlock = nullptr;
        e2e::openAnnouncementCard(org, copy->org_notice_board_title, [](bool opened) {
            if (!opened) return;
            e2e::whenReady([] { return shownVoteBlock() != nullptr; }, [](bool shown) {
                AnnmentDetail_VoteView* block = shown ? shownVoteBlock() : nullptr;
                if (!block) return e2e::emitError(QStringLiteral("the detail shows no vote block"));
                gVoteBlock = block;
                // Reported again after every build of the block (a vote, the server's counts).
                const auto detailsOwn = block->viewDidLoadAction;
                block->viewDidLoadAction = [detailsOwn](AnnmentDetail_VoteView* b) {
                    if (detailsOwn) detailsOwn(b);
                    reportVoteBlock(b);
                };
                reportVoteBlock(block);
            });
        });
    });

const e2e::DriverCommand kVote(QStringLiteral("pr-vote"), QStringLiteral("pr-vote <row> <0|1>"), [](const QString& args) {
    if (!gVoteBlock) return e2e::emitError(QStringLiteral("no vote block"));
    // The finger taps the option, the anonymity box when it is not as wanted (a fixed box takes no
    // touches), then submit.
    const int row = e2e::word(args, 1).toInt();
    const auto& rows = gVoteBlock->rows();
    if (row < 0 || row >= rows.size() || !e2e::tapControl(rows[row])) return e2e::emitError(QStringLiteral("no such option"));
    if (platform::Button* box = gVoteBlock->anonymityButton())
        if (box->isSelected() != (e2e::word(args, 2) == QLatin1String("1"))) e2e::tapControl(box);
    if (!e2e::tapControl(gVoteBlock->submitButton())) return e2e::emitError(QStringLiteral("no submit button"));
});

const e2e::DriverCommand kVoteResults(QStringLiteral("pr-vote-results"), QStringLiteral("pr-vote-results"), [](const QString&) {
    if (!gVoteBlock || !gVoteBlock->vote()) return e2e::emitError(QStringLiteral("no vote"));
    // The bar is there only for those the organisation's rights let see the results.
    if (!gVoteBlock->detailBar()) return e2e::emitEvent(QStringLiteral("pr_results"), {{QStringLiteral("bar"), false}});
    // The block's bar opens the summary; its row of the option an anonymous voter chose (as its
    // count line tells) opens that option's voters.
    if (!e2e::tapShown(gVoteBlock->detailBar())) return;
    e2e::screenNavigation().finishTransition();
    auto* summary = qobject_cast<pollresult::PollSummary_VC*>(e2e::screenNavigation().topViewController());
    if (!summary) return e2e::emitError(QStringLiteral("the result bar opened nothing"));
    static const QRegularExpression kAnonymousCount(QStringLiteral("其中匿名[1-9][0-9]*票"));
    QString option;
    for (const auto& section : summary->tableItems())
        for (const auto& cell : section->cells()) {
            QStringList texts;
            for (QLabel* l : cell->cellView()->findChildren<QLabel*>()) texts << l->text();
            if (texts.filter(kAnonymousCount).isEmpty()) continue;
            for (const QString& t : texts)
                if (option.isEmpty() && t.startsWith(QStringLiteral("选项"))) option = t;
        }
    if (option.isEmpty()) return e2e::emitError(QStringLiteral("no option shows an anonymous voter"));
    if (!e2e::tapRowShowing(summary->tableView(), option)) return e2e::emitError(QStringLiteral("no row shows ") + option);
    e2e::screenNavigation().finishTransition();
    QPointer<pollresult::PollAnswers_VC> voters(qobject_cast<pollresult::PollAnswers_VC*>(e2e::screenNavigation().topViewController()));
    if (!voters) return e2e::emitError(QStringLiteral("the option's row opened no voters"));
    const int slices = int(summary->config().slices.size());
    resultsWatch(
        [voters, slices] {
            if (!voters) return true;
            if (voters->groups().isEmpty()) return false;
            int at = -1;
            for (int i = 0; i < voters->groups().size(); ++i)
                if (voters->groups()[i].name == QStringLiteral("匿名")) at = i;
            // A finger on the anonymous group's header (the strip showing "匿名(n)").
            for (QLabel* l : voters->view()->findChildren<QLabel*>())
                if (l->isVisibleTo(voters->view()) && l->text().startsWith(QStringLiteral("匿名(")) && l->parentWidget()) {
                    e2e::tapShown(l->parentWidget()->findChild<platform::Button*>());
                    break;
                }
            e2e::emitEvent(QStringLiteral("pr_results"), {{QStringLiteral("slices"), slices},
                                                          {QStringLiteral("groups"), int(voters->groups().size())},
                                                          {QStringLiteral("anonymous_opens"), at >= 0 && voters->isOpen(at)}});
            e2e::screenNavigation().popToRootViewController(false);
            return true;
        },
        [] { e2e::emitEvent(QStringLiteral("pr_results"), {{QStringLiteral("groups"), 0}}); });
});

void reportSignUpBlock(AnnmentDetail_BaomingView* block) {
    QString count;
    for (QLabel* l : block->findChildren<QLabel*>())
        if (PNLabel::text(l).startsWith(QStringLiteral("已报名"))) count = PNLabel::text(l);
    e2e::emitEvent(QStringLiteral("pr_signup_block"),
                   {{QStringLiteral("button"), block->submitButton()->currentTitle()}, {QStringLiteral("count"), count}});
}

// The sign-up block the detail on top shows, once it has been drawn from its record.
AnnmentDetail_BaomingView* shownSignUpBlock() {
    e2e::screenNavigation().finishTransition();
    auto* detail = qobject_cast<AnnouncementDetail_VC*>(e2e::screenNavigation().topViewController());
    if (!detail) return nullptr;
    for (AnnmentDetail_BaomingView* block : detail->view()->findChildren<AnnmentDetail_BaomingView*>())
        if (block->isVisibleTo(detail->view()) && block->signUp() && !block->submitButton()->currentTitle().isEmpty())
            return block;
    return nullptr;
}

// A finger on the card of the announcement first published as `ori` in the organisation's
// announcement page: then(the detail on top), or then(nullptr) after an "error" event.
void openPollCard(const QString& ori, const QString& org, std::function<void(AnnouncementDetail_VC*)> then) {
    const auto copy = storedCopy(ori, org);
    if (!copy) {
        e2e::emitError(QStringLiteral("no stored copy of the announcement"));
        return then(nullptr);
    }
    e2e::openAnnouncementCard(org, copy->org_notice_board_title, [then](bool opened) {
        auto* detail = opened ? qobject_cast<AnnouncementDetail_VC*>(e2e::screenNavigation().topViewController()) : nullptr;
        if (opened && !detail) e2e::emitError(QStringLiteral("the card opened no detail"));
        then(detail);
    });
}

const e2e::DriverCommand kSignUpBlock(
    QStringLiteral("pr-signup-block"), QStringLiteral("pr-signup-block <ori> <org>"), [](const QString& args) {
        gSignUpBlock = nullptr;
        openPollCard(e2e::word(args, 1), e2e::word(args, 2), [](AnnouncementDetail_VC* detail) {
            if (!detail) return;
            e2e::whenReady([] { return shownSignUpBlock() != nullptr; }, [](bool shown) {
                AnnmentDetail_BaomingView* block = shown ? shownSignUpBlock() : nullptr;
                if (!block) return e2e::emitError(QStringLiteral("the detail shows no sign-up block"));
                gSignUpBlock = block;
                // Reported again after a sign-up, once the block has drawn it.
                const auto detailsOwn = block->needReloadAction;
                block->needReloadAction = [detailsOwn](AnnmentDetail_BaomingView* b) {
                    if (detailsOwn) detailsOwn(b);
                    reportSignUpBlock(b);
                };
                reportSignUpBlock(block);
            });
        });
    });

const e2e::DriverCommand kSignUpTap(QStringLiteral("pr-signup-tap"), QStringLiteral("pr-signup-tap"), [](const QString&) {
    if (!gSignUpBlock) return e2e::emitError(QStringLiteral("no sign-up block"));
    const int before = int(AlertView_Manager::shared().alertViews().size());
    e2e::tapShown(gSignUpBlock->submitButton());
    resultsWatch(
        [before] {
            const auto alerts = AlertView_Manager::shared().alertViews();
            if (alerts.size() <= before) return false;
            auto* alert = qobject_cast<AlertView_Alert*>(alerts.last());
            e2e::emitEvent(QStringLiteral("pr_signup_refused"), {{QStringLiteral("msg"), alert ? alert->message() : QString()}});
            return true;
        },
        [] {});
});

// The detail's "报名详情" row of the announcement first published as `ori`: then(the sign-up
// lists on top), or then(nullptr) after an "error" event.
void openSignUpLists(const QString& ori, const QString& org, std::function<void(AnnmentSignupDetail_VC*)> then) {
    openPollCard(ori, org, [then](AnnouncementDetail_VC* detail) {
        if (!detail) return then(nullptr);
        const QString row = QStringLiteral("报名详情");
        e2e::tapRowWhenShown(detail->tableView()->tableView(), row, [then, row](bool tapped) {
            e2e::screenNavigation().finishTransition();
            auto* lists = tapped ? qobject_cast<AnnmentSignupDetail_VC*>(e2e::screenNavigation().topViewController()) : nullptr;
            if (!lists) e2e::emitError(QStringLiteral("the detail's row %1 opened no sign-up lists").arg(row));
            then(lists);
        });
    });
}

// Around the screens on purpose: once the sign-up is full no screen offers the button, and the
// server's own refusal is what this step checks.
const e2e::DriverCommand kSignUpRaw(
    QStringLiteral("pr-signup-raw"), QStringLiteral("pr-signup-raw <signup id> <org>"), [](const QString& args) {
        SignUpLogic::signUpBySignUpId(e2e::word(args, 1), e2e::word(args, 2), [](const RtData& r) {
            e2e::emitEvent(QStringLiteral("pr_signup_raw"), {{QStringLiteral("code"), r.code()}, {QStringLiteral("msg"), r.msg()}});
        });
    });

// The page's row that shows `name`, scrolled into sight; null when none does.
ContactCell_User* signUpRowShowing(AnnmentSignupDetail_View* page, const QString& name) {
    UIStaticTableView* list = page ? page->list() : nullptr;
    if (!list) return nullptr;
    for (int s = 0; s < list->tableItems().size(); ++s)
        for (int r = 0; r < list->tableItems()[s]->cells().size(); ++r) {
            auto* cell = qobject_cast<ContactCell_User*>(list->tableItems()[s]->cells()[r]->cellView());
            if (!cell || !cell->nameLbl() || cell->nameLbl()->text() != name) continue;
            list->tableView()->scrollToRow(platform::IndexPath{s, r}, platform::TableView::ScrollPosition::Middle, false);
            return cell;
        }
    return nullptr;
}

const e2e::DriverCommand kSignUpMove(
    QStringLiteral("pr-signup-move"), QStringLiteral("pr-signup-move <ori> <org> <uid>"), [](const QString& args) {
        const QString uid = e2e::word(args, 3);
        openSignUpLists(e2e::word(args, 1), e2e::word(args, 2), [uid](AnnmentSignupDetail_VC* screen) {
            if (!screen) return e2e::emitEvent(QStringLiteral("pr_signup_moved"), {});
            QPointer<AnnmentSignupDetail_VC> self(screen);
            // 0: the finger goes down on the member's row; 1: it stays down until the page offers
            // the moves, lifts and taps one; 2: the member is among the confirmed.
            auto stage = std::make_shared<int>(0);
            auto pressed = std::make_shared<QPointer<QWidget>>();
            resultsWatch(
                [self, uid, stage, pressed] {
                    if (!self) return true;
                    AnnmentSignupDetail_View* all = self->detailViewWithIndex(0);
                    AnnmentSignupDetail_View* confirmed = self->detailViewWithIndex(1);
                    if (*stage == 0) {
                        QString name;
                        for (const SignUpUserModel& m : all->users())
                            if (m.my_uid == uid) name = m.org_remark;
                        ContactCell_User* row = name.isEmpty() ? nullptr : signUpRowShowing(all, name);
                        if (!row) return false;
                        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
                        *pressed = row;
                        *stage = 1;
                        return false;
                    }
                    if (*stage == 1) {
                        const auto alerts = AlertView_Manager::shared().alertViews();
                        auto* choose = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
                        if (!choose) return false;
                        if (QWidget* row = *pressed) QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
                        if (!e2e::tapControl(choose->itemButtonWithItem(QStringLiteral("标记为已确认")))) {
                            e2e::emitError(QStringLiteral("no move to the confirmed offered"));
                            return true;
                        }
                        *stage = 2;
                        return false;
                    }
                    QVariantList uids;
                    for (const SignUpUserModel& m : confirmed->users()) uids << m.my_uid;
                    if (!uids.contains(uid)) return false;
                    e2e::emitEvent(QStringLiteral("pr_signup_moved"), {{QStringLiteral("confirmed"), uids}});
                    e2e::screenNavigation().popToRootViewController(false);
                    return true;
                },
                [] { e2e::emitEvent(QStringLiteral("pr_signup_moved"), {}); });
        });
    });

const e2e::DriverCommand kSignUpExport(
    QStringLiteral("pr-signup-export"), QStringLiteral("pr-signup-export <ori> <org>"), [](const QString& args) {
        // The lists' export button, "确定" in its question, and the export screen it opens.
        openSignUpLists(e2e::word(args, 1), e2e::word(args, 2), [](AnnmentSignupDetail_VC* lists) {
            const QList<QWidget*> buttons = lists ? lists->navigationItem()->rightItems() : QList<QWidget*>();
            if (buttons.size() < 2 || !e2e::tapShown(buttons.last()))
                return e2e::emitEvent(QStringLiteral("pr_signup_exported"), {{QStringLiteral("code"), 0}});
            const auto alerts = AlertView_Manager::shared().alertViews();
            auto* ask = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
            if (!ask || !e2e::tapShown(ask->buttonWithTitle(QStringLiteral("确定"))))
                return e2e::emitEvent(QStringLiteral("pr_signup_exported"), {{QStringLiteral("code"), 0}});
            resultsWatch(
                [] {
                    e2e::screenNavigation().finishTransition();
                    auto* screen = qobject_cast<AnnmentCommentExport_VC*>(e2e::screenNavigation().topViewController());
                    if (!screen || !screen->openBtn() || !screen->openBtn()->isEnabled()) return false;
                    e2e::emitEvent(QStringLiteral("pr_signup_exported"),
                                   {{QStringLiteral("code"), 200}, {QStringLiteral("path"), screen->filePath()}});
                    e2e::screenNavigation().popToRootViewController(false);
                    return true;
                },
                [] { e2e::emitEvent(QStringLiteral("pr_signup_exported"), {{QStringLiteral("code"), 0}}); });
        });
    });

}  // namespace
