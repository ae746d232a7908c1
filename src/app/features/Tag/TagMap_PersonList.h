#pragma once
// The people a tag map found, as a list: in a pop-up over the map when a mark is tapped (the
// people of its group) and on the screen "人员列表" (everybody drawn, under the map's result
// line). Rows run nearest first from the stored current city; each shows the avatar, the name
// (" 志愿者" beside a volunteer in volunteer mode), the distance, the likes of the person's tags
// of the paired kind and those tags, the chosen ones first. A row opens the person's profile,
// or on the Q&A maps a chat with him.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "stores/HobbyAndInterestModelBase.h"
#include "uikit/UITableViewCellEx.h"

class CD_User;
class QLabel;
class TagButton;
class UIDynamicTableView;

class TagMap_PersonListCell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit TagMap_PersonListCell(const QString& reuseIdentifier = QStringLiteral("cell"), QWidget* parent = nullptr);

    // Builds the row for the person; `tagType` is the paired kind whose tags and likes it shows.
    void setUser(const std::shared_ptr<CD_User>& user, qint64 tagType, double width);
    void setSearchedTagModels(const QList<HobbyAndInterestModelBase>& models) { searched_ = models; }
    void setIsVolunteer(bool on) { isVolunteer_ = on; }

    const std::shared_ptr<CD_User>& user() const { return user_; }
    qint64 tagType() const { return tagType_; }
    QLabel* nameLabel() const { return nameLbl_; }
    QLabel* volunteerLabel() const { return volunteerLbl_; }
    QLabel* distanceLabel() const { return distanceLbl_; }
    QLabel* likeLabel() const { return likeLbl_; }
    // The tag names shown, in order.
    QStringList tagNames() const;

private:
    std::shared_ptr<CD_User> user_;
    qint64 tagType_ = 0;
    bool isVolunteer_ = false;
    QList<HobbyAndInterestModelBase> searched_;
    QWidget* holder_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* volunteerLbl_ = nullptr;
    QLabel* distanceLbl_ = nullptr;
    QLabel* likeLbl_ = nullptr;
    QList<TagButton*> chips_;
};

class TagMap_PersonListView : public QWidget {
    Q_OBJECT
public:
    explicit TagMap_PersonListView(const QRectF& frame, QWidget* parent = nullptr);

    // Sorted nearest first from the stored current city.
    void setUsers(const QList<std::shared_ptr<CD_User>>& users);
    const QList<std::shared_ptr<CD_User>>& users() const { return users_; }
    void setSearchedTagModels(const QList<HobbyAndInterestModelBase>& models) { searched_ = models; }
    void setTagType(qint64 t) { tagType_ = t; }
    qint64 tagType() const { return tagType_; }
    void setIsVolunteer(bool on) { isVolunteer_ = on; }
    // Sets the header line (the screen's list has it, the pop-up none).
    void setRemindStr(const QString& text);
    QString remindStr() const { return remindStr_; }
    void setCallback(std::function<void(TagMap_PersonListView*)> cb) { callback_ = std::move(cb); }

    // Builds the rows (after the settings above).
    void reloadData();
    UIDynamicTableView* tableView() const { return table_; }
    QLabel* headerLabel() const { return header_; }
    // What a row's tap does.
    void didSelectRow(int row);

private:
    QList<std::shared_ptr<CD_User>> users_;
    QList<HobbyAndInterestModelBase> searched_;
    qint64 tagType_ = 0;
    bool isVolunteer_ = false;
    QString remindStr_;
    std::function<void(TagMap_PersonListView*)> callback_;
    UIDynamicTableView* table_ = nullptr;
    QLabel* header_ = nullptr;
};

class TagMap_PersonListVC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("人员列表");
    explicit TagMap_PersonListVC(QObject* parent = nullptr);

    void setUsers(const QList<std::shared_ptr<CD_User>>& u) { users_ = u; }
    void setSearchedTagModels(const QList<HobbyAndInterestModelBase>& m) { searched_ = m; }
    void setTagType(qint64 t) { tagType_ = t; }
    void setIsVolunteer(bool on) { isVolunteer_ = on; }
    void setRemindStr(const QString& s) { remindStr_ = s; }
    TagMap_PersonListView* listView() const { return listView_; }

protected:
    void viewDidLoad() override;

private:
    QList<std::shared_ptr<CD_User>> users_;
    QList<HobbyAndInterestModelBase> searched_;
    qint64 tagType_ = 0;
    bool isVolunteer_ = false;
    QString remindStr_;
    TagMap_PersonListView* listView_ = nullptr;
};
