#pragma once
// Small services about people that many screens share: a person's mobile number from the
// object store, the look-up of a stored person by a plain number, three small caches in the
// user defaults (online flag and number by uid, avatar address by number), the history of
// local people searches, and the app's one display order of person and organisation lists.
//
// The number and status caches and the search history belong to the signed-in user (their
// keys are scoped to him and cleared at logout); the avatar cache is the device's, keyed by a
// digest of the number so that no number is written in clear.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

#include "stores/CD_User_Protocol.h"

class CD_Organization;
class CD_User_Protocol;
class Message;
class RadioContact_VC;

class UserHelper {
public:
    using Rows = QList<std::shared_ptr<CD_User_Protocol>>;

    static inline const QString kLocalKeyUserPhone = QStringLiteral("kLocalKeyUserPhone");
    static inline const QString kLocalKeyUserStatus = QStringLiteral("kLocalKeyUserStatus");
    static inline const QString kLocalKeyUserAvatarUrl = QStringLiteral("kLocalKeyUserAvatarUrl");
    static inline const QString kLocalKeySearchUserHistory =
        QStringLiteral("kLocalKeySearchUserHistory");

    // Mask bits of the person order.
    static constexpr unsigned kSortAll = 0x02;  // stands for every criterion (0x3e)
    static constexpr unsigned kSortPinyin = 0x04;
    static constexpr unsigned kSortOnline = 0x08;
    static constexpr unsigned kSortConnected = 0x10;
    static constexpr unsigned kSortRole = 0x20;
    static constexpr unsigned kSortEveryCriterion = 0x3e;

    // The one instance; made once, from any thread.
    static UserHelper& shared();

    // --- Numbers ---
    // The stored mobile_no of the person, still scrambled; "" when no such person is stored.
    static QString phoneNumberWithUserUid(const QString& uid);
    // The uid of the first stored person whose number, unscrambled, is the plain number; ""
    // when none.
    static QString uidWithUserPhoneNumber(const QString& plainNumber);
    // The person's plain number; "" when unknown.
    static QString phoneNumberDecodeWithUserUid(const QString& uid);

    // --- Caches ---
    static void setPhoneNumberWithUserUid(const QString& uid, const QString& number);
    static bool statusWithUserUid(const QString& uid);
    static void setStausWithUserUid(const QString& uid, bool status);
    // The cached avatar address for the plain number; "" when none.
    static QString userAvatarUrlWithPhoneNumber(const QString& number);
    static void setUserAvatarUrlWithUserUrl(const QString& url, const QString& number);
    QVariantMap phoneNumbers() const;
    QVariantMap userStatuses() const;
    QVariantMap avatarUrls() const;

    // --- Search history (main thread) ---
    static void addLocalSearchUserHistory(const QString& text);
    static void removeLocalSearchUserHistory(const QString& text);
    static QStringList getLocalSearchUserAllHistory();
    static bool synchronize();

    // --- Display order ---
    // Sorts in place: with 0x04 by pinyin ignoring case, then, with any of 0x08/0x10/0x20, a
    // stable pass by descending weight. 0x02 means 0x3e.
    static void sortUsersWithUsers(Rows& users, unsigned mask);
    template <typename Row>
    static void sortUsersWithUsers(QList<std::shared_ptr<Row>>& users, unsigned mask) {
        Rows rows(users.cbegin(), users.cend());
        sortUsersWithUsers(rows, mask);
        for (qsizetype i = 0; i < rows.size(); ++i)
            users[i] = std::dynamic_pointer_cast<Row>(rows[i]);
    }
    static double sortWeightForUser(const CD_User_Protocol& user, unsigned mask);
    // The same with each row's presence given by the caller (read for the whole list at
    // once), `presence[i]` for `users[i]`, instead of read from the row's person.
    static void sortUsersWithUsers(Rows& users, unsigned mask, const QList<UserPresence>& presence);
    static double sortWeightForUser(const CD_User_Protocol& user, unsigned mask, const UserPresence* presence);
    // A new list by pinyin, by character code (case-sensitive unless asked), equal ones in
    // input order.
    static QList<std::shared_ptr<CD_Organization>> sortedOrganizationsWithOrganizations(
        const QList<std::shared_ptr<CD_Organization>>& organizations, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // The user-defaults key of a per-user cache for the signed-in user.
    static QString scopedKey(const QString& key);

    // --- Forwarding (UserHelper_Relay.cpp) ---
    static inline const QString kRelayAlertTitle = QStringLiteral("温馨提示");
    static inline const QString kRelayNoTarget = QStringLiteral("请选择要转发的对象");
    static constexpr int kRelayDelayMs = 500;
    // Opens the forward-target chooser for the message; on a confirmed target the stack
    // becomes home plus the target's chat, and half a second later the target is recorded in
    // the forward history and the message shared to it. Answers the chooser.
    static RadioContact_VC* relayMessage(const std::shared_ptr<Message>& message);
    // Trims the root navigation stack to the screens up to the first home screen and the top
    // screen.
    static void removeViewControllerToHome();

private:
    UserHelper() = default;
};
