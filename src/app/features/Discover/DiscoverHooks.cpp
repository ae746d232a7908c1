/*
 * Stores lambdas in the function slots of the session, conversation and contacts code, through
 * which that code reaches the discover screens. install() itself opens nothing: each screen is
 * created inside its lambda, at the moment the slot is called.
 */
#include "DiscoverHooks.h"

#include "Discover_VC.h"
#include "IndustryCreate_VC.h"
#include "Logic/PellionActivityLogic.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Conversation/ConversationSeams.h"
#include "PapersViewController.h"
#include "PellionActivityList_VC.h"
#include "RichScan_VC.h"
#include "stores/CD_ApplicationsManager.h"
#include "client/GetData/GetDataHooks.h"

void DiscoverHooks::install() {
    GetDataHooks::update([](GetDataHooks& h) { h.clearDiscoverTag = [] { Discover_VC::clearDiscoverTag(); }; });
    ConversationSeams::update([](ConversationSeams& s) {
        s.openPapers = [](const QString& title) {
            auto* papers = new PapersViewController;
            papers->setTitle(title);
            // The record is looked up when the channel is opened, so the screen gets the
            // application as stored then, not as it stood at start-up.
            papers->setModel(CD_ApplicationsManager::getApplicationByAppId(Discover_VC::kNewspaperAppId));
            BaseViewController::pushViewController(papers, true);
        };
        s.openActivityList = [] { BaseViewController::pushViewController(new PellionActivityList_VC, true); };
        s.openScanner = [] { BaseViewController::pushViewController(new RichScan_VC, true); };
        s.askConversationActivity = [](int limit, ConversationSeams::ActivityAnswer answer) {
            PellionActivityLogic::askConversationActivityWithLimit(
                limit, [answer](bool status, const PellionActivityLogic::Activities& list) {
                    // An empty answer is dropped here; the request to the logic is made either
                    // way.
                    if (answer) answer(status, list);
                });
        };
    });
    ContactORG_View::seams().openIndustryCreate = [] {
        BaseViewController::pushViewController(new IndustryCreate_VC, true);
    };
}
