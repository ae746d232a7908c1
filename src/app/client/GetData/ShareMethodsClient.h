#pragma once
// The app-wide class operations of the client core: alerts and input checks, the chat screens on the navigation stack, and the conversation rows and
// message texts. They use stores, the client and the kit's alerts; ShareMethods (basescreens)
// adds the operations of the base screens, and callers above this layer use ShareMethods::.
#include "foundation/ShareMethodsCore.h"
#include "stores/DiscussionModel.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

class QColor;
class QImage;
class AlertView_BaseDelegate;
struct QMetaObject;
class Message;
class MessageModel_New;
class NewMessage;
class RtData;
struct RecallWallet;
class QSizeF;
class CD_User_Protocol;
class PNEnterInfo;
struct City;
namespace platform {
class ViewController;
}


class ShareMethodsClient : public ShareMethodsCore {
public:
    // --- Alerts and input checks (ShareMethods_Checks.cpp) ---
    // A title-less one-button alert; nothing for an empty text or the no-API-access text.
    // Any thread: off the main thread the alert is shown there later.
    static void showAlertBy(const QString& text);
    static void showExplainWithContent(const QString& content, const QString& title);
    // The delegate forms: the text as title with one button "确定"; the content under the title
    // with "取消" and "确定". The delegate hears which button was pressed.
    static void showAlertByStrAndDelegate(const QString& text, AlertView_BaseDelegate* delegate);
    static void showExplainWithContentAndDelegate(const QString& content, const QString& title,
                                                  AlertView_BaseDelegate* delegate);
    // The record's own properties by name (a record is a gadget of class mo at `gadget`);
    // properties holding no value are left out.
    static QVariantMap dictionaryFromObject(const QMetaObject& mo, const void* gadget);
    template <class T>
    static QVariantMap dictionaryFromObject(const T& record) {
        return dictionaryFromObject(T::staticMetaObject, &record);
    }
    // A photo drawn upright from the orientation its file declares (QImageIOHandler's
    // transformation flags); the same image when it is upright already.
    static QImage fixOrientation(const QImage& image, int transformations);
    // Present (non-empty) texts; no digit or length rule.
    static bool judgeUserNameFormat(const QString& text);
    static bool isPhoneNumber(const QString& text);
    // 3 to 32 characters: a Latin letter or digit, then letters, digits or ~!@#$%^&*_.-
    static bool judgePasswordFormat(const QString& text);
    // NO for an invalid value and for a null one (the JSON null).
    static bool isValideObject(const QVariant& object);
    static bool isHasCamera();
    // Calls back with 1 (granted) on the main thread.
    static void checkMicrophonePermission(const std::function<void(int)>& callback);
    static bool userReceivePushOrNot();
    // Keeps nothing: its argument may carry credentials.
    static void writeTestInfo(const QString& text);
    // The largest size with from's proportions inside to; 0x0 for an empty size.
    static QSizeF fitSizeFrom(const QSizeF& from, const QSizeF& to);

    // Chat screens on the root navigation stack, by class name.
    static inline const QString kChatViewControllerClass = QStringLiteral("ChatViewController");
    static inline const QString kUserChatClass = QStringLiteral("UserChat_VC");
    static inline const QString kOrganizationChatClass = QStringLiteral("OrganizationChat_VC");
    // The first screen from the bottom of the root stack of the class (or a subclass).
    static platform::ViewController* findViewControllerByClass(const QString& className);
    static bool isExistChatViewController();
    static bool isChatViewForViewController(const platform::ViewController* vc);
    // Closes the chat of a qun (3), organisation (2) or activity the user was removed from:
    // an organisation chat of that organisation, else the chat screen of that conversation.
    static void kickUserFromChatVC(int communicateType, const QString& optId);

    // --- Conversation rows and message texts (ShareMethods_Conversation.cpp) ---
    // Revives the group's row ("进入热聊") or makes a new read, empty one; nullopt when the
    // row cannot be written.
    static std::optional<MessageModel_New> addMsgToConversationByDiscussion(const DiscussionModel& group);
    // Shows the group's latest message in its row; the row unchanged without a message.
    static std::optional<MessageModel_New> updateMsgToConversationByDiscussion(const NewMessage* message,
                                                                              const QString& groupId);
    static void deleteMsgToConversationByDiscussion(const DiscussionModel& group);
    // Sends a chat's message (text, picture, voice, video of types 1, 2, 3) through the notice
    // path again, so that its conversation row shows it.
    static void postNoticeToConversationByMsg(const Message& message, const QString& theId, int communicateType);
    // "我:" followed by the text.
    static QString appendIToMsgContent(const QString& text);
    // Where a forwarded message comes from, as the forward's receiver reads it: "消息转自于 <name>"
    // for a person, "消息转自于群[<qun>-<member>]" and the like for the other kinds.
    static QString getMsgFromDesc(const Message& message);
    // Received plus sent bytes, 32-bit wrapping as the link counters do: of the cellular
    // interface "pdp_ip0", and of every interface that is up and not a loopback. 0 when the
    // interfaces cannot be listed.
    static float getGprs3GFlowIOBytes();
    static float getInterfaceBytes();
    // The server's message type numbers by conversation kind and content type 1 to 6.
    static qint64 getMsgType(int communicateType, quint64 contentType);
    static qint64 getO2OMsgType(quint64 contentType);
    static qint64 getOrgMsgType(quint64 contentType);
    static qint64 getQunMsgType(quint64 contentType);
    static qint64 getAnnouncementMsgType(quint64 contentType);
    static qint64 getActivityMsgType(quint64 contentType);
    // The unread count of an organisation's announcement row, else of its chat row; 0.
    static qint64 getAnnouceUnreadedCountFromConversation(const QString& orgId);
    static bool canSoundForLocalPush(const MessageModel_New* row);
    // A local notification for a message, 0.5 s from now, unless the user refused them.
    static void sendLocalPush(const QString& text, const MessageModel_New* row);
    // The per-conversation hidden flag; ids that are not plain (letters, digits, '_', '-')
    // are never stored and read as not hidden.
    // The key as stored for the signed-in user ("<uid>/<key>"); the key itself when no one is.
    static QString signedInUserKey(const QString& key);
    // Whether a chat panel ("top_remark_", "top_tag_") is expanded for a partner (missing:
    // expanded), kept per signed-in user.
    static void saveChatPanelExpanded(const QString& prefix, const QString& uid, bool expanded);
    static bool getChatPanelExpanded(const QString& prefix, const QString& uid);
    static void saveStateForHideConversation(bool hidden, const QString& id);
    static bool getStateForHideConversation(const QString& id);
    // The ids of every conversation the signed-in user hid.
    static QStringList hiddenConversationIds();
};
