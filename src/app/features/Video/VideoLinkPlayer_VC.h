#pragma once
// A tapped video link played in the app's own player (a chat's video message, the video of an
// announcement comment or of a tag review): the player view at the top of a dark screen, its
// caption under it, full screen and back as on the other video screens. The link is played as an
// announcement's video address is (trimmed; only the player's network protocols play).
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "features/Video/VideoView_New.h"

class QLabel;
class VideoFullScreen;

class VideoLinkPlayer_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("视频播放");
    static inline const QString kBadLinkTitle = QStringLiteral("温馨提示");
    static inline const QString kBadLinkText = QStringLiteral("该链接格式不正确，无法打开");

    // What every tapped video link does: an address the player cannot play is told with
    // kBadLinkTitle / kBadLinkText and opens nothing; any other goes to playLink.
    static void videoLinkTapped(const QString& link, const QString& caption);
    // The network check of every video screen, then the screen pushed.
    static void playLink(const QString& link, const QString& caption);

    explicit VideoLinkPlayer_VC(QObject* parent = nullptr);

    QString link;
    QString caption;

    VideoView_New* videoView() const { return videoView_; }
    QLabel* captionLabel() const { return captionLabel_; }
    bool isPlayerFullScreen() const;
    void turnToLandscape();
    void turnToPortrait();
    void backAnimated(bool animated) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<VideoView_New> videoView_;
    QLabel* captionLabel_ = nullptr;
    VideoFullScreen* fullScreen_ = nullptr;
};
