#pragma once
// One system video (a live broadcast, its replay or an on-demand video the system publishes to
// everyone), filled from the server's dictionary, and its conversion to the announcement record
// that the video screens show.
#include <QtCore/QStringList>

#include "foundation/AbsuluteModel.h"

class AnnouncementModel;

class VideoLiveModel : public AbsuluteModelOf<VideoLiveModel> {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(QString org_id MEMBER org_id)
    Q_PROPERTY(QString shorthand_panel_id MEMBER shorthand_panel_id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString top_pic_url MEMBER top_pic_url)
    Q_PROPERTY(QString org_name MEMBER org_name)
    Q_PROPERTY(qint64 watch_user_count MEMBER watch_user_count)
    Q_PROPERTY(qint64 is_my_eulogized MEMBER is_my_eulogized)
    Q_PROPERTY(qint64 eulogize_count MEMBER eulogize_count)
    Q_PROPERTY(double ct MEMBER ct)
    Q_PROPERTY(double mt MEMBER mt)
    Q_PROPERTY(QStringList advertisementIds MEMBER advertisementIds)
    Q_PROPERTY(QStringList relevantIds MEMBER relevantIds)
    Q_PROPERTY(bool is_replay MEMBER is_replay)
    Q_PROPERTY(QString video_url MEMBER video_url)
    Q_PROPERTY(bool is_cmcc MEMBER is_cmcc)
    Q_PROPERTY(QString cmcc_url MEMBER cmcc_url)
    Q_PROPERTY(QString replay_url MEMBER replay_url)
    Q_PROPERTY(bool is_video_close MEMBER is_video_close)
    Q_PROPERTY(bool is_comment_close MEMBER is_comment_close)
    Q_PROPERTY(bool is_comment_not_display MEMBER is_comment_not_display)
public:
    // Every key that names a field and is not null sets it, converted to the field's type.
    void setVariableValuesWithDictionary(const QVariantMap& dict);
    static AnnouncementModel transferToAnnouncementModelByVideoLiveModel(const VideoLiveModel& model);

    QString id;
    QString cid;
    QString org_id;
    QString shorthand_panel_id;
    QString title;
    QString content;
    QString top_pic_url;
    QString org_name;
    qint64 watch_user_count = 0;
    qint64 is_my_eulogized = 0;
    qint64 eulogize_count = 0;
    double ct = 0;
    double mt = 0;
    QStringList advertisementIds;
    QStringList relevantIds;
    bool is_replay = false;
    QString video_url;
    bool is_cmcc = false;
    QString cmcc_url;
    QString replay_url;
    bool is_video_close = false;
    bool is_comment_close = false;
    bool is_comment_not_display = false;
};

Q_DECLARE_METATYPE(VideoLiveModel)
