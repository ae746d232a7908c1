/*
 * Turns the server's nested application records into rows and reads them back as lists ordered by
 * seq. A save runs on the store thread and walks the tree from the top: each record is matched by
 * id or created, filled, given its level, overlaid with the built-in texts and icons, and then its
 * children follow. The list queries combine two shared conditions, one for the place in the tree
 * and one for being enabled. The enabled condition repeats CD_Application::isEnable in query form,
 * so the two must change together.
 */
#include "CD_ApplicationsManager.h"

#include <QtCore/QHash>

#include "CD_Application.h"
#include "RecordManagerSupport.h"
#include "foundation/TextValue.h"

namespace store = platform::store;
using store::Attr;

const QString CD_ApplicationsManager::kNewspaperTitle = QStringLiteral("组织日报");
const QString CD_ApplicationsManager::kNewspaperDescription =
    QStringLiteral("每日汇集组织要闻与公告，一处读完。");

namespace {

constexpr qint64 kTypeNewspaper = 1;
const QString kTopLevel = QStringLiteral("0");
const QString kSeq = QStringLiteral("seq");

}  // namespace

// Built on the first call and returned by reference afterwards. A type without a row here, such as
// 8, makes fillData leave the entry untouched.
const QHash<qint64, QString>& CD_ApplicationsManager::builtInIcons() {
    static const QHash<qint64, QString> icons{
        {1, QStringLiteral("app_1.png")},
        {2, QStringLiteral("friendMap.png")},
        {3, QStringLiteral("mapAttention.png")},
        {4, QStringLiteral("hobby_insterest_icon.png")},
        {5, QStringLiteral("jiujinjiajiao_icon.png")},
        {6, QStringLiteral("volunteer_icon.png")},
        {7, QStringLiteral("zelntaSound.png")},
        {9, QStringLiteral("zeltaSoundMap.png")},
        {10, QStringLiteral("zeltaSoundWeb.png")},
        {11, QStringLiteral("videoLive.png")},
    };
    return icons;
}

namespace {

// The query form of isEnable: decision 1 matches whatever the default is, decision 0 matches only
// with a default of 1, and decision 2 never matches.
store::Predicate enabled() {
    return Attr(QStringLiteral("user_subscribe_the_aplication_already")) == CD_Application::kSubscribed ||
           (Attr(QStringLiteral("user_subscribe_the_aplication_already")) == CD_Application::kSubscribeUndecided &&
            Attr(QStringLiteral("is_default_subscriptions")) == 1);
}

// Both conditions must hold, so an entry whose pid fits but whose level differs is not listed. An
// empty superNode is read as the parent id "0".
store::Predicate underParent(qint64 level, const QString& superNode) {
    return Attr(QStringLiteral("pid")) == (superNode.isEmpty() ? kTopLevel : superNode) &&
           Attr(QStringLiteral("level")) == level;
}

// Accepts the level as text or as a number and cuts off a fraction, so 2.9 gives 2. Any other kind
// of value, a missing one included, gives 0.
qint64 levelOf(const QVariant& reserve) {
    if (platform::TextValue::isText(reserve)) return platform::TextValue::integerValue(reserve.toString());
    return platform::TextValue::isNumber(reserve) ? qint64(reserve.toDouble()) : 0;
}

// Saves one record and, by recursion, everything below it. With level 0 the record gets 0, its
// "childs" 1 and their "childs" 2. The parent id is not set here from the recursion; the list
// queries rely on the pid stored in each row.
CD_ApplicationsManager::ApplicationPtr saveTree(const QVariantMap& dic, qint64 level) {
    const QString appId = CoreDataModelManagerBase::textOf(dic.value(QStringLiteral("aplication_id")));
    // An empty id skips the lookup, so such a record gets a new row instead of matching another
    // row without an id.
    auto app = appId.isEmpty()
                   ? nullptr
                   : store::findFirstByAttribute<CD_Application>(QStringLiteral("aplication_id"), appId);
    if (!app) {
        app = store::create<CD_Application>();
        // Without a row the whole branch is given up, since the children are reached only further
        // down.
        if (!app) return nullptr;
        // Flags the server leaves out read as 0, in the list queries as in isEnable.
        for (int field : {CD_Application::f_is_default_subscriptions,
                          CD_Application::f_user_subscribe_the_aplication_already,
                          CD_Application::f_is_push_subscriptions, CD_Application::f_is_delete})
            app->setValue(field, qint64(0));
    }
    app->setCoreDataValueWithDictionary(dic);
    // Set after the dictionary is applied, so the depth found by the walk wins over a level in the
    // record.
    app->setLevel(level);
    // Has to follow the dictionary as well, or the server's icon and texts would replace the
    // built-in ones.
    CD_ApplicationsManager::fillData(app);
    // The result of a child is not looked at: a child that could not be created does not stop its
    // siblings or the parent's save.
    for (const QVariantMap& child : RecordManagerSupport::dictionaryEntries(dic.value(QStringLiteral("childs"))))
        saveTree(child, level + 1);
    app->save();
    return app;
}

}  // namespace

