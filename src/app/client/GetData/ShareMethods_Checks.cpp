// Alerts from any thread, the input checks of the login, registration and contact screens,
// device checks, and fitting one size into another.
#include "client/GetData/ShareMethodsClient.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QImageIOHandler>
#include <QtGui/QTransform>
#include <QtCore/QSizeF>

#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "media/Audio.h"
#include "media/MediaDevices.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace {

// The server's answer to a request the account may not make: the caller has nothing to act
// on, so it is never shown.
const QString kChecksNoApiAccessText = QStringLiteral("您没有API访问权限");

}  // namespace

void ShareMethodsClient::showAlertBy(const QString& text) {
    if (text.isEmpty() || text == kChecksNoApiAccessText) return;
    if (!platform::isMainThread()) {
        platform::runOnMain([text] { showAlertBy(text); });
        return;
    }
    AlertView_Alert::alertWithTitle(QString(), text);
}

void ShareMethodsClient::showExplainWithContent(const QString& content, const QString& title) {
    AlertView_Alert::alertWithTitle(title, content);
}

void ShareMethodsClient::showAlertByStrAndDelegate(const QString& text, AlertView_BaseDelegate* delegate) {
    auto* alert = AlertView_Alert::alertWithTitle(text, QString(), QStringList{QStringLiteral("确定")});
    alert->setDelegate(delegate);
}

void ShareMethodsClient::showExplainWithContentAndDelegate(const QString& content, const QString& title,
                                                     AlertView_BaseDelegate* delegate) {
    auto* alert =
        AlertView_Alert::alertWithTitle(title, content, QStringList{QStringLiteral("取消"), QStringLiteral("确定")});
    alert->setDelegate(delegate);
}

QVariantMap ShareMethodsClient::dictionaryFromObject(const QMetaObject& mo, const void* gadget) {
    QVariantMap out;
    if (!gadget) return out;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        const QVariant value = property.readOnGadget(gadget);
        // An unset text is the record's "no value", as an unset object is elsewhere.
        const bool noValue = !value.isValid() || value.isNull() ||
                             (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull());
        if (!noValue) out.insert(QString::fromLatin1(property.name()), value);
    }
    return out;
}

QImage ShareMethodsClient::fixOrientation(const QImage& image, int transformations) {
    const auto flags = QImageIOHandler::Transformations(transformations);
    if (flags == QImageIOHandler::TransformationNone) return image;
    // Mirror or flip first, then turn a quarter clockwise: the order the flags are defined in.
    QImage upright = image.mirrored(flags.testFlag(QImageIOHandler::TransformationMirror),
                                    flags.testFlag(QImageIOHandler::TransformationFlip));
    if (flags.testFlag(QImageIOHandler::TransformationRotate90)) upright = upright.transformed(QTransform().rotate(90));
    return upright;
}

bool ShareMethodsClient::judgeUserNameFormat(const QString& text) { return !text.isEmpty(); }

bool ShareMethodsClient::isPhoneNumber(const QString& text) { return !text.isEmpty(); }

bool ShareMethodsClient::judgePasswordFormat(const QString& text) {
    static const QRegularExpression kPassword(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9][A-Z0-9a-z~!@#$%^&*_.-]{2,31}")));
    return kPassword.match(text).hasMatch();
}

bool ShareMethodsClient::isValideObject(const QVariant& object) {
    return object.isValid() && !object.isNull();
}

bool ShareMethodsClient::isHasCamera() { return platform::hasCamera(); }

void ShareMethodsClient::checkMicrophonePermission(const std::function<void(int)>& callback) {
    // The desktop asks no permission: the microphone is granted when one exists. Without one
    // the user is told that none was found (there is no settings page that could allow it),
    // and the answer is no. Either way the answer comes on the main thread.
    platform::runOnMainOrNow([callback] {
        const bool granted = platform::AudioDevices::hasInput();
        if (!granted)
            AlertView_Alert::alertWithTitle(QStringLiteral("操作失败"),
                                            QStringLiteral("没有找到麦克风，请连接麦克风后再试"),
                                            QStringList{QStringLiteral("确定")});
        if (callback) callback(granted ? 1 : 0);
    });
}

bool ShareMethodsClient::userReceivePushOrNot() { return true; }

void ShareMethodsClient::writeTestInfo(const QString&) {
    // Request texts carry tokens and passwords: this hook deliberately keeps nothing.
}

QSizeF ShareMethodsClient::fitSizeFrom(const QSizeF& from, const QSizeF& to) {
    if (from.width() <= 0 || from.height() <= 0) return QSizeF(0, 0);
    if (to.width() <= 0 || to.height() <= 0) return QSizeF(0, 0);
    if (from.height() / from.width() > to.height() / to.width())
        return QSizeF(from.width() * to.height() / from.height(), to.height());
    return QSizeF(to.width(), from.height() * to.width() / from.width());
}

// --- Chat screens on the root stack ---
// The chat screens belong to the chat features; they are found by class name and read
// through their properties "communicateType", "nowObjectOptId" and, for organisation chats,
// "org_id".

platform::ViewController* ShareMethodsClient::findViewControllerByClass(const QString& className) {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    if (!nav) return nullptr;
    for (platform::ViewController* vc : nav->viewControllers())
        if (GetDataNavigation::isKindOfClass(vc, className)) return vc;
    return nullptr;
}

bool ShareMethodsClient::isChatViewForViewController(const platform::ViewController* vc) {
    for (const QString& cls : {kChatViewControllerClass, kUserChatClass, kOrganizationChatClass})
        if (GetDataNavigation::isKindOfClass(vc, cls)) return true;
    return false;
}

bool ShareMethodsClient::isExistChatViewController() {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    if (!nav) return false;
    for (platform::ViewController* vc : nav->viewControllers())
        if (isChatViewForViewController(vc)) return true;
    return false;
}

namespace {

// Pops the screen and everything above it; a screen at the bottom of the stack stays.
bool popChatScreen(platform::NavigationController* nav, platform::ViewController* vc) {
    const QList<platform::ViewController*> stack = nav->viewControllers();
    const qsizetype index = stack.indexOf(vc);
    if (index <= 0) return false;
    nav->popToViewController(stack.at(index - 1), true);
    return true;
}

}  // namespace

void ShareMethodsClient::kickUserFromChatVC(int communicateType, const QString& optId) {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    if (!nav) return;
    if (communicateType == 2) {
        platform::ViewController* org = findViewControllerByClass(kOrganizationChatClass);
        if (org && org->property("org_id").toString() == optId && popChatScreen(nav, org)) return;
    }
    platform::ViewController* chat = findViewControllerByClass(kChatViewControllerClass);
    if (chat && chat->property("communicateType").toInt() == communicateType &&
        chat->property("nowObjectOptId").toString() == optId)
        popChatScreen(nav, chat);
}
