#include "MainViews/Chat/ChatForwardChooser.h"

#include "Storage/MessageManage_New.h"
#include "Storage/MessageModel_New.h"
#include "Tools/GetData/GetData.h"
#include "Widgets/AlertView_Choose.h"
#include "Widgets/UINotify.h"

namespace {

// Conversation-row categories of the kinds a message can be forwarded to.
constexpr struct {
    int categoryId;
    int communicateType;
} kForwardKinds[] = {{2, Message::kCommunicateUser},
                     {4, Message::kCommunicateOrganization},
                     {8, Message::kCommunicateQun}};

}  // namespace

QList<ChatForwardChooser::Target> ChatForwardChooser::targets() {
    QList<Target> out;
    for (const MessageModel_New& row : MessageManage_New::getAllUndeletedModels()) {
        // The call log shares the one-to-one category but is no conversation.
        if (row.opt_id.isEmpty() || row.reserved == MessageModel_New::kReservedCallLog) continue;
        for (const auto& kind : kForwardKinds) {
            if (row.categoryId != kind.categoryId) continue;
            out.append({row.opt_id, kind.communicateType, row.title.isEmpty() ? row.opt_id : row.title});
            break;
        }
    }
    return out;
}

AlertView_Choose* ChatForwardChooser::show(const MessagePtr& message) {
    if (!message) return nullptr;
    const QList<Target> list = targets();
    if (list.isEmpty()) {
        UINotify::notifyCenterWithText(kNoTarget);
        return nullptr;
    }
    QStringList titles;
    for (const Target& t : list) titles << t.title;
    AlertView_Choose* chooser = AlertView_Choose::alertWithTitle(kTitle, titles);
    // Two conversations may share a title: the pick is taken by its place in the list.
    chooser->setCallback([list, message](const QString&, AlertView_Base* alert) {
        auto* choose = qobject_cast<AlertView_Choose*>(alert);
        const int index = choose ? choose->selectedIdx() : -1;
        if (index < 0 || index >= list.size()) return;
        GetData::data().shareMsgToPellion(message, list[index].id, list[index].communicateType);
    });
    return chooser;
}
