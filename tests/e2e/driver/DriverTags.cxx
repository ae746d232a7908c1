// The tag-logic area of the end-to-end driver: another user's tags as this session fetches them
// and as its screens show them from the local table, and the stored tag settings.
//   tags-fetch <uid> <type>      fetches the person's entries of the type (what a profile or tag
//                                map does on opening) and answers once they are stored
//   tags-show <uid> <type>       the personal tag row of the person and type, as drawn now
//   tags-settings <uid>          the stored tag settings row of the person
// Events: tags_fetched (names); tags_shown (title, line); tags_settings (present, hobby, need,
// adept); alert {text} for centre toasts (installed by the own-tags area); error.
#include <QtWidgets/QLabel>

#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/PersonalSetting_TagCell.h"
#include "stores/UserTagInfoManager.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

const e2e::DriverCommand fetchCommand(
    QStringLiteral("tags-fetch"), QStringLiteral("tags-fetch <uid> <type>"), [](const QString& line) {
        HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(e2e::word(line, 2).toLongLong());
        if (!logic) return emitError(QStringLiteral("no tag type ") + e2e::word(line, 2));
        auto calls = std::make_shared<int>(0);
        logic->getTagListBy(e2e::word(line, 1), [calls](const QList<HobbyAndInterestModelBase>& list) {
            if (++*calls < 2) return;  // the first answer is the table's, before the server's
            QStringList names;
            for (const auto& r : list) names << r.strTagName;
            emitEvent(QStringLiteral("tags_fetched"), {{QStringLiteral("names"), names}});
        });
    });

const e2e::DriverCommand showCommand(
    QStringLiteral("tags-show"), QStringLiteral("tags-show <uid> <type>"), [](const QString& line) {
        PersonalSetting_TagCell cell;
        cell.setUid(e2e::word(line, 1), e2e::word(line, 2).toLongLong());
        emitEvent(QStringLiteral("tags_shown"),
                  {{QStringLiteral("title"), cell.titleLbl()->text()}, {QStringLiteral("line"), cell.tagsLbl()->text()}});
    });

const e2e::DriverCommand settingsCommand(
    QStringLiteral("tags-settings"), QStringLiteral("tags-settings <uid>"), [](const QString& line) {
        const auto row = UserTagInfoManager::shareInstance().getModelByUid(e2e::word(line, 1));
        emitEvent(QStringLiteral("tags_settings"), {{QStringLiteral("present"), row.has_value()},
                                                    {QStringLiteral("hobby"), row && row->bIsHobbyDontDisturb},
                                                    {QStringLiteral("need"), row && row->bIsNeedDontDisturb},
                                                    {QStringLiteral("adept"), row && row->bIsAdeptDontDisturb}});
    });

}  // namespace
