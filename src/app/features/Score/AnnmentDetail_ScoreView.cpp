/*
 * Shows the score block of an announcement and sends the user's star ratings. setAnnModel fetches
 * the score by its id, and setScore rebuilds all child widgets from it: header, option rows,
 * submit button. A tap on an open row unfolds a star editor, whose first valid rating enables
 * submit; after a successful submission the score is fetched again and the block is rebuilt.
 * items_, rows_ and editors_ run in parallel by index. viewDidLoadAction reports each rebuild or
 * unfolding, after the height has been settled.
 */
#include "AnnmentDetail_ScoreView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollBlockRules.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_Score_Item.h"
#include "stores/StorageSession.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

QImage scoreIcon(char16_t code, const QString& hex, double size = 30) {
    return PNIcon::imageWithCodeHexColor(QString(QChar(code)), hex, size);
}

pollblock::Viewer scoreViewerOf(const AnnouncementModel& ann) {
    pollblock::Viewer v;
    v.inPublishingOrg = ann.org_id == ann.to_org_id;
    // Without a membership record in the target organization, the level keeps the default given by
    // Viewer.
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), ann.to_org_id))
        v.level = member->org_user_level();
    return v;
}

constexpr int kStarSide = 30;
constexpr int kEditHeight = 60;

}  // namespace

AnnmentScore_EditScore::AnnmentScore_EditScore(double width, QWidget* parent) : QWidget(parent) {
    resize(int(width), kEditHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Taps between the stars stay here rather than closing the row below.
    setAttribute(Qt::WA_NoMousePropagation, true);
    // The right 60 is kept for the points label, and five stars of 30 leave six equal gaps. A
    // width of 300 gives (300 - 60 - 150) / 6 = 15, so the stars start at 15, 60, 105, 150 and
    // 195, and the last ends 15 before the label.
    const double gap = (width - 60 - 5 * kStarSide) / 6;
    for (int i = 0; i < 5; ++i) {
        auto* star = new platform::Button(this);
        star->setGeometry(int(gap + i * (gap + kStarSide)), (kEditHeight - kStarSide) / 2, kStarSide, kStarSide);
        star->onTouchUpInside(platform::guard(this, [this, i] {
            handleStarAction(i);
        }));
        buttons_ << star;
    }
    scoreLbl_ = new QLabel(this);
    scoreLbl_->setGeometry(int(width) - 60, 0, 60, kEditHeight);
    scoreLbl_->setFont(PNFont::font().pn_middle());
    QPalette lp = scoreLbl_->palette();
    lp.setColor(QPalette::WindowText, PNString::color(PNColor::c()->pn_ann_score_star_n()));
    scoreLbl_->setPalette(lp);
    showStars();
}

void AnnmentScore_EditScore::showStars() {
    const QImage empty = scoreIcon(0xE801, PNColor::c()->pn_ann_score_star_n());
    const QImage full = scoreIcon(0xE802, PNColor::c()->pn_ann_score_star_p());
    for (int i = 0; i < buttons_.size(); ++i) {
        // chosen_ is a count and i an index: with 3 chosen, stars 0, 1 and 2 are full.
        const bool on = i < chosen_;
        buttons_[i]->setSelected(on);
        buttons_[i]->setImage(QPixmap::fromImage(on ? full : empty));
        // The pressed image is the opposite one, so a held star previews a change.
        buttons_[i]->setImage(QPixmap::fromImage(on ? empty : full), platform::ControlStateFlag::Highlighted);
    }
}

void AnnmentScore_EditScore::handleStarAction(int index) {
    const int next = pollblock::starsAfterTap(chosen_, index);
    // A tap that leaves the count as it was ends here, without redrawing or calling
    // validScoreAction.
    if (next == chosen_) return;
    chosen_ = next;
    showStars();
    scoreLbl_->setText(QStringLiteral("%1分").arg(pollblock::pointsForStars(chosen_)));
    // The callback runs last, when scoreNumber already answers with the new points.
    if (validScoreAction) validScoreAction(this);
}

int AnnmentScore_EditScore::scoreNumber() const { return pollblock::pointsForStars(chosen_); }

AnnmentDetail_ScoreView::AnnmentDetail_ScoreView(double width, QWidget* parent) : QWidget(parent) {
    resize(int(width), 0);
}

void AnnmentDetail_ScoreView::setAnnModel(const AnnouncementModel& annModel) {
    annModel_ = annModel;
    reloadVoteViewWithCallback(nullptr);
}

void AnnmentDetail_ScoreView::reloadVoteViewWithCallback(std::function<void()> done) {
    if (annModel_.score_id.isEmpty()) {
        // An announcement without a score still answers its caller, at once and without a request.
        if (done) done();
        return;
    }
    // The caller hears back even when this view is gone.
    const auto show = platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return;
        if (const auto score = r.data().value<std::shared_ptr<CD_Score>>()) setScore(score);
    });
    ScoreLogic::getScoreDetailByScoreId(annModel_.score_id, [show, done](const RtData& r) {
        // done runs before the reply is looked at, on success and failure alike. It means that the
        // request has ended, not that the rows are built.
        if (done) done();
        show(r);
    });
}

