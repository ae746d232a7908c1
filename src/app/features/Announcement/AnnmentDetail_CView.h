#pragma once
// The content of an announcement's detail by kind, with no line limits: the body text, or the
// picture, voice button, video box or file view with its description; for votes, sign-ups
// and scores the top picture and the text of their record (their interactive blocks are the
// detail screen's). Built once; a changed record makes a new view.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class AnnouncementModel;

class AnnmentDetail_CView : public QWidget {
    Q_OBJECT
public:
    AnnmentDetail_CView(const std::shared_ptr<AnnouncementModel>& record, double width, QWidget* parent = nullptr);

    std::shared_ptr<AnnouncementModel> annModel() const { return annModel_; }
    // Called with the view when the record may have changed behind the video screen.
    std::function<void(AnnmentDetail_CView*)> needReloadDataAction;

    // The text width (frame width − 30) and the horizontal middle.
    double textWidth() const;
    double widthHalf() const;

    // A tap on the video box.
    void _handleVideoViewClick();

private:
    void _initAnnouncementContentView();
    void place(QWidget* w, double x, double& y);

    std::shared_ptr<AnnouncementModel> annModel_;
    double frameWidth_ = 0;
};
