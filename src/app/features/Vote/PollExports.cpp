/*
 * Builds the export screen for each kind of poll by giving one shared screen class its title, its
 * failure text and a callback. Nothing is exported while the screen is being built: the callback
 * starts the work when the screen invokes it, and passes the screen's completion and progress
 * handlers on to the logic class.
 */
#include "PollExports.h"

#include "foundation/RtData.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"

namespace PollExports {

AnnmentCommentExport_VC* votedExport(const std::shared_ptr<CD_Vote>& vote) {
    auto* screen = new AnnmentCommentExport_VC;
    screen->setExport(QStringLiteral("导出投票数据"), QStringLiteral("导出投票详情失败"),
                      [vote](auto done, auto progress) {
                          // The callback holds its own shared pointer, so the vote outlives the
                          // caller's reference for as long as the screen keeps the callback.
                          VoteLogic::exportVoteDetailToExcelByVote(vote, std::move(done), std::move(progress));
                      });
    return screen;
}

AnnmentCommentExport_VC* scoreExport(const std::shared_ptr<CD_Score>& score) {
    auto* screen = new AnnmentCommentExport_VC;
    screen->setExport(QStringLiteral("导出评分数据"), QStringLiteral("导出评分详情失败"),
                      [score](auto done, auto progress) {
                          ScoreLogic::exportScoreDetailToExcelByScore(score, std::move(done), std::move(progress));
                      });
    return screen;
}

AnnmentCommentExport_VC* signUpExport(const AnnouncementModel& annModel) {
    auto* screen = new AnnmentCommentExport_VC;
    screen->annModel = annModel;
    const QString signUpId = annModel.signup_id;
    screen->setExport(QStringLiteral("导出报名数据"), QStringLiteral("导出报名详情失败"),
                      [signUpId](auto done, auto progress) {
                          // Looked up when the export runs, not when the screen is built. If no
                          // record is found the title is empty and the export still goes ahead by
                          // id.
                          const auto signUp = CD_SignUpManager::getSignUpBySignUpId(signUpId);
                          SignUpLogic::exportSignUpUserListBySignUpId(signUpId, signUp ? signUp->signup_title() : QString(),
                                                                      std::move(done), std::move(progress));
                      });
    return screen;
}

}  // namespace PollExports
