// The user's settings kept on the server and the profile calls: reading and writing settings,
// profile fields, the password, the avatar and feedback, all over the push link.
#include <QtCore/QBuffer>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "GetDataPushCalls.h"
#include "foundation/RtData.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"

namespace {

// Each operation here fills a map, adds the user's own uid to it and passes it to request() with a
// handler for the answer. What the device keeps changes only after the server has answered: the
// defaults for settings, the keychain for the password hash, the person store and image cache for
// the avatar. A person map in a profile or avatar answer goes through takeInPersonRecord, which
// saves it, corrects the conversation row and then announces the change. Failures end differently
// by call: in silence, in an alert, in a notice naming the settings, or in the caller's callback.
const QString kSettingFailText = QStringLiteral("设置失败，请重新设置！");
const QString kProfileFailText = QStringLiteral("更改个人设置失败，请重试！");
const QString kAvatarFailText = QStringLiteral("上传头像失败!");
const QString kFeedbackSendingText = QStringLiteral("正在提交,请稍候...");
const QString kFeedbackDoneText = QStringLiteral("提交成功！感谢您的反馈！");
const QString kFeedbackFailText = QStringLiteral("提交失败！请重试！");
// One string serves as the server's field name and as the local defaults key, so changing it would
// also lose the value already stored on the device.
const QString kRefusePushKey = QStringLiteral("refuse_put_msg");

// Changes the map in place and overwrites any uid already under these keys. Both keys get the same
// uid because the user acts on his own record.
void addOwnUids(QVariantMap& dic, const QString& uid) {
    dic.insert(QStringLiteral("my_uid"), uid);
    dic.insert(QStringLiteral("opt_uid"), uid);
}

// The buffer writes straight into the array, which is therefore declared first and outlives it. An
// image that cannot be encoded, such as a null one, gives an empty array.
QByteArray jpegBytes(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

}  // namespace

// Copies two flags into the local defaults and then hands the whole config to the observers. On
// failure nothing is stored or posted, so the flags from the last successful read stay in force.
void GetData::getSettingFromServer() {
    QVariantMap body;
    addOwnUids(body, myUid());
    request(kGetConfigRoute, body, RequestOptions{true}, [](const QVariantMap& answer) {
        const QVariantMap config = answer.value(QStringLiteral("data")).toMap()
                                       .value(QStringLiteral("config")).toMap();
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        // The night flag lies one level deeper than the push refusal, at
        // data.config.night_no_disturb, and is kept locally under a different name from the
        // server's.
        const QVariantMap night = config.value(QStringLiteral("night_no_disturb")).toMap();
        defaults.setBool(PNDictionary::boolForKey(night, QStringLiteral("whether_night_no_disturb")),
                         QStringLiteral("midNightNoDistribModel"));
        defaults.setBool(PNDictionary::boolForKey(config, kRefusePushKey), kRefusePushKey);
        defaults.synchronize();
        // Posted after the defaults are written, so that an observer reading them finds the new
        // values.
        PNNotificationCenter::postNotificationInMainName(kServerSettingNotice, config);
    }, FailurePolicy::silent());
}

// Takes the map by value because uids are added to it. A success posts no notice: the screen
// already shows what the user chose, and only a failure has to be undone.
void GetData::updateSettingToServerByDic(QVariantMap dic) {
    // The failure names the settings it was about, so that a screen undoes those and no other.
    const QVariantMap settings = dic;
    // The copy above must be taken before this line. With one setting passed in, the copy keeps
    // that one entry while the map sent has three, so the failure notice never lists the uids as
    // settings.
    addOwnUids(dic, myUid());
    request(
        kUpdateConfigRoute, dic, RequestOptions{true},
        [dic](const QVariantMap&) {
        // The other settings are the server's alone; only the push refusal is needed offline.
        if (dic.contains(kRefusePushKey)) {
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            defaults.setBool(PNDictionary::boolForKey(dic, kRefusePushKey), kRefusePushKey);
            defaults.synchronize();
        }
        },
        FailurePolicy::caller([settings](const RequestAnswer&) {
            // The same notice name carries a loaded config as its object; here the object is empty
            // and the refused settings travel as the extra map, which is how an observer tells the
            // two apart.
            PNNotificationCenter::postNotificationInMainName(kServerSettingNotice, QVariant(), settings);
            GetDataPush::showAlert(kSettingFailText);
        }));
}

// The callback is a bare signal with an empty value; the new data is to be read from the store. An
// answer without a person map still counts as success and leaves the store as it was.
void GetData::updateUserInfoByDic(QVariantMap dic, GetDataCallback callback, std::function<void()> failed) {
    addOwnUids(dic, myUid());
    request(
        kUpdateUserRoute, dic, RequestOptions{true},
        [callback](const QVariantMap& answer) {
            const QVariantMap person = answer.value(QStringLiteral("data")).toMap();
            if (!person.isEmpty()) takeInPersonRecord(person);
            if (callback) callback(QVariant());
        },
        GetDataPush::alertFailure(kProfileFailText, [failed](const RequestAnswer&) {
            if (failed) failed();
        }));
}

// Never returns an empty string, so a person without a picture compares equal to a row that
// already holds the placeholder name, and the row is not rewritten.
QString GetData::conversationAvatarOf(const CD_User_Protocol& person) {
    const auto user = person.user();
    const QString url = user ? user->thumbnail_avatar_url() : QString();
    return url.isEmpty() ? QStringLiteral("avatar_pic.png") : url;
}

// Returns null, and posts nothing, when the map has no uid or the store gives back no record. It
// is called from lambdas that capture no object, so it has to stay static.
std::shared_ptr<CD_User> GetData::takeInPersonRecord(const QVariantMap& person) {
    const QString uid = PNDictionary::stringForKey(person, QStringLiteral("uid"));
    if (uid.isEmpty()) return nullptr;
    const std::shared_ptr<CD_User> stored = CD_UserManager::saveWithDictionary(person);
    if (!stored) return nullptr;
    // His one-to-one row shows him as a new message would: the name he is known by here (a
    // friend's remark first) and his avatar.
    const std::shared_ptr<CD_User_Protocol> shown = getUserInfoFromDBBy(uid);
    auto row = MessageManage_New::getModelByOptIdExceptCallLog(uid, categoryValue(ConversationCategory::User));
    if (row && shown) {
        const QString title = shown->displayName();
        const QString avatar = conversationAvatarOf(*shown);
        // The row is written only when the title or picture differs, and the list reloads only if
        // that write succeeded. A record that changes neither costs no update.
        if (row->title != title || row->image_url != avatar) {
            row->title = title;
            row->image_url = avatar;
            if (MessageManage_New::updateModel(*row))
                PNNotificationCenter::postNotificationInMainName(
                    QStringLiteral("kNotificationConversationReload"),
                    conversationReloadNaming(uid, categoryValue(ConversationCategory::User)));
        }
    }
    // Posted even when no row exists or the row was already right, since other fields of the
    // person may have changed.
    PNNotificationCenter::postNotificationInMainName(kPostPersonChanged, uid);
    return stored;
}

void GetData::updateUserPasswordByOld_pwd(const QString& oldPassword, const QString& newPassword,
                                          std::function<void(const RtData&)> callback) {
    QVariantMap body{
        {QStringLiteral("old_pwd"), ShareMethodsCore::changeToSHA1(oldPassword)},
        {QStringLiteral("new_pwd"), ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), newPassword)},
    };
    addOwnUids(body, myUid());
    // Hashed before sending, so that the answer handler holds the hash and not the password
    // itself.
    const QString newHash = ShareMethodsCore::changeToSHA1(newPassword);
    // The change may be made however late it is answered: the answer is waited for longer than
    // the usual 30 s, so that the user is told it and the kept hash follows it.
    request(kModifyPasswordRoute, body, RequestOptions{true, kModifyPasswordWaitSeconds},
            [callback, newHash](const RequestAnswer& answer) {
                const RtData result = RtData::dataWithServerData(answer.reply());
                // The kept hash follows the server: after a refusal it still matches the old
                // password. The callback gets the result in both cases.
                if (result.status()) platform::Keychain::shared().setValue(kPasswordSecret, newHash);
                if (callback) callback(result);
            });
}

