/*
 * Shows a picture over the whole window, growing it out of a thumbnail and shrinking it back on
 * closing. The constructor places the view in the window and arms a timer, which gives the caller
 * time to set thumbnail, source widget and address before build reads them. From there each
 * animation starts the next: fade, growth, opened; later zoom back, shrink, removal. They share
 * animation_, so starting one replaces the last, and the flags for downloaded, faded in, finished
 * and disappearing decide what a late download, a click or a resize may still change. The position
 * of the picture lives in zoom_.
 */
#include "features/Picture/PicturePreviewView.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <cmath>

#include "foundation/Alive.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/PNFileCache.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/PictureImages.h"
#include "foundation/Guard.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "ui/Images.h"
#include "ui/Window.h"
#include "foundation/WholeFile.h"

namespace {

constexpr double kSaveButtonRight = 15;
constexpr double kSaveButtonBottom = 50;
constexpr double kSaveGlyphSize = 30;
constexpr double kWheelZoomStep = 1.25;
constexpr double kIndicatorSize = 20;
const QString kSaveGlyph = QString(QChar(0xE86A));

// Moves each edge value on its own: t 0 gives a, t 1 gives b, and an x going from 10 to 30 stands
// at 20 when t is 0.5.
QRectF previewLerp(const QRectF& a, const QRectF& b, double t) {
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                  a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
}

// The file to show when it lies inside the app's file cache; empty for anything else.
QString previewOwnFile(const QString& localFile) {
    return !localFile.isEmpty() && PNFileCache::isInsideCache(localFile) ? localFile : QString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Manager

PicturePreviewViewManager& PicturePreviewViewManager::shared() {
    static PicturePreviewViewManager manager;
    return manager;
}

// Prefers the main window, then the active one, as parent; with neither, the view becomes a
// frameless window of its own at 375 x 667.
void PicturePreviewViewManager::pushPicturePreviewView(PicturePreviewView* view) {
    if (!view) return;
    QWidget* window = platform::Window::mainWindow();
    if (!window) window = QApplication::activeWindow();
    if (window) {
        view->setParent(window);
        view->setGeometry(window->rect());
        // Lets the view follow the window's size through its eventFilter, as a child widget isn't
        // resized with its parent by itself.
        window->installEventFilter(view);
    } else {
        view->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        view->resize(375, 667);
    }
    // Changing the parent hides a widget, so it has to be shown again. The focus is needed for
    // Escape to arrive in keyPressEvent.
    view->raise();
    view->show();
    view->setFocus();
    views_.append(view);
}

// A null view is accepted and only clears out entries whose views are gone. The deletion is
// deferred because the call comes from the view's own closing animation, which must be able to
// return first.
void PicturePreviewViewManager::popPicturePreviewView(PicturePreviewView* view) {
    views_.removeAll(view);
    views_.removeAll(nullptr);
    if (!view) return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

QList<PicturePreviewView*> PicturePreviewViewManager::picturePVs() const {
    QList<PicturePreviewView*> out;
    for (const auto& v : views_)
        if (v) out << v.data();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Preview

PicturePreviewView::PicturePreviewView() {
    setObjectName(QStringLiteral("PicturePreviewView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Comes before the timer so that the view already has the window's size when build takes its
    // bounds from it.
    PicturePreviewViewManager::shared().pushPicturePreviewView(this);
    buildTimer_ = platform::runOnMainAfter(kBuildDelayMs, platform::guard(this, [this] {
        build();
    }));
}

// Stops whatever could still call back into the view: both timers, the running animation and the
// download registered under this view.
PicturePreviewView::~PicturePreviewView() {
    if (buildTimer_) buildTimer_->invalidate();
    if (singleTapTimer_) singleTapTimer_->invalidate();
    if (animation_) animation_->stop();
    PNImageDownloader::shared().cancelForView(this);
}

PicturePreviewView* PicturePreviewView::showPicture(const QImage& thumbnail, QWidget* from, const QString& actualPath,
                                                    std::function<void()> closed) {
    auto* view = new PicturePreviewView;
    view->setThumbnailImage(thumbnail);
    view->setThumbnailImageView(from);
    view->setActualPath(actualPath);
    if (closed) view->setHiddenCompleteAction([closed](PicturePreviewView*) { closed(); });
    return view;
}

PicturePreviewView* PicturePreviewView::showLocalPicture(const QImage& picture, QWidget* from,
                                                         const QString& localFile) {
    PicturePreviewView* view = showPicture(picture, from, QString(), {});
    // Set after the view is made, yet still in time, since build only runs from the timer.
    view->localFile_ = localFile;
    return view;
}

// The source widget's place in this view's coordinates, by way of the window both share. If it is
// missing, hidden or in another window, the whole view serves instead. It is worked out at opening
// and again at closing, so the picture returns to where the thumbnail is by then.
QRectF PicturePreviewView::thumbnailImageFrame() const {
    QWidget* from = thumbnailImageView_;
    if (from && from->parentWidget() && from->window() == window() && from->isVisible())
        return QRectF(from->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), QSizeF(from->size()));
    return QRectF(QPointF(0, 0), QSizeF(size()));
}

QRectF PicturePreviewView::imageFrame() const { return zoom_.displayRect(); }

// Starts with the thumbnail on its source widget's place, swaps in the full picture if it is at
// hand or else asks for a download, and then begins the fade.
void PicturePreviewView::build() {
    built_ = true;
    downloaded_ = fadedIn_ = animationFinished_ = willDisappear_ = false;
    if (thumbnailImage_.isNull()) {
        // The drawings must be registered before the default picture is looked up by name.
        PictureImages::registerImages();
        thumbnailImage_ = platform::Images::named(QString::fromLatin1(kDefaultPicture)).toImage();
    }
    shown_ = thumbnailImage_;
    zoom_ = PictureZoomState();
    zoom_.bounds = QSizeF(size());
    zoom_.maxZoom = kMaxZoom;
    zoom_.baseFrame = thumbnailImageFrame();
    scrollEnabled_ = true;

    saveBtn_ = new QPushButton(this);
    saveBtn_->setObjectName(QStringLiteral("saveBtn"));
    saveBtn_->setFlat(true);
    saveBtn_->setFixedSize(kSaveButtonSize.toSize());
    saveBtn_->setIcon(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(kSaveGlyph, PNColor::c()->pn_navbar_icon_n(), kSaveGlyphSize)));
    saveBtn_->setIconSize(QSize(int(kSaveGlyphSize), int(kSaveGlyphSize)));
    saveBtn_->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0, 0, 0, 102); border-radius: 5px; }"));
    saveBtn_->move(int(width() - kSaveButtonRight - kSaveButtonSize.width()),
                   int(height() - kSaveButtonBottom - kSaveButtonSize.height()));
    saveBtn_->hide();
    connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });

