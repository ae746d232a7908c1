#pragma once
// Accepting or refusing a request from the notice list: the title "验证申请", the requester's
// avatar, the notice text and the buttons "接受" and "拒绝". The caller gives the two buttons
// their handlers: setActions({{alert->agree(), ...}, {alert->refuse(), ...}}).
#include <functional>
#include <optional>

#include "uikit/AlertView_Base.h"

class CD_Notice;
class PNAvatarView;

// Where the requester's avatar address comes from: the local person store first, then the
// server. The session and the person store install these at start-up; until then there is no
// local row and no fetch, and the avatar keeps its default picture.
struct AlertView_NoticeVerifyHooks {
    // The avatar address of the local person row of the uid; nothing when there is no row.
    std::function<std::optional<QString>(const QString& uid)> localAvatarUrl;
    // Fetches the person; `done` runs on the main thread with the avatar address, or is not
    // run when the fetch fails.
    std::function<void(const QString& uid, std::function<void(const QString& avatarUrl)> done)> fetchAvatarUrl;

    static void install(const AlertView_NoticeVerifyHooks& hooks);
    static AlertView_NoticeVerifyHooks current();
};

class AlertView_NoticeVerify : public AlertView_Base {
    Q_OBJECT
public:
    static constexpr int kQunNoticeType = 12;
    static constexpr double kAvatarSide = 44;

    // Builds, makes top-level, shows.
    static AlertView_NoticeVerify* alertWithNotice(const CD_Notice* notice);
    AlertView_NoticeVerify(const QString& content, int msgType, const QString& uid, QWidget* parent = nullptr);

    QString agree() const { return agree_; }
    QString refuse() const { return refuse_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    // The avatar address set so far (empty until known; the group picture has none).
    QString avatarUrl() const;
    void setAvatarUrl(const QString& url);
    bool showsGroupPicture() const { return groupPicture_; }

private:
    QString agree_;
    QString refuse_;
    PNAvatarView* avatarView_ = nullptr;
    bool groupPicture_ = false;
};
