#pragma once
// The notification list: the system notices of the notice-list conversation, newest first.
// Requests that wait for the user's decision (friend requests, qun invitations, applications
// of organisations, map attention requests, sign-up reconfirmations) carry a verify button
// whose answer goes to the server through the operation that owns it; an answer whose
// operation is not there is not offered. Link notices open their page through "查看详情".
#include <QtCore/QList>

#include <memory>
#include <optional>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/UITableViewCellEx.h"

class CD_Notice;
class QLabel;
class PNAvatarView;
namespace platform {
class Button;
}

class NotificationList_Cell : public UITableViewCellEx {
    Q_OBJECT
public:

    explicit NotificationList_Cell(Style style = Style::Default, const QString& reuseIdentifier = QStringLiteral("cell"),
                                   QWidget* parent = nullptr);

    void setNotice(const std::shared_ptr<CD_Notice>& notice);
    std::shared_ptr<CD_Notice> notice() const { return notice_; }
    // The text between the first "[" and the next "]", or nothing.
    static std::optional<QString> getFirstOrgNameFromContent(const QString& content);

    PNAvatarView* avatarView() const { return avatarView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* descLbl() const { return descLbl_; }
    QLabel* timeLbl() const { return timeLbl_; }
    platform::Button* verifyBtn() const { return verifyBtn_; }

    std::function<void(const std::shared_ptr<CD_Notice>&)> onVerify;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutCell();
    void showTime();

    std::shared_ptr<CD_Notice> notice_;
    PNAvatarView* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* descLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    platform::Button* verifyBtn_ = nullptr;
};

class NotificationList_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 56;
    static constexpr int kRefuseReasonLength = 140;
    static inline const QString kHandledTitle = QStringLiteral("温馨提示");
    static inline const QString kHandledText = QStringLiteral("该消息已被处理");
    static inline const QString kLinkButton = QStringLiteral("查看详情");

    explicit NotificationList_VC(QObject* parent = nullptr);
    ~NotificationList_VC() override;

    // Makes the notice list the screen that a tapped notice opens (ChatHandlerHooks).
    static void installEntryPoint();

    const QList<std::shared_ptr<CD_Notice>>& notices() const { return notices_; }
    void reloadNotices();
    // The right delete button: asks, then clears every notice and the notice-list row.
    void handleEmptyAllNotices();
    void emptyAllNotices();
    void handleVerify(const std::shared_ptr<CD_Notice>& notice);
    void handleSelect(const std::shared_ptr<CD_Notice>& notice);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool hasNoTableItems() const override { return notices_.isEmpty(); }

private:
    void markStale(const std::shared_ptr<CD_Notice>& notice);
    void refuseSubordinate(const std::shared_ptr<CD_Notice>& notice);
    // The accept/refuse alert of a request; false when an answer is missing.
    bool offerAnswers(const std::shared_ptr<CD_Notice>& notice, std::function<void()> agree,
                      std::function<void()> refuse);

    QList<std::shared_ptr<CD_Notice>> notices_;
};
