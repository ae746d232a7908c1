#pragma once
// The older announcement table "Announcement" of the main database: announcements that the
// server client keeps as messages of an organisation's conversation, one row per id and user,
// with the whole announcement as JSON text. Class operations over the signed-in user's rows;
// every value is bound. Failures answer false, none, an empty list or 0.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <optional>

// One row, with the fields its JSON text gives (getValuesByAnnouncementInfo).
struct AnnouncementObject {
    QString notice_board_id;
    QString putUid;
    QString belongId;
    quint64 contentType = 0;
    QString announcementInfo;
    double announcementTimestamp = 0;
    int communicateType = 0;
    bool isRead = false;
    bool isSend = false;
    bool isFailed = false;

    QString notice_board_content;
    QString description_content;
    QString description_color;
    QString original_img_url;
    QString breviary_img_url;
    QString voice_url;

    static AnnouncementObject initWithNotice_board_id(
        const QString& noticeBoardId, const QString& putUid, const QString& belongId,
        quint64 contentType, const QString& announcementInfo, double announcementTimestamp,
        int communicateType, bool isRead, bool isSend, bool isFailed);
    // Fills the JSON fields from announcementInfo; an organisation row (communicate type 2)
    // also takes its id and content from it.
    void getValuesByAnnouncementInfo();

    // The row as a dictionary of its column names; and back (the JSON fields expanded).
    QVariantMap toRow() const;
    static AnnouncementObject fromRow(const QVariantMap& row);
};

class Announcement {
public:
    [[nodiscard]] static bool insertAnnouncementIntoDB(const AnnouncementObject& object);
    // Rewrites the row of the object's id.
    [[nodiscard]] static bool updateAnnouncementFromDB(const AnnouncementObject& object);
    [[nodiscard]] static bool deleteAnnouncementFromDBBy(const QString& noticeBoardId);
    static std::optional<AnnouncementObject> getAnnouncementObjectBy(const QString& noticeBoardId);
    // The newest row of the board and communicate type.
    static std::optional<AnnouncementObject> getLatestAnnouncementByBelongId(
        const QString& belongId, int communicateType);
    static QList<AnnouncementObject> getAllTheAnnouncementsByBelongId(const QString& belongId,
                                                                      int communicateType);
    static QList<AnnouncementObject> getFailedTheAnnouncementsByBelongId(const QString& belongId,
                                                                         int communicateType);
    static int getTheAnnouncementUnreadNewsCountByBelongId(const QString& belongId,
                                                           int communicateType);
    [[nodiscard]] static bool setTheAnnouncementUnreadNewsToReadByBelongId(const QString& belongId,
                                                             int communicateType);
};
