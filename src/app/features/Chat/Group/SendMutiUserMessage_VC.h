#pragma once
// One message to several members of an organisation: the members are listed over the chat
// screen's bubble table, the chosen ones gather in a strip above the input bar, and each
// text, picture, voice message or video link goes to every chosen member as a one-to-one
// message (see MassMessageChoice).
//
//   auto* vc = new SendMutiUserMessage_VC;
//   vc->setOrg_id(orgId);
//   vc->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, orgId));
//   BaseViewController::pushViewController(vc, true);
#include <QtCore/QPointer>

#include <memory>

#include "features/Chat/BaseChat_ViewController.h"
#include "MassMessageChoice.h"
#include "uikit/PNHListView.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/TableView.h"

class PNAvatarViewEx;
class PNEnterInfo;
class QLabel;
class UITableViewEx;
namespace platform {
class Button;
class ImageView;
}

// One member row with avatar, name and a choose mark; the row, not the mark, takes the tap.
class SelectUserCell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit SelectUserCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    MassMessageChoice::Member user() const { return user_; }
    void setUser(const MassMessageChoice::Member& user);
    bool selectedUser() const { return selectedUser_; }
    // Sets the mark and writes it into the member's person record.
    void setSelectedUser(bool selected);
    QLabel* nameLbl() const { return nameLbl_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void drawMark();
    MassMessageChoice::Member user_;
    bool selectedUser_ = false;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    platform::ImageView* mark_ = nullptr;
};

// One chosen member in the strip; a tap anywhere removes it.
class RemoveUserHListViewCell : public PNHListViewCell {
    Q_OBJECT
public:
    explicit RemoveUserHListViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    MassMessageChoice::Member user() const { return user_; }
    void setUser(const MassMessageChoice::Member& user);
    void setRemoveCallback(std::function<void(RemoveUserHListViewCell*)> cb) { removeCallback_ = std::move(cb); }
    QLabel* nameLabel() const { return nameLabel_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    MassMessageChoice::Member user_;
    std::function<void(RemoveUserHListViewCell*)> removeCallback_;
    PNAvatarViewEx* avatar_ = nullptr;
    QLabel* nameLabel_ = nullptr;
};

class SendMutiUserMessage_VC : public BaseChat_ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public PNHListViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 55;
    static constexpr double kStripHeight = 75;
    static constexpr double kStripColumnWidth = 60;

    explicit SendMutiUserMessage_VC(QObject* parent = nullptr);
    ~SendMutiUserMessage_VC() override;

    QString org_id() const { return org_id_; }
    void setOrg_id(const QString& id) { org_id_ = id; }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(std::shared_ptr<PNEnterInfo> info) { enterInfo_ = std::move(info); }

    const MassMessageChoice& choice() const { return choice_; }
    UITableViewEx* tableView() const { return tableView_; }
    PNHListView* hListView() const { return hListView_; }

    // Taps on a member row and on a strip cell.
    void toggleRow(int row);
    void removeChosen(const MassMessageChoice::Member& member);

    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;

    // platform::TableViewDataSource / Delegate
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    // PNHListViewDelegate
    qint64 numberOfColumnsInListView(PNHListView* list) override;
    double listViewWidthForColumn(PNHListView* list, quint64 column) override;
    PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64 column) override;

protected:
    void viewDidLoad() override;

private:
    void send(quint64 contentType, const QString& textOrName);
    void showStrip(bool show);

    QString org_id_;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    MassMessageChoice choice_;
    QPointer<UITableViewEx> tableView_;
    QPointer<PNHListView> hListView_;
};
