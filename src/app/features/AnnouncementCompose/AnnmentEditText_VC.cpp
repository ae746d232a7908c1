/*
 * Edits an announcement's content in a chat tool bar given the full height of the view, with its
 * title part hidden. The starting text comes from the model or, for votes, sign-ups and scores,
 * from the stored record. Done runs check() first and shows any problem at once; text that passes
 * goes with its colour to AnnmentEdit_VC::confirmAndModify.
 */
#include "AnnmentEditText_VC.h"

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

AnnmentEditText_VC::AnnmentEditText_VC(QObject* parent) : BaseViewController(parent) {}

bool AnnmentEditText_VC::necessary(int kind) {
    return kind == AnnouncementModel::kText || kind == AnnouncementModel::kSms || kind == AnnouncementModel::kVote ||
           kind == AnnouncementModel::kSignUp || kind == AnnouncementModel::kScore;
}

// Blank text fails only for the kinds that need content: three spaces are refused for a vote but
// pass for a video. The limit is inclusive and applies to the untrimmed text in UTF-16 units, so
// an emoji outside the basic plane counts as two.
QString AnnmentEditText_VC::check(int kind, const QString& content) {
    if (necessary(kind) && content.trimmed().isEmpty()) return kEmptyText;
    if (content.size() > kMaxContent) return kTooLongText;
    return {};
}

QString AnnmentEditText_VC::annText() const {
    switch (annModel.type) {
        case AnnouncementModel::kText:
            return annModel.org_notice_board_content;
        case AnnouncementModel::kVote: {
            // value(0) gives a default id when the list is empty, so the lookup has an argument
            // either way; with no record the editor opens empty.
            const auto vote = CD_VoteManager::getVoteByVoteId(annModel.voteIds.value(0));
            return vote ? vote->vote_content() : QString();
        }
        case AnnouncementModel::kSignUp: {
            const auto signUp = CD_SignUpManager::getSignUpBySignUpId(annModel.signup_id);
            return signUp ? signUp->signup_content() : QString();
        }
        case AnnouncementModel::kScore: {
            const auto score = CD_ScoreManager::getScoreByScoreId(annModel.score_id);
            return score ? score->score_content() : QString();
        }
        // SMS and video announcements end up here: their text is read from description_content.
        default:
            return annModel.description_content;
    }
}

void AnnmentEditText_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { handleSureAction(); });
    annBar_ = new UIAnnChatToolBar(QRectF(0, 0, viewWidth(), viewHeight()), view());
    annBar_->setMaxTotalHeight(viewHeight());
    annBar_->setDefaultHeight(viewHeight());
    annBar_->setBottomY(viewHeight());
    if (annBar_->titleView()) annBar_->titleView()->hide();
    if (annBar_->textView()) {
        annBar_->textView()->setPlaceholder(necessary(annModel.type) ? QStringLiteral("请输入公告内容（必填）")
                                                                     : QStringLiteral("请输入公告内容（选填）"));
        annBar_->textView()->setText(annText());
    }
    // Uses the title editor's rule, so both editors treat kinds 7 to 9 alike.
    annBar_->setDisableBottom(AnnmentEditTitle_VC::disableBottomBtn(annModel.type));
    annBar_->show();
}

void AnnmentEditText_VC::handleSureAction() {
    const QString content = annBar_ && annBar_->textView() ? annBar_->textView()->text() : QString();
    if (const QString problem = check(annModel.type, content); !problem.isEmpty())
        return UINotify::notifyCenterWithText(problem);
    AnnmentSubmitData data;
    // Emptying an optional content is an edit too: sent as empty text.
    data.annContent = content.isNull() ? QStringLiteral("") : content;
    data.annContentColor = annBar_->textColor();
    AnnmentEdit_VC::confirmAndModify(this, done_, annModel, data, [this] {
        if (modifyAction) modifyAction(this);
    });
}