CD_ApplicationsManager::ApplicationPtr CD_ApplicationsManager::saveWithDictionary(const QVariantMap& dic,
                                                                                  const QVariant& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ApplicationsManager::ApplicationPtr {
        if (dic.isEmpty()) return nullptr;
        const qint64 level = levelOf(reserve);
        return RecordManagerSupport::saveOnStoreThread<CD_Application>([&] { return saveTree(dic, level); });
    });
}

void CD_ApplicationsManager::fillData(const ApplicationPtr& application) {
    // saveTree calls this while already on the store thread, so onStoreThread has to allow nested
    // calls.
    platform::store::ObjectStore::onStoreThread([&] {
        if (!application) return;
        const qint64 type = application->aplication_type();
        const auto icon = builtInIcons().constFind(type);
        if (icon == builtInIcons().constEnd()) return;
        application->setAplication_icon_url(*icon);
        // Only the newspaper type has its texts replaced; the other built-in types keep their
        // title and description and change just the icon.
        if (type == kTypeNewspaper) {
            application->setAplication_title(kNewspaperTitle);
            application->setApp_description(kNewspaperDescription);
        }
    });
}

CD_ApplicationsManager::ApplicationPtr CD_ApplicationsManager::getApplicationByAppId(const QString& appId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ApplicationsManager::ApplicationPtr {
        return store::findFirstByAttribute<CD_Application>(QStringLiteral("aplication_id"), appId);
    });
}

QList<CD_ApplicationsManager::ApplicationPtr> CD_ApplicationsManager::getEnableAppListByLevel(
    qint64 level, const QString& superNode) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ApplicationsManager::ApplicationPtr> {
        return store::findAllSortedBy<CD_Application>(kSeq, true, underParent(level, superNode) && enabled());
    });
}

QList<CD_ApplicationsManager::ApplicationPtr> CD_ApplicationsManager::getEnableAppList() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ApplicationsManager::ApplicationPtr> {
        return store::findAllSortedBy<CD_Application>(kSeq, true, enabled());
    });
}

QList<CD_ApplicationsManager::ApplicationPtr> CD_ApplicationsManager::getAppListByLevel(
    qint64 level, const QString& superNode) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ApplicationsManager::ApplicationPtr> {
        return store::findAllSortedBy<CD_Application>(kSeq, true, underParent(level, superNode));
    });
}

QList<CD_ApplicationsManager::ApplicationPtr> CD_ApplicationsManager::getAllApplications() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ApplicationsManager::ApplicationPtr> {
        return store::findAllSortedBy<CD_Application>(kSeq, true);
    });
}

QList<CD_ApplicationsManager::ApplicationPtr> CD_ApplicationsManager::getAppListByIsDeleted(bool isDeleted) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ApplicationsManager::ApplicationPtr> {
        // Compares with exactly 0 or 1, which is why saveTree gives new rows a 0 in this flag.
        return store::findAll<CD_Application>(Attr(QStringLiteral("is_delete")) == (isDeleted ? 1 : 0));
    });
}

bool CD_ApplicationsManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_Application>();
        // The deletion counts as done only once the save has gone through, so its result is what
        // the caller gets.
        return store::saveAndWait();
    });
}
