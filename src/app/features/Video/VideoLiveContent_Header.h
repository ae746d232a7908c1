#pragma once
// The one-line header of a system video's page: its time, how often it was played, and the like
// button with the like count. Built anew from the screen's two records each time they change.
#include <QtWidgets/QWidget>

#include <functional>

#include "features/Video/VideoLiveModel.h"
#include "stores/AnnouncementModel.h"

class QLabel;
namespace platform {
class Button;
}

class VideoLiveContent_Header : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaysSuffix = QStringLiteral("次播放");
    static inline const QString kAlreadyLikedText = QStringLiteral("您已赞过本视频");
    static constexpr int kAlreadyLikedCode = 461;
    static constexpr double kHeight = 20;

    explicit VideoLiveContent_Header(const QRectF& frame, QWidget* parent = nullptr);

    AnnouncementModel annModel;
    VideoLiveModel videoModel;
    // Rebuilds every element from the two records.
    void setAnnModel(const AnnouncementModel& ann, const VideoLiveModel& video);
    bool isGood() const { return isGood_; }
    void setIsGood(bool on);
    // The screen keeps its record in step with the header's.
    std::function<void(const AnnouncementModel&)> annModelChanged;

    QLabel* timeLbl() const { return timeLbl_; }
    QLabel* videoCountLbl() const { return videoCountLbl_; }
    QLabel* goodCountLbl() const { return goodCountLbl_; }
    platform::Button* goodBtn() const { return goodBtn_; }

    void handleGoodAction();

private:
    void rebuild();

    bool isGood_ = false;
    QLabel* timeLbl_ = nullptr;
    QLabel* videoIcon_ = nullptr;
    QLabel* videoCountLbl_ = nullptr;
    platform::Button* goodBtn_ = nullptr;
    QLabel* goodCountLbl_ = nullptr;
};
