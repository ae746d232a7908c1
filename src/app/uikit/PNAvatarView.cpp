/*
 * Displays a picture taken from a bundle name, a web address or a ready image, and can tie it to a
 * person whose details open on a tap. The routes meet in setAvatarImage, which gives the picture
 * to an inner view and then lets the size adapter reshape the control. The inner view keeps the
 * original, so going online or offline only picks another cached pixmap. Downloads finish later,
 * so the stored address decides whether a result is still wanted. The person-bound class adds
 * look-up through shared hooks, which must be installed before an avatar needs them.
 */
#include "uikit/PNAvatarView.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmapCache>

#include <cmath>
#include <mutex>

#include "foundation/Alive.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "stores/CD_User.h"
#include "uikit/PNImageCache.h"
#include "ui/Images.h"
#include "ui/Window.h"

Q_LOGGING_CATEGORY(lcAvatar, "pellion.widgets.avatar")

namespace {

constexpr const char* kPlaceholderAvatar = "avatar_pic.png";

// The dark cover shown while an avatar is pressed.
class AvatarCover : public QWidget {
public:
    // Holds a pointer to the owner's radius rather than a copy, so a changed radius needs only a
    // repaint. The value must stay in place for as long as the cover can paint.
    AvatarCover(QWidget* parent, const double* radius) : QWidget(parent), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), *radius_, *radius_);
        p.fillPath(path, QColor(0, 0, 0, int(0.3 * 255)));
    }

private:
    const double* radius_;
};

// Our own placeholder: a grey head and shoulders, unless the resources hold a file of the name.
void registerPlaceholder() {
    // Goes through call_once because each avatar view and placeholderImage() call this; the
    // look-up and registration then happen a single time per process.
    static std::once_flag once;
    std::call_once(once, [] {
        const QString name = QString::fromLatin1(kPlaceholderAvatar);
        if (!platform::Images::named(name).isNull()) return;
        platform::Images::registerDrawn(name, [](qreal dpr) {
            const QSizeF size(80, 80);
            // The pixmap is sized in device pixels but drawn in 80 x 80 units: at a ratio of 2 it
            // holds 160 x 160 pixels and the coordinates below stay the same.
            QPixmap pm((size * dpr).toSize());
            pm.setDevicePixelRatio(dpr);
            pm.fill(QColor(222, 226, 230));
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(168, 176, 184));
            p.drawEllipse(QRectF(25, 14, 30, 30));
            // This ellipse reaches down to y = 100, past the 80-unit edge, so only its upper part
            // shows, as shoulders.
            p.drawEllipse(QRectF(12, 50, 56, 50));
            return pm;
        });
    });
}

// A function-local static is built on first use, so hooks can be installed at any point during
// start-up. All person avatars share this one set.
PNAvatarViewEx::Hooks& hooks() {
    static PNAvatarViewEx::Hooks h;
    return h;
}

}  // namespace

// --- PNAvatarImageView ---

