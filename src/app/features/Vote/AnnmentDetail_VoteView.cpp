/*
 * Shows the vote of an announcement and lets the reader take part. A fetch, a submit and setVote()
 * all end in loadView(), which works out the view type, drops the old widgets and stacks header,
 * options, submit button and detail bar. Each builder starts at the current height() and then
 * enlarges the widget, so their order is the order on screen. items_, rows_ and selected_ run in
 * parallel, one entry per option.
 */
#include "AnnmentDetail_VoteView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "PollBlockParts.h"
#include "PollBlockRules.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_Vote_Item.h"
#include "stores/StorageSession.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"

namespace {

QImage voteIcon(char16_t code, const QString& hex, double size = 25) {
    return PNIcon::imageWithCodeHexColor(QString(QChar(code)), hex, size);
}

// The level keeps its default when the user has no member record in the target organisation.
pollblock::Viewer viewerOf(const AnnouncementModel& ann) {
    pollblock::Viewer v;
    v.inPublishingOrg = ann.org_id == ann.to_org_id;
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), ann.to_org_id))
        v.level = member->org_user_level();
    return v;
}

}  // namespace

AnnmentDetail_VoteView::AnnmentDetail_VoteView(double width, QWidget* parent) : QWidget(parent) {
    resize(int(width), 0);
}

void AnnmentDetail_VoteView::setAnnModel(const AnnouncementModel& annModel) {
    annModel_ = annModel;
    reloadVoteViewWithCallback(nullptr);
}

void AnnmentDetail_VoteView::reloadVoteViewWithCallback(std::function<void()> done) {
    // Without a vote id and the original notice id there is nothing to fetch, so the caller is
    // answered on the spot and the block stays as it is.
    if (annModel_.voteIds.isEmpty() || annModel_.voteIds.first().isEmpty() || annModel_.ori_notice_id.isEmpty()) {
        if (done) done();
        return;
    }
    // The caller hears back even when this view is gone.
    const auto show = platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return;
        // Only the first vote is shown. An empty list sets vote_ to null without a rebuild, so
        // rows from an earlier vote can still be on screen; that is why the tap handlers test
        // vote_ first.
        const auto votes = r.data().value<QList<std::shared_ptr<CD_Vote>>>();
        vote_ = votes.isEmpty() ? nullptr : votes.first();
        if (vote_) loadView();
    });
    VoteLogic::getVotesByAnnounceOriId(
        annModel_.ori_notice_id, annModel_.org_notice_board_id, annModel_.to_org_id, [show, done](const RtData& r) {
            // The two calls are kept apart because only show is tied to the lifetime of this view.
            if (done) done();
            show(r);
        });
}

void AnnmentDetail_VoteView::setVote(const std::shared_ptr<CD_Vote>& vote) {
    vote_ = vote;
    if (vote_) loadView();
}

bool AnnmentDetail_VoteView::seeResultEnableForViewType(unsigned t) const {
    // Before a vote is loaded its visibility type counts as 0.
    return pollblock::seeResultEnableForViewType(vote_ ? vote_->vote_result_visible_type() : 0, t, viewerOf(annModel_));
}

// The result follows the order of the rows, not the order in which they were tapped.
QList<std::shared_ptr<CD_Vote_Item>> AnnmentDetail_VoteView::selectedItems() const {
    QList<std::shared_ptr<CD_Vote_Item>> out;
    for (int i = 0; i < items_.size(); ++i)
        if (selected_.value(i)) out << items_[i];
    return out;
}

void AnnmentDetail_VoteView::loadView() {
    // Needs a vote, which both callers check. The type comes first because the builders below read
    // viewType_. The second argument tells whether the user's votes are used up: with a maximum of
    // 1 and one vote cast it is true.
    viewType_ = pollblock::viewType(vote_->is_close(), vote_->myVoteCount() >= vote_->max_vote_count(),
                                    vote_->vote_result_visible_type(), viewerOf(annModel_));
    PNView::removeAllSubviews(this);
    rows_.clear();
    items_.clear();
    selected_.clear();
    // The lists and pointers refer to the widgets just removed. anonymityBtn_ in particular must
    // be null here, because buildSubmitButton() takes a non-null pointer as the sign that a check
    // box stands above the button.
    submitBtn_ = anonymityBtn_ = detailBar_ = nullptr;
    // Back to zero so that the stacking starts at the top; otherwise the new parts would land
    // below the old height.
    resize(width(), 0);
    pollblock::addHeaderStrip(this, QStringLiteral("投票最多选%1项").arg(vote_->max_multiselect()),
                              vote_->vote_close_time());
    resize(width(), int(pollblock::kHeaderHeight));
    buildOptions();
    buildSubmitButton();
    buildVoteDetailView();
    // Runs last, so the host reads the final height.
    if (viewDidLoadAction) viewDidLoadAction(this);
}

