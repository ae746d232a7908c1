// The tag-logic area of the end-to-end driver: another user's tags as this session's screens
// show them, and the stored tag settings.
//   tags-profile <name>          the person's page as a finger reaches it from his row among the
//                                friends (e2e::openPersonPage); reports the page as it is first
//                                drawn, from the local table alone (the page asks the server for
//                                the person after that)
//   tags-profile-shown           what the person's page on top shows now
//   tags-fetch <uid> <type>      fetches the person's entries of the type as a tag screen does,
//                                answering once they are stored (the way his tag settings come)
//   tags-settings <uid>          the stored tag settings row of the person (no screen shows it)
// Events: tags_profile (sections: the section titles shown; lines: [{kind, tags}], each line of
// chips with its label, "爱好：" and so on, in order); tags_fetched (names); tags_settings (present, hobby, need,
// adept); alert {text} for centre toasts (installed by the own-tags area); error.
#include <QtWidgets/QLabel>

#include "features/Contacts/UserDetail_VC.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "stores/UserTagInfoManager.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "uikit/UITableViewEx.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

template <typename T>
T* tagsTop() {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    return qobject_cast<T*>(nav.topViewController());
}

// Each drawn row of the page that holds tag chips: its label and the chips' titles, in order.
void reportProfile(UserDetail_VC* page) {
    QVariantList lines;
    if (page && page->tableView()) {
        for (platform::TableViewCell* cell : page->tableView()->visibleCells()) {
            QStringList tags;
            for (TagButton* chip : cell->findChildren<TagButton*>())
                if (chip->isVisibleTo(cell) && chip->titleLabel()) tags << chip->titleLabel()->text();
            QString kind;
            for (QLabel* label : cell->contentView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (label->isVisibleTo(cell) && kind.isEmpty()) kind = label->text();
            if (!tags.isEmpty()) lines << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("tags"), tags}};
        }
    }
    emitEvent(QStringLiteral("tags_profile"), {{QStringLiteral("sections"), page ? page->shownSectionTitles() : QStringList()},
                                               {QStringLiteral("lines"), lines}});
}

void openProfile(const QString& name) {
    // As the app's start installs them: the page's tag rows and chips.
    static const bool installed = [] {
        TagHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    // Read before the event loop runs again: the server's answer for the person redraws it.
    if (UserDetail_VC* page = e2e::openPersonPage(name)) reportProfile(page);
}

const e2e::DriverCommand profileCommand(QStringLiteral("tags-profile"), QStringLiteral("tags-profile <name>"),
                                        [](const QString& line) { openProfile(e2e::rest(line, 1)); });

const e2e::DriverCommand profileShownCommand(QStringLiteral("tags-profile-shown"), QStringLiteral("tags-profile-shown"),
                                             [](const QString&) {
                                                 auto* page = tagsTop<UserDetail_VC>();
                                                 if (!page) return emitError(QStringLiteral("no person's page on top"));
                                                 reportProfile(page);
                                             });

// No screen shows another person's tag settings: they are stored by this fetch and read from the
// table by tags-settings.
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

const e2e::DriverCommand settingsCommand(
    QStringLiteral("tags-settings"), QStringLiteral("tags-settings <uid>"), [](const QString& line) {
        const auto row = UserTagInfoManager::shareInstance().getModelByUid(e2e::word(line, 1));
        emitEvent(QStringLiteral("tags_settings"), {{QStringLiteral("present"), row.has_value()},
                                                    {QStringLiteral("hobby"), row && row->bIsHobbyDontDisturb},
                                                    {QStringLiteral("need"), row && row->bIsNeedDontDisturb},
                                                    {QStringLiteral("adept"), row && row->bIsAdeptDontDisturb}});
    });

}  // namespace
