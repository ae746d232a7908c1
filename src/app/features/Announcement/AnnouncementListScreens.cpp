#include "features/Announcement/AnnouncementListScreens.h"

#include "basescreens/GroupChatSeams.h"
#include "features/Announcement/AnnmentTeletextLive_VC.h"
#include "features/Announcement/AnnouncementBoard_View.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "stores/AnnouncementModel.h"

namespace AnnouncementListScreens {

void install() {
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.makeAnnouncementBoard = [](int width, const QString& orgId, QWidget* parent) -> QWidget* {
            return AnnouncementBoard_View::makeForChat(width, orgId, parent);
        };
        s.refreshAnnouncementBoard = [](QWidget* board) {
            if (auto* bar = qobject_cast<AnnouncementBoard_View*>(board)) bar->refreshForAppearance();
        };
    });
    // "发布公告" starts with the kind chooser; "图文速记" on a card opens the live notes.
    AnnouncementScreenSeams::update([](AnnouncementScreenSeams& s) {
        s.openPublish = [](const QString& orgId) { Annment_Sel_VC::openForOrganization(orgId); };
        s.openTeletext = [](const std::shared_ptr<AnnouncementModel>& record) {
            if (!record) return;
            auto* live = new AnnmentTeletextLive_VC;
            live->annModel = *record;
            live->isEditMode = false;
            BaseViewController::pushViewController(live, QStringLiteral("图文速记"));
        };
    });
}

}  // namespace AnnouncementListScreens
