#include "DB.h"

#include <sqlite3.h>

#include <atomic>

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

#include "foundation/ConfigureManager.h"
#include "DBConnection.h"
#include "DBMigration.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "store/FileCheck.h"
#include "store/ObjectStore.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

std::mutex gMutex;
std::shared_ptr<DBConnection> gHandle;
// The open handle's schema is current; until it is, a later use tries the upgrade again (a
// file first opened on a full disk gets its tables once space is back), when the rule says.
bool gUpgraded = false;
DBMigration::SchemaRetry gRetry;
// A write met a full or failing disk, and the user has been told; told again only after a
// write got through.
std::atomic<bool> gDiskTroubleTold = false;

struct TableDefinition {
    const char* name;
    const char* definition;  // the table name stands in "%1"
};

// The definitions as the file has always carried them; the column types stay as written
// (SQLite's type affinity applies).
const TableDefinition kTables[] = {
    {"Conversation",
     "CREATE TABLE IF NOT EXISTS '%1' ('messageId' VARCHAR, 'u_org_qun_Id' VARCHAR, "
     "'communicateType' INTEGER, 'msgTimestamp' DOUBLE, 'myUid' INTEGER)"},
    {"FriendGroup",
     "CREATE TABLE IF NOT EXISTS '%1' ('gid' VARCHAR PRIMARY KEY, 'group_name' VARCHAR, "
     "'count' INTEGER, 'create_time' DOUBLE, 'modify_time' DOUBLE, 'myUid' INTEGER)"},
    {"MyFriend",
     "CREATE TABLE IF NOT EXISTS '%1' ('friendUid' VARCHAR, 'gid' VARCHAR, 'userInfo' TEXT, "
     "'myUid' VARCHAR, PRIMARY KEY ('friendUid','myUid'))"},
    {"UserChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('messageId' VARCHAR, 'messageSeq' INTEGER, "
     "'friendUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' INTEGER, 'textContent' TEXT, "
     "'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' TEXT, 'file_url' TEXT, "
     "'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' TEXT, 'msgTimestamp' "
     "DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, 'isFailed' BOOL, 'myUid' "
     "VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' VARCHAR, PRIMARY KEY "
     "('messageId','myUid'))"},
    {"Organization",
     "CREATE TABLE IF NOT EXISTS '%1' ('org_id' VARCHAR, 'org_name' VARCHAR, 'chat_mode' "
     "INTEGER, 'count' INTEGER ,'create_time' DOUBLE, 'modify_time' DOUBLE, "
     "'whether_the_bell' BOOL, 'whether_vibration' BOOL, 'myUid' VARCHAR, PRIMARY "
     "KEY('org_id', 'myUid'))"},
    {"LeagueMember",
     "CREATE TABLE IF NOT EXISTS '%1' ('org_member_uid' VARCHAR, 'org_id' VARCHAR, "
     "'memberInfo' TEXT, 'myUid' VARCHAR, 'is_deleted' INTEGER DEFAULT 0, PRIMARY KEY "
     "('org_member_uid','org_id','myUid'))"},
    {"OrgMemberChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('messageId' VARCHAR, 'messageSeq' INTEGER, "
     "'organizationId' VARCHAR, 'memberUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' "
     "INTEGER, 'textContent' TEXT, 'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' "
     "TEXT, 'file_url' TEXT, 'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' "
     "TEXT, 'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, "
     "'isFailed' BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' VARCHAR, "
     "PRIMARY KEY ('messageId','myUid'))"},
    {"Qun",
     "CREATE TABLE IF NOT EXISTS '%1' ('qid' VARCHAR, 'qunInfo' TEXT, 'myUid' VARCHAR, "
     "'is_deleted' INTEGER DEFAULT 0, PRIMARY KEY('qid', 'myUid'))"},
    {"QunMember",
     "CREATE TABLE IF NOT EXISTS '%1' ('qun_member_uid' VARCHAR, 'qid' VARCHAR, 'memberInfo' "
     "TEXT, 'myUid' VARCHAR, 'is_deleted' INTEGER DEFAULT 0,  'has_wallet' INTEGER DEFAULT "
     "0, PRIMARY KEY ('qun_member_uid','qid','myUid'))"},
    {"QunMemberChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('messageId' VARCHAR, 'messageSeq' INTEGER, 'qid' "
     "VARCHAR, 'memberUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' INTEGER, "
     "'textContent' TEXT, 'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' TEXT, "
     "'file_url' TEXT, 'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' TEXT, "
     "'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, 'isFailed' "
     "BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' VARCHAR, PRIMARY KEY "
     "('messageId','myUid'))"},
    {"NoticeChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('messageId' INTEGER PRIMARY KEY, 'u_org_qun_id' "
     "VARCHAR, 'memberUid' VARCHAR, 'noticeType' INTEGER, 'content' TEXT, 'msgTimestamp' "
     "DOUBLE, 'isRead' BOOL,'deleted' INTEGER DEFAULT 0,'myUid' VARCHAR)"},
    {"CallLog",
     "CREATE TABLE IF NOT EXISTS '%1' ('callLogId' INTEGER PRIMARY KEY AUTOINCREMENT, 'uid' "
     "VARCHAR, 'callLogType' INTEGER, 'callType' INTEGER, 'callSecond' INTEGER, "
     "'callTimestamp' DOUBLE, 'isRead' BOOL, 'myUid' VARCHAR, 'reserve' VARCHAR, 'enterInfo' "
     "VARCHAR)"},
    {"Announcement",
     "CREATE TABLE IF NOT EXISTS '%1' ('notice_board_id' VARCHAR, 'putUid' VARCHAR, "
     "'belongId' VARCHAR, 'contentType' INTEGER, 'announcementInfo' TEXT, "
     "'announcementTimestamp' DOUBLE, 'communicateType' INTEGER, 'isRead' BOOL, 'isSend' "
     "BOOL, 'isFailed' BOOL, 'myUid' VARCHAR, PRIMARY KEY ('notice_board_id','myUid'))"},
    {"AnnouncementChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('org_notice_board_id' varchar,'ori_notice_id' "
     "varchar,type integer,'org_notice_board_title' varchar,'title_color' "
     "varchar,'org_notice_board_content' varchar,'description_content' "
     "varchar,'description_color' varchar,'file_name' varchar,'file_size' "
     "varchar,'file_create_time' double,'file_modify_time' double,'video_url' "
     "varchar,'original_img_url' varchar,'breviary_img_url' varchar,'voice_url' "
     "varchar,'to_org_id' varchar,announcementType integer,isRead integer,'org_id' "
     "varchar,'org_text' varchar,'org_image' varchar,'user_id' varchar,'user_text' "
     "varchar,'user_image' varchar,'org_notice_board_create_time' double, 'myuid' varchar, "
     "'status' integer, 'is_contain_this_org' integer, 'is_directly_status' integer, "
     "'theme_comment_number' integer DEFAULT 0, 'total_comment_number' integer DEFAULT 0, "
     "'reply_user_count' integer DEFAULT 0, 'be_overdue_time' double DEFAULT 0, "
     "'audio_length' double DEFAULT 0,'to_org_user_levels' varchar,'order_id' varchar, "
     "'org_notice_create_type' integer, 'subordinate_immediate_org_ids' varchar, 'file_url' "
     "varchar, 'fileIsDownloaded' integer DEFAULT 0, 'vote_ids' varchar, 'otherEnter_ids' "
     "varchar, 'signup_id' varchar, 'score_id' varchar, 'is_overdue' BOOL, 'create_org_id' "
     "varchar, 'sms_comment_number' integer, 'is_replay' integer, 'eulogize_count' integer, "
     "'is_my_eulogized' integer, 'top_pic_url' varchar, 'org_notice_board_explain' varchar, "
     "'advertisement_ids' varchar, 'is_cmcc' integer, 'cmcc_url' varchar, 'is_video_close' "
     "BOOL, 'is_comment_close' BOOL, 'is_comment_not_display' BOOL, 'replay_url' varchar, "
     "'shorthand_panel_id' varchar, 'poll_definition' varchar)"},
    {"OrganizationNew",
     "CREATE TABLE IF NOT EXISTS '%1' ('org_id' VARCHAR, 'org_type' INTEGER, 'org_name' "
     "INTEGER, 'org_introduction' INTEGER,'count' INTEGER,'chat_mode' INTEGER, "
     "'modify_chat_mode_time' DOUBLE,'org_relation' VARCHAR,'org_relation_create_time' "
     "DOUBLE,'org_avatar_original_img_url' VARCHAR,'org_avatar_breviary_img_url' "
     "VARCHAR,'create_time' DOUBLE,'modify_time' DOUBLE)"},
    {"Application",
     "CREATE TABLE IF NOT EXISTS '%1' ('aplication_id' VARCHAR, 'aplication_title' VARCHAR, "
     "'aplication_icon_url' VARCHAR, 'create_time' DOUBLE,'modify_time' DOUBLE,"
     "'subscribe_time' DOUBLE, 'is_push_subscriptions' VARCHAR,'is_default_subscriptions' "
     "VARCHAR,'user_subscribe_the_aplication_already' VARCHAR,'is_delete' VARCHAR,'myUid' "
     "VARCHAR, 'aplication_type' VARCHAR, 'app_description' VARCHAR, 'industry_id' VARCHAR, "
     "'seq' INTEGER, 'level' INTEGER, 'super_node' VARCHAR)"},
    {"Paper",
     "CREATE TABLE IF NOT EXISTS '%1' ('id' VARCHAR, 'title' VARCHAR, 'url' VARCHAR, "
     "'create_time' DOUBLE,'state' INTEGER,'myUid' VARCHAR, PRIMARY KEY ('id','myUid'))"},
    {"Activity",
     "CREATE TABLE IF NOT EXISTS '%1' ('activity_id' VARCHAR,'myUid' VARCHAR,'create_uid' "
     "VARCHAR, 'create_org_id' VARCHAR,'title' VARCHAR,'description' VARCHAR,'notifyAll' "
     "INTEGER,'create_time' DOUBLE,'modify_time' DOUBLE,'count' INTEGER,'countOnline' "
     "INTEGER,'unreadCount' INTEGER,'lifecycle' INTEGER,PRIMARY KEY ('activity_id','myUid'))"},
    {"ActivityUser", "CREATE TABLE IF NOT EXISTS '%1' ('activity_id' VARCHAR, 'uid' VARCHAR)"},
    {"ActivityChat",
     "CREATE TABLE IF NOT EXISTS '%1' ('msg_id' VARCHAR, 'msg_type' INTEGER,'my_uid' "
     "VARCHAR,'send_uid' VARCHAR, 'activity_id' VARCHAR,'msg_content' VARCHAR,'audio_length' "
     "VARCHAR,'description_color' VARCHAR,'description_content' VARCHAR,'file_name' "
     "VARCHAR,'file_size' VARCHAR,'file_create_time' VARCHAR,'file_modify_time' "
     "VARCHAR,'voice_url' VARCHAR,'original_img_url' VARCHAR,'breviary_img_url' "
     "VARCHAR,'video_url' VARCHAR,'time' VARCHAR,'msg_client_tag' VARCHAR, 'isread' INTEGER "
     "DEFAULT 0)"},
};