void AnnmentDetail_VoteView::buildOptions() {
    const qint64 kind = vote_->vote_type();
    // Another vote type gets no option rows, but the submit button and the detail bar are still
    // built.
    if (kind != CD_Vote::kVoteTypeText && kind != CD_Vote::kVoteTypePicture) return;
    // Ranking by share gives each option its bar colour; the rows go in seq order.
    QHash<QString, QString> colours;
    // The ranked list and the list in seq order differ in order, so the colours travel from one to
    // the other by option id.
    for (const auto& ranked : vote_->sortedVoteItemsByVoteCountPercent()) colours.insert(ranked->id(), ranked->percentColor());
    items_ = vote_->sortedVoteItemsBySeq();
    for (const auto& item : items_) item->setPercentColor(colours.value(item->id()));
    if (items_.isEmpty()) return;
    const bool results = pollblock::showsResults(viewType_);
    const bool open = pollblock::takesInput(viewType_);
    const double rowWidth = width() - 20;
    int y = height() + 5;
    for (int i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        pollblock::OptionRowContent c;
        c.picture = kind == CD_Vote::kVoteTypePicture;
        c.pictureUrl = item->p_t_url();
        c.pictureFullUrl = item->p_o_url();
        c.text = QStringLiteral("选项%1，%2").arg(item->seq()).arg(c.picture ? item->p_text() : item->t_text());
        if (results) {
            // voteCountPercent() is a fraction: 0.256 is printed as 25.6%, while the bar below
            // takes the 0.256 itself.
            c.countLine = QStringLiteral("%1票 (%2%)").arg(item->voteCount()).arg(item->voteCountPercent() * 100.0, 0, 'f', 1);
            c.bar = true;
            c.share = item->voteCountPercent();
            c.barColour = item->percentColor();
        }
        if (open)
            c.mark = voteIcon(0xE854, PNColor::c()->pn_btngray_n());
        else
            c.mark = voteIcon(0xE88F, PNColor::c()->pn_text_gray1());
        auto* row = new pollblock::PollOptionRow(rowWidth, c, this);
        // When no input is taken, the mark stands for the user's own vote and is hidden on the
        // options they did not choose.
        if (!open && item->myVoteCount() <= 0 && row->markView()) row->markView()->hide();
        row->move(10, y);
        // Qt keeps a child added to an already visible parent hidden until it is shown, and
        // rebuilds happen while the block is on screen.
        row->show();
        if (open) {
            // The handler keeps the row index, which stays valid because rows, items and selection
            // are replaced together in loadView().
            row->onTouchUpInside(platform::guard(this, [this, i] {
                handleSelectedItemAction(i);
            }));
        } else {
            pollblock::closeToTouches(row);
        }
        rows_ << row;
        selected_ << false;
        // QRect::bottom() is one less than the true lower edge, hence the + 1. A row at y = 50
        // that is 40 high has bottom() 89 and its edge at 90; the line goes to 95 and the next row
        // to 100.
        PNView::attachTableViewLine(this, QPointF(10, row->geometry().bottom() + 1 + 5), rowWidth);
        y = row->geometry().bottom() + 1 + 10;
    }
    resize(width(), rows_.last()->geometry().bottom() + 1 + 5);
}

void AnnmentDetail_VoteView::handleSelectedItemAction(int row) {
    if (!pollblock::takesInput(viewType_) || !vote_) return;
    // applyVoteTap() works on selected_ in place and may touch rows other than the tapped one.
    // Comparing with this copy finds the rows to restyle.
    const QList<bool> before = selected_;
    const pollblock::TapOutcome outcome = pollblock::applyVoteTap(selected_, row, vote_->max_multiselect());
    // A tap can bring a message without changing the selection, so the message is shown before the
    // early return.
    if (!outcome.toast.isEmpty()) UINotify::notifyBottomWithText(outcome.toast);
    if (!outcome.changed) return;
    for (int i = 0; i < selected_.size(); ++i)
        if (selected_[i] != before[i]) restyleRow(i);
    // With a minimum of 2 the button wakes on the second choice and sleeps again when one is taken
    // back.
    if (submitBtn_) submitBtn_->setEnabled(selectedItems().size() >= vote_->min_multiselect());
}

void AnnmentDetail_VoteView::restyleRow(int i) {
    pollblock::PollOptionRow* row = rows_.value(i);
    if (!row) return;
    const bool on = selected_[i];
    row->setSelected(on);
    row->setChosenBackground(on);
    row->setMark(on ? voteIcon(0xE849, PNColor::c()->pn_common()) : voteIcon(0xE854, PNColor::c()->pn_btngray_n()));
    // The row's content still holds the option's own colour, so deselecting restores it.
    if (row->content().bar) row->setBarColour(on ? PNColor::c()->pn_vote_voted_by_self() : row->content().barColour);
}

