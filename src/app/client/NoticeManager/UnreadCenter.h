#pragma once
// Loads the signed-in user's red-dot markers when the home screen is made after a login, and
// adds the chains this release defines; a chain already stored (read or not) is never added
// again, so read dots never return. The change notification "UnreadCountChangedNotification"
// travels on the centre's own notification centre, not the app's default one. Main thread.
#include <QtCore/QList>
#include <QtCore/QString>

#include "UnreadObj.h"

namespace platform {
class NotificationCenter;
}

class UnreadCenter {
public:
    static inline const QString kUnreadCountChangedNotification =
        QStringLiteral("UnreadCountChangedNotification");

    static UnreadCenter& shared();
    static platform::NotificationCenter& notifyCenter();

    // Loads the user's file, adds the release's chains and saves when it added any.
    void loadWithUid(const QString& uid);

    void appendUnreadBegin();
    void appendUnreadObj(const UnreadObj& obj);
    void appendUnreadEnd();

    // The chains of this release, root first.
    void allocAlert_ZeltaSound();
    void allocAlert_ChangeSkin();
    void allocAlert_AnnmentTeletextLive();

    bool exsitNewUnread() const { return exsitNewUnread_; }

private:
    UnreadCenter() = default;

    QList<UnreadObj> appendUnreads_;
    bool exsitNewUnread_ = false;
};