// A table left by an older version of the file.
const QString kObsoleteTable = QStringLiteral("CityInfo");

enum MaintenanceValue {
    kRecreate = 1,
    kEmpty = 2,
    kEmptyAllButTheCallLog = DB::kMaintenanceEmptyAllButTheCallLog,
    kNothing = -1
};

// Every table but the call log, in one transaction: a disk that refuses part of it leaves
// the file as it was, for a later try.
bool emptyAllButTheCallLogOn(DBConnection& handle) {
    return handle.transaction([](DBConnection& db) {
        // Table names are our own constants, never outside input.
        for (const QString& table : DB::tableNames()) {
            if (table == QLatin1String("CallLog")) continue;
            if (!db.executeUpdate(QStringLiteral("delete from '%1';").arg(table))) return false;
        }
        return true;
    });
}

// The schema version of the file (PRAGMA user_version). Version 1: the twenty tables with
// every column above, CityInfo gone. Version 2: the chat tables' page indexes, so that opening
// a chat reads its newest rows without scanning every message of every chat. A new version
// adds its step to migrate(). Version 3: one announcement copy per (announcement, receiving
// organisation, user): duplicates dropped, the key enforced, and an index for the pages.
// Version 4: an index of the copies still sending, so that turning them failed when a list
// opens does not read every copy of the organisation. Version 5: the poll a composer built
// for an own copy, kept with it until the server has the publish, so that a failed publish can
// be sent again after a restart.
// Version 6: one activity chat row per (message, reader): repeats dropped, the key enforced, so
// that a replayed or refetched message is stored once; and an index for the activity's pages.
// Version 7: the call log read a page at a time, newest first, and its unread rows found
// without reading the others.
// Version 8: the activity chat's pages and newest message found by the numeric time its queries
// order by, instead of sorting every message of the activity for each of them.
// Version 9: the newspaper's pages read in their order from an index, a later one after the
// oldest issue shown.
// Version 10: the announcement pages' index carries their tie-breaker (the announcement's id)
// after the time, so that a page is read in its order from the index instead of through a
// sorter.
constexpr int kSchemaVersion = 10;