void AnnmentDetail_ScoreView::setScore(const std::shared_ptr<CD_Score>& score) {
    score_ = score;
    reloadScoreView();
}

bool AnnmentDetail_ScoreView::seeResultEnableForViewType(unsigned t) const {
    // Before a score has arrived, a visibility type of 0 stands in for the score's own.
    return pollblock::seeResultEnableForViewType(score_ ? score_->score_result_visible_type() : 0, t,
                                                 scoreViewerOf(annModel_));
}

unsigned AnnmentDetail_ScoreView::viewTypeWithItem(const std::shared_ptr<CD_Score_Item>& item) const {
    // This judges one option by whether that option has been rated, while viewType_ judges the
    // whole score, so rows of one score can differ. score_ must be set.
    return pollblock::viewType(score_->is_close(), item->is_doscore(), score_->score_result_visible_type(),
                               scoreViewerOf(annModel_));
}

void AnnmentDetail_ScoreView::reloadScoreView() {
    if (!score_) return;
    // A score without options counts as rated through: nothing is left to rate.
    viewType_ = pollblock::viewType(score_->is_close(), score_->myScoreCount() >= score_->scoreItems().size(),
                                    score_->score_result_visible_type(), scoreViewerOf(annModel_));
    PNView::removeAllSubviews(this);
    // The lists and button pointers are emptied together with the widgets they refer to; relayout
    // and the submit handler would otherwise work on removed ones. Stars not yet submitted are
    // lost in a rebuild.
    rows_.clear();
    editors_.clear();
    items_.clear();
    submitBtn_ = anonymityBtn_ = nullptr;
    opened_ = false;
    resize(width(), 0);
    pollblock::addHeaderStrip(this, QString(), score_->score_close_time());
    // The height must equal the header before the button is built, because buildSubmitButton
    // starts from height() when there are no rows.
    resize(width(), int(pollblock::kHeaderHeight));
    buildOptions();
    buildSubmitButton();
    if (viewDidLoadAction) viewDidLoadAction(this);
}

