#pragma once
// The one-to-one chat as the app opens it: the chat of UserChat_VC with two collapsible panels
// above the messages and the chat menu. The remark panel says where the user came from (an
// entry line such as "来自组织: %@") and under which names the partner is known in the user's
// organisations. The tags panel shows an expert partner's answer tags when the chat was opened
// from the Q&A tag map; it stays hidden while the tag feature gives no tags.
//
// Whether each panel is expanded is kept per partner for the signed-in user.
#include <QtCore/QPointer>
#include <functional>

#include "features/Chat/UserChat_VC.h"
#include "ui/Button.h"  // the QPointer accessors below need the whole class
#include "uikit/AlertAction.h"

namespace platform {
class Button;
class ScrollView;
}  // namespace platform

class UserChatEx_VC : public UserChat_VC {
    Q_OBJECT
public:
    static constexpr double kCollapsedHeight = 26;
    static constexpr double kRemarkCapShare = 0.45;
    static constexpr int kPanelAnimationMs = 200;
    static inline const QString kRemarkKeyPrefix = QStringLiteral("top_remark_");
    static inline const QString kTagKeyPrefix = QStringLiteral("top_tag_");
    static inline const QString kMenuReview = QStringLiteral("点赞和评论");
    static inline const QString kMenuProfile = QStringLiteral("查看资料");
    static inline const QString kMenuShow = QStringLiteral("会话页面显示");
    static inline const QString kMenuHide = QStringLiteral("会话页面隐藏");
    static inline const QString kMenuDelete = QStringLiteral("删除当前聊天记录");

    // The partner's answer tags as chips made on `parent` by the tag feature (each in its
    // kind's colour, showing its record); none until the tag feature is installed.
    static std::function<QList<QWidget*>(const QString& uid, QWidget* parent)>& answerTagChips();
    // Asks for the partner's Q&A tags; `reported` runs on every report (the stored list at
    // once, the server's after it was stored). None until the tag feature is installed.
    static std::function<void(const QString& uid, std::function<void()> reported)>& answerTagsFetcher();
    // Lets the user pick one of the partner's answer tags and opens its reviews (none until the
    // tag feature is installed).
    static std::function<void(const QString& uid)>& tagReviewOpener();

    explicit UserChatEx_VC(QObject* parent = nullptr);
    ~UserChatEx_VC() override;

    QWidget* remarkView() const { return remarkView_; }
    platform::ScrollView* remarkScroll() const { return remarkScroll_; }
    double remarViewHeight() const { return remarViewHeight_; }
    platform::Button* topRemarkBtn() const { return topRemarkBtn_; }
    QWidget* tagsView() const { return tagsView_; }
    double tagsViewHeight() const { return tagsViewHeight_; }
    platform::Button* topTagBtn() const { return topTagBtn_; }
    bool isZeltaUser() const { return isZeltaUser_; }
    bool isShowTagReview() const { return isShowTagReview_; }

    // The entry line for the entry context, or empty.
    QString enterName() const;
    static QString enterLineFor(quint64 enterType, const QString& enterName, const QString& friendGroupName,
                                bool partnerIsFriend);
    // The four conditions of an expert partner shown with the tags panel.
    static bool isZeltaUserFor(qint64 level, const QString& partnerUid, const QString& myUid, bool tagsDisabled,
                               bool zeltaEnabled);
    // The menu's entries, in order, and their texts.
    AlertActions menuActions();
    QStringList menuItems();
    // A tap on a panel or its arrow.
    void toggleRemark();
    void toggleTags();
    void rebuildPanels();

    void onRightMenuEvent() override;
    void backAnimated(bool animated) override;
    void viewWillAppear(bool animated) override;

protected:
    void viewDidLoad() override;
    void onLoadChatDataWithUser(const std::shared_ptr<CD_User_Protocol>& user, bool fromNet) override;

private:
    void buildPanels();
    void rebuildRemark();
    void rebuildTags();
    void fitTable();
    platform::Button* makeArrow(QWidget* panel, bool expanded, std::function<void()> toggle);
    void placeArrow(platform::Button* arrow, QWidget* panel);
    void setPanelHeight(QWidget* panel, double h);
    bool decideZelta(const QString& uid) const;
    // Fetches the partner's tags (nothing unless he is shown as an expert) and rebuilds the
    // panels on each report.
    void fetchPartnerTags();

    QPointer<QWidget> remarkView_;
    QPointer<platform::ScrollView> remarkScroll_;
    double remarViewHeight_ = 0;
    QPointer<platform::Button> topRemarkBtn_;
    QPointer<QWidget> tagsView_;
    double tagsViewHeight_ = 0;
    QPointer<platform::Button> topTagBtn_;
    bool isZeltaUser_ = false;
    bool isShowTagReview_ = false;
};