constexpr const char* kChatPageIndexes[] = {
    "CREATE INDEX IF NOT EXISTS UserChat_page ON UserChat (myUid, friendUid, msgTimestamp)",
    ("CREATE INDEX IF NOT EXISTS OrgMemberChat_page ON OrgMemberChat (myUid, organizationId, "
     "msgTimestamp)"),
    "CREATE INDEX IF NOT EXISTS QunMemberChat_page ON QunMemberChat (myUid, qid, msgTimestamp)",
};

constexpr const char* kAnnouncementCopySteps[] = {
    // Of a copy stored more than once the last row written stays: the one readers used. Rows
    // with a key part missing are never copies of each other (the unique index below lets
    // them be), so none of them goes.
    ("DELETE FROM AnnouncementChat WHERE org_notice_board_id IS NOT NULL AND to_org_id IS NOT NULL "
     "AND myuid IS NOT NULL AND rowid NOT IN (SELECT MAX(rowid) FROM AnnouncementChat "
     "GROUP BY org_notice_board_id, to_org_id, myuid)"),
    ("CREATE UNIQUE INDEX IF NOT EXISTS AnnouncementChat_copy ON AnnouncementChat "
     "(org_notice_board_id, to_org_id, myuid)"),
    ("CREATE INDEX IF NOT EXISTS AnnouncementChat_page ON AnnouncementChat (myuid, to_org_id, "
     "org_notice_board_create_time)"),
};

