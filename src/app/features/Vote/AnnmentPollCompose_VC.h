#pragma once
// The screen of a poll with options (vote and score): the compose base without its input bar,
// and in its place a page bar whose two tabs hold the text page and the picture page. Only the
// selected tab's page is checked and sent; the settings' validity end reaches both pages.
#include <QtCore/QList>
#include <QtCore/QPointer>

#include "features/AnnouncementCompose/Annment_New_VC.h"

class AnnmentPoll_New_View;
class SNPageBar;

class AnnmentPollCompose_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr double kPageBarHeight = 40;

    explicit AnnmentPollCompose_VC(QObject* parent = nullptr);

    SNPageBar* pageTab() const { return pageTab_; }
    QList<AnnmentPoll_New_View*> pages() const;
    AnnmentPoll_New_View* selectedPage() const;
    void selectPage(int index);

    void handleSubmit() override;
    // The base's handling, then the validity end to every page, loaded or not.
    void handleSettingViewStatusChanged();

protected:
    void viewDidLoad() override;
    virtual QString screenTitle() const = 0;
    // The two tabs: titles and pages of the given frame.
    virtual QList<std::pair<QString, AnnmentPoll_New_View*>> makePages(const QRectF& frame) = 0;

private:
    SNPageBar* pageTab_ = nullptr;
    QList<QPointer<AnnmentPoll_New_View>> pages_;
};
