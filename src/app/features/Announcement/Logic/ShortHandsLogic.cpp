/*
 * Builds the parameters of each panel call from the param model, sends them and turns the outcome
 * into an RtData for the caller's callback. Fetch, text post and deletion go through the local
 * `ask`; the picture post is sent over HTTP instead and so brings its own answer to the main
 * thread. Nothing is kept between calls: uid, host, port and token are read from the session as
 * each request is built.
 */
#include "ShortHandsLogic.h"

#include <QtCore/QFileInfo>

#include "AnnouncementRequest.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "stores/CD_MessageManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNImageCache.h"
#include "foundation/Dispatch.h"

namespace {

using namespace PNDictionary;

const QString kTimedOutText = QStringLiteral("请求超时");

// A null value leaves its key out, while an empty but non-null one is still sent: QString() adds
// nothing, QStringLiteral("") adds the key with empty text.
void putText(QVariantMap& p, const char* key, const QString& value) {
    if (!value.isNull()) p.insert(QLatin1String(key), value);
}

// On the link without a loading view; the reply once, or a failure after the time-out.
void ask(const QString& route, const QVariantMap& params, std::function<void(const RtData&)> done) {
    // `done` is copied into both handlers because either may be the one to run; as the request is
    // answered once, the caller hears once.
    annrequest::ask(
        route, params, RequestOptions{}, [done](const QVariantMap& reply) { done(RtData::dataWithServerData(reply)); },
        FailurePolicy::caller([done](const RequestAnswer& answer) {
            // An empty reply means nothing came back, so the time-out text with code 0 stands in
            // for it. A refusal by the server keeps its own code and text.
            done(answer.reply().isEmpty() ? RtData::data(QVariant(), 0, kTimedOutText) : answer.rtData());
        }));
}

}  // namespace

ShortHandsItem ShortHandsItem::fromDictionary(const QVariantMap& d) {
    ShortHandsItem item;
    item.msg_id = stringForKey(d, QStringLiteral("msg_id"));
    item.msg_type = intForKey(d, QStringLiteral("msg_type"));
    item.ct = doubleForKey(d, QStringLiteral("ct"));
    item.slice_id = stringForKey(d, QStringLiteral("slice_id"));
    item.slice_info = stringForKey(d, QStringLiteral("slice_info"));
    item.text = stringForKey(d, QStringLiteral("text"));
    item.text_color = stringForKey(d, QStringLiteral("text_color"));
    item.o_url = stringForKey(d, QStringLiteral("o_url"));
    item.file_name = stringForKey(d, QStringLiteral("file_name"));
    item.my_uid = stringForKey(d, QStringLiteral("my_uid"));
    // Has to follow the lines that fill msg_type and text, since the content type is worked out
    // from both.
    item.content_type = CD_ShortHandsManager::contentTypeOf(item.msg_type, &item.text);
    return item;
}

QVariantMap ShortHandsLogic::listParams(const ShortHandsParamModel& p) {
    // Only type 1 asks for older items; any other value, the default 0 included, asks for newer
    // ones.
    QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()},
                       {QStringLiteral("type"), p.type == 1 ? QStringLiteral("history") : QStringLiteral("new")}};
    putText(params, "org_id", p.orgId);
    putText(params, "org_notice_id", p.annId);
    // Tests whether a time was given, not its value, so a ct of 0 is still sent. The same holds
    // for an empty slice_info below.
    if (p.ct) params.insert(QStringLiteral("ct"), *p.ct);
    if (p.slice_info) params.insert(QStringLiteral("slice_info"), *p.slice_info);
    return params;
}

