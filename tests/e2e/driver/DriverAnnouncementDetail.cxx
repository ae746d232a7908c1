// The announcement detail in the driver: the detail screen with its comments, the comment
// thread with its replies, and the closings (deleted, expired), through the screens as a
// member taps them.
// Commands:
//   annd-publish <org> <expires_in_ms> <title>   a text announcement to the organisation itself,
//                                                every level; 0 never expires; one
//                                                "annd_published" event: code, id, expires
//                                                (the expiry sent, ms since 1970)
//   annd-copy <org> <id>             one "annd_copy" event: present, id (the stored copy of the
//                                    organisation named by its own or its first-published id)
//   annd-open <org> <id>             a finger on the card of that copy in the organisation's
//                                    announcement page: its detail opens
//   annd-comment <text>              types the text into the detail's bar and taps send
//   annd-tap <text>                  taps the detail's comment showing this text: its thread opens
//   annd-reply <text>                types the reply into the thread's bar and taps send
//   annd-refresh                     pulls the detail down (comments, counters, detail again)
//   annd-delete <org> <id>           a finger held on the copy's card in the organisation's
//                                    announcement page, "删除公告" in its menu, "确定"; one
//                                    "annd_deleted" event: gone (the page no longer shows the card)
//   annd-state                       one "annd_state" event (below)
// "annd_state": screen ("detail", "thread" or "none"), texts (every text shown on it, top to
// bottom), comments ("name|text" of each comment row), replies (the thread's "name|text"),
// alerts (the messages of the alerts shown, oldest first). "annd_sent" {ok} once a send has ended (the
// bar emptied, or 10 s). "annd_toast" {text} for each toast.
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/RtData.h"
#include "features/Announcement/AnnmentDetail_CommentHeader.h"
#include "features/Announcement/AnnouncementComment_Cell.h"
#include "features/Announcement/AnnouncementComment_VC.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementPullHeader.h"
#include "uikit/AlertView_Choose.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementPullTable.h"
#include "uikit/UITableViewEx.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

constexpr int kAnndPollMs = 50;
constexpr int kAnndTries = 200;  // 10 s

// Runs `then` once `ready` holds, looking every 50 ms for at most 10 s (then runs it anyway).
void anndWhen(std::function<bool()> ready, std::function<void()> then, int tries = kAnndTries) {
    if (ready() || tries <= 0) return then();
    QTimer::singleShot(kAnndPollMs, [ready, then, tries] { anndWhen(ready, then, tries - 1); });
}

platform::NavigationController& anndNav() {
    static const bool toasts = [] {
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("annd_toast"), {{QStringLiteral("text"), r.text}});
        });
        return true;
    }();
    Q_UNUSED(toasts);
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    return nav;
}

AnnouncementDetail_VC* anndDetail() { return qobject_cast<AnnouncementDetail_VC*>(anndNav().topViewController()); }
AnnouncementComment_VC* anndThread() { return qobject_cast<AnnouncementComment_VC*>(anndNav().topViewController()); }

QString shownText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<PNEmotionView*>(w)) return e->text();
    return {};
}

// The texts shown under `root`, top to bottom, left to right.
QStringList anndTexts(QWidget* root) {
    QList<std::pair<QPoint, QString>> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        const QString text = shownText(w);
        if (!text.isEmpty()) found.append({w->mapTo(root, QPoint(0, 0)), text});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

// The comment rows shown under `root`, top to bottom: the cells on screen.
QList<AnnouncementComment_Cell*> anndCells(QWidget* root) {
    QList<AnnouncementComment_Cell*> cells;
    for (AnnouncementComment_Cell* c : root->findChildren<AnnouncementComment_Cell*>())
        if (c->isVisibleTo(root) && c->annComment()) cells << c;
    std::stable_sort(cells.begin(), cells.end(), [root](AnnouncementComment_Cell* a, AnnouncementComment_Cell* b) {
        return a->mapTo(root, QPoint(0, 0)).y() < b->mapTo(root, QPoint(0, 0)).y();
    });
    return cells;
}

QString cellLine(AnnouncementComment_Cell* c) {
    return (c->nameLbl() ? c->nameLbl()->text() : QString()) + QLatin1Char('|') +
           (c->contentView() ? shownText(c->contentView()) : QString());
}

QStringList cellLines(const QList<AnnouncementComment_Cell*>& cells) {
    QStringList out;
    for (AnnouncementComment_Cell* c : cells) out << cellLine(c);
    return out;
}

void anndReport() {
    QVariantMap state;
    QString screen = QStringLiteral("none");
    if (AnnouncementDetail_VC* detail = anndDetail()) {
        screen = QStringLiteral("detail");
        state.insert(QStringLiteral("texts"), anndTexts(detail->view()));
        state.insert(QStringLiteral("comments"), cellLines(anndCells(detail->tableView())));
    } else if (AnnouncementComment_VC* thread = anndThread()) {
        screen = QStringLiteral("thread");
        state.insert(QStringLiteral("texts"), anndTexts(thread->view()));
        if (thread->commentCell()) state.insert(QStringLiteral("comments"), QStringList{cellLine(thread->commentCell())});
        if (thread->allView()) state.insert(QStringLiteral("replies"), cellLines(anndCells(thread->allView())));
    }
    state.insert(QStringLiteral("screen"), screen);
    QStringList alerts;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) alerts << alert->message();
    state.insert(QStringLiteral("alerts"), alerts);
    emitEvent(QStringLiteral("annd_state"), state);
}

