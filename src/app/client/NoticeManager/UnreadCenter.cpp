#include "UnreadCenter.h"

#include <QtCore/QStringList>

#include "UnreadCode.h"
#include "UnreadConfiguration.h"
#include "UnreadView.h"
#include "foundation/NotificationCenter.h"

UnreadCenter& UnreadCenter::shared() {
    static UnreadCenter center;
    return center;
}

platform::NotificationCenter& UnreadCenter::notifyCenter() {
    // Never destroyed: dots observing it may outlive static destruction order.
    static auto* center = new platform::NotificationCenter;
    return *center;
}

void UnreadCenter::loadWithUid(const QString& uid) {
    UnreadView::installAsAlertDot();
    UnreadConfiguration& configuration = UnreadConfiguration::shared();
    // A uid that names no file leaves the user without markers rather than storing them
    // elsewhere.
    if (!configuration.loadFileWithUid(uid)) return;
    exsitNewUnread_ = false;
    allocAlert_ZeltaSound();
    allocAlert_ChangeSkin();
    allocAlert_AnnmentTeletextLive();
    if (exsitNewUnread_) configuration.save();
}

void UnreadCenter::appendUnreadBegin() { appendUnreads_.clear(); }

void UnreadCenter::appendUnreadObj(const UnreadObj& obj) { appendUnreads_.append(obj); }

void UnreadCenter::appendUnreadEnd() {
    if (appendUnreads_.isEmpty()) return;
    QStringList identifiers;
    for (const UnreadObj& obj : appendUnreads_) identifiers << obj.identifier;
    const QString ids = identifiers.join(QLatin1Char(','));

    UnreadConfiguration& configuration = UnreadConfiguration::shared();
    for (const UnreadObj& stored :
         configuration.findAllWithAttribute(QStringLiteral("identifier"), identifiers.first())) {
        if (stored.ids == ids) return;
    }

    const QString gid = configuration.createGid();
    for (int i = 0; i < appendUnreads_.size(); ++i) {
        UnreadObj& obj = appendUnreads_[i];
        obj.gid = gid;
        obj.valid = true;
        if (i == 0) {
            obj.ids = ids;
        } else {
            obj.supId = appendUnreads_[i - 1].identifier;
            appendUnreads_[i - 1].subId = obj.identifier;
        }
    }
    configuration.insertUnreadObjs(appendUnreads_);
    appendUnreads_.clear();
    exsitNewUnread_ = true;
}

void UnreadCenter::allocAlert_ZeltaSound() {
    const UnreadCode& code = UnreadCode::shared();
    appendUnreadBegin();
    appendUnreadObj(code.pn_chatmenu());
    appendUnreadObj(code.pn_chatmenu_zelta_review());
    appendUnreadEnd();
}

void UnreadCenter::allocAlert_ChangeSkin() {
    const UnreadCode& code = UnreadCode::shared();
    appendUnreadBegin();
    appendUnreadObj(code.pn_mainpage_gengduo());
    appendUnreadObj(code.pn_gengduo_general());
    appendUnreadObj(code.pn_gengduo_general_skin());
    appendUnreadEnd();
}

void UnreadCenter::allocAlert_AnnmentTeletextLive() {
    appendUnreadBegin();
    appendUnreadObj(UnreadCode::shared().pn_ann_detail_shorthand());
    appendUnreadEnd();
}

int UnreadObj::unreadCount() const {
    return int(UnreadConfiguration::shared()
                   .findAllValidWithAttribute(QStringLiteral("identifier"), identifier)
                   .size());
}

void UnreadObj::read() const {
    UnreadConfiguration& configuration = UnreadConfiguration::shared();
    QString gid;
    bool found = false;
    for (const UnreadObj& stored :
         configuration.findAllValidWithAttribute(QStringLiteral("identifier"), identifier)) {
        if (stored.subId.isEmpty()) {
            gid = stored.gid;
            found = true;
            break;
        }
    }
    if (!found) return;
    for (UnreadObj& stored : configuration.unreads()) {
        if (stored.gid != gid) continue;
        stored.valid = false;
        UnreadCenter::notifyCenter().post(UnreadCenter::kUnreadCountChangedNotification,
                                          QVariant::fromValue(stored));
    }
    configuration.save();
}
