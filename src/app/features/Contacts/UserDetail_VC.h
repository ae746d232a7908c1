#pragma once
// One person's page: avatar over the skin's picture with his name (and the user's remark for
// him), sex and profession; the names he has in the user's organisations; his tag entries by
// kind and his industries; the call and message buttons; and behind the right button the
// friendship, organisation, group and map-attention actions (or, on the user's own page, the
// personal settings). Built from the local row at once and again from the server's person.
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <memory>
#include <optional>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/AlertAction.h"

class CD_User;
class CD_User_Protocol;
class PNEnterInfo;
class QLabel;
class AlertView_Choose;

class UserDetail_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("详细资料");
    static inline const QString kCallTitle = QStringLiteral("拨打电话");
    static inline const QString kSendTitle = QStringLiteral("发送消息");
    static inline const QString kDeleteFriend = QStringLiteral("删除好友");
    static inline const QString kInviteFriend = QStringLiteral("邀请加为好友");
    static inline const QString kAddToOrg = QStringLiteral("添加到组织");
    static inline const QString kInviteToQun = QStringLiteral("邀请加入群组");
    static inline const QString kViewTrip = QStringLiteral("查看对方行程");
    static inline const QString kAskMap = QStringLiteral("申请地图关注");
    static inline const QString kAdded = QStringLiteral("添加成功");
    static inline const QString kAddFailed = QStringLiteral("添加失败");
    static inline const QString kInvited = QStringLiteral("邀请已发送，请等待对方同意");
    static inline const QString kInviteFailed = QStringLiteral("邀请发送失败");
    static constexpr int kManagerLevel = 300;
    static constexpr double kHeaderHeight = 208;

    explicit UserDetail_VC(QObject* parent = nullptr);
    ~UserDetail_VC() override;
    // Pushes the page of the person (a uid, a row or both) in the entry context (null: the
    // context the row gives). Answers the page.
    static UserDetail_VC* open(const QString& uid, std::shared_ptr<CD_User_Protocol> user,
                               std::shared_ptr<PNEnterInfo> enterInfo);

    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_User_Protocol>& user) { user_ = user; }
    QString uid() const { return uid_; }
    void setUid(const QString& uid) { uid_ = uid; }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(const std::shared_ptr<PNEnterInfo>& info) { enterInfo_ = info; }
    bool fromChat() const { return fromChat_; }
    void setFromChat(bool on) { fromChat_ = on; }
    std::shared_ptr<CD_User_Protocol> fUser() const { return fUser_; }
    const QList<QPair<QString, QString>>& remarks() const { return remarks_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* professionLbl() const { return professionLbl_; }
    // The texts of the buttons and section titles shown now, in order.
    QStringList shownButtons() const { return buttons_; }
    QStringList shownSectionTitles() const;
    bool isOwnPage() const;

    // The name line: the person's own name, with the user's remark in brackets when it differs.
    static QString nameText(const QString& ownName, const QString& friendName);
    // The user's organisations he cannot add the person to (not a manager there, or the person
    // is in already); nullopt when none is left.
    static std::optional<QStringList> filtersOidsForNoneAuthorize(const QString& uid);
    // The user's quns he cannot invite the person to (not their owner, or the person is in).
    static std::optional<QStringList> filtersQidsForNoneAuthorize(const QString& uid);
    // The menu's entries, from the stores now, and their texts.
    AlertActions menuActions();
    QStringList menuItems();
    // The ways this person can be called from here; the call button shows only when there is one.
    AlertActions callActions() const;
    QStringList callKinds() const;

    // Actions (buttons, menu and its items).
    AlertView_Choose* _onMenuClickEvent();
    void _handleSendmsg();
    void _handleMakecall();
    void _handleAvatarAction();
    void _addUserToOrganizationWithFilers(const QStringList& filterOids);
    void _addUserToQunWithFilterOids(const QStringList& filterQids);

protected:
    void viewDidLoad() override;

private:
    void _loadUserData();
    void _initUserDetailViewWithUser(const std::shared_ptr<CD_User_Protocol>& row);
    QWidget* _buildHeaderView();
    void _buildOrganizationRemark();
    void _buildTagView();
    void _buildTagViewWithTagType(int kind, const QString& industryId);
    void _buildButton();
    static bool _isShowHobbyTag();

    std::shared_ptr<CD_User_Protocol> user_, fUser_;
    std::shared_ptr<CD_User> person_;
    QString uid_;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    bool fromChat_ = false;
    QList<QPair<QString, QString>> remarks_;
    QLabel* nameLbl_ = nullptr;
    QLabel* professionLbl_ = nullptr;
    QStringList buttons_, sectionTitles_;
    QWidget* avatarView_ = nullptr;
};