void AnnmentDetail_ScoreView::buildOptions() {
    const qint64 kind = score_->score_type();
    // An unknown kind leaves the option list empty; the header and the submit button are still
    // shown.
    if (kind != CD_Score::kScoreTypeText && kind != CD_Score::kScoreTypePicture) return;
    // Ranking by share gives each option its bar colour; the rows go in seq order.
    QHash<QString, QString> colours;
    for (const auto& ranked : score_->sortedScoreItemsByScoreCountPercent())
        colours.insert(ranked->id(), ranked->percentColor());
    items_ = score_->sortedScoreItemsBySeq();
    // Colours pass from the ranked list to the seq list by option id, as the same option usually
    // stands at different positions in the two.
    for (const auto& item : items_) item->setPercentColor(colours.value(item->id()));
    const bool picture = kind == CD_Score::kScoreTypePicture;
    for (int i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        const unsigned type = viewTypeWithItem(item);
        pollblock::OptionRowContent c;
        c.picture = picture;
        c.pictureUrl = item->p_t_url();
        c.pictureFullUrl = item->p_o_url();
        // The option text is filled in last, so a percent sign followed by a digit in it is not
        // taken for a placeholder. Option 2 with the text "A" reads "选项2，A".
        c.text = QStringLiteral("选项%1，%2").arg(item->seq()).arg(picture ? item->p_text() : item->t_text());
        if (pollblock::showsResults(type)) {
            c.countLine = (picture ? QStringLiteral("%1(%2人评分)") : QStringLiteral("%1分(%2人评分)"))
                              .arg(item->totalaveragescore())
                              .arg(item->totalscoreusercount());
            c.bar = true;
            c.share = item->scoreCountPercent();
            c.barColour = item->percentColor();
        }
        // A row that takes input carries the edit mark; one that does not shows the user's own
        // points if he rated it, and otherwise neither.
        if (pollblock::takesInput(type))
            c.mark = scoreIcon(0xE803, PNColor::c()->pn_common());
        else if (item->is_doscore())
            c.ownLine = QStringLiteral("您已评%1分").arg(item->my_score_number());
        auto* row = new pollblock::PollOptionRow(width() - 20, c, this);
        PNView::attachBottomLine(row);
        row->show();
        if (pollblock::takesInput(type)) {
            row->onTouchUpInside(platform::guard(this, [this, i] {
                handleSelectedItemAction(i);
            }));
        } else if (!picture) {
            pollblock::closeToTouches(row);
        }
        rows_ << row;
        // The empty slot keeps editors_ in step with rows_; the editor itself is made when the row
        // is first opened.
        editors_ << nullptr;
    }
}

QVariantList AnnmentDetail_ScoreView::scoredItems() const {
    QVariantList out;
    for (int i = 0; i < items_.size(); ++i) {
        const AnnmentScore_EditScore* e = editors_.value(i);
        // Rows never opened or opened without a star are skipped, so the list can be shorter than
        // the options: with three options and only the second rated, it has one entry.
        if (e && e->scoreNumber() > 0)
            out << QVariantMap{{QStringLiteral("score_item_id"), items_[i]->id()},
                               {QStringLiteral("score_number"), e->scoreNumber()}};
    }
    return out;
}

void AnnmentDetail_ScoreView::handleSelectedItemAction(int i) {
    pollblock::PollOptionRow* row = rows_.value(i);
    // The row lookup also guards the index: outside the list it gives null, and items_ is not
    // touched.
    if (!row || !score_ || !pollblock::takesInput(viewTypeWithItem(items_[i]))) return;
    // A reference into the list, so the editor made below is stored in its slot and found again on
    // the next tap.
    AnnmentScore_EditScore*& editor = editors_[i];
    if (!editor) {
        editor = new AnnmentScore_EditScore(row->width(), row);
        editor->move(0, row->contentHeight());
        QPointer<pollblock::PollOptionRow> r(row);
        const auto enableSubmit = platform::guard(this, [this] {
            if (submitBtn_) submitBtn_->setEnabled(true);
        });
        editor->validScoreAction = [enableSubmit, r](AnnmentScore_EditScore*) {
            if (r) r->setMark(scoreIcon(0xE88B, PNColor::c()->pn_common()));
            enableSubmit();
        };
    }
    // Each tap folds or unfolds the row. Folding only hides the editor, so its stars are kept and
    // scoredItems still sends them.
    row->setSelected(!row->isSelected());
    editor->setVisible(row->isSelected());
    // QRect::bottom is one less than the true lower edge, hence the first + 1; the second leaves a
    // pixel for the row's bottom line. With content 50 high, the editor spans 50 to 110 and the
    // row becomes 111.
    row->resize(row->width(), row->isSelected() ? editor->geometry().bottom() + 1 + 1 : row->contentHeight());
    opened_ = true;
    relayout();
    // Unfolding changes the height as a rebuild does, so the host is told again.
    if (viewDidLoadAction) viewDidLoadAction(this);
}

