#include "features/Announcement/AnnouncementListActions.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "basescreens/ChatScreenServices.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/Message.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UINotify.h"

namespace AnnouncementListActions {

namespace R = AnnouncementListRules;

void showMenu(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable) {
    AlertView_Choose* menu = AlertView_Choose::alertWithTitle(R::kMenuTitle, R::menuItems(R::memberLevel(loader->orgId())));
    if (!menu) return;
    QPointer<QObject> guard(owner);
    menu->setCallback([guard, loader, redrawTable](const QString& item, AlertView_Base*) {
        if (!guard) return;
        if (item == R::kPublishItem) {
            if (const auto open = AnnouncementScreenSeams::current().openPublish) open(loader->orgId());
        } else if (item == R::kMarkAllReadItem) {
            markAllRead(guard, loader, redrawTable);
        } else if (item == R::kFilterItem) {
            showFilterMenu(guard, loader);
        }
    });
}

void showFilterMenu(QObject* owner, AnnouncementListLoader* loader) {
    AlertView_Choose* menu = AlertView_Choose::alertWithTitle(R::kMenuTitle, R::filterMenuItems());
    if (!menu) return;
    QPointer<QObject> guard(owner);
    menu->setCallback([guard, loader](const QString& item, AlertView_Base*) {
        const int code = R::filterCodeOfItem(item);
        if (!guard || code < 0) return;
        loader->setFilter(code);
        loader->reloadLoaded(R::kScrollBottom);
    });
}

void markAllRead(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable) {
    QPointer<QObject> guard(owner);
    for (const AnnouncementPtr& record : loader->items()) {
        if (record->isRead) continue;
        AnnouncementModel::setAnnouncementReadedWithCallback(record, [guard, redrawTable](AnnouncementPtr) {
            if (guard && redrawTable) redrawTable();
        });
    }
}

void longPress(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record) {
    if (!record) return;
    const MessagePtr message = AnnouncementManager::shareInstance().messageFromAnnounceModel(*record);
    const QStringList items =
        R::longPressItems(int(message->contentType), message->textContent, R::memberLevel(loader->orgId()),
                          record->org_id == record->to_org_id);
    if (items.isEmpty()) return;
    AlertView_Choose* menu = AlertView_Choose::alertWithTitle(record->user_text, items);
    if (!menu) return;
    QPointer<QObject> guard(owner);
    menu->setCallback([guard, loader, record, message](const QString& item, AlertView_Base*) {
        if (!guard) return;
        if (item == R::kCopyItem) {
            QGuiApplication::clipboard()->setText(message->textContent);
        } else if (item == R::kShareItem) {
            if (const auto share = ChatScreenServices::shared().shareMessage) share(message);
        } else if (item == R::kRelayItem) {
            if (const auto relay = ChatScreenServices::shared().relayMessage) relay(message);
        } else if (item == R::kDeleteItem) {
            AlertView_Alert* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), R::kDeleteQuestion);
            if (!ask) return;
            ask->setCallback([guard, loader, record](const QString& answer, AlertView_Base*) {
                if (guard && answer == QStringLiteral("确定")) deleteAnnouncement(guard, loader, record);
            });
        }
    });
}

void deleteAnnouncement(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record) {
    QPointer<QObject> guard(owner);
    AnnouncementManager::shareInstance().deleteAnnouncementByAnnounceId(
        record->org_notice_board_id, [guard, loader](const RtData& r) {
            if (!guard) return;
            if (r.status())
                loader->fullLoad();
            else
                UINotify::notifyBottomWithText(r.msg());
        });
}

void openDetail(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record) {
    const auto open = AnnouncementScreenSeams::current().openDetail;
    if (!open || !record) return;
    QPointer<QObject> guard(owner);
    open(record, [guard, loader] {
        if (guard) loader->reloadLoaded(R::kScrollNone);
    });
}

}  // namespace AnnouncementListActions
