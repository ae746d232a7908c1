#pragma once
// The announcement store: the table "AnnouncementChat" of the main database, one row per copy
// of an announcement (announcement id, receiving organisation, user). Class operations only;
// each runs bound statements on the shared connection, limited to the signed-in user's rows,
// and answers a success flag, a record, a list or a count. Failures are silent: false, none,
// an empty list or 0. Main thread only.
//
// The copy key is enforced by a unique index (schema version 3), so a write never makes a
// second row for the same copy: a received copy replaces the stored one (replaceCopy), and an
// update rewrites only the copy it names.
#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

#include "AnnouncementModel.h"

class AnnouncementChatManager {
public:
    // Rows per page of every list.
    static constexpr int kPageSize = 5;

    // Filters of a page query.
    enum Filter { kOwnOrganization = 0, kFromSuperior = 1, kAll = 2, kIssuedDown = 3 };
    // Load types: one page, or every page up to the index (exclusive).
    enum LoadType { kOnePage = 0, kUpToPage = 1 };

    // One page (or the pages before `pageIndex`) of the organisation's copies, newest first.
    // A filter outside 0 to 3 selects copies whose origin code (announcementType) equals it;
    // a load type other than 0 and 1 gives nothing.
    static QList<AnnouncementModel> getListByPageIndex(int pageIndex, int filter,
                                                       const QString& orgId, int loadType);
    // The page of the organisation's copies older than `oldest` (by time, then id: the pages'
    // order), newest first: the page after the oldest a list shows, read from the page index
    // however deep it lies.
    static QList<AnnouncementModel> getListOlderThan(const AnnouncementModel& oldest, int filter,
                                                     const QString& orgId);

    // Inserts the copy; false when it is already stored (or the write fails).
    [[nodiscard]] static bool insertModel(const AnnouncementModel& model);
    // Replaces the stored copy of (id, to_org_id) with this one, or inserts it: one
    // transaction, so a failed insert leaves the old copy in place.
    [[nodiscard]] static bool replaceCopy(const AnnouncementModel& model);
    // Rewrites every column of the copy (id, to_org_id) except its key and fileIsDownloaded.
    // Other organisations' copies of the same announcement are left alone.
    [[nodiscard]] static bool updateModel(const AnnouncementModel& model);
    [[nodiscard]] static bool deleteModel(const AnnouncementModel& model);

    // A copy of the announcement in any of the user's organisations.
    static std::optional<AnnouncementModel> getModelByID(const QString& id);
    // The copy received through the organisation; any copy when the organisation id is empty.
    static std::optional<AnnouncementModel> getModelByID(const QString& id, const QString& toOrgId);
    // The newest copy received through the organisation.
    static std::optional<AnnouncementModel> getLastModelByOrgID(const QString& orgId);
    // Whether the copy (id, organisation) is stored; with an empty organisation id, any copy.
    static bool exists(const QString& id, const QString& toOrgId);

    // What the publish reply gives an own announcement in place of its provisional values.
    struct PublishedFields {
        QString oriNoticeId;
        double createTime = 0;
        QString originalImgUrl;
        QString breviaryImgUrl;
        QString voiceUrl;
        QString videoUrl;
        QString fileUrl;
        int status = AnnouncementModel::kSent;
        QString voteIds;  // joined by ","
        QString signUpId;
        QString scoreId;
        QString topPicUrl;
    };
    // Gives every copy still under the provisional id the server's id and the reply's fields.
    // A copy already stored under the server id (the own push can beat the reply) is dropped
    // first, in the same transaction, so the copy is never doubled.
    [[nodiscard]] static bool updateOrgNoticeBoardID(const QString& newId, const QString& oldId,
                                       const PublishedFields& fields);

    // Sets the status of every copy of the announcement.
    [[nodiscard]] static bool updateStatusByAnnouncementID(const QString& id, int status);
    // Unread copies received through the organisation.
    static int getUnReadCount(const QString& orgId);
    [[nodiscard]] static bool setUnReadForRead(const QString& orgId);
    [[nodiscard]] static bool setAllUnReadToReaded();
    // After a relay: scope fields of every copy of the announcement.
    [[nodiscard]] static bool setRelayFlag(const QString& id, bool issuedDown, int createType,
                             const QString& subordinateIds, int containThisOrg);
    // Every copy of the announcement.
    [[nodiscard]] static bool deleteFromAnnouncementID(const QString& id);
    // Every copy received through the organisation.
    [[nodiscard]] static bool deleteAnnouncementByOrgid(const QString& orgId);
    // The organisation's copies that came from the server (status sent); own copies still
    // sending or failed stay.
    [[nodiscard]] static bool deleteSentAnnouncementsByOrgid(const QString& orgId);
    // Copies of the organisation still sending become failed.
    [[nodiscard]] static bool setAllAnnouncementSendingStatusByOrgID(const QString& orgId);
    [[nodiscard]] static bool setFileIsDownloaded(const QString& id, bool downloaded);
    // The poll definition of an own copy the server has not taken yet (kept with the copy,
    // dropped when the copy takes the server's id or goes); empty when there is none.
    [[nodiscard]] static bool setPendingPoll(const QString& id, const QVariantMap& definition);
    static QVariantMap pendingPoll(const QString& id);
};