// Stacks the rows 10 apart and puts the buttons under them. y is the end of the list, 5 below the
// last row, and top is where the next row goes: a row at 35 that is 50 high ends at 85, giving y =
// 90 and top = 95.
void AnnmentDetail_ScoreView::relayout() {
    int y = int(pollblock::kHeaderHeight);
    int top = y + 5;
    for (pollblock::PollOptionRow* row : rows_) {
        row->move(10, top);
        y = row->geometry().bottom() + 1 + 5;
        top = row->geometry().bottom() + 1 + 10;
    }
    if (anonymityBtn_) anonymityBtn_->move(20, y + 10);
    // During the first build the submit button does not exist yet; then only the rows are placed,
    // and buildSubmitButton sets the height.
    if (submitBtn_) {
        const int buttonTop = anonymityBtn_ ? anonymityBtn_->geometry().bottom() + 1 + 8 : y + 20;
        submitBtn_->move(submitBtn_->x(), buttonTop);
        resize(width(), submitBtn_->geometry().bottom() + 1 + (opened_ ? 0 : 20));
    }
}

void AnnmentDetail_ScoreView::buildSubmitButton() {
    const bool open = pollblock::takesInput(viewType_);
    // Closed is tested first, so an ended score reads as ended whether or not the user rated it.
    const QString title = viewType_ >= pollblock::kClosedHidden ? QStringLiteral("已结束")
                          : open                                ? QStringLiteral("确认评分")
                                                                : QStringLiteral("已评分");
    const qint64 anonymity = score_->anonymous_type();
    int y = rows_.isEmpty() ? height() : 0;
    if (!rows_.isEmpty()) {
        relayout();  // places the rows; the list ends 5 under the last
        y = rows_.last()->geometry().bottom() + 1 + 5;
    }
    // The box exists only while rating is open and the score's type allows it;
    // handleSubmitVoteAction takes a missing box as not anonymous.
    if (open && (anonymity == 1 || anonymity == 2))
        anonymityBtn_ = pollblock::addAnonymityBox(this, QStringLiteral("匿名评分"), y + 10, anonymity == 1);
    const int top = anonymityBtn_ ? anonymityBtn_->geometry().bottom() + 1 + 8 : y + 20;
    submitBtn_ = pollblock::addSubmitButton(this, title, top, open);
    if (open) {
        // Submit waits for a first rating; the editor's validScoreAction enables it.
        submitBtn_->setEnabled(false);
        submitBtn_->onTouchUpInside(platform::guard(this, [this] {
            handleSubmitVoteAction();
        }));
    }
    resize(width(), submitBtn_->geometry().bottom() + 1 + 20);
}

void AnnmentDetail_ScoreView::handleSubmitVoteAction() {
    if (!score_) return;
    const bool anonymous = anonymityBtn_ && anonymityBtn_->isSelected();
    // A rebuild can remove the button while the request runs, so the reply reaches it through a
    // QPointer.
    QPointer<platform::Button> button(submitBtn_);
    button->setEnabled(false);
    // The id is copied, so the fetch after the reply asks for the score that was rated even if
    // another announcement has been set since.
    const QString scoreId = annModel_.score_id;
    const auto scored = platform::guard(this, [this, scoreId](const RtData& r) {
        if (!r.status()) {
            // A refusal leaves the rows and their stars in place, so the user can submit again.
            UINotify::notifyBottomWithText(r.msg());
            return;
        }
        ScoreLogic::getScoreDetailByScoreId(scoreId, platform::guard(this, [this](const RtData& detail) {
            if (!detail.status()) return;
            if (const auto s = detail.data().value<std::shared_ptr<CD_Score>>()) setScore(s);
        }));
    });
    ScoreLogic::doScoreByScoreId(scoreId, scoredItems(), anonymous, annModel_.to_org_id,
                                 [button, scored](const RtData& r) {
                                     // The button is released before the result is handled and
                                     // even on failure, since success only starts another fetch
                                     // and the old block stays until that returns.
                                     if (button) button->setEnabled(true);
                                     scored(r);
                                 });
}