void GetData::uploadAvatarToServerByImageView(PNAvatarView* avatar) {
    if (!avatar) return;
    const QImage picture = avatar->avatarImage();
    QVariantMap body{{QStringLiteral("name"), QStringLiteral("avatarName.jpg")},
                     {QStringLiteral("avatar_img"), Photo::image2String(picture)}};
    const QString uid = myUid();
    addOwnUids(body, uid);
    // Becomes null if the view is destroyed before the answer comes. The store and cache are still
    // updated then; only the calls on the view are skipped.
    QPointer<PNAvatarView> view(avatar);
    request(kAvatarRoute, body, RequestOptions{true}, [view, picture, uid](const RequestAnswer& reply) {
        const QVariantMap answer = reply.reply();
        bool read = false;
        // The old addresses must be read before takeInPersonRecord replaces them, as they are the
        // keys of the cached pictures to drop.
        const std::shared_ptr<CD_User> before = CD_UserManager::getUserByUid(uid, &read);
        const QString oldThumbnail = before ? before->thumbnail_avatar_url() : QString();
        const QString oldAvatar = before ? before->avatar_url() : QString();
        if (!reply.ok()) {
            GetDataPush::showAlert(kAvatarFailText);
            // Without the stored record the view keeps what it shows.
            if (view && read) view->setAvatarPath(oldThumbnail);
            return;
        }
        PNImageCache& cache = PNImageCache::shared();
        // Pictures are cached by address, so if the server reused an address the old picture would
        // still be found under it.
        cache.removeImageForKey(oldThumbnail);
        cache.removeImageForKey(oldAvatar);
        const std::shared_ptr<CD_User> after = takeInPersonRecord(answer.value(QStringLiteral("data")).toMap());
        const QString newAvatar = after ? after->avatar_url() : QString();
        // The picture just uploaded is filed under its new address, so showing it needs no
        // download. Without a saved record there is no address and nothing is filed.
        if (!newAvatar.isEmpty()) cache.storeImage(newAvatar, picture, jpegBytes(picture, 100));
        if (view) view->setAvatarPath(after ? after->thumbnail_avatar_url() : oldThumbnail);
    });
}

// The panel goes up before the request and is hidden first on either outcome. Only a success
// leaves the page; after a failure the user stays where he is and can send again.
void GetData::commitFeedbackToServerByText(const QString& text) {
    const GetDataPanelPtr panel = loadingView();
    panel->setHidden(false);
    panel->setText(kFeedbackSendingText);
    panel->addToWindow();
    QVariantMap body{{QStringLiteral("text"), text}};
    addOwnUids(body, myUid());
    request(kFeedbackRoute, body, RequestOptions{true}, [this](const RequestAnswer& reply) {
        loadingView()->setHidden(true);
        const GetDataHooks hooks = GetDataHooks::current();
        if (!reply.ok()) {
            hooks.showAlertBy(kFeedbackFailText);
            return;
        }
        hooks.showAlertBy(kFeedbackDoneText);
        if (platform::NavigationController* nav = hooks.rootNavController()) {
            nav->popViewController(true);
        }
    });
}