void AnnmentDetail_VoteView::buildSubmitButton() {
    const bool open = pollblock::takesInput(viewType_);
    // This comparison relies on the closed view types being numbered from kClosedHidden upwards; a
    // new open type must stay below it.
    const QString title = viewType_ >= pollblock::kClosedHidden ? QStringLiteral("已结束")
                          : open                                ? QStringLiteral("投票")
                                                                : QStringLiteral("已投票");
    // While voting is open, types 1 and 2 both get the check box, and only type 1 passes true as
    // the last argument. Once voting is no longer possible, the box appears only if the user has
    // cast anonymous votes.
    const qint64 anonymity = vote_->anonymous_type();
    if (open && (anonymity == 1 || anonymity == 2))
        anonymityBtn_ = pollblock::addAnonymityBox(this, QStringLiteral("匿名投票"), height() + 10, anonymity == 1);
    else if (!open && vote_->myAnoVotCount() > 0)
        anonymityBtn_ = pollblock::addAnonymityBox(this, QStringLiteral("匿名投票"), height() + 10, false);
    const int top = anonymityBtn_ ? anonymityBtn_->geometry().bottom() + 1 + 8 : height() + 20;
    submitBtn_ = pollblock::addSubmitButton(this, title, top, open);
    if (open) {
        // Nothing is selected after a build; handleSelectedItemAction() enables the button once
        // enough options are chosen.
        submitBtn_->setEnabled(false);
        submitBtn_->onTouchUpInside(platform::guard(this, [this] {
            handleSubmitVoteAction();
        }));
    }
    resize(width(), submitBtn_->geometry().bottom() + 1 + 20);
}

// The bar needs three things: the announcement was published by the organisation it is addressed
// to, that organisation is stored locally with its rights, and those rights include seeing vote
// details.
void AnnmentDetail_VoteView::buildVoteDetailView() {
    if (annModel_.org_id != annModel_.to_org_id) return;
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(annModel_.to_org_id);
    const auto rights = org ? org->orgAuthority() : nullptr;
    if (!rights || !rights->see_vote_detail()) return;
    auto* bar = new platform::Button(this);
    bar->setGeometry(0, height(), width(), 50);
    bar->setBackgroundImage(QPixmap(), platform::ControlStateFlag::Normal);
    bar->setBackgroundColor(Qt::transparent);
    QLabel* title = pollblock::themedLabel(bar, QStringLiteral("投票详情"), PNFont::font().pn_middle(),
                                           PNColor::c()->pn_text_black());
    title->move(15, (50 - title->height()) / 2);
    auto* arrow = new QLabel(bar);
    arrow->setPixmap(QPixmap::fromImage(voteIcon(0xE821, PNColor::c()->pn_text_gray0(), 14)));
    arrow->adjustSize();
    // The right side is laid out from the edge inwards: the arrow first, then the counts, which
    // take their position from the arrow.
    arrow->move(width() - 10 - arrow->width(), (50 - arrow->height()) / 2);
    QLabel* counts = pollblock::themedLabel(
        bar, QStringLiteral("%1人参与,共%2票").arg(vote_->voteUserCount()).arg(vote_->voteCount()),
        PNFont::font().pn_small(), PNColor::c()->pn_text_gray1());
    counts->move(arrow->x() - 10 - counts->width(), (50 - counts->height()) / 2);
    // The labels cover part of the bar, so they are closed to touches to leave the tap to the bar.
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(arrow), static_cast<QWidget*>(counts)})
        pollblock::closeToTouches(w);
    PNView::attachTopLine(bar);
    PNView::attachBottomLine(bar);
    bar->onTouchUpInside(platform::guard(this, [this] {
        if (!vote_) return;
        if (vote_->voteUserCount() == 0) {
            UINotify::notifyCenterWithText(QStringLiteral("暂无人投票"));
            return;
        }
        if (openVotedDetail) openVotedDetail(vote_);
    }));
    bar->show();
    detailBar_ = bar;
    resize(width(), bar->geometry().bottom() + 1);
}

void AnnmentDetail_VoteView::handleSubmitVoteAction() {
    if (!vote_) return;
    QStringList ids;
    for (const auto& item : selectedItems()) ids << item->id();
    const bool anonymous = anonymityBtn_ && anonymityBtn_->isSelected();
    // The block may be rebuilt or closed before the reply arrives, and the button goes with it.
    // The weak pointer lets the reply check for that.
    QPointer<platform::Button> button(submitBtn_);
    // Keeps a second tap from sending the same vote again while the request is running.
    button->setEnabled(false);
    const QString voteId = vote_->vote_id();
    const auto voted = platform::guard(this, [this, voteId](const RtData& r) {
        if (!r.status()) {
            UINotify::notifyBottomWithText(r.msg());
            return;
        }
        // The submit reply is not used as the new state. The vote is fetched again and setVote()
        // rebuilds the block with the new counts; if that fetch fails, the block stays as it was.
        VoteLogic::getVoteDetailByVoteId(voteId, platform::guard(this, [this](const RtData& detail) {
            if (!detail.status()) return;
            if (const auto fresh = detail.data().value<std::shared_ptr<CD_Vote>>()) setVote(fresh);
        }));
    });
    VoteLogic::announceVotingByVoteId(
        voteId, ids, anonymous, CD_OrganizationManager::getOrganizationByOrgId(annModel_.to_org_id),
        [button, voted](const RtData& r) {
            // A failed submit leaves the selection untouched, so the user can try again straight
            // away.
            if (button) button->setEnabled(true);
            voted(r);
        });
}
