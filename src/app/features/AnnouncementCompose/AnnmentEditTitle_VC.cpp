/*
 * Edits an announcement's title in a tool bar with its content part hidden. The title shown first
 * is read from the model or from the stored vote, sign-up or score; on Done it must pass check()
 * before it goes, with its colour, to AnnmentEdit_VC::confirmAndModify.
 */
#include "AnnmentEditTitle_VC.h"

#include "AnnmentEdit_VC.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/UINotify.h"

AnnmentEditTitle_VC::AnnmentEditTitle_VC(QObject* parent) : BaseViewController(parent) {}

QString AnnmentEditTitle_VC::annTitle() const {
    switch (annModel.type) {
        case AnnouncementModel::kVote: {
            // A vote announcement is looked up by its first vote id; a missing record leaves the
            // field empty, and check() then refuses to send until a title is typed.
            const auto vote = CD_VoteManager::getVoteByVoteId(annModel.voteIds.value(0));
            return vote ? vote->vote_title() : QString();
        }
        case AnnouncementModel::kSignUp: {
            const auto signUp = CD_SignUpManager::getSignUpBySignUpId(annModel.signup_id);
            return signUp ? signUp->signup_title() : QString();
        }
        case AnnouncementModel::kScore: {
            const auto score = CD_ScoreManager::getScoreByScoreId(annModel.score_id);
            return score ? score->score_title() : QString();
        }
        default:
            return annModel.org_notice_board_title;
    }
}

// A title is required whatever the kind. Trimming decides only whether it is blank: the length
// test and the text sent keep outer spaces, and a title of exactly kMaxTitle units passes.
QString AnnmentEditTitle_VC::check(const QString& title) {
    if (title.trimmed().isEmpty()) return kEmptyText;
    if (title.size() > kMaxTitle) return kTooLongText;
    return {};
}

void AnnmentEditTitle_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { handleSureAction(); });
    annBar_ = new UIAnnChatToolBar(QRectF(0, 0, viewWidth(), 60), view());
    annBar_->setDefaultHeight(60);
    annBar_->setBottomY(viewHeight());
    if (annBar_->textView()) annBar_->textView()->hide();
    if (annBar_->titleView()) {
        annBar_->titleView()->setPlaceholder(QStringLiteral("请输入公告标题（必填）"));
        annBar_->titleView()->setText(annTitle());
    }
    annBar_->setDisableBottom(disableBottomBtn(annModel.type));
    annBar_->show();
}

void AnnmentEditTitle_VC::handleSureAction() {
    // A missing bar or title field yields an empty title, which check() rejects before
    // titleColor() is read.
    const QString title = annBar_ && annBar_->titleView() ? annBar_->titleView()->text() : QString();
    if (const QString problem = check(title); !problem.isEmpty()) return UINotify::notifyCenterWithText(problem);
    AnnmentSubmitData data;
    data.annTitle = title;
    data.annTitleColor = annBar_->titleColor();
    AnnmentEdit_VC::confirmAndModify(this, done_, annModel, data, [this] {
        if (modifyAction) modifyAction(this);
    });
}
