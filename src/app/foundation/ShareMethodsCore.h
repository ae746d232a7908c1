#pragma once
// The app-wide class operations that need nothing but the platform: digests and credential
// scrambling, date, size and text formatting, the message colour table and the server's
// error texts. ShareMethods
// (basescreens) adds the operations that use stores, the client or alerts; both are called
// through ShareMethods:: above this layer.
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QColor;

class PNPair;

// The Gregorian components of a date in the current time zone; weekday 1 Sunday to 7 Saturday.
struct PNDateComponents {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};

class ShareMethodsCore {
public:
    // --- Digests and credential scrambling (ShareMethods_Digest.cpp) ---
    // 32 upper-case hex digits of the MD5 of the text's UTF-8 bytes (up to a NUL character).
    static QString changeToMD5(const QString& text);
    // 40 lower-case hex digits of the SHA-1 of the text's UTF-8 bytes.
    static QString changeToSHA1(const QString& text);
    // RC4 over the low byte of each UTF-16 unit of the text: one character U+0000 to U+00FF per
    // input unit. Its own inverse for texts below U+0100. An empty key gives the empty text.
    static QString rc4Key1UnBase64(const QString& key, const QString& text);
    // Base64 (RFC 4648, padded, one line) of the UTF-8 of rc4Key1UnBase64; a null QString for
    // an empty text or an empty key.
    static QString rc4Key1(const QString& key, const QString& text);
    // Base64 -> UTF-8 -> RC4 with the phone-number key; "" for nothing, bad Base64 or UTF-8.
    static QString decodePhoneNumber(const QString& base64);
    // The keys shared with the server, read from resources/config/keys.json.
    static QString credentialKey();
    static QString phoneNumberKey();

    // --- Map attention's upload periods (ShareMethods_MapPeriods.cpp) ---
    // Whether the minute of the day lies in the period "HH:MM" to "HH:MM", both ends included;
    // a start after its end runs past midnight. False when either end is not a time of day.
    static bool checkTimeIsValid(const QString& start, const QString& end, int minuteOfDay);
    // The settings' rule ("upload_mode", "start0".."end2"): mode 1 always; mode 2 inside one
    // of the periods, or at any time when no period has both ends; any other mode never.
    static bool checkUploadTimeIsValid(const QVariantMap& settings, int minuteOfDay);

    // --- Date, size and text formatting (ShareMethods_Format.cpp) ---
    // "现在", "%1分钟前", "%1小时前", "%1天前", or "yyyy-MM-dd" beyond 30 days; null for 0.
    static QString intervalSinceNow(double secondsSince1970);
    // A "yyyyMMdd" day (read in GMT) as intervalSinceNow of its start; null when it does not parse.
    static QString daysSinceNow(const QString& yyyyMMdd);
    // "今天", "昨天", "前天" or "M月d日"; null for 0.
    static QString callLogTypeIntervalSinceNow(double secondsSince1970);
    static QString getMidnightFromDate(const QDateTime& date);
    // The start of a "yyyy-MM-dd" day; invalid when it does not parse.
    static QDateTime getDateFromString(const QString& text);
    // Seconds since 1970 with six decimals.
    static QString getStringTimeIntervalFromDate(const QDateTime& date);
    static PNDateComponents getComponentsFromDate(const QDateTime& date);
    // Size in KB, truncated; -1 when the file does not exist.
    static qint64 getFileSize(const QString& path);
    // "%fB", "%.1fKB", "%.2fMB", "%.3fGB".
    static QString bytesToAvaiUnit(float bytes);
    // The plain number below 10000, else "%.1f万".
    static QString convert2BigNumber(qint64 value);
    // The text with every "'" doubled, the SQL quoting of a literal. Statements bind their
    // values; this is only for the rare text that must show a quoted literal.
    static QString transformStringToSql(const QString& text);
    // Turns each "[@name@]" into "@name": the pair's key is the new text, its value the list
    // of the mentions' ranges in it as "{location, length}" texts.
    static PNPair filterWithSpecialText(const QString& text);

