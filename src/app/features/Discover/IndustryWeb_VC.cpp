/*
 * Asks the server for the industry's login address when the view loads and opens it once the reply
 * arrives. The model has to be set before that, since its id and map flag are read in viewDidLoad.
 */
#include "IndustryWeb_VC.h"

#include "foundation/Guard.h"
#include "ui/Button.h"

#include <QtCore/QPointer>

#include "Logic/IndustryManager.h"
#include "features/Tag/TagMap_ViewController.h"
#include "foundation/TagKind.h"

IndustryWeb_VC::IndustryWeb_VC(QObject* parent) : BaseWebView_VC(parent) {}

void IndustryWeb_VC::viewDidLoad() {
    BaseWebView_VC::viewDidLoad();
    IndustryLogic::getIndustryLoginUrl(industryModel_.x_id, platform::guard(this, [this](const QString& url) {
        setRequestUrl(url);
    }));
    if (industryModel_.has_map) {
        // Copied for the button, so a model set later does not change which map opens.
        const QString industryId = industryModel_.x_id;
        attachRightButtonWithTitle(QStringLiteral("地图"), platform::guard(this, [this, industryId] {
            auto* map = new TagMap_ViewController;
            map->setIndustryId(industryId);
            map->setTagType(tagTypeValue(TagType::Industry));
            map->setTagTypes(tagTypeValues({TagType::Industry}));
            pushViewController(map, title());
        }));
    }
}
