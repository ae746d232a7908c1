#include "IndustryWeb_VC.h"

#include "ui/Button.h"

#include <QtCore/QPointer>

#include "Logic/IndustryManager.h"
#include "features/Tag/TagMap_ViewController.h"

IndustryWeb_VC::IndustryWeb_VC(QObject* parent) : BaseWebView_VC(parent) {}

void IndustryWeb_VC::viewDidLoad() {
    BaseWebView_VC::viewDidLoad();
    QPointer<IndustryWeb_VC> self(this);
    IndustryLogic::getIndustryLoginUrl(industryModel_.x_id, [self](const QString& url) {
        if (self) self->setRequestUrl(url);
    });
    if (industryModel_.has_map) {
        const QString industryId = industryModel_.x_id;
        attachRightButtonWithTitle(QStringLiteral("地图"), [self, industryId] {
            if (!self) return;
            auto* map = new TagMap_ViewController;
            map->setIndustryId(industryId);
            map->setTagType(8);
            map->setTagTypes({8});
            pushViewController(map, self->title());
        });
    }
}
