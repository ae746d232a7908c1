#pragma once
// One organisation announcement as this device holds it: one copy per announcement, receiving
// organisation and user. The field names are at once the server's keys and the columns of
// the announcement store (AnnouncementChatManager). A text field left null means "absent",
// which the store writes as NULL or as empty text depending on the column.
//
// The praise flag has two homes: `is_my_eulogized` is this record's own copy of what the
// server said, and `is_my_eulogized_new()` reads the object store's per-announcement mark,
// which never goes back from true to false.
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "foundation/AbsuluteModel.h"

class AnnouncementModel : public AbsuluteModelOf<AnnouncementModel> {
    Q_GADGET
    Q_PROPERTY(QString org_notice_board_id MEMBER org_notice_board_id)
    Q_PROPERTY(QString ori_notice_id MEMBER ori_notice_id)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(QString org_notice_board_title MEMBER org_notice_board_title)
    Q_PROPERTY(QString title_color MEMBER title_color)
    Q_PROPERTY(QString org_notice_board_content MEMBER org_notice_board_content)
    Q_PROPERTY(QString description_content MEMBER description_content)
    Q_PROPERTY(QString description_color MEMBER description_color)
    Q_PROPERTY(QString org_notice_board_explain MEMBER org_notice_board_explain)
    Q_PROPERTY(QString file_name MEMBER file_name)
    Q_PROPERTY(QString file_size MEMBER file_size)
    Q_PROPERTY(double file_create_time MEMBER file_create_time)
    Q_PROPERTY(double file_modify_time MEMBER file_modify_time)
    Q_PROPERTY(QString video_url MEMBER video_url)
    Q_PROPERTY(QString original_img_url MEMBER original_img_url)
    Q_PROPERTY(QString breviary_img_url MEMBER breviary_img_url)
    Q_PROPERTY(QString voice_url MEMBER voice_url)
    Q_PROPERTY(QString file_url MEMBER file_url)
    Q_PROPERTY(QString to_org_id MEMBER to_org_id)
    Q_PROPERTY(bool is_cmcc MEMBER is_cmcc)
    Q_PROPERTY(QString cmcc_url MEMBER cmcc_url)
    Q_PROPERTY(QString replay_url MEMBER replay_url)
    Q_PROPERTY(int announcementType MEMBER announcementType)
    Q_PROPERTY(bool isRead MEMBER isRead)
    Q_PROPERTY(int status MEMBER status)
    Q_PROPERTY(QString org_id MEMBER org_id)
    Q_PROPERTY(QString org_text MEMBER org_text)
    Q_PROPERTY(QString org_image MEMBER org_image)
    Q_PROPERTY(QString user_id MEMBER user_id)
    Q_PROPERTY(QString user_text MEMBER user_text)
    Q_PROPERTY(QString user_image MEMBER user_image)
    Q_PROPERTY(double be_overdue_time MEMBER be_overdue_time)
    Q_PROPERTY(QStringList to_org_user_levels MEMBER to_org_user_levels)
    Q_PROPERTY(double org_notice_board_create_time MEMBER org_notice_board_create_time)
    Q_PROPERTY(int is_contain_this_org MEMBER is_contain_this_org)
    Q_PROPERTY(bool is_directly_status MEMBER is_directly_status)
    Q_PROPERTY(int org_notice_create_type MEMBER org_notice_create_type)
    Q_PROPERTY(QString subordinate_immediate_org_ids MEMBER subordinate_immediate_org_ids)
    Q_PROPERTY(QString order_id MEMBER order_id)
    Q_PROPERTY(qint64 theme_comment_number MEMBER theme_comment_number)
    Q_PROPERTY(qint64 total_comment_number MEMBER total_comment_number)
    Q_PROPERTY(qint64 reply_user_count MEMBER reply_user_count)
    Q_PROPERTY(qint64 sms_comment_number MEMBER sms_comment_number)
    Q_PROPERTY(qint64 eulogize_count MEMBER eulogize_count)
    Q_PROPERTY(bool is_my_eulogized MEMBER is_my_eulogized)
    Q_PROPERTY(QStringList voteIds MEMBER voteIds)
    Q_PROPERTY(QStringList otherEnterIds MEMBER otherEnterIds)
    Q_PROPERTY(QStringList advertisementIds MEMBER advertisementIds)
    Q_PROPERTY(QString signup_id MEMBER signup_id)
    Q_PROPERTY(QString score_id MEMBER score_id)
    Q_PROPERTY(bool is_replay MEMBER is_replay)
    Q_PROPERTY(bool is_video_close MEMBER is_video_close)
    Q_PROPERTY(bool is_comment_close MEMBER is_comment_close)
    Q_PROPERTY(bool is_comment_not_display MEMBER is_comment_not_display)
    Q_PROPERTY(QString top_pic_url MEMBER top_pic_url)
    Q_PROPERTY(bool fileIsDownloaded MEMBER fileIsDownloaded)
    Q_PROPERTY(double audio_length MEMBER audio_length)
    Q_PROPERTY(bool is_overdue MEMBER is_overdue)
    Q_PROPERTY(QString create_org_id MEMBER create_org_id)
    Q_PROPERTY(QString shorthand_panel_id MEMBER shorthand_panel_id)
public:
    // Local kinds (`type` once built).
    enum Kind { kText = 1, kPicture, kVoice, kVideo, kSms, kFile, kVote, kSignUp, kScore };
    // Sending states (`status`).
    enum Status { kSending = 0, kFailed = 1, kSent = 2 };

