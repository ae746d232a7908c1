#pragma once
// The spreadsheet exports of a vote, a score and a sign-up: the export screen with each one's
// title, failure toast and export call. Each answers a screen ready to push.
#include <memory>

class AnnmentCommentExport_VC;
class AnnouncementModel;
class CD_Score;
class CD_Vote;

namespace PollExports {

AnnmentCommentExport_VC* votedExport(const std::shared_ptr<CD_Vote>& vote);
AnnmentCommentExport_VC* scoreExport(const std::shared_ptr<CD_Score>& score);
// The sign-up of the announcement, by its id and the stored record's title.
AnnmentCommentExport_VC* signUpExport(const AnnouncementModel& annModel);

}  // namespace PollExports