    // A file inside the file cache goes first, and the address isn't consulted then. Otherwise the
    // image cache on disk is tried before the network, and the indicator appears only when a
    // download is really needed.
    if (const QString own = previewOwnFile(localFile_); !own.isEmpty()) {
        const QImage full = Photo::readImage(own);
        if (!full.isNull()) {
            downloaded_ = true;
            shown_ = full;
        }
    } else if (!actualPath_.isEmpty()) {
        const QImage full = PNImageCache::shared().imageFromDisk(actualPath_);
        if (!full.isNull()) {
            downloaded_ = true;
            shown_ = full;
        } else {
            indicatorShown_ = true;
            PNImageDownloader::shared().downloadImageForView(
                this, QUrl(actualPath_),
                platform::guard(this, [this](const QImage& image, const QString& error) {
                    downloadImageCompleted(image, error);
                }),
                GetData::data().automaticFetchRule());
        }
    }

    animation_ = platform::Animation::start(this, kFadeInMs, platform::guard(this, [this](double t) {
        backgroundAlpha_ = t;
        update();
    }), platform::guard(this, [this] {
        fadedIn_ = true;
        // The target is chosen when the fade ends, so a download that finished meanwhile counts.
        // Without the full picture the thumbnail is only centred: 100 x 80 in a view of 400 x 600
        // goes to (150, 260) at its own size.
        const QRectF target = downloaded_
                                  ? PictureZoomState::fittedFrame(QSizeF(shown_.size()), zoom_.bounds)
                                  : QRectF(QPointF((zoom_.bounds.width() - zoom_.baseFrame.width()) / 2,
                                                   (zoom_.bounds.height() - zoom_.baseFrame.height()) / 2),
                                           zoom_.baseFrame.size());
        animateFrame(target, kOpenMs, platform::guard(this, [this] { opened(); }));
    }));
    update();
}

// Reached when the growth ends, also when a finished download took that growth over. A click may
// have begun the closing, in which case the save button stays hidden. Without an address, panning
// and zooming are switched off.
void PicturePreviewView::opened() {
    if (!willDisappear_) saveBtn_->show();
    animationFinished_ = true;
    if (actualPath_.isEmpty()) {
        scrollEnabled_ = false;
        zoom_.maxZoom = 1;
        stopIndicator();
    }
}