    QString org_notice_board_id;
    QString ori_notice_id;
    int type = 0;
    QString org_notice_board_title;
    QString title_color;
    QString org_notice_board_content;
    QString description_content;
    QString description_color;
    QString org_notice_board_explain;
    QString file_name;
    QString file_size;
    double file_create_time = 0;
    double file_modify_time = 0;
    QString video_url;
    QString original_img_url;
    QString breviary_img_url;
    QString voice_url;
    QString file_url;
    QString to_org_id;
    bool is_cmcc = false;
    QString cmcc_url;
    QString replay_url;
    int announcementType = 0;
    bool isRead = false;
    int status = 0;
    QString org_id;
    QString org_text;
    QString org_image;
    QString user_id;
    QString user_text;
    QString user_image;
    double be_overdue_time = 0;
    QStringList to_org_user_levels;
    double org_notice_board_create_time = 0;
    int is_contain_this_org = 0;
    bool is_directly_status = false;
    int org_notice_create_type = 0;
    QString subordinate_immediate_org_ids;
    QString order_id;
    qint64 theme_comment_number = 0;
    qint64 total_comment_number = 0;
    qint64 reply_user_count = 0;
    qint64 sms_comment_number = 0;
    qint64 eulogize_count = 0;
    bool is_my_eulogized = false;
    QStringList voteIds;
    QStringList otherEnterIds;
    QStringList advertisementIds;
    QString signup_id;
    QString score_id;
    bool is_replay = false;
    bool is_video_close = false;
    bool is_comment_close = false;
    bool is_comment_not_display = false;
    QString top_pic_url;
    bool fileIsDownloaded = false;
    double audio_length = 0;
    bool is_overdue = false;
    QString create_org_id;
    QString shorthand_panel_id;

    // A record filled from the dictionary by same-named fields. A dictionary carrying
    // "is_my_eulogized" or "is_my_eulogized_new" also hands that flag to the praise store.
    static AnnouncementModel initModelWithDictionary(const QVariantMap& dict);

    // The object store's praise mark of this announcement; false for an empty id.
    bool is_my_eulogized_new() const;
    // Hands the flag to the praise store (which never turns a stored true back to false).
    void setIs_my_eulogized_new(bool flag) const;
    // Both the praise store and this record's own flag.
    void setIs_my_eulogized(bool flag);

    // The id under which the announcement is marked read and counted: the first-published
    // id when this copy is a relay, else its own.
    QString readMarkId() const;

    // Marks the announcement read on the server and locally. On success the record (when it
    // still exists) becomes read and `completion` gets it, or null when it is gone; on
    // failure nothing further happens (the reporter tells the user).
    static void setAnnouncementReadedWithCallback(
        const std::shared_ptr<AnnouncementModel>& record,
        std::function<void(std::shared_ptr<AnnouncementModel>)> completion);

    // Who reports a read mark to the server: (organisation id, announcement id, done(ok)).
    // Until the comment logic installs it, every report fails.
    using ReadMarkReporter = std::function<void(const QString& orgId, const QString& annId,
                                                std::function<void(bool ok)> done)>;
    static void setReadMarkReporter(ReadMarkReporter reporter);
};
