#pragma once
// The full-screen picture preview: an overlay on the main window that grows the small picture
// from where it was shown to fit the window, fetches the full picture when the image cache
// does not hold it, zooms (double click, Ctrl + wheel), saves to the album (Pictures/Pellion)
// and shrinks back into its thumbnail on a single click (or Escape).
//
//   PicturePreviewView::showPicture(thumb, bubbleImageView, fullUrl, [] { ... });
//
// actualPath is the full picture's key in the image cache and the web address it is fetched
// from, under the rule for automatic fetches (no local-network address but the configured
// server's): it comes from a peer or the server and is never read as a local path. A file of our
// own cache is shown with showLocalPicture instead.
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>

#include "features/Picture/PictureZoomState.h"
#include "ui/Animation.h"

class QPushButton;
class PicturePreviewView;

class PicturePreviewViewManager {
public:
    static PicturePreviewViewManager& shared();
    // Puts the preview over the main window, in front, and lists it.
    void pushPicturePreviewView(PicturePreviewView* view);
    // Takes it off the window and out of the list; it is deleted later.
    void popPicturePreviewView(PicturePreviewView* view);
    QList<PicturePreviewView*> picturePVs() const;

private:
    QList<QPointer<PicturePreviewView>> views_;
};

class PicturePreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBuildDelayMs = 10;
    static constexpr int kFadeInMs = 150;
    static constexpr int kOpenMs = 300;
    static constexpr int kLoadedMs = 200;
    static constexpr int kZoomBackMs = 100;
    static constexpr int kCloseMs = 250;
    static constexpr double kMaxZoom = 3;
    static constexpr QSizeF kSaveButtonSize{43, 39};
    static constexpr const char* kDefaultPicture = "default_pic@2x.png";

    // Made and pushed at once; its content is built kBuildDelayMs later, so set the fields
    // right after making it.
    PicturePreviewView();
    ~PicturePreviewView() override;

    // One call: makes, fills and shows a preview.
    static PicturePreviewView* showPicture(const QImage& thumbnail, QWidget* from, const QString& actualPath,
                                           std::function<void()> closed);
    // The same for a file of the app's file cache; a path outside it shows only the picture
    // given.
    static PicturePreviewView* showLocalPicture(const QImage& picture, QWidget* from, const QString& localFile);

    QImage thumbnailImage() const { return thumbnailImage_; }
    void setThumbnailImage(const QImage& image) { thumbnailImage_ = image; }
    QWidget* thumbnailImageView() const { return thumbnailImageView_; }
    void setThumbnailImageView(QWidget* view) { thumbnailImageView_ = view; }
    QString actualPath() const { return actualPath_; }
    void setActualPath(const QString& path) { actualPath_ = path; }
    void setHiddenCompleteAction(std::function<void(PicturePreviewView*)> action) { hidden_ = std::move(action); }

    // The thumbnail view's frame in the preview, else the whole area.
    QRectF thumbnailImageFrame() const;
    void downloadImageCompleted(const QImage& image, const QString& error);

    // State for screens and tests.
    QImage shownImage() const { return shown_; }
    QRectF imageFrame() const;
    double zoomScale() const { return zoom_.zoom; }
    double maximumZoomScale() const { return zoom_.maxZoom; }
    bool downloaded() const { return downloaded_; }
    bool animationFinished() const { return animationFinished_; }
    bool willDisappear() const { return willDisappear_; }
    bool indicatorShown() const { return indicatorShown_; }
    QPushButton* saveBtn() const { return saveBtn_; }

    void handleSingleTap();
    void handleDoubleTap(QPointF at);
    void save();
    // Where saved pictures go: <Pictures>/Pellion.
    static QString albumDirectory();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Keeps the overlay over the whole window as the window is resized.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void animateFrame(const QRectF& to, int ms, std::function<void()> done = {});
    // The end of the opening: the save button shows and the picture may be zoomed.
    void opened();
    void stopIndicator();
    QImage fullPicture() const;

    QImage thumbnailImage_;
    QPointer<QWidget> thumbnailImageView_;
    QString actualPath_;
    QString localFile_;  // set only by showLocalPicture
    std::function<void(PicturePreviewView*)> hidden_;
    QImage shown_;
    PictureZoomState zoom_;
    double backgroundAlpha_ = 0;
    bool built_ = false;
    bool downloaded_ = false;
    bool fadedIn_ = false;
    bool animationFinished_ = false;
    bool willDisappear_ = false;
    bool indicatorShown_ = false;
    bool scrollEnabled_ = true;
    QPushButton* saveBtn_ = nullptr;
    QPointF pressAt_;
    QPointF lastDrag_;
    bool dragged_ = false;
    bool swallowRelease_ = false;
    platform::TimerPtr buildTimer_;
    platform::TimerPtr singleTapTimer_;
    platform::AnimationPtr animation_;
};
