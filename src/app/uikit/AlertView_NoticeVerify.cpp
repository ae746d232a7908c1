/*
 * Shows a request with an avatar, a text and two buttons, and fills the avatar from one of three
 * sources. The constructor builds the rows first, then picks the group picture, a local address or
 * a fetched one, in that order. The lookups come from process-wide hooks kept behind a mutex,
 * which each alert reads once while it is built.
 */
#include "uikit/AlertView_NoticeVerify.h"

#include <QtWidgets/QLabel>

#include <mutex>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Notice.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNSkinImages.h"

namespace {

const QString kTitle = QStringLiteral("验证申请");
const QString kAgree = QStringLiteral("接受");
const QString kRefuse = QStringLiteral("拒绝");
const QString kQunPicture = QStringLiteral("qun_pic.png");

std::mutex& hooksMutex() {
    static std::mutex m;
    return m;
}

AlertView_NoticeVerifyHooks& hooksStore() {
    static AlertView_NoticeVerifyHooks h;
    return h;
}

}  // namespace

void AlertView_NoticeVerifyHooks::install(const AlertView_NoticeVerifyHooks& hooks) {
    std::lock_guard lock(hooksMutex());
    hooksStore() = hooks;
}

AlertView_NoticeVerifyHooks AlertView_NoticeVerifyHooks::current() {
    std::lock_guard lock(hooksMutex());
    AlertView_NoticeVerifyHooks h = hooksStore();
    if (!h.localAvatarUrl) h.localAvatarUrl = [](const QString&) { return std::optional<QString>(); };
    if (!h.fetchAvatarUrl) h.fetchAvatarUrl = [](const QString&, std::function<void(const QString&)>) {};
    return h;
}

AlertView_NoticeVerify::AlertView_NoticeVerify(const QString& content, int msgType, const QString& uid,
                                               QWidget* parent)
    : AlertView_Base(parent), agree_(kAgree), refuse_(kRefuse) {
    const auto theme = PNColor::c();
    const double itemWidth = itemSize().width();
    addItemTitle(kTitle);

    // Centred in the row: an itemWidth of 300 gives x = (300 - 44) / 2 = 128.
    avatarView_ = new PNAvatarView(QRectF((itemWidth - kAvatarSide) / 2, 0, kAvatarSide, kAvatarSide));
    addItemView(avatarView_);

    QLabel* text = PNLabel::labelWithText(content, PNFont::font().pn_middle(), itemWidth - 20);
    text->setAlignment(Qt::AlignCenter);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_text_gray1()));
    text->setPalette(pal);
    PNView::setPosition_m_0(text, QPointF(itemWidth / 2, 0));
    addItemView(text, 6);
    // The captions are the strings agree() and refuse() return, so handlers keyed by those match
    // the buttons.
    addItemView(buildButtonWithTitles(QStringList{agree_, refuse_}), 10);

    // A group notice returns early, and the uid is never looked up.
    if (msgType == kQunNoticeType) {
        groupPicture_ = true;
        PNSkinImages::registerImages();
        avatarView_->setAvatarPath(kQunPicture);
        return;
    }
    const AlertView_NoticeVerifyHooks hooks = AlertView_NoticeVerifyHooks::current();
    // Any engaged value ends the search, so a local row with an empty address also prevents the
    // fetch.
    if (const std::optional<QString> local = hooks.localAvatarUrl(uid)) {
        setAvatarUrl(*local);
        return;
    }
    // The answer may come after the alert was closed and deleted, hence the guard bound to this.
    hooks.fetchAvatarUrl(uid, platform::guard(this, [this](const QString& url) {
        setAvatarUrl(url);
    }));
}

// A null notice gives null, so the result needs a check. The alert does not keep the notice.
// setTopLevel has to precede show(), as the window is chosen when the alert is added.
AlertView_NoticeVerify* AlertView_NoticeVerify::alertWithNotice(const CD_Notice* notice) {
    if (!notice) return nullptr;
    auto* a = new AlertView_NoticeVerify(notice->content(), int(notice->msg_type()), notice->my_uid());
    a->setTopLevel(true);
    a->show();
    return a;
}

void AlertView_NoticeVerify::setAvatarUrl(const QString& url) { avatarView_->setAvatarPath(url); }

// A group alert reports null rather than the picture's file name held by the avatar view.
QString AlertView_NoticeVerify::avatarUrl() const { return groupPicture_ ? QString() : avatarView_->avatarPath(); }
