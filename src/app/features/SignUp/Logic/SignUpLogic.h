#pragma once
// The server side of sign-up announcements: signing up, loading a sign-up and its four lists
// of signed-up people, the reconfirmation and receipt notices, the charged SMS notice,
// answering a reconfirmation, moving people between states and the export. Every operation
// answers its callback exactly once on the main thread: the reply, a time-out, or at once an
// argument error for an empty id (then nothing is sent).
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class RtData;

class SignUpLogic {
public:
    using Callback = std::function<void(const RtData&)>;
    using Progress = std::function<void(double)>;

    static inline const QString kSignUpRoute = QStringLiteral("api.signupHandler.org_notice_signuping");
    static inline const QString kDetailRoute = QStringLiteral("api.signupHandler.get_signup_detail");
    static inline const QString kUsersRoute = QStringLiteral("api.signupHandler.get_org_notice_signup_users");
    static inline const QString kReadyRoute = QStringLiteral("api.signupHandler.get_ready_confirm_users");
    static inline const QString kConfirmedRoute = QStringLiteral("api.signupHandler.get_confirm_yes_users");
    static inline const QString kRefusedRoute = QStringLiteral("api.signupHandler.get_confirm_no_users");
    static inline const QString kExportRoute =
        QStringLiteral("api.signupHandler.export_org_notice_signup_users_to_excel");
    static inline const QString kReconfirmMsgRoute = QStringLiteral("api.signupHandler.send_signup_reconfirm_msg");
    static inline const QString kReceiptMsgRoute = QStringLiteral("api.signupHandler.send_signup_receipt_msg");
    static inline const QString kReconfirmRoute = QStringLiteral("api.signupHandler.signup_reconfirm");
    static inline const QString kSmsDeductRoute =
        QStringLiteral("api.signupHandler.send_signup_reconfirm_sms_deduct_info");
    static inline const QString kSmsSendRoute = QStringLiteral("api.signupHandler.send_signup_reconfirm_sms");
    static inline const QString kModifyStatusRoute =
        QStringLiteral("api.signupHandler.modify_signup_reconfirm_status_many");

    // Signs the user up through the organisation. On success the stored sign-up gets
    // is_signup 1 and one more signed-up person, is saved, and becomes the data (none when
    // it is not stored here).
    static void signUpBySignUpId(const QString& signUpId, const QString& orgId, Callback callback);
    // One sign-up; on success stored and the data becomes the stored record.
    static void getSignUpDetalBySignUpId(const QString& signUpId, Callback callback);
    // A list of signed-up people on the given route; the data becomes a
    // QList<SignUpUserModel>. A stored sign-up counting fewer people than the list is raised
    // to the list's length and saved.
    static void getSignUpUserListBaseBySignUpId(const QString& signUpId, const QString& api, Callback callback);
    static void getSignUpUserListBySignUpId(const QString& signUpId, Callback callback);
    static void getSignUpUserListReadyBySignUpId(const QString& signUpId, Callback callback);
    static void getSignUpUserListConfirmBySignUpId(const QString& signUpId, Callback callback);
    static void getSignUpUserListRefuseBySignUpId(const QString& signUpId, Callback callback);
    // The signed-up people as a spreadsheet in the file cache; the data becomes its path.
    static void exportSignUpUserListBySignUpId(const QString& signUpId, const QString& title, Callback callback,
                                               Progress progress);
    static void sendReconfirmMsgByBySignUpId(const QString& signUpId, const QStringList& uids, const QString& orgId,
                                             const QString& content, Callback callback);
    static void sendReceiptMsgByBySignUpId(const QString& signUpId, const QStringList& uids, const QString& orgId,
                                           const QString& content, Callback callback);
    static void signUpReconfirmByMsgId(const QString& msgId, bool isConfirm, Callback callback);
    // What the SMS notice would cost; the data is the order, whose "_id" goes to
    // sendReconfirmSMSByByOrderId once the user confirms.
    static void getSendSMSMsgDeductBySignUpId(const QString& signUpId, const QString& orgId, const QStringList& uids,
                                              const QString& content, bool isNotifyAll, Callback callback);
    static void sendReconfirmSMSByByOrderId(const QString& orderId, Callback callback);
    static void modifySignUpUsersStatusBySignUpId(const QString& signUpId, const QString& orgId,
                                                  const QStringList& uids, int status, Callback callback);
};