constexpr const char* kActivityChatSteps[] = {
    ("DELETE FROM ActivityChat WHERE msg_id IS NOT NULL AND my_uid IS NOT NULL AND rowid NOT IN "
     "(SELECT MIN(rowid) FROM ActivityChat GROUP BY msg_id, my_uid)"),
    "CREATE UNIQUE INDEX IF NOT EXISTS ActivityChat_message ON ActivityChat (msg_id, my_uid)",
    "CREATE INDEX IF NOT EXISTS ActivityChat_page ON ActivityChat (my_uid, activity_id, time)",
};

constexpr const char* kCallLogIndexes[] = {
    "CREATE INDEX IF NOT EXISTS CallLog_page ON CallLog (myUid, callTimestamp, callLogId)",
    "CREATE INDEX IF NOT EXISTS CallLog_unread ON CallLog (myUid) WHERE isRead = 0",
};

constexpr const char* kActivityChatTimeIndex =
    "CREATE INDEX IF NOT EXISTS ActivityChat_time ON ActivityChat (my_uid, activity_id, CAST(time AS REAL))";

constexpr const char* kPaperPageIndex = "CREATE INDEX IF NOT EXISTS Paper_page ON Paper (myUid, create_time, id)";

constexpr const char* kAnnouncementSendingIndex =
    "CREATE INDEX IF NOT EXISTS AnnouncementChat_sending ON AnnouncementChat (myuid, to_org_id) WHERE status = 0";