    // --- The message colour table (ShareMethods_Color.cpp) ---
    // The hex code of palette index 1 to 10; the theme's text colour code for any other.
    static QString descriptionColorStringByIndex(qint64 index);
    // The palette index of a signed ARGB code text; 0 when it is none of the table's.
    static qint64 getColorTypeByBinaryString(const QString& code);
    // As above; a null value (JSON null) gives 10.
    static qint64 getColorTypeByBinaryValue(const QVariant& code);
    // The palette colour of index 1 to 10; the theme's text colour for any other.
    static QColor getTextColorByColorType(qint64 index);
    // The signed ARGB code text of index 1 to 10; "" for any other.
    static QString getBinaryStringByColorType(qint64 index);
    // "#RRGGBB", "0XRRGGBB" or "#AARRGGBB" (spaces around ignored); clear when too short.
    static QColor colorWithHexString(const QString& text);
    // The colour of a message's colour code: none gives the theme's text colour, a negative
    // number its table entry's colour (the text colour when not in the table), else the hex.
    static QColor descriptionColorByColorString(const QString& code);

    // --- Server error texts (ShareMethods_ErrorText.cpp) ---
    // The text of a server error code that has one; a null QString otherwise.
    static QString getErrDescByCode(qint64 code);

    // --- Organisation management rules (ShareMethods_OrgRules.cpp) ---
    // The levels of a member: 400 head, 300 co-manager, 200 VIP, 100 ordinary member.
    static constexpr int kOrgLevelHead = 400;
    static constexpr int kOrgLevelCoManager = 300;
    static constexpr int kOrgLevelVip = 200;
    static constexpr int kOrgLevelNormal = 100;
    // Whether a member of that level manages the organisation: answers applications, adds,
    // renames, re-levels and removes members, edits the avatar. Above 299 only; no record is 0.
    static bool orgLevelManages(int ownLevel);
    // Whether the own level may manage a member of the other level: a manager above him.
    static bool orgLevelManagesMember(int ownLevel, int memberLevel);
    // One of the four levels in use.
    static bool isOrgLevel(int level);
    // The long-press menu of a member row, in order. `canConferenceCall` and `canPhone`
    // are the two call checks; `isSelf` whether the row is the signed-in user's own;
    // `mayLicense` whether his authority lets him authorise organisation creators.
    struct OrgMemberMenuInput {
        int ownLevel = 0;
        int memberLevel = 0;
        bool isSelf = false;
        bool canConferenceCall = false;
        bool canPhone = false;
        bool mayLicense = false;
    };
    // The entries of that menu, in order, each with its text; screens give each kind its handler.
    enum class OrgMemberItem {
        ConferenceCall,
        Phone,
        AppCall,
        Remark,
        Level,
        Remove,
        License,
        MapAttention
    };
    static QList<OrgMemberItem> orgMemberMenu(const OrgMemberMenuInput& in);
    static QString orgMemberItemText(OrgMemberItem item);
    static QStringList orgMemberMenuItems(const OrgMemberMenuInput& in);
    // The target levels offered under "改变组织身份" to the own level for a member's level, in
    // order, and the text of each.
    static QList<int> orgLevelTargets(int ownLevel, int memberLevel);
    static QString orgLevelItemText(int target);
    static QStringList orgLevelItems(int ownLevel, int memberLevel);
    // The confirmation text (with %1 for the member's name) and target level of a change to
    // that level; target 0 for a level that is no change offered.
    struct OrgLevelChange {
        QString message;
        int target = 0;
    };
    static OrgLevelChange orgLevelChangeTo(int target);
    // The function menu of an organisation header for the own level.
    enum class OrgFunctionItem {
        Detail,
        AddMember,
        CreateActivity,
        MassMessage,
        AskMapAttention,
        EndMapAttention
    };
    static QList<OrgFunctionItem> orgFunctionMenu(int ownLevel);
    static QString orgFunctionItemText(OrgFunctionItem item);
    static QStringList orgFunctionMenuItems(int ownLevel);
    // The "功能" menu of the organisations page from the user's authority flags.
    enum class OrgPageFunctionItem { FindPeople, CreateOrganization, CreateIndustry, License };
    static QList<OrgPageFunctionItem> orgPageFunctionMenu(bool createOrg, bool createIndustryOrg,
                                                          bool createIndustry,
                                                          bool createNormalManager,
                                                          bool authorizeIndustryGeneralManager);
    static QString orgPageFunctionItemText(OrgPageFunctionItem item);
    static QStringList orgPageFunctionMenuItems(bool createOrg, bool createIndustryOrg,
                                                bool createIndustry, bool createNormalManager,
                                                bool authorizeIndustryGeneralManager);
};