// Types the text into the bar and taps send; "annd_sent" once the bar is empty again.
void anndSend(UIChatToolbar* bar, const QString& text) {
    if (!bar || !bar->sendBtn()) return emitError(QStringLiteral("no comment bar"));
    e2e::sayThroughBar(bar, text);
    QPointer<UIChatToolbar> weak(bar);
    anndWhen([weak] { return !weak || weak->text().isEmpty(); },
             [weak] { emitEvent(QStringLiteral("annd_sent"), {{QStringLiteral("ok"), !weak || weak->text().isEmpty()}}); });
}

std::shared_ptr<AnnouncementModel> anndCopy(const QString& org, const QString& id) {
    if (auto own = AnnouncementChatManager::getModelByID(id, org)) return std::make_shared<AnnouncementModel>(*own);
    for (const AnnouncementModel& r : AnnouncementChatManager::getListByPageIndex(
             1, AnnouncementChatManager::kAll, org, AnnouncementChatManager::kUpToPage))
        if (r.ori_notice_id == id) return std::make_shared<AnnouncementModel>(r);
    return nullptr;
}

const e2e::DriverCommand kAnndPublish(
    QStringLiteral("annd-publish"), QStringLiteral("annd-publish <org> <expires_in_ms> <title>"),
    [](const QString& line) {
        AnnmentSubmitData d;
        d.oid = e2e::word(line, 1);
        const qint64 expiresIn = e2e::word(line, 2).toLongLong();
        if (expiresIn > 0) d.be_overdue_time = double(QDateTime::currentMSecsSinceEpoch() + expiresIn);
        const qint64 expires = qint64(d.be_overdue_time);
        d.org_notice_create_type = 3;
        d.is_contain_this_org = 1;
        d.toLevels = {400, 300, 200, 100};
        d.msgType = 1;
        d.annTitle = e2e::rest(line, 3);
        d.annContent = QStringLiteral("请各位在下面留言");
        AnnouncementManager::shareInstance().submitAnnmentWithData(d, [expires](const RtData& r) {
            emitEvent(QStringLiteral("annd_published"),
                      {{QStringLiteral("code"), r.code()},
                       {QStringLiteral("expires"), expires},
                       {QStringLiteral("id"), r.data().toMap().value(QStringLiteral("org_notice_board_id"))}});
        });
    });

const e2e::DriverCommand kAnndCopy(QStringLiteral("annd-copy"), QStringLiteral("annd-copy <org> <id>"),
                                   [](const QString& line) {
                                       const auto copy = anndCopy(e2e::word(line, 1), e2e::word(line, 2));
                                       emitEvent(QStringLiteral("annd_copy"),
                                                 {{QStringLiteral("present"), copy != nullptr},
                                                  {QStringLiteral("id"), copy ? copy->org_notice_board_id : QString()}});
                                   });

const e2e::DriverCommand kAnndOpen(QStringLiteral("annd-open"), QStringLiteral("annd-open <org> <id>"),
                                   [](const QString& line) {
                                       anndNav();
                                       const auto copy = anndCopy(e2e::word(line, 1), e2e::word(line, 2));
                                       if (!copy) return emitError(QStringLiteral("no such copy"));
                                       // What an alert still says is read and put away by its button first.
                                       for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                                           if (auto* alert = qobject_cast<AlertView_Alert*>(a);
                                               alert && alert->isVisible() && !alert->buttons().isEmpty())
                                               e2e::tapShown(alert->buttons().first());
                                       e2e::home();
                                       e2e::openAnnouncementCard(copy->to_org_id, copy->org_notice_board_title,
                                                                 [](bool) {
                                                                     anndNav();
                                                                     anndReport();
                                                                 });
                                   });