// Where two indexes match a statement alike, SQLite takes the one made last: the index of the
// copies still sending is made again after the page index, so that turning them failed keeps
// reading only those copies rather than every copy of the organisation.
constexpr const char* kAnnouncementPageIndex[] = {
    "DROP INDEX IF EXISTS AnnouncementChat_page",
    ("CREATE INDEX AnnouncementChat_page ON AnnouncementChat (myuid, to_org_id, org_notice_board_create_time, "
     "org_notice_board_id)"),
    "DROP INDEX IF EXISTS AnnouncementChat_sending",
    kAnnouncementSendingIndex,
};

QString currentSchemaSql() {
    QString sql;
    for (const auto& table : kTables)
        sql += QString::fromLatin1(table.definition).arg(QString::fromLatin1(table.name)) + u';';
    return sql;
}

bool migrate(DBConnection& db, int version) {
    switch (version) {
    case 1:
        // Files of the versions before numbering: any of them may lack tables or the
        // columns added since (is_share_msg, from_msg_description, ...).
        return DBMigration::addMissingSchema(db, currentSchemaSql()) &&
               db.executeUpdate(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kObsoleteTable));
    case 2:
        for (const char* index : kChatPageIndexes) {
            if (!db.executeUpdate(QString::fromLatin1(index))) return false;
        }
        return true;
    case 3:
        for (const char* step : kAnnouncementCopySteps) {
            if (!db.executeUpdate(QString::fromLatin1(step))) return false;
        }
        return true;
    case 4:
        return db.executeUpdate(QString::fromLatin1(kAnnouncementSendingIndex));
    case 5:
        // Adds the new column where it is missing (a file made at this version has it).
        return DBMigration::addMissingSchema(db, currentSchemaSql());
    case 6:
        for (const char* step : kActivityChatSteps) {
            if (!db.executeUpdate(QString::fromLatin1(step))) return false;
        }
        return true;
    case 7:
        for (const char* index : kCallLogIndexes) {
            if (!db.executeUpdate(QString::fromLatin1(index))) return false;
        }
        return true;
    case 8:
        return db.executeUpdate(QString::fromLatin1(kActivityChatTimeIndex));
    case 9:
        return db.executeUpdate(QString::fromLatin1(kPaperPageIndex));
    case 10:
        for (const char* step : kAnnouncementPageIndex) {
            if (!db.executeUpdate(QString::fromLatin1(step))) return false;
        }
        return true;
    default: return false;
    }
}

// The WAL journal belongs to the file: it goes with it, so that a new file never meets the
// journal of an old one.
bool removeDatabaseFile(const QString& path, QString* error) {
    QFile file(path);
    if (file.exists() && !file.remove()) {
        if (error) *error = file.errorString();
        return false;
    }
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return true;
}

std::shared_ptr<DBConnection> openHandle() {
    platform::store::setAsideIfDamaged(DB::filePath());
    auto handle = std::make_shared<DBConnection>(DB::filePath());
    if (!handle->open()) return handle;
    handle->setShouldCacheStatements(true);
    return handle;
}