QVariantMap ShortHandsLogic::postParams(const ShortHandsParamModel& p) {
    QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    putText(params, "org_id", p.orgId);
    // The names and the level come from the local stores. Whatever is not found there is left out
    // and the post still goes ahead: a member without a user sends org_remark and org_user_level
    // but no nickname.
    if (!p.orgId.isEmpty()) {
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(p.orgId))
            params.insert(QStringLiteral("org_name"), org->org_name());
        if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), p.orgId)) {
            if (const auto user = member->user()) params.insert(QStringLiteral("nickname"), user->nickname());
            params.insert(QStringLiteral("org_remark"), member->org_remark());
            params.insert(QStringLiteral("org_user_level"), member->org_user_level());
        }
    }
    putText(params, "org_notice_id", p.annId);
    putText(params, "text", p.text);
    putText(params, "text_color", p.textColor);
    return params;
}

void ShortHandsLogic::getShortHandsListBy(const ShortHandsParamModel& p, ListCallback callback) {
    ask(kListRoute, listParams(p), [callback = std::move(callback)](const RtData& result) {
        QList<ShortHandsItem> items;
        // A failed fetch passes its result on unchanged, with an empty list.
        if (!result.status()) {
            if (callback) callback(result, items);
            return;
        }
        const QVariantMap data = result.data().toMap();
        // Entries that are not maps are skipped, so the count can be lower than the reply's: three
        // entries with one plain string among them give two items.
        for (const QVariant& entry : data.value(QStringLiteral("shorthands")).toList())
            if (entry.typeId() == QMetaType::QVariantMap) items << ShortHandsItem::fromDictionary(entry.toMap());
        // The flag travels on the last item, so an empty page carries none. Without the key hasOld
        // stays unset, which differs from false.
        if (!items.isEmpty() && data.contains(QStringLiteral("has_old")))
            items.last().hasOld = boolForKey(data, QStringLiteral("has_old"));
        // The result is const here; the copy keeps its status while its data, the raw reply, gives
        // way to the item count.
        RtData out = result;
        out.setData(int(items.size()));
        if (callback) callback(out, items);
    });
}

void ShortHandsLogic::sendTextShortHandsBy(const ShortHandsParamModel& p, Callback callback) {
    ask(kTextRoute, postParams(p), std::move(callback));
}

void ShortHandsLogic::sendPicShortHandsBy(const ShortHandsParamModel& p, Callback callback) {
    // An empty key and a picture missing from the disk cache both end as a null image and are
    // refused below.
    const QImage image = p.resourceName.isEmpty() ? QImage() : PNImageCache::shared().imageFromDisk(p.resourceName);
    if (image.isNull()) {
        // Posting without the picture would make an empty post.
        platform::runOnMainOrNow([callback, text = kMissingPictureText] {
            if (callback) callback(RtData::data(QVariant(), 0, text));
        });
        return;
    }
    QVariantMap params = postParams(p);
    params.insert(QStringLiteral("msg_content"), Photo::image2String(image));
    params.insert(QStringLiteral("file_name"), p.resourceName);
    GetData& session = GetData::data();
    params.insert(QStringLiteral("token"), session.strHttpToken());
    Velaro::requestWithHttp(session.strHttpHost(), session.strHttpPort().toInt(), kPictureRoute, params,
                            [callback](const QVariant& reply) {
                                // An invalid reply becomes code 0 without a text, unlike the
                                // time-out text `ask` gives.
                                const RtData result = reply.isValid() ? RtData::dataWithServerData(reply.toMap())
                                                                      : RtData::data(QVariant(), 0, QString());
                                // The result is captured by value because this block may run after
                                // the HTTP handler has returned.
                                platform::runOnMainOrNow([callback, result] {
                                    if (callback) callback(result);
                                });
                            });
}

void ShortHandsLogic::deleteShortHandsListBy(const ShortHandsParamModel& p, Callback callback) {
    QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    putText(params, "org_id", p.orgId);
    putText(params, "org_notice_id", p.annId);
    if (p.msgIds) params.insert(QStringLiteral("msg_ids"), QVariant(*p.msgIds));
    // The presence of msgIds picks the route, not its length: an empty list still goes to
    // kRemoveRoute and can't turn into deleting everything.
    ask(p.msgIds ? kRemoveRoute : kRemoveAllRoute, params, std::move(callback));
}
