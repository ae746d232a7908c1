#pragma once
// The top of an announcement's detail: its title in full (for votes, sign-ups and scores the
// title of their record) and a row with the time and the comment and reply counters, plus the
// SMS reply counter for SMS announcements. Built once; a changed record makes a new view.
#include <QtWidgets/QWidget>

#include <memory>

class AnnouncementModel;

class AnnmentDetail_TitleView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInfoRowHeight = 32;

    AnnmentDetail_TitleView(const std::shared_ptr<AnnouncementModel>& record, double width, QWidget* parent = nullptr);

    std::shared_ptr<AnnouncementModel> annModel() const { return annModel_; }
    // The title's text as shown (empty without one).
    QString titleText() const { return titleText_; }

private:
    void _initAnnmentDetailTitleView();

    std::shared_ptr<AnnouncementModel> annModel_;
    QString titleText_;
};
