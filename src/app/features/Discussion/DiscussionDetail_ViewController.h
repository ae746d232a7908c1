#pragma once
// Two screens about one tag discussion group: the detail screen (its tags, creation time and
// place, visitor and online counts, and "退出热聊") and the member list opened from its online
// row, one row per member with the avatar (grey when offline), the name and the member's tags
// as chips, the group's tags first.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "stores/DiscussionModel.h"
#include "uikit/UITableViewCellEx.h"

class CD_User;
class PNAvatarViewEx;
class QLabel;
class HobbyAndInterestModelBase;

struct DetailCellData {
    QString title;
    QString content;
    quint64 type = 0;  // 0 plain, 1 opens the member list, 2 the leave button
};

class DiscussionDetail_ViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kLeaveTitle = QStringLiteral("退出热聊");
    static inline const QString kLeaveAsk = QStringLiteral("您确定要退出同城热聊？");
    static inline const QString kMembersTitle = QStringLiteral("在线人员列表");

    explicit DiscussionDetail_ViewController(QObject* parent = nullptr);
    const DiscussionModel& discussionModel() const { return discussionModel_; }
    void setDiscussionModel(const DiscussionModel& model) { discussionModel_ = model; }
    const QList<DetailCellData>& rows() const { return rows_; }

    // The rows for the screen's own group and a group the logic brought (nothing: the rows
    // shown before stay).
    static QList<DetailCellData> buildRows(const DiscussionModel& own, const DiscussionModel& brought);
    // "yyyy-MM-dd HH:mm" of milliseconds since 1970, in the device's time zone.
    static QString createTimeText(double ms);
    // Asks before leaving; "确定" leaves.
    void askLeave();

    int numberOfRows(platform::TableView*, int) override { return int(rows_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void takeGroup(const DiscussionModel& brought);

    DiscussionModel discussionModel_;
    QList<DetailCellData> rows_;
};

class DiscussionUserList_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kNameMaxWidth = 130;
    explicit DiscussionUserList_Cell(const QString& reuseIdentifier, double width);

    const std::shared_ptr<CD_User>& user() const { return user_; }
    qint64 tagType() const { return tagType_; }
    void setSearchedTagNames(const QStringList& names) { searchedTagNames_ = names; }
    void setUser(const std::shared_ptr<CD_User>& user, qint64 tagType);
    QLabel* nameLabel() const { return nameLbl_; }
    // The chips shown, in order.
    QStringList chipTitles() const;

    // The member's tags with the group's first, in the group's order.
    static QList<std::shared_ptr<HobbyAndInterestModelBase>> ordered(
        QList<std::shared_ptr<HobbyAndInterestModelBase>> tags, const QStringList& groupNames);

private:
    void layoutTags(const QList<std::shared_ptr<HobbyAndInterestModelBase>>& tags);

    std::shared_ptr<CD_User> user_;
    qint64 tagType_ = 0;
    QStringList searchedTagNames_;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QWidget* strip_ = nullptr;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class DiscussionUserList_ViewController : public BaseViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit DiscussionUserList_ViewController(QObject* parent = nullptr);
    void setDiscussionModel(const DiscussionModel& model) { discussionModel_ = model; }
    const QList<std::shared_ptr<CD_User>>& users() const { return users_; }
    platform::TableView* tableView() const { return tableView_; }

    int numberOfRows(platform::TableView*, int) override { return int(users_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override {
        return DiscussionUserList_Cell::kRowHeight;
    }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    DiscussionModel discussionModel_;
    QList<std::shared_ptr<CD_User>> users_;
    platform::TableView* tableView_ = nullptr;
};
