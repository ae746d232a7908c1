#pragma once
// The handlers of pushed chat messages: one-to-one, qun and organisation texts, pictures,
// voice messages, videos and files, the call-status notice and the conference call-back. Each keeps the conversation
// row of its chat up to date and hands it to the base, which counts, writes and announces
// it; the message itself is stored by the session.
//
// A handler that must first fetch the sender or the group keeps itself alive through the
// pending callback. The row is looked up again just before it is written, so that messages
// waiting for fetches at the same time update one row instead of each making its own.
#include <QtCore/QVariant>

#include "NoticeCategoryManageBase.h"

class CD_User_Protocol;
class CD_WalletAccount;
class CD_WalletTrade;

class NoticeCategoryManage_Chat : public NoticeCategoryManageBase {
public:
    // One-to-one (category 2).
    void handleUserTextMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserPictureMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserAudioMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserVideoMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserFileMessage(const QVariantMap& content, const NoticeCategory_New& category);
    // The one call-history row of the conversation list.
    void handleReceiveCall(const QVariantMap& content, const NoticeCategory_New& category);
    // A conference call-back: its call-log record, the alert to the called user and the
    // call-history row.
    void handleReceiveRecall(const QVariantMap& content, const NoticeCategory_New& category);

    // Qun (category 8).
    void handleQunTextMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleQunPictureMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleQunAudioMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleQunVideoMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleQunFileMessage(const QVariantMap& content, const NoticeCategory_New& category);

    // Organisation (category 4).
    void handleOrganizationTextMessage(const QVariantMap& content,
                                       const NoticeCategory_New& category);
    void handleOrganizationPictureMessage(const QVariantMap& content,
                                          const NoticeCategory_New& category);
    void handleOrganizationAudioMessage(const QVariantMap& content,
                                        const NoticeCategory_New& category);
    void handleOrganizationVideoMessage(const QVariantMap& content,
                                        const NoticeCategory_New& category);
    void handleOrganizationFileMessage(const QVariantMap& content,
                                       const NoticeCategory_New& category);

    // Announcement entries (category 128): one row per receiving organisation showing who
    // published what; the announcement itself is stored by the announcement service.
    void handleAnnouncementTextMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementPictureMessage(const QVariantMap& content,
                                          const NoticeCategory_New& category);
    void handleAnnouncementAudioMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementVideoMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementFileMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementSMSMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementVoteMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAnnouncementSignUpMessage(const QVariantMap& content,
                                         const NoticeCategory_New& category);
    void handleAnnouncementScoreMessage(const QVariantMap& content, const NoticeCategory_New& category);
    // Wallet orders (category 0): a settled charge or transfer. Stores the account and the
    // trade, writes the trade's one notice-list line, and for the user's own charge tells the
    // wallet screens ("kNotification_Wallet_Charged") and confirms it ("充值成功") unless the
    // charge screen is on top. A notice without its account stores nothing.
    static inline const QString kNotificationWalletCharged = QStringLiteral("kNotification_Wallet_Charged");
    // A trade notice (charge or transfer) changed a stored wallet account; the object is the
    // account (std::shared_ptr<CD_WalletAccount>).
    static inline const QString kNotificationWalletChanged = QStringLiteral("kNotification_Wallet_Changed");
    void handleChargeOrder(const QVariantMap& content, const NoticeCategory_New& category);
    void excuteChargeLogic(const QVariantMap& content, const NoticeCategory_New& category,
                           const std::shared_ptr<CD_WalletAccount>& account,
                           const std::shared_ptr<CD_WalletTrade>& trade);
    void excuteTransferLogic(const QVariantMap& content, const NoticeCategory_New& category,
                             const std::shared_ptr<CD_WalletAccount>& account,
                             const std::shared_ptr<CD_WalletTrade>& trade);

    // Whether the announcement's wording is the user's own: the relaying user when relayed,
    // else the creator; a missing or empty uid counts as the user.
    static bool isMineAnnouncement(const QVariantMap& content);
    // The relayer's name when relayed, else the publisher's; null when the notice has none.
    static QString getSenderNameFromDictionary(const QVariantMap& content);

    // The entry context of a one-to-one notice ("enter_type", "enter_id", "enter_name" that
    // are present), kept as the row's reserved text.
    static QVariantMap getEnterInfoByDictionary(const QVariantMap& content);

    // One member of a message family: the content key of its text, the prefix format of the
    // text ("%1" alone for texts) and the row type.
    struct ChatKind {
        const char* textKey;
        const char* prefix;
        int rowType;
    };

    // One member of the announcement family: where its title comes from and its text pattern.
    struct AnnouncementKind {
        int rowType;
        const char* pattern;  // "%1" is the title
        const char* titleSource;  // "vote_list", "signup_detail", "score_detail" or a content key
    };

private:
    void handleAnnouncementMessage(const AnnouncementKind& kind, const QVariantMap& content,
                                   const NoticeCategory_New& category);
    void handleUserMessage(const ChatKind& kind, const QVariantMap& content,
                           const NoticeCategory_New& category);
    void writeUserRow(const ChatKind& kind, const QVariantMap& content,
                      const NoticeCategory_New& category, const QString& partner,
                      const CD_User_Protocol& person);
    // The same inside the transaction writeUserRow opens.
    void writeUserRowNow(const ChatKind& kind, const QVariantMap& content,
                         const NoticeCategory_New& category, const QString& partner,
                         const CD_User_Protocol& person);
    // The call-history row, timed by the content's timeKey; own notices never count.
    void writeCallRow(const QVariantMap& content, const NoticeCategory_New& category,
                      const CD_User_Protocol& person, const QString& timeKey, bool own);

    enum class GroupKind { Qun, Organization };
    void handleGroupMessage(GroupKind group, const ChatKind& kind, const QVariantMap& content,
                            const NoticeCategory_New& category);
    // The row method: fills and hands on the group's row with the records at hand.
    void setModelAndNotification(GroupKind group, const ChatKind& kind, const QVariantMap& content,
                                 const NoticeCategory_New& category, const QString& groupName,
                                 const QString& groupImage, const CD_User_Protocol& sender);
};
