#pragma once
// A card of the live video list: title (when there is one), the cover with a play mark, then
// the time and the publishing organisation. A tap on the card calls touchUpCallback.
#include <functional>

#include "features/Video/VideoLiveModel.h"
#include "uikit/UITableViewCellEx.h"

class PNAvatarView;
class PNEmotionView;
class QLabel;

class VideoLiveList_Cell : public UITableViewCardCell {
    Q_OBJECT
public:
    static inline const QString kCoverPlaceholder = QStringLiteral("video_zelta.png");
    static inline const QString kPlayMark = QStringLiteral("video_link_pic.png");

    explicit VideoLiveList_Cell(const QString& reuseIdentifier = QStringLiteral("cell"), QWidget* parent = nullptr);

    const VideoLiveModel& model() const { return model_; }
    // Lays the card out for the video.
    void setModel(const VideoLiveModel& model);
    std::function<void(VideoLiveList_Cell*)> touchUpCallback;

    PNEmotionView* titleView() const { return title_; }
    PNAvatarView* coverView() const { return cover_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* orgLabel() const { return org_; }

    void didSelectedCellEvent() override;

private:
    VideoLiveModel model_;
    PNEmotionView* title_ = nullptr;
    PNAvatarView* cover_ = nullptr;
    QLabel* mark_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* org_ = nullptr;
};