// Starts from the frame as it stands, not from where the previous animation was heading, so taking
// over halfway causes no jump. An empty done means that nothing follows.
void PicturePreviewView::animateFrame(const QRectF& to, int ms, std::function<void()> done) {
    if (animation_) animation_->stop();
    const QRectF from = zoom_.baseFrame;
    animation_ = platform::Animation::start(this, ms, platform::guard(this, [this, from, to](double t) {
        zoom_.baseFrame = previewLerp(from, to, t);
        update();
    }), std::move(done));
}

void PicturePreviewView::stopIndicator() {
    indicatorShown_ = false;
    update();
}

void PicturePreviewView::downloadImageCompleted(const QImage& image, const QString& error) {
    if (!error.isEmpty() || image.isNull()) {
        // The thumbnail stays; it cannot be zoomed into a picture that never came.
        stopIndicator();
        // Zooming is possible while the download runs, as build enables it, so a zoom already made
        // is undone along with the switch-off.
        scrollEnabled_ = false;
        zoom_.reset();
        zoom_.maxZoom = 1;
        return;
    }
    // Set ahead of the early return below, because the end of the fade reads both the flag and the
    // picture to choose its target.
    downloaded_ = true;
    stopIndicator();
    shown_ = image;
    // During the fade-in the opening grows the picture to the fitted frame by itself; stopping
    // the fade here would leave the backdrop half drawn and the opening unfinished.
    if (willDisappear_ || !fadedIn_) return;
    // While growing, the new frame takes over the opening and still finishes it.
    animateFrame(PictureZoomState::fittedFrame(QSizeF(image.size()), zoom_.bounds), kLoadedMs,
                 animationFinished_ ? std::function<void()>() : platform::guard(this, [this] { opened(); }));
}

// Closes the view in two animations. The flag set here makes further clicks, Escape and wheel
// turns do nothing, and it keeps a late download from starting an animation against the closing.
void PicturePreviewView::handleSingleTap() {
    if (willDisappear_) return;
    if (saveBtn_) saveBtn_->hide();
    willDisappear_ = true;
    if (animation_) animation_->stop();
    // Zoom back to 1 first, then shrink into the thumbnail.
    const double startZoom = zoom_.zoom;
    const QPointF startOffset = zoom_.offset;
    // Zoom and offset run on the same t and so come to rest together: from zoom 3, halfway gives
    // zoom 2 and half the offset.
    animation_ = platform::Animation::start(this, kZoomBackMs, platform::guard(this, [this, startZoom, startOffset](double t) {
        zoom_.zoom = startZoom + (1 - startZoom) * t;
        zoom_.offset = startOffset * (1 - t);
        update();
    }), platform::guard(this, [this] {
        zoom_.reset();
        // The thumbnail replaces the full picture before the shrinking, so that what lands on the
        // source widget is the image it was opened with.
        shown_ = thumbnailImage_;
        const QRectF from = zoom_.baseFrame;
        const QRectF to = thumbnailImageFrame();
        animation_ = platform::Animation::start(this, kCloseMs, platform::guard(this, [this, from, to](double t) {
            backgroundAlpha_ = 1 - t;
            zoom_.baseFrame = previewLerp(from, to, t);
            update();
        }), platform::guard(this, [this] {
            hide();
            // The handler may let this view go; the manager then only drops its empty entry.
            const platform::Alive alive(this);
            if (hidden_) hidden_(this);
            PicturePreviewViewManager::shared().popPicturePreviewView(alive ? this : nullptr);
        }));
    }));
}

// Toggles: any zoom above the minimum goes back to it, and only from the minimum does a double
// click go to the maximum.
void PicturePreviewView::handleDoubleTap(QPointF at) {
    if (!scrollEnabled_ || willDisappear_) return;
    const double target = zoom_.zoom > zoom_.minZoom ? zoom_.minZoom : zoom_.maxZoom;
    zoom_.zoomAround(at, target);
    update();
}

QString PicturePreviewView::albumDirectory() { return PNFileCache::photoLibraryDirectory() + QStringLiteral("/Pellion"); }

// Reads the picture from its source again, since shown_ may still be the thumbnail. With an
// address that isn't in the disk cache yet the result is null, so save reports a failure instead
// of storing the thumbnail.
QImage PicturePreviewView::fullPicture() const {
    if (const QString own = previewOwnFile(localFile_); !own.isEmpty()) return Photo::readImage(own);
    if (actualPath_.isEmpty()) return shown_;
    const QImage cached = PNImageCache::shared().imageFromDisk(actualPath_);
    return cached;
}

