#pragma once
// One organisation as the signed-in member sees it: the header (avatar, name, administrative
// level), its industry and introduction, its wallet, its members, superiors and subordinates,
// the meeting activity, the organisation's settings and switches, the member's own settings
// and switches, and one hierarchy button. Which rows show is a pure function of the member's
// rights, whether this is his own organisation reached directly, the wallet features, his level
// and whether members may phone each other (plan()). The page is rebuilt at every appearance,
// at the organisation's reply and on the level and avatar notifications.
//
// The walk through the hierarchy: a page opened for one of the member's own organisations has
// level 0 and direct 0; every page reached through a list or a search counts one level more.
#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_Organization;
class CD_OrganizationUser;
class PNAvatarView;
class PNSwitch;
class QLabel;

class Organization_Detail_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kOwnTitle = QStringLiteral("本组织详情");
    static inline const QString kOtherTitle = QStringLiteral("组织详情");
    // Posted by the level picker once a new level is stored (object: the reply's RtData).
    static inline const QString kSetOrgAdministrationMap = QStringLiteral("kSetOrgAdministrationMap");
    // Posted once a direct subordinate has been dismissed.
    static inline const QString kLocalOrganizationUpdated = QStringLiteral("localOrganizationUpdated");
    static inline const QString kAdminOnlyText = QStringLiteral("此功能只有管理员能够设置，如有需要请与他们联系");

    enum class Row {
        Industry, Introduction, Wallet, Members, Superiors, Subordinates, MeetingActivity, AddMember,
        AdminLevel, MeetingMode, ConfCall, ConfCallOut, MutualCall, WalletShare, Remark, DeleteHistory,
        Export, Invisible, BlockMsg, Ring, Vibration, NoDisturb
    };
    struct Section {
        QString title;
        QList<Row> rows;
        bool operator==(const Section&) const = default;
    };
    enum class HierarchyButton { None, Dismiss, Apply, SearchSuperior };
    using RightTest = std::function<bool(const QString& right)>;

    // The sections with at least one row, in order.
    static QList<Section> plan(const RightTest& right, bool own, bool walletOn, int userLevel, bool phoneVisible);
    static HierarchyButton planButton(const RightTest& right);
    // The fixed title of a row; the industry and introduction rows show their values instead.
    static QString rowTitle(Row row);
    static QString buttonTitle(HierarchyButton button);

    explicit Organization_Detail_VC(QObject* parent = nullptr);
    ~Organization_Detail_VC() override;

    // Opens the page of one of the member's own organisations (level 0, direct 0, relation 1).
    static Organization_Detail_VC* openOwn(const QString& orgId);
    // Opens the page of an organisation met on the walk (a list or a search row), handing on
    // the walk's context; the page counts the step when it loads.
    static void openFromWalk(const QString& uid, const QString& orgId, const QString& shownOrgId, qint32 level,
                             qint32 direct, qint32 relation);

    QString uid() const { return uid_; }
    void setUid(const QString& v) { uid_ = v; }
    QString org_id() const { return orgId_; }
    void setOrg_id(const QString& v) { orgId_ = v; }
    QString org_id_opt() const { return orgIdOpt_; }
    void setOrg_id_opt(const QString& v) { orgIdOpt_ = v; }
    qint32 orgRelation() const { return orgRelation_; }
    void setOrgRelation(qint32 v) { orgRelation_ = v; }
    qint32 direct() const { return direct_; }
    void setDirect(qint32 v) { direct_ = v; }
    qint32 level() const { return level_; }
    void setLevel(qint32 v) { level_ = v; }

    std::shared_ptr<CD_Organization> orgObjOpt() const { return orgObjOpt_; }
    std::shared_ptr<CD_OrganizationUser> userOpt() const { return userOpt_; }
    bool _isCurrentOrganization() const { return level_ == 0 && direct_ == 0; }
    bool hasHomeButton() const { return homeButton_; }
    // What the last build shows: the section titles with their rows' titles, the button.
    const QList<std::pair<QString, QStringList>>& shownSections() const { return shown_; }
    QString shownButton() const { return shownButton_; }
    QString headerName() const;
    QString headerLevelText() const;
    // The subtitle of a counted row as shown ("%d个"); empty when the row is not shown.
    QString rowSubtitle(Row row) const;
    PNSwitch* switchOf(Row row) const;
    // A tap on the row, as its selection block runs it (nothing for a row not shown).
    void tapRow(Row row);
    void tapButton();
    void tapAvatar();

    // --- Actions (rows, buttons, notifications) ---
    void localOrganizationUpdated();
    void _deleteChatMessage();
    void _onDismissSubOrganization();
    void _onApplySubOrganization();
    void _onSearchSuperOrganization();
    void _handleOrgAvatarViewClick();
    void _handleRightHomeButtonClick();
    void gotoDetailView();
    // A switch the member moved to `on`.
    void switchChanged(Row row, bool on);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void _reloadData();
    void _rebuild();
    void _reloadView();
    bool right(const QString& name) const;
    QWidget* _buildHeader();
    void _buildSection(const Section& section);
    platform::TableViewCell* _buildRow(Row row);
    platform::TableViewCell* _buildCellWithText(const QString& title, const QString& subtitle, bool indicator);
    platform::TableViewCell* _buildCellSwitch(Row row, const QString& describe, bool on, bool enabled);
    platform::TableViewCell* _setOrgIntroduction(const QString& text);
    QWidget* _buildButtonWithTitle(const QString& title);
    // The stored value of a switch row (nil records read as off).
    bool storedOn(Row row) const;
    // Puts a switch back to the stored value after the server refused the change.
    void restoreSwitch(Row row);
    // The conference-call pair: outward calls only while conference calls are on.
    void conferencePairChanged(bool confOn);
    void modifyPrivilegeBySwitch(int kind, bool on, Row row);

    QString uid_, orgId_, orgIdOpt_;
    qint32 orgRelation_ = 0, direct_ = 0, level_ = 0;
    std::shared_ptr<CD_Organization> orgObjOpt_;
    std::shared_ptr<CD_OrganizationUser> userOpt_;
    QPointer<PNAvatarView> orgAvatarView_;
    QImage lastAvatarImage_;
    QPointer<QLabel> orgNameLbl_, adminLbl_;
    QPointer<platform::TableViewCell> subOrgCell_;
    QPointer<QLabel> subOrgCountLbl_;
    QPointer<QLabel> introLbl_;
    QHash<int, QPointer<PNSwitch>> switches_;
    // Redraws a switch row's icon for a position set without the switch's own event.
    QHash<int, std::function<void(bool)>> iconPainters_;
    QHash<int, QString> subtitles_;
    QList<std::pair<QString, QStringList>> shown_;
    QString shownButton_;
    HierarchyButton button_ = HierarchyButton::None;
    bool homeButton_ = false;
    bool observingLower_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