PNAvatarImageView::PNAvatarImageView(QWidget* parent) : platform::ImageView(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage PNAvatarImageView::greyImage(const QImage& image) {
    if (image.isNull()) return {};
    QImage grey(image.size(), QImage::Format_Grayscale8);
    // A new QImage has undefined pixels, and the source may be partly transparent, so the ground
    // has to be filled before drawing.
    grey.fill(0);
    {
        QPainter p(&grey);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is given as a full pixel rectangle because the grey image still has ratio 1.
        // Drawn at a point instead, an 80 x 80 pixel image of ratio 2 would cover only 40 x 40.
        p.drawImage(QRect(QPoint(0, 0), image.size()), image);
    }
    QImage result = grey.convertToFormat(QImage::Format_RGB32);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

namespace {
// The rows of a list show the same few images (a placeholder, the mark of names that begin
// alike): each image is turned into a pixmap (and made grey) once. An image's cache key
// changes whenever its pixels do, so a key names exactly one picture.
QPixmap avatarPixmapOf(const QImage& image, bool online) {
    if (image.isNull()) return {};
    // The online flag is part of the key, so the colour and grey versions of one image are kept as
    // separate entries. QPixmapCache may drop either; a miss just builds it again.
    const QString key = QStringLiteral("pn-avatar:%1:%2").arg(image.cacheKey()).arg(online ? 1 : 0);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = QPixmap::fromImage(online ? image : PNAvatarImageView::greyImage(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
}  // namespace

void PNAvatarImageView::setImage(const QImage& image) {
    actualImage_ = image;
    platform::ImageView::setImage(avatarPixmapOf(image, online_));
}

// Derives the pixmap again from the stored original, so colour comes back after a grey spell. With
// no image yet, the flag simply waits for the next setImage.
void PNAvatarImageView::setOnline(bool on) {
    online_ = on;
    if (!actualImage_.isNull()) setImage(actualImage_);
}

// --- SDAvatarAdapter ---

std::shared_ptr<SDAvatarAdapter> SDAvatarAdapter::newChatAvatarAdapter() {
    auto a = std::make_shared<SDAvatarAdapter>();
    a->adapterType = kHeightFixed;
    a->minWidth = 40;
    // Worked out once, when the adapter is made: a frame 375 wide gives 233. A result of zero or
    // less counts as no maximum.
    a->maxWidth = platform::ScreenMetrics::applicationFrame().width() - 142;
    a->minHeight = -1;
    a->maxHeight = -1;
    return a;
}

// --- PNAvatarView ---

PNAvatarView::PNAvatarView(QWidget* parent) : platform::Control(parent) { setup(); }

PNAvatarView::PNAvatarView(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    // Calls the PNView helper, not the member setFrame, which would reach applyCornerRadius while
    // avatarView_ is still null. Doing it before setup() gives the inner view the right size from
    // the start.
    PNView::setFrame(this, frame);
    setup();
}

PNAvatarView* PNAvatarView::initWithSize(const QSizeF& size) {
    return new PNAvatarView(QRectF(QPointF(0, 0), size));
}

QImage PNAvatarView::placeholderImage() {
    registerPlaceholder();
    return platform::Images::named(QString::fromLatin1(kPlaceholderAvatar)).toImage();
}

PNAvatarView::~PNAvatarView() { PNImageDownloader::shared().cancelForView(this); }

void PNAvatarView::setup() {
    // Rows name the placeholder by its file name; it must resolve whichever avatar view came first.
    registerPlaceholder();
    avatarView_ = new PNAvatarImageView(this);
    avatarView_->setGeometry(rect());
    avatarView_->setOnline(true);
    applyCornerRadius(cornerRadius_);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    interactionSetExplicitly_ = false;
}

// Sets the radius in force without touching cornerRadius_, the one to return to when the circle is
// switched off.
void PNAvatarView::applyCornerRadius(double r) {
    layerRadius_ = r;
    avatarView_->setCornerRadius(r);
    if (cover_) cover_->update();
}

void PNAvatarView::setAvatarPath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http"))) {
        // Stored before the download starts because the callback compares it with the address it
        // was started for.
        avatarPath_ = path;
        // Whatever was on its way for an earlier address must not land over this one.
        PNImageDownloader::shared().cancelForView(this);
        // An empty address stops here and leaves the present picture up; setUser relies on this to
        // keep the placeholder for people without a thumbnail.
        if (path.isEmpty()) return;
        const QImage cached = PNImageCache::shared().imageFromCache(path);
        if (!cached.isNull()) {
            setAvatarImage(cached);
            return;
        }
        PNImageDownloader::shared().downloadImageForView(
            this, QUrl(path), platform::guard(this, [this, path](const QImage& image, const QString& error) {
                // Ignores failures and answers for an address that has since been replaced. The
                // loaded block runs only after a successful download, not on a cache hit.
                if (image.isNull() || !error.isEmpty() || avatarPath_ != path) return;
                setAvatarImage(image);
                if (avatarPathLoaded_) avatarPathLoaded_(this);
            }),
            addressRule_);
        return;
    }
    const QPixmap bundled = platform::Images::named(path);
    if (!bundled.isNull()) setAvatarImage(bundled.toImage());
}

void PNAvatarView::setAvatarImage(const QImage& image) {
    avatarView_->setImage(image);
    if (adapter_) handleAvatarAdapterWithImage(image);
    avatarView_->update();
}

// forceOnline_ is read only at this moment, so setForceOnline must come before the setOnline call
// it is meant to affect.
void PNAvatarView::setOnline(bool on) { avatarView_->setOnline(on || forceOnline_); }

void PNAvatarView::setCornerRadius(double r) {
    cornerRadius_ = r;
    applyCornerRadius(r);
}

void PNAvatarView::setCircle(bool on) {
    circle_ = on;
    // A view 38 high gets radius 19. The radius depends on the height, so resizeEvent works it out
    // again.
    applyCornerRadius(on ? PNView::heightHalf(this) : cornerRadius_);
}

void PNAvatarView::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    setCircle(circle_);
}

void PNAvatarView::resizeEvent(QResizeEvent* e) {
    platform::Control::resizeEvent(e);
    avatarView_->setGeometry(rect());
    if (cover_) cover_->setGeometry(rect());
    if (circle_) applyCornerRadius(PNView::heightHalf(this));
}

void PNAvatarView::setContentMode(platform::ImageView::ContentMode m) { avatarView_->setContentMode(m); }

void PNAvatarView::setAvatarAdapter(std::shared_ptr<SDAvatarAdapter> a) {
    adapter_ = std::move(a);
    // Without a picture there are no proportions to follow; the adapter then takes effect at the
    // next setAvatarImage.
    if (adapter_ && !avatarImage().isNull()) handleAvatarAdapterWithImage(avatarImage());
}

// Keeps one side of the frame and derives the other from the image's proportions. When a limit
// gets in the way, the picture is set to fill the frame instead. An image with an empty side is
// skipped, which also avoids dividing by zero.
void PNAvatarView::handleAvatarAdapterWithImage(const QImage& image) {
    const QSizeF imageSize = image.deviceIndependentSize();
    const double wi = imageSize.width(), hi = imageSize.height();
    if (wi <= 0 || hi <= 0) return;
    QRectF f = PNView::frame(this);
    if (adapter_->adapterType == SDAvatarAdapter::kHeightFixed) {
        const QPointF centre = f.center();
        const double m = adapter_->minWidth < 0 ? std::min(wi, f.width()) : adapter_->minWidth;
        // Take a view 100 x 80 with minimum 40. An image 60 x 100 gives width 48, which is used.
        // One of 20 x 100 gives 16, below the minimum, so the frame stays. One of 200 x 100 gives
        // 160 and is held at 100.
        double w = wi * f.height() / hi;
        if (w == f.width()) return;
        if (w < m) {
            avatarView_->setContentMode(platform::ImageView::ContentMode::AspectFill);
            return;
        }
        // Starting from the present width means this branch can narrow the view but not widen it.
        double upper = f.width();
        if (adapter_->maxWidth > 0 && adapter_->maxWidth < upper) upper = adapter_->maxWidth;
        if (w > upper) {
            avatarView_->setContentMode(platform::ImageView::ContentMode::AspectFill);
            w = upper;
        }
        f.setWidth(w);
        // setWidth moves only the right edge, so the frame is centred again: a view from 0 to 100
        // narrowed to 48 runs from 26 to 74.
        f.moveCenter(centre);
        PNView::setFrame(this, f);
    } else if (adapter_->adapterType == SDAvatarAdapter::kWidthFixed) {
        const double top = f.top();
        const double m = adapter_->minHeight < 0 ? std::min(hi, f.height()) : adapter_->minHeight;
        // Unlike the width above, the height may grow: an image 100 x 300 in a view 60 wide gives
        // 180, unless maxHeight is lower.
        double h = hi * f.width() / wi;
        if (h == f.height()) return;
        if (h < m) {
            avatarView_->setContentMode(platform::ImageView::ContentMode::AspectFill);
            return;
        }
        if (adapter_->maxHeight > 0 && h > adapter_->maxHeight) {
            avatarView_->setContentMode(platform::ImageView::ContentMode::AspectFill);
            h = adapter_->maxHeight;
        }
        f.setHeight(h);
        f.moveTop(top);
        PNView::setFrame(this, f);
    }
}

void PNAvatarView::enableInteractionUnlessExplicit() {
    if (!interactionSetExplicitly_) setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void PNAvatarView::setTouchNotify(Block b) {
    touchNotify_ = std::move(b);
    enableInteractionUnlessExplicit();
}

int PNAvatarView::addTarget(platform::ControlEvents events, Action action) {
    const int id = addAction(events, std::move(action));
    enableInteractionUnlessExplicit();
    return id;
}

void PNAvatarView::setUserInteractionEnabled(bool on) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    interactionSetExplicitly_ = true;
}

bool PNAvatarView::isUserInteractionEnabled() const {
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void PNAvatarView::controlStateChanged() {
    platform::Control::controlStateChanged();
    if (isHighlighted() && !cover_) {
        // Made on the first press, so avatars that are never pressed carry no extra widget.
        cover_ = new AvatarCover(this, &layerRadius_);
        cover_->setGeometry(rect());
    }
    if (cover_) {
        cover_->setVisible(isHighlighted());
        cover_->raise();
    }
}

void PNAvatarView::mouseReleaseEvent(QMouseEvent* e) {
    const bool inside = rect().contains(e->position().toPoint()) &&
                        !isCancelPosition(e->position().toPoint());
    // The base class runs the owner's actions, and one of them may delete this view. Members may
    // be touched afterwards only if it is still alive.
    platform::Alive alive(this);
    platform::Control::mouseReleaseEvent(e);
    if (!alive) return;
    if (inside && e->button() == Qt::LeftButton && touchNotify_) touchNotify_(this);
}

// --- PNAvatarViewEx ---

void PNAvatarViewEx::installHooks(const Hooks& h) { hooks() = h; }

PNAvatarViewEx::Hooks PNAvatarViewEx::currentHooks() { return hooks(); }

PNAvatarViewEx::PNAvatarViewEx(QWidget* parent) : PNAvatarView(parent) { personSetup(); }

PNAvatarViewEx::PNAvatarViewEx(const QRectF& frame, QWidget* parent) : PNAvatarView(frame, parent) {
    personSetup();
}

PNAvatarViewEx::PNAvatarViewEx(std::shared_ptr<CD_User_Protocol> user, QWidget* parent)
    : PNAvatarView(QRectF(0, 0, 38, 38), parent) {
    personSetup();
    setUser(std::move(user));
}

PNAvatarViewEx::~PNAvatarViewEx() = default;

void PNAvatarViewEx::personSetup() {
    setAvatarPath(QString::fromLatin1(kPlaceholderAvatar));
    // Registered through this class's addTarget, so it is recorded in targets_ and an owner's
    // action for the same event can replace it. It also turns interaction on.
    addTarget(platform::ControlEventFlag::TouchUpInside, [this](platform::Control*) { _handleTouchAvatarView(); });
}

int PNAvatarViewEx::addTarget(platform::ControlEvents events, Action action) {
    for (auto it = targets_.begin(); it != targets_.end();) {
        // Only an identical event set is replaced; an action whose events merely overlap stays.
        if (it->second == events) {
            removeAction(it->first);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
    const int id = PNAvatarView::addTarget(events, std::move(action));
    targets_.emplace_back(id, events);
    return id;
}

void PNAvatarViewEx::setUser(std::shared_ptr<CD_User_Protocol> user) {
    if (!user) {
        uid_.clear();
        user_.reset();
        setOnline(true);
        // The empty path cancels a download still running for the previous person, so it cannot
        // cover the placeholder set next.
        setAvatarPath(QString());
        setAvatarImage(platform::Images::named(QString::fromLatin1(kPlaceholderAvatar)).toImage());
        return;
    }
    uid_ = user->uid();
    user_ = user;
    setOnline(user->online());
    // Rows of long lists hold what the avatar shows; others read it from the person's record.
    setAvatarPath(QString::fromLatin1(kPlaceholderAvatar));
    setAvatarPath(user->personLook().thumbnailAvatarUrl);
}

void PNAvatarViewEx::setUid(const QString& uid) {
    std::shared_ptr<CD_User_Protocol> local;
    if (hooks().localUser) local = hooks().localUser(uid);
    // Also run when nobody was found locally: the previous person is cleared and the placeholder
    // shows while the server is asked.
    setUser(local);
    if (local || !hooks().userFromServer) return;
    hooks().userFromServer(uid, platform::guard(this, [this](std::shared_ptr<CD_User_Protocol> user) {
        if (user) setUser(std::move(user));
    }));
}

void PNAvatarViewEx::_handleTouchAvatarView() {
    if (!user_) return;
    // The owner's block can veto the tap: false ends it here, true lets the detail screen open.
    if (enterAction_ && !enterAction_(this)) return;
    if (hooks().openUserDetail) hooks().openUserDetail(uid_, user_, enterInfo_);
    else qCInfo(lcAvatar) << "no detail screen installed for a person avatar";
}
