#pragma once
// The drop-down bar over an organisation's chat that shows its newest announcement. Closed,
// only the handle with its arrow shows; opened (a tap or a downward swipe on the handle) it
// shows the newest announcement as a compact card, or "暂无公告" when there is none. The card
// opens the detail, its header and "暂无公告" the organisation's board; an unread count shows
// as a badge on the card, and closing the bar clears it.
#include <QtCore/QPointer>

#include <memory>

#include <QtWidgets/QWidget>

class AnnouncementList_Cell;
class AnnouncementModel;
class HomeNumberBadgeView;
class QLabel;
namespace platform {
class Animation;
class Button;
}

class AnnouncementBoard_View : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHandleHeight = 48;
    static constexpr double kEmptyHeight = 50;
    static constexpr int kSlideMs = 300;
    static constexpr const char* kEmptyText = "暂无公告";

    explicit AnnouncementBoard_View(double width, QWidget* parent = nullptr);
    ~AnnouncementBoard_View() override;

    // The bar of an organisation chat, with the newest announcement the store or the server
    // has (open when there are unread ones).
    static AnnouncementBoard_View* makeForChat(double width, const QString& orgId, QWidget* parent);
    // What the chat does each time it is about to appear: the newest stored announcement again
    // (without opening), or the server's when none is stored.
    void refreshForAppearance();

    const QString& orgid() const { return orgid_; }
    void setOrgid(const QString& orgid) { orgid_ = orgid; }
    std::shared_ptr<AnnouncementModel> announcementModel() const { return announcementModel_; }
    void setAnnouncementModel(const std::shared_ptr<AnnouncementModel>& record);
    void initStatus();
    void openStatus();
    void closeStatus();
    bool isOpen() const;
    void gotoAnnouncementListView();
    void gotoAnnouncementDetailView();
    void handleCleanupUnreadCount();
    // The handle's tap.
    void toggle();

    AnnouncementList_Cell* announcementCell() const;
    platform::Button* nanStatusView() const;
    QWidget* contentView() const { return contentView_; }
    platform::Button* bottomBtn() const { return bottomBtn_; }
    QLabel* bottomArrow() const { return bottomArrow_; }
    HomeNumberBadgeView* numberBadge() const;

private:
    void showNewest(bool openWhenUnread);
    void switchStatus(bool open);
    void _updateHeight();
    void setArrow(bool open);
    void clearContent();
    void resendDone(const QString& id);

    QString orgid_;
    std::shared_ptr<AnnouncementModel> announcementModel_;
    QPointer<AnnouncementList_Cell> announcementCell_;
    QPointer<platform::Button> nanStatusView_;
    QPointer<HomeNumberBadgeView> badge_;
    QWidget* contentView_ = nullptr;
    platform::Button* bottomBtn_ = nullptr;
    QLabel* bottomArrow_ = nullptr;
    double width_ = 0;
    std::shared_ptr<platform::Animation> slide_;
};
