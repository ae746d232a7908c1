/*
 * Fills a system video from the server's dictionary and copies it, field by field, into the
 * announcement record that the player and its strips read.
 */
#include "features/Video/VideoLiveModel.h"

#include "stores/AnnouncementModel.h"

void VideoLiveModel::setVariableValuesWithDictionary(const QVariantMap& dict) {
    AbsuluteModel::fill(staticMetaObject, this, dict);
}

// id, ct and watch_user_count are not carried over, so a caller that needs them has to keep the
// model beside the record.
AnnouncementModel VideoLiveModel::transferToAnnouncementModelByVideoLiveModel(const VideoLiveModel& m) {
    AnnouncementModel a;
    a.org_notice_board_id = m.cid;
    a.org_notice_board_title = m.title;
    a.org_notice_board_content = m.content;
    a.top_pic_url = m.top_pic_url;
    a.org_text = m.org_name;
    a.eulogize_count = m.eulogize_count;
    a.org_notice_board_create_time = m.mt;
    a.advertisementIds = m.advertisementIds;
    a.otherEnterIds = m.relevantIds;
    a.is_replay = m.is_replay;
    a.video_url = m.video_url;
    a.is_cmcc = m.is_cmcc;
    a.cmcc_url = m.cmcc_url;
    a.is_video_close = m.is_video_close;
    a.is_comment_close = m.is_comment_close;
    a.is_comment_not_display = m.is_comment_not_display;
    // The server sends a number: 0 becomes false, anything else true.
    a.is_my_eulogized = m.is_my_eulogized != 0;
    a.replay_url = m.replay_url;
    a.org_id = m.org_id;
    a.shorthand_panel_id = m.shorthand_panel_id;
    return a;
}
