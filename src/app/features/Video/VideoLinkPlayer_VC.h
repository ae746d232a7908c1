#pragma once
// A video link of a chat message played in the app's own player: the player view at the top of
// a dark screen, its caption under it, full screen and back as on the other video screens. The
// link is played as an announcement's video address is (trimmed; only the player's network
// protocols play, any other address gets the player's "视频地址无效").
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "features/Video/VideoView_New.h"

class QLabel;
class VideoFullScreen;

class VideoLinkPlayer_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("视频播放");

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