void applyMaintenance(std::shared_ptr<DBConnection>& handle) {
    const int flag = ConfigureManager::getDBManagerValue();
    if (flag == kEmpty) {
        // Table names are our own constants, never outside input; a missing table fails
        // quietly.
        for (const QString& table : DB::tablesEmptiedByMaintenance()) {
            if (!handle->executeUpdate(QStringLiteral("delete from %1;").arg(table)))
                qCWarning(lcDatabase) << "maintenance could not empty" << table;
        }
        ConfigureManager::setDBManagerValue(kNothing);
    } else if (flag == kEmptyAllButTheCallLog) {
        // A sign-out that could not empty the file asked for it here; until it gets through,
        // every opening tries again.
        if (handle->isOpen() && emptyAllButTheCallLogOn(*handle)) {
            qCInfo(lcDatabase) << "the main database is emptied as the last sign-out asked";
            ConfigureManager::setDBManagerValue(kNothing);
        } else {
            qCWarning(lcDatabase) << "the main database could not be emptied yet:" << handle->lastErrorMessage();
        }
    } else if (flag == kRecreate) {
        if (QFile::exists(DB::filePath())) {
            handle->close();
            handle.reset();
            QString error;
            if (!removeDatabaseFile(DB::filePath(), &error)) {
                qCWarning(lcDatabase) << "cannot delete the main database:" << error;
            } else {
                ConfigureManager::setDBManagerValue(kNothing);
            }
        }
        if (!handle) handle = openHandle();
    }
}

}  // namespace

QString DB::filePath() { return platform::Paths::caches() + QStringLiteral("/Pellion.sqlite"); }

const QStringList& DB::tableNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto& table : kTables) out << QString::fromLatin1(table.name);
        return out;
    }();
    return names;
}

int DB::schemaVersion() { return kSchemaVersion; }

const QStringList& DB::tablesEmptiedByMaintenance() {
    static const QStringList names = {
        QStringLiteral("Conversation"), QStringLiteral("FriendGroup"),
        QStringLiteral("MyFriend"),     QStringLiteral("UserChat"),
        QStringLiteral("Organization"), QStringLiteral("LeagueMember"),
        QStringLiteral("Qun"),          QStringLiteral("QunMember"),
        QStringLiteral("QunMemberChat"), QStringLiteral("NoticeChat"),
        QStringLiteral("CallLog"),      QStringLiteral("Announcement"),
        QStringLiteral("OrganizationNew"), QStringLiteral("Application"),
        QStringLiteral("Paper")};
    return names;
}

std::shared_ptr<DBConnection> DB::getInstance() {
    std::lock_guard lock(gMutex);
    // A closed handle is opened anew like a first one: checked, maintained, upgraded.
    if (gHandle && gHandle->isOpen() && (gUpgraded || !gRetry.due(filePath()))) return gHandle;

    if (!gHandle || !gHandle->isOpen()) {
        gHandle = openHandle();
        applyMaintenance(gHandle);
        if (!gHandle->isOpen()) return gHandle;
    }
    gUpgraded = DBMigration::upgrade(*gHandle, kSchemaVersion, migrate, QStringLiteral("main database"));
    // The user frees space, a later use retries.
    if (gUpgraded) {
        gRetry.reset();
        diskTroubleOver();
    } else {
        gRetry.failed(filePath());
        tellDiskTrouble(gHandle->lastFailure(), gHandle->lastErrorMessage());
    }
    return gHandle;
}

void DB::tellDiskTrouble(int failure, const QString& error) {
    if (failure != SQLITE_FULL && failure != SQLITE_IOERR) return;
    if (gDiskTroubleTold.exchange(true)) return;
    // The same notice as the object store's.
    platform::NotificationCenter::defaultCenter().postOnMain(platform::store::ObjectStore::kDiskFullNotification,
                                                             QVariant(), {{QStringLiteral("error"), error}});
}

void DB::diskTroubleOver() { gDiskTroubleTold = false; }

void DB::close() {
    std::lock_guard lock(gMutex);
    gUpgraded = false;
    gRetry.reset();
    if (!gHandle) return;
    gHandle->close();
    gHandle.reset();
}

bool DB::emptyAllButTheCallLog() {
    const std::shared_ptr<DBConnection> handle = getInstance();
    if (!handle || !handle->isOpen()) return false;
    if (emptyAllButTheCallLogOn(*handle)) return true;
    tellDiskTrouble(handle->lastFailure(), handle->lastErrorMessage());
    return false;
}

bool DB::deleteDBFile() {
    close();
    std::lock_guard lock(gMutex);
    removeDatabaseFile(filePath(), nullptr);
    return true;
}
