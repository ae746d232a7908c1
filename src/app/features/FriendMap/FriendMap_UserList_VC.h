#pragma once
// "附近在线人员": the friend map's people of the last answer on four pages (all, friends, same
// organisation, same group), each person with his sign; a person may be on several pages.
// FriendMap_UserList_View is one page; ColorExplainViewController is the legend of colours.
#include <memory>

#include "basescreens/BaseViewController.h"
#include "uikit/SNPageBar.h"

class CD_User;
class UIDynamicTableView;
class SNPageBarItem;
class QTableWidget;

class FriendMap_UserList_View : public SNPageBarContent {
    Q_OBJECT
public:
    explicit FriendMap_UserList_View(const QRectF& frame, QWidget* parent = nullptr);

    // Each person with the sign his row shows.
    using Row = std::pair<std::shared_ptr<CD_User>, QString>;
    QList<Row> users() const { return users_; }
    void setUsers(const QList<Row>& users) { users_ = users; }
    UIDynamicTableView* tableView() const { return tableView_; }

    void viewLoaded() override;

private:
    QList<Row> users_;
    UIDynamicTableView* tableView_ = nullptr;
};

class FriendMap_UserList_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr double kPageBarHeight = 40;
    static inline const QStringList kPageTitles{QStringLiteral("全部"), QStringLiteral("好友"),
                                                QStringLiteral("同组织"), QStringLiteral("同群组")};

    explicit FriendMap_UserList_VC(QObject* parent = nullptr);

    QList<std::shared_ptr<CD_User>> users() const { return users_; }
    void setUsers(const QList<std::shared_ptr<CD_User>>& users) { users_ = users; }
    SNPageBar* pageBar() const { return pageBar_; }
    // The page of a title, for the tests and the driver.
    FriendMap_UserList_View* page(const QString& title) const;
    SNPageBarItem* build_userlist_view_title(const QString& title, const QList<FriendMap_UserList_View::Row>& users);

protected:
    void viewDidLoad() override;

private:
    QList<std::shared_ptr<CD_User>> users_;
    SNPageBar* pageBar_ = nullptr;
    QHash<QString, FriendMap_UserList_View*> pages_;
};

class ColorExplainViewController : public BaseViewController {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 55;
    static inline const QStringList kImages{QStringLiteral("map_color_friend.png"), QStringLiteral("map_color_org.png"),
                                            QStringLiteral("map_color_qun.png"), QStringLiteral("map_color_many.png")};
    static inline const QStringList kTexts{QStringLiteral("与您互为好友"), QStringLiteral("与您在同一组织"),
                                           QStringLiteral("与您在同一群组"), QStringLiteral("近距离重叠数量")};

    explicit ColorExplainViewController(QObject* parent = nullptr);
    UIDynamicTableView* tableView() const { return m_tableView; }

protected:
    void viewDidLoad() override;

private:
    UIDynamicTableView* m_tableView = nullptr;
};