const e2e::DriverCommand kAnndComment(QStringLiteral("annd-comment"), QStringLiteral("annd-comment <text>"),
                                      [](const QString& line) {
                                          AnnouncementDetail_VC* detail = anndDetail();
                                          if (!detail) return emitError(QStringLiteral("no detail screen"));
                                          anndSend(qobject_cast<UIChatToolbar*>(detail->messageToolbar()),
                                                   e2e::rest(line, 1));
                                      });

const e2e::DriverCommand kAnndTap(QStringLiteral("annd-tap"), QStringLiteral("annd-tap <text>"), [](const QString& line) {
    AnnouncementDetail_VC* detail = anndDetail();
    if (!detail) return emitError(QStringLiteral("no detail screen"));
    const QString text = e2e::rest(line, 1);
    for (AnnouncementComment_Cell* cell : anndCells(detail->tableView())) {
        if (!cell->contentView() || shownText(cell->contentView()) != text) continue;
        const auto obj = detail->find_comment_obj_with_commonid(cell->annComment()->msg_id());
        if (!obj || !obj->selector) break;
        obj->selector(obj.get(), cell);
        anndNav();
        return anndReport();
    }
    emitError(QStringLiteral("no comment row shows ") + text);
});

const e2e::DriverCommand kAnndReply(QStringLiteral("annd-reply"), QStringLiteral("annd-reply <text>"),
                                    [](const QString& line) {
                                        AnnouncementComment_VC* thread = anndThread();
                                        if (!thread) return emitError(QStringLiteral("no thread screen"));
                                        anndSend(thread->toolBar(), e2e::rest(line, 1));
                                    });

const e2e::DriverCommand kAnndRefresh(QStringLiteral("annd-refresh"), QStringLiteral("annd-refresh"), [](const QString&) {
    AnnouncementDetail_VC* detail = anndDetail();
    if (!detail) return emitError(QStringLiteral("no detail screen"));
    // The finger pulls the page down past the header strip (past the top the page follows at
    // half speed) and lets go.
    platform::TableView* table = detail->tableView()->tableView();
    e2e::dragList(table, int(std::max(0.0, table->contentOffset().y()) + 2 * (AnnouncementPullHeader::kTrigger + 10)));
    QPointer<AnnouncementDetail_VC> weak(detail);
    // Reported once the pull has ended or the screen has gone.
    anndWhen([weak] { return !weak || anndDetail() != weak || weak->refreshCount() <= 0; }, [] { anndReport(); });
});

const e2e::DriverCommand kAnndDelete(QStringLiteral("annd-delete"), QStringLiteral("annd-delete <org> <id>"),
                                     [](const QString& line) {
    const auto copy = anndCopy(e2e::word(line, 1), e2e::word(line, 2));
    if (!copy) return emitError(QStringLiteral("no such copy"));
    const QString title = copy->org_notice_board_title;
    const auto reportGone = [](bool gone) { emitEvent(QStringLiteral("annd_deleted"), {{QStringLiteral("gone"), gone}}); };
    // A finger held on the copy's card, "删除公告" in its menu and "确定" in the question.
    e2e::whenAnnouncementCardShown(copy->to_org_id, title, [title, reportGone](QWidget* shown) {
        AnnouncementList_Cell* card = nullptr;
        for (QWidget* w = shown; w && !card; w = w->parentWidget()) card = qobject_cast<AnnouncementList_Cell*>(w);
        if (!card) return reportGone(false);
        e2e::longPress(card);
        const auto alerts = AlertView_Manager::shared().alertViews();
        auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
        if (!menu || !e2e::tapShown(menu->itemButtonWithItem(AnnouncementListRules::kDeleteItem))) {
            emitError(QStringLiteral("the card's menu offers no ") + AnnouncementListRules::kDeleteItem);
            return reportGone(false);
        }
        const auto question = [] {
            const auto shownAlerts = AlertView_Manager::shared().alertViews();
            auto* alert = shownAlerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(shownAlerts.last());
            return alert && alert->isVisible() && alert->message() == AnnouncementListRules::kDeleteQuestion ? alert : nullptr;
        };
        e2e::whenReady([question] { return question() != nullptr; }, [question, title, reportGone](bool asked) {
            if (!asked || !e2e::tapShown(question()->buttonWithTitle(QStringLiteral("确定")))) {
                emitError(QStringLiteral("no question before the deletion"));
                return reportGone(false);
            }
            // Gone once the page, loaded again after the server's answer, no longer shows it.
            e2e::whenReady([title] { return e2e::announcementCardGone(title); }, reportGone);
        });
    });
});

const e2e::DriverCommand kAnndState(QStringLiteral("annd-state"), QStringLiteral("annd-state"),
                                    [](const QString&) { anndReport(); });

}  // namespace
