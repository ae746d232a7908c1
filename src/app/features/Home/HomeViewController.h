#pragma once
// The home screen of a signed-in user: four tabs (conversations, contacts, discover, more),
// each a navigation controller over its root screen, pushed on the root navigation controller
// over the login screen. It shows the unread-conversation count as a badge over the first
// tab and the new-feature red dot over the last, rebuilds its tabs when the skin changes (not
// for a preview), and stores the promotional activities the push link delivers.
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include "features/Home/Conversation_VC.h"
#include "uikit/HomeNumberBadgeView.h"
#include "ui/TabBarController.h"

class HomeViewController : public platform::TabBarController {
    Q_OBJECT
public:
    static inline const QString kNotifyPromotionalActivity = QStringLiteral("notify_promotional_activity");
    static inline const QString kNotificationHomeUnreadCount = QStringLiteral("kNotificationHomeUnreadCount");
    static inline const QString kPostContactRefreshActivityAll = QStringLiteral("kPostContactRefreshActivityAll");
    static constexpr double kTabIconSize = 25;

    explicit HomeViewController(QObject* parent = nullptr);
    ~HomeViewController() override;

    // Builds (or rebuilds) the four tabs, their look and the two markers.
    void initTabBarViewControllers();
    // A tab's icon in its own colours.
    static QImage buildIteImage(const QString& iconCode, const QString& hexColor);
    // Shows the unread count (the notification's object) on the badge; below 1 hides it.
    void loadUnreadCount(const QVariant& count);
    // Puts a marker's left edge, at its vertical middle, over tab `itemIndex` of the bar.
    void adjustUnreadViewPoint(QWidget* view, int itemIndex);
    // Stores the activity of a pushed promotional-activity notice.
    void listeningPromotionalActivity(const QVariant& body);

    Conversation_VC* conversationVC() const { return conversationVC_; }
    void setConversationVC(Conversation_VC* vc) { conversationVC_ = vc; }
    HomeNumberBadgeView* numberBadgeView() const { return numberBadgeView_; }
    QWidget* moreTabRedDot() const { return redDot_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void colorStyleChanged();
    void placeMarkers();

    QPointer<Conversation_VC> conversationVC_;
    QPointer<HomeNumberBadgeView> numberBadgeView_;
    QPointer<QWidget> redDot_;
};
