/*
 * Builds the choice menus of an announcement list and carries out what is picked.
 * AnnouncementListRules decides which entries a member gets; the handlers then go to the loader,
 * the announcement manager, or a function other screens have plugged in. Handlers run long after
 * the menu was built, so they hold copies and shared pointers, and answers from requests test a
 * QPointer to the owner before touching the loader. The loader is a plain pointer, so it must live
 * at least as long as the owner.
 */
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

// The entries follow the viewer's level in the loader's organisation at the moment the menu opens.
// Each entry becomes a text and a closure, and nothing runs until one is picked.
void showMenu(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable) {
    QPointer<QObject> guard(owner);
    AlertActions items;
    for (R::MenuItem item : R::menuEntries(R::memberLevel(loader->orgId()))) {
        std::function<void()> handler;
        switch (item) {
            case R::MenuItem::Publish:
                handler = [loader] {
                    // The opener is looked up at the pick, not when the menu is built; without one
                    // the entry does nothing.
                    if (const auto open = AnnouncementScreenSeams::current().openPublish)
                        open(loader->orgId());
                };
                break;
            case R::MenuItem::MarkAllRead:
                handler = [guard, loader, redrawTable] { markAllRead(guard, loader, redrawTable); };
                break;
            case R::MenuItem::Filter:
                handler = [guard, loader] { showFilterMenu(guard, loader); };
                break;
            default:
                break;
        }
        items.append({R::menuItemText(item), handler});
    }
    AlertView_Choose::alertWithTitle(R::kMenuTitle, items, owner);
}

void showFilterMenu(QObject* owner, AnnouncementListLoader* loader) {
    AlertActions items;
    for (const R::FilterChoice& choice : R::filterChoices()) {
        // The code is copied because the handler runs after the loop, when the choice reference is
        // no longer valid.
        const int code = choice.code;
        items.append({choice.text, [loader, code] {
                          // The filter has to be set before the reload, which reads the stored
                          // pages through it.
                          loader->setFilter(code);
                          loader->reloadLoaded(R::kScrollBottom);
                      }});
    }
    AlertView_Choose::alertWithTitle(R::kMenuTitle, items, owner);
}

// Covers the records the loader holds now, not older pages still to be loaded. Each unread record
// is its own request with its own redraw on the answer, so three unread ones can redraw the table
// three times.
void markAllRead(QObject* owner, AnnouncementListLoader* loader, RedrawTable redrawTable) {
    QPointer<QObject> guard(owner);
    for (const AnnouncementPtr& record : loader->items()) {
        if (record->isRead) continue;
        AnnouncementModel::setAnnouncementReadedWithCallback(record, [guard, redrawTable](AnnouncementPtr) {
            if (guard && redrawTable) redrawTable();
        });
    }
}

// The record is first turned into a chat message, so that copy, share and relay work on the same
// object the chat uses. The handlers share that message and keep it alive while the menu is open.
void longPress(QObject* owner, AnnouncementListLoader* loader, const AnnouncementPtr& record) {
    if (!record) return;
    const MessagePtr message =
        AnnouncementManager::shareInstance().messageFromAnnounceModel(*record);
    QPointer<QObject> guard(owner);
    AlertActions items;
    // The last argument is true for a copy whose publishing and receiving organisation are the
    // same; for a copy passed to another organisation the two ids differ.
    for (R::MenuItem item : R::longPressEntries(int(message->contentType), message->textContent,
                                                R::memberLevel(loader->orgId()),
                                                record->org_id == record->to_org_id)) {
        std::function<void()> handler;
        switch (item) {
            case R::MenuItem::Copy:
                handler = [message] {
                    QGuiApplication::clipboard()->setText(message->textContent);
                };
                break;
            case R::MenuItem::Share:
                handler = [message] {
                    if (const auto share = ChatScreenServices::shared().shareMessage)
                        share(message);
                };
                break;
            case R::MenuItem::Relay:
                handler = [message] {
                    if (const auto relay = ChatScreenServices::shared().relayMessage)
                        relay(message);
                };
                break;
            case R::MenuItem::Delete:
                handler = [guard, loader, record] {
                    // The pick only opens a question. The owner is tested after the yes, since the
                    // screen may have closed while the question stood.
                    AlertView_Alert::alertYesAndNoWithTitle(
                        QStringLiteral("温馨提示"), R::kDeleteQuestion, [guard, loader, record] {
                            if (guard) deleteAnnouncement(guard, loader, record);
                        });
                };
                break;
            default:
                break;
        }
        items.append({R::menuItemText(item), handler});
    }
    // A record with no allowed action opens no empty menu.
    if (items.isEmpty()) return;
    AlertView_Choose::alertWithTitle(record->user_text, items, owner);
}

// The row is not removed here: success starts the list again from the first page, and a failure
// leaves it as it is and shows the server's message.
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
    // The id is copied into the return callback, so the row is found again even if the list was
    // rebuilt while the detail was open. Only that record is read anew; the loader falls back to
    // all loaded pages when it is no longer listed or stored.
    open(record, [guard, loader, id = record->org_notice_board_id] {
        if (guard) loader->reloadRecord(id);
    });
}

}  // namespace AnnouncementListActions
