#pragma once
// Avatars: the small picture that stands for a person, an organisation, a group or an attached
// picture. PNAvatarView shows an image given by a bundle name or a web address (through the
// shared downloader and two-level cache), with rounded corners or as a circle, a dark cover
// while pressed and a grey rendering for people who are offline; an optional size adapter fits
// the view to the image's proportions. PNAvatarViewEx is bound to one person.
//
// User interaction stays off until the owner adds an action, sets touchNotify, or sets user
// interaction explicitly; after an explicit setting, actions and blocks no longer change it.
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <functional>
#include <memory>

#include "foundation/WebAddress.h"
#include "ui/Control.h"
#include "ui/ImageView.h"

class CD_User_Protocol;
class PNEnterInfo;

// Keeps the unaltered image and shows it, or its grey copy while offline.
class PNAvatarImageView : public platform::ImageView {
    Q_OBJECT
public:
    explicit PNAvatarImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void setActualImage(const QImage& image) { setImage(image); }
    QImage actualImage() const { return actualImage_; }
    bool online() const { return online_; }
    void setOnline(bool on);

    // The grey copy: no transparency (transparent parts turn black), at the image's scale.
    static QImage greyImage(const QImage& image);

private:
    bool online_ = true;
    QImage actualImage_;
};

// Size limits that let an avatar follow its image's aspect ratio. A negative minimum means
// none (the smaller of the image's and the view's size is used); a maximum that is not
// positive means none.
class SDAvatarAdapter {
public:
    enum Type : unsigned { kWidthFixed = 0, kHeightFixed = 1 };
    // Type 1, minimum width 40, maximum width the application frame's width less 142.
    static std::shared_ptr<SDAvatarAdapter> newChatAvatarAdapter();

    unsigned adapterType = kWidthFixed;
    double minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
};

class PNAvatarView : public platform::Control {
    Q_OBJECT
public:
    using Block = std::function<void(PNAvatarView*)>;

    explicit PNAvatarView(QWidget* parent = nullptr);
    explicit PNAvatarView(const QRectF& frame, QWidget* parent = nullptr);
    static PNAvatarView* initWithSize(const QSizeF& size);
    // The placeholder avatar, for rows that draw their avatar themselves.
    static QImage placeholderImage();
    ~PNAvatarView() override;

    PNAvatarImageView* avatarView() const { return avatarView_; }
    // A web address (also empty) or a bundle image name.
    void setAvatarPath(const QString& path);
    // The outside-address rule web addresses are fetched under (none by default).
    void setAddressRule(const platform::OutsideAddressRule& rule) { addressRule_ = rule; }
    QString avatarPath() const { return avatarPath_; }
    void setAvatarImage(const QImage& image);
    QImage avatarImage() const { return avatarView_->actualImage(); }
    bool online() const { return avatarView_->online(); }
    void setOnline(bool on);
    bool forceOnline() const { return forceOnline_; }
    void setForceOnline(bool on) { forceOnline_ = on; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    bool isCircle() const { return circle_; }
    void setCircle(bool on);
    // The corner radius now applied to the layer.
    double layerCornerRadius() const { return layerRadius_; }
    void setFrame(const QRectF& frame);
    void setContentMode(platform::ImageView::ContentMode m);

    Block touchNotify() const { return touchNotify_; }
    void setTouchNotify(Block b);
    Block avatarPathLoaded() const { return avatarPathLoaded_; }
    void setAvatarPathLoaded(Block b) { avatarPathLoaded_ = std::move(b); }
    std::shared_ptr<SDAvatarAdapter> avatarAdapter() const { return adapter_; }
    void setAvatarAdapter(std::shared_ptr<SDAvatarAdapter> a);

    // Adds the action and turns user interaction on unless the owner set it explicitly.
    virtual int addTarget(platform::ControlEvents events, Action action);
    void setUserInteractionEnabled(bool on);
    bool isUserInteractionEnabled() const;
    QWidget* coverView() const { return cover_; }

protected:
    void controlStateChanged() override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setup();
    void enableInteractionUnlessExplicit();
    void handleAvatarAdapterWithImage(const QImage& image);
    void applyCornerRadius(double r);

    PNAvatarImageView* avatarView_ = nullptr;
    QString avatarPath_;
    platform::OutsideAddressRule addressRule_;
    bool forceOnline_ = false;
    double cornerRadius_ = 5;
    double layerRadius_ = 5;
    bool circle_ = false;
    Block touchNotify_, avatarPathLoaded_;
    std::shared_ptr<SDAvatarAdapter> adapter_;
    bool interactionSetExplicitly_ = false;
    QWidget* cover_ = nullptr;
};

// An avatar bound to one person: the placeholder, then the thumbnail and the online state; a
// tap opens the person's detail screen unless the owner replaced the tap action.
class PNAvatarViewEx : public PNAvatarView {
    Q_OBJECT
public:
    // Where a person is looked up (the local store, then the server) and how the detail screen
    // opens. The kit reaches the stores and the session only through these, so that it sits
    // below the features that use it: UIKitHooks installs the store look-up at start, the
    // modules that own the rest install theirs; an empty hook finds nobody and opens nothing.
    struct Hooks {
        std::function<std::shared_ptr<CD_User_Protocol>(const QString& uid)> localUser;
        std::function<void(const QString& uid,
                           std::function<void(std::shared_ptr<CD_User_Protocol>)> done)>
            userFromServer;
        // enterInfo is the owner's context, or null for the context the person's row gives.
        std::function<void(const QString& uid, std::shared_ptr<CD_User_Protocol> user,
                           std::shared_ptr<PNEnterInfo> enterInfo)>
            openUserDetail;
    };
    static Hooks currentHooks();
    static void installHooks(const Hooks& hooks);

    explicit PNAvatarViewEx(QWidget* parent = nullptr);
    explicit PNAvatarViewEx(const QRectF& frame, QWidget* parent = nullptr);
    // A 38-point view at the origin showing the person.
    explicit PNAvatarViewEx(std::shared_ptr<CD_User_Protocol> user, QWidget* parent = nullptr);
    ~PNAvatarViewEx() override;

    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(std::shared_ptr<CD_User_Protocol> user);
    QString uid() const { return uid_; }
    void setUid(const QString& uid);
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(std::shared_ptr<PNEnterInfo> info) { enterInfo_ = std::move(info); }
    std::function<bool(PNAvatarViewEx*)> touchAvatarEnterDetailAction() const { return enterAction_; }
    void setTouchAvatarEnterDetailAction(std::function<bool(PNAvatarViewEx*)> f) { enterAction_ = std::move(f); }

    // A caller's own action for the same events replaces the ones already there (the opening of
    // the detail screen included).
    int addTarget(platform::ControlEvents events, Action action) override;
    void _handleTouchAvatarView();

private:
    void personSetup();

    std::shared_ptr<CD_User_Protocol> user_;
    QString uid_;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    std::function<bool(PNAvatarViewEx*)> enterAction_;
    std::vector<std::pair<int, platform::ControlEvents>> targets_;
};