void PicturePreviewView::save() {
    if (saveBtn_) saveBtn_->setEnabled(false);
    const QImage picture = fullPicture();
    bool ok = false;
    // mkpath also succeeds when the folder exists already. Each later step needs the one before
    // it, and a failure anywhere leaves ok false for the single alert at the end.
    if (!picture.isNull() && QDir().mkpath(albumDirectory())) {
        // The name goes down to milliseconds, so that saves following each other closely get
        // different files.
        const QString name = QStringLiteral("Pellion_%1.jpg").arg(platform::now().toString(QStringLiteral("yyyyMMdd_HHmmsszzz")));
        const QByteArray bytes = platform::Images::jpegData(picture, 1.0);
        ok = !bytes.isEmpty() && platform::WholeFile::write(QDir(albumDirectory()).filePath(name), bytes);
    }
    if (saveBtn_) saveBtn_->setEnabled(true);
    AlertView_Alert::alertWithTitle(QString(), ok ? QStringLiteral("保存图片成功") : QStringLiteral("保存图片失败"));
}

void PicturePreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop's opacity follows the animations: 0.5 gives 127.5, rounded to 128. Until build
    // has run there is nothing else to paint.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * backgroundAlpha_))));
    if (!built_) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = imageFrame();
    if (!shown_.isNull()) p.drawImage(frame, shown_);
    if (indicatorShown_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.5));
        const QRectF spinner(frame.center() - QPointF(kIndicatorSize / 2, kIndicatorSize / 2),
                             QSizeF(kIndicatorSize, kIndicatorSize));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // starts at the top and covers three quarters of the circle.
        p.drawArc(spinner, 90 * 16, 270 * 16);
    }
}

// Two points are kept: pressAt_ stays put to measure whether this is a drag, and lastDrag_ moves
// along to give the step of each pan.
void PicturePreviewView::mousePressEvent(QMouseEvent* e) {
    pressAt_ = lastDrag_ = e->position();
    dragged_ = false;
}

void PicturePreviewView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Once set, the flag holds until the next press, so dragging back to the start doesn't turn
    // into a click.
    if ((e->position() - pressAt_).manhattanLength() > QApplication::startDragDistance()) dragged_ = true;
    if (dragged_ && scrollEnabled_) {
        zoom_.panBy(e->position() - lastDrag_);
        update();
    }
    // Updated even below the drag threshold, so that panning begins with a small step instead of
    // jumping by the whole distance.
    lastDrag_ = e->position();
}

void PicturePreviewView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || dragged_) return;
    if (swallowRelease_) {  // the release that ends a double click is not a tap of its own
        swallowRelease_ = false;
        return;
    }
    // A single click waits to see that no double click follows.
    singleTapTimer_ = platform::runOnMainAfter(QApplication::doubleClickInterval(), platform::guard(this, [this] {
        handleSingleTap();
    }));
}

// Qt sends press, release, double click, release. The first release has armed the single click
// timer, which is cancelled here, and the flag makes the last release pass without arming it
// again.
void PicturePreviewView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (singleTapTimer_) singleTapTimer_->invalidate();
    swallowRelease_ = true;
    handleDoubleTap(e->position());
}

void PicturePreviewView::wheelEvent(QWheelEvent* e) {
    if (!scrollEnabled_ || willDisappear_) return;
    if (e->modifiers() & Qt::ControlModifier) {
        // An ordinary wheel notch is 120, so one notch forward multiplies the zoom by 1.25, two by
        // 1.5625, and one back by 0.8. Without Ctrl the same notch pans by 30.
        const double steps = e->angleDelta().y() / 120.0;
        zoom_.zoomAround(e->position(), zoom_.zoom * std::pow(kWheelZoomStep, steps));
    } else {
        zoom_.panBy(QPointF(e->angleDelta()) / 4);
    }
    update();
}

// Escape closes by the same path as a single click, with the same animations and handler.
void PicturePreviewView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) handleSingleTap();
    else QWidget::keyPressEvent(e);
}

// Watches the parent window and only takes note of its resizes; the base class's answer lets the
// window handle the event as usual.
bool PicturePreviewView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize && watched == parentWidget()) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

// The bounds follow each size, but the picture is fitted anew only while it rests open. During the
// opening or closing the running animation sets the frame, and would overwrite a change made here.
// A refit also gives up the current zoom.
void PicturePreviewView::resizeEvent(QResizeEvent*) {
    zoom_.bounds = QSizeF(size());
    if (saveBtn_)
        saveBtn_->move(int(width() - kSaveButtonRight - kSaveButtonSize.width()),
                       int(height() - kSaveButtonBottom - kSaveButtonSize.height()));
    if (built_ && downloaded_ && animationFinished_ && !willDisappear_) {
        zoom_.baseFrame = PictureZoomState::fittedFrame(QSizeF(shown_.size()), zoom_.bounds);
        zoom_.reset();
    }
}
