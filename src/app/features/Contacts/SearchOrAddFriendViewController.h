#pragma once
// "输入用户名添加": finds users on the server by their full name and adds a found one to the
// add-people target: a friend request, a member of the organisation or an invitation into
// the qun. People already there, and the user himself, get no add button.
#include <QtCore/QList>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "ui/TableView.h"

class CD_User;
class UITableViewEx;
namespace platform {
class SearchField;
}

class SearchOrAddFriendViewController : public BaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 48;
    static constexpr double kSearchBarHeight = 44;
    static inline const QString kEmptyKeywordText = QStringLiteral("关键字不能为空！");

    explicit SearchOrAddFriendViewController(QObject* parent = nullptr);
    ~SearchOrAddFriendViewController() override;

    int nowCommunicateType = 0;
    QString belongId;

    const QList<std::shared_ptr<CD_User>>& usersArray() const { return usersArray_; }
    platform::SearchField* searchBar() const { return searchBar_; }
    UITableViewEx* usersTable() const { return usersTable_; }

    // Whether the found user gets an add button for this target.
    bool canAdd(const CD_User& user) const;
    void searchBarSearchButtonClicked();
    void addFriend(const std::shared_ptr<CD_User>& user);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;

protected:
    void viewDidLoad() override;

private:
    void getUsersList(const QVariant& found);
    void finishAdding(const QString& msg, bool succeeded);

    QList<std::shared_ptr<CD_User>> usersArray_;
    platform::SearchField* searchBar_ = nullptr;
    UITableViewEx* usersTable_ = nullptr;
};
