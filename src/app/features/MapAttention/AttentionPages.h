#pragma once
// The three pages of the relation list: whom I attend ("我关注的"), who attends me ("关注我的")
// and ended attentions ("已解除的"). Each lists relations of the relation table as the other
// user's avatar and name, follows the relation notices while it is shown, hands swipes (and
// the arrow keys) to the manager screen, and offers its actions on a long press (or a
// right-click): ending, attending back, asking again, deleting an ended relation locally. A row
// of the first and third page takes the footprint map back to that user.
#include <QtCore/QVariantMap>
#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "stores/MapAttentionUserListModel.h"
#include "ui/TableView.h"
#include "uikit/AlertAction.h"
#include "uikit/UITableViewCellEx.h"

class CD_User_Protocol;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class Button;
}

class AttentionBaseCell : public UITableViewCellEx {
    Q_OBJECT
public:
    AttentionBaseCell(double nameWidth, const QString& reuseIdentifier, QWidget* parent = nullptr);
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    QString uid() const { return uid_; }
    PNAvatarViewEx* avatarView() const { return avatar_; }
    QLabel* nameLabel() const { return name_; }
    platform::Button* mapButton() const { return mapBtn_; }
    // The row's user (nothing: no local person row, shown as a default avatar and no name).
    void setUser(const QString& uid, std::shared_ptr<CD_User_Protocol> user);
    std::function<void(AttentionBaseCell*)> onLongPress;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void addMapButton(const QString& glyph);
    void setMapGlyph(const QString& glyph);

    PNAvatarViewEx* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    platform::Button* mapBtn_ = nullptr;
    std::shared_ptr<CD_User_Protocol> user_;
    QString uid_;
};

class AttentionTableViewCell : public AttentionBaseCell {
    Q_OBJECT
public:
    explicit AttentionTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    // attention: this is the user whose footprint the map shows.
    void setInfo(const QString& uid, std::shared_ptr<CD_User_Protocol> user, bool attention);
    bool shown() const { return shown_; }
    void clickCheckMapBtn();

private:
    bool shown_ = false;
};

class AttentionedTableViewCell : public AttentionBaseCell {
    Q_OBJECT
public:
    explicit AttentionedTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
};

class DisbandTableViewCell : public AttentionBaseCell {
    Q_OBJECT
public:
    explicit DisbandTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    void clickHistoryMapBtn();
};

// The common frame; the pages differ by their kind.
class AttentionListPage : public BaseViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
    Q_OBJECT
public:
    enum Kind { Attention = 0, Attentioned = 1, Disband = 2 };
    static constexpr double kRowHeight = 48;

    AttentionListPage(Kind kind, QObject* parent = nullptr);
    ~AttentionListPage() override;

    Kind kind() const { return kind_; }
    const QList<MapAttentionUserListModel>& m_dataSource() const { return rows_; }
    platform::TableView* tableView() const { return table_; }
    QString m_curAttentionUid() const { return curAttentionUid_; }
    std::function<void(const QVariantMap&)> swipTapedCallback;

    // The uid a row shows.
    QString uidOfRow(const MapAttentionUserListModel& r) const;
    void removeSomeone(const QVariant& relation);
    void addSomeone(const QVariant& relation);
    // direction 1 right, 2 left.
    void swipTaped(int direction);
    // The long-press entries for a row's user (those that change a relation ask first under
    // `title`), and their texts.
    AlertActions longPressActions(const QString& uid, const QString& title);
    QStringList longPressItems(const QString& uid);
    void longTapClicked(AttentionBaseCell* cell);
    // What the entries do: end the relation, ask for attention (again), forget an ended one.
    void endAttention(const QString& uid);
    void askAttention(const QString& uid);
    void forgetRelation(const QString& uid);
    // Back to the footprint map with that user, when it is in the navigation stack.
    static void goToFootprint(const QString& uid);

    int numberOfRows(platform::TableView*, int) override { return int(rows_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    QString removalName() const;
    QString additionName() const;

    Kind kind_;
    platform::TableView* table_ = nullptr;
    QList<MapAttentionUserListModel> rows_;
    QString curAttentionUid_;
    QString me_;
};

class AttentionViewController : public AttentionListPage {
    Q_OBJECT
public:
    explicit AttentionViewController(QObject* parent = nullptr) : AttentionListPage(Attention, parent) {}
};

class AttentionedViewController : public AttentionListPage {
    Q_OBJECT
public:
    explicit AttentionedViewController(QObject* parent = nullptr) : AttentionListPage(Attentioned, parent) {}
};

class DisbandViewController : public AttentionListPage {
    Q_OBJECT
public:
    explicit DisbandViewController(QObject* parent = nullptr) : AttentionListPage(Disband, parent) {}
};
