/*
 * Connects the session client, the push link and the dialer to the widgets that show their
 * messages. install() fills the hooks, and from then on control comes in through them: texts
 * become alerts or toasts, store notifications become toasts, and a changed session panel goes to
 * panelChanged. That method keeps one overlay per panel in a shared table and brings it in line
 * with the panel's present state. The person look-ups read the local user store when an avatar or
 * a verification alert asks.
 */
#include "client/GetData/UIKitHooks.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNSkinImages.h"
#include "uikit/SDProgressView.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "telephony/Dialer.h"
#include "ui/Controls.h"
#include "ui/Window.h"

namespace {

// The app shell's plain alert leaves this server text unshown.
const QString kNoApiAccessText = QStringLiteral("您没有API访问权限");

// Told once when saving meets a full disk; what was not saved is saved once space is back.
const QString kDiskFullText = QStringLiteral("存储空间不足，内容将在空间释放后保存");
// Told when the store closed (quit, sign-out) with kept content it still could not write.
const QString kChangesLostText = QStringLiteral("存储空间不足，未能保存的内容已丢失");

// The panel pointer serves as a key and is not followed from here. The QPointer turns null when
// the overlay is deleted elsewhere, which panelChanged treats as having no overlay yet.
QHash<const GetDataPanel*, QPointer<SDProgressView>>& panelViews() {
    static QHash<const GetDataPanel*, QPointer<SDProgressView>> views;
    return views;
}

platform::ActivityIndicator::Style indicatorStyle(int style) {
    switch (style) {
    case GetDataPanel::White: return platform::ActivityIndicator::Style::White;
    case GetDataPanel::Gray: return platform::ActivityIndicator::Style::Gray;
    default: return platform::ActivityIndicator::Style::WhiteLarge;
    }
}

}  // namespace

void UIKitHooks::panelChanged(GetDataPanel* panel) {
    if (!panel) return;
    QPointer<SDProgressView> view = panelViews().value(panel);
    // A panel out of the window loses its table entry too, so a later panel at the same address
    // starts with a new overlay.
    if (!panel->isInWindow()) {
        if (view) view->removeFromSuperview();
        panelViews().remove(panel);
        return;
    }
    if (!view) {
        platform::Window* window = AlertView_Manager::keyWindow();
        // Without a key window nothing is recorded, so the panel's next change tries again.
        if (!window) return;
        view = new SDProgressView(QRectF(window->rect()), panel->title());
        window->addOverlay(view);
        panelViews().insert(panel, view);
    }
    // From here on a kept overlay and a new one are handled alike, so a change to a panel already
    // shown arrives through the same call.
    view->contentView()->setAutoFillBackground(false);
    QPalette pal = view->contentView()->palette();
    pal.setColor(QPalette::Window, panel->clearContentBackground() ? QColor(Qt::transparent) : QColor(Qt::black));
    view->contentView()->setPalette(pal);
    view->contentView()->update();
    view->activityIndicatorView()->setStyle(indicatorStyle(panel->indicatorStyle()));
    if (panel->touchRemovable()) view->enableTouchRemove();
    view->setHidden(panel->isHidden());
}

void UIKitHooks::installPersonLookups() {
    PNAvatarViewEx::Hooks avatar = PNAvatarViewEx::currentHooks();
    avatar.localUser = [](const QString& uid) -> std::shared_ptr<CD_User_Protocol> {
        return CD_UserManager::getUserByUid(uid);
    };
    PNAvatarViewEx::installHooks(avatar);

    AlertView_NoticeVerifyHooks verify = AlertView_NoticeVerifyHooks::current();
    verify.localAvatarUrl = [](const QString& uid) -> std::optional<QString> {
        const std::shared_ptr<CD_User> user = CD_UserManager::getUserByUid(uid);
        // An unknown person gives nullopt, which the alert can tell from a known person with an
        // empty picture address.
        if (!user) return std::nullopt;
        return user->thumbnail_avatar_url();
    };
    AlertView_NoticeVerifyHooks::install(verify);
}

void UIKitHooks::install() {
    PNSkinImages::registerImages();
    installPersonLookups();
    VelaroHooks::update([](VelaroHooks& h) { h.notifyCenterWithText = UINotify::notifyCenterWithText; });
    // The address of this static is the observer's identity. Removing it first takes off both
    // registrations made below, so a second install() does not show each toast twice.
    static const char diskFullObserver = 0;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    centre.removeObserver(&diskFullObserver);
    centre.addObserver(&diskFullObserver, platform::store::ObjectStore::kDiskFullNotification,
                       [](const platform::Notification&) { UINotify::notifyCenterWithText(kDiskFullText); });
    centre.addObserver(&diskFullObserver, platform::store::ObjectStore::kChangesLostNotification,
                       [](const platform::Notification&) { UINotify::notifyCenterWithText(kChangesLostText); });

    GetDataHooks::update([](GetDataHooks& hooks) {
        hooks.notifyBottomWithText = UINotify::notifyBottomWithText;
        hooks.showAlertBy = [](const QString& text) {
            // The comparison is exact: the same sentence with one more character would be shown.
            if (text.isEmpty() || text == kNoApiAccessText) return;
            AlertView_Alert::alertWithTitle(QString(), text);
        };
        hooks.alertWithRtdata = [](const RtData& data) { AlertView_Alert::alertWithRtdata(data); };
        hooks.panelChanged = UIKitHooks::panelChanged;
    });
    // A call with nothing here to place it is said in an alert of the app's own window.
    platform::Dialer::setNoCallProgram([](const QString& number) {
        AlertView_Alert::alertWithTitle(kNoCallProgramTitle, kNoCallProgramText.arg(number));
    });
}
