// The tag services: the sixteen operations of each tag kind and the shared settings calls,
// all through one sender. Routes and failure texts come from the kind table (TagKind.h).
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "stores/CD_User_Protocol.h"
#include "uikit/UINotify.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

#include <QtCore/QLoggingCategory>

// Most calls here go through hobbyAndIntrestNetBaseBySocket, which passes on only the "data" part
// of a successful answer and leaves failures to tagRefused. tagRequest finds its route and failure
// text by tag kind and operation, while the settings calls bring fixed ones. Joining as a
// volunteer, the voice entrance and the never-logged-in list call request() directly and unpack
// the answer themselves. In those paths a caller hears either its callback or its failure handler,
// and both may be left empty.
Q_LOGGING_CATEGORY(lcGetDataZelta, "pellion.getdata.zelta")

namespace {

const QString kDontDisturbFailText = QStringLiteral("修改免打扰设置失败");
const QString kOnlyVolunteerFailText = QStringLiteral("修改是否只显示志愿者设置失败");
const QString kJoinedVolunteerText = QStringLiteral("加入志愿者成功!");
const QString kQuitVolunteerText = QStringLiteral("退出志愿者成功!");

// A missing or non-numeric code reads as 0.
qint64 replyCode(const QVariantMap& reply) { return reply.value(QStringLiteral("code")).toLongLong(); }

// A tag request that did not succeed: a refusal shows its code's own text, else `errorString`
// (nothing when both are empty; nothing for no reply), then the caller's `failure`.
FailurePolicy tagRefused(const QString& errorString, GetData::TagFailure failure) {
    // The text and the handler are held by value, because the policy is used long after this call
    // has returned.
    return FailurePolicy::caller([errorString, failure = std::move(failure)](const RequestAnswer& answer) {
        if (const QVariantMap reply = answer.reply(); !reply.isEmpty()) {
            const QString own = ShareMethodsCore::getErrDescByCode(replyCode(reply));
            const QString shown = own.isEmpty() ? errorString : own;
            if (!shown.isEmpty()) UINotify::notifyCenterWithText(shown);  // no empty toast
        }
        // Stands outside the reply test, so a caller that has something to undo hears of a timeout
        // or a lost link as well, though no toast is shown for those.
        if (failure) failure();
    });
}

}  // namespace

// When the reply has no "data", the callback still runs with an invalid QVariant, so callers have
// to accept an empty value.
void GetData::hobbyAndIntrestNetBaseBySocket(const QString& route, const QVariantMap& param,
                                             const QString& errorString, GetDataCallback callback,
                                             TagFailure failure) {
    request(
        route, param, RequestOptions{},
        [callback](const QVariantMap& reply) {
            if (callback) callback(reply.value(QStringLiteral("data")));
        },
        tagRefused(errorString, std::move(failure)));
}

// Differs from the socket call on failure: it shows the given text whatever the reply's code, and
// there is no handler through which the caller would learn of it.
void GetData::hobbyAndIntrestNetBaseByHttp(const QString& route, const QVariantMap& param,
                                           const QString& errorString, GetDataCallback callback) {
    accessApiHttpBase(route, param, [errorString, callback](const QVariant& reply) {
        if (RtData::isSuccessReply(reply)) {
            if (callback) callback(reply.toMap().value(QStringLiteral("data")));
            return;
        }
        GetDataHooks::current().showAlertBy(errorString);
    });
}

void GetData::tagRequest(qint64 tagType, TagOperation operation, const QVariantMap& body,
                         GetDataCallback callback, TagFailure failure) {
    const QString route = TagKinds::route(tagType, operation);
    // A kind and operation without a route send nothing, and neither callback nor failure runs, so
    // a caller must not wait on them for such a pair.
    if (route.isEmpty()) return;
    hobbyAndIntrestNetBaseBySocket(route, body, TagKinds::failureText(tagType, operation), std::move(callback),
                                   std::move(failure));
}

// Uses the same route as setTagOnlyShowVolunteer. The body alone decides which setting changes;
// the two calls differ only in their failure text.
void GetData::setTagDontDisturb(const QVariantMap& body, GetDataCallback callback, TagFailure failure) {
    hobbyAndIntrestNetBaseBySocket(kModifyUserTagInfoRoute, body, kDontDisturbFailText, std::move(callback),
                                   std::move(failure));
}

void GetData::setTagOnlyShowVolunteer(const QVariantMap& body, GetDataCallback callback, TagFailure failure) {
    hobbyAndIntrestNetBaseBySocket(kModifyUserTagInfoRoute, body, kOnlyVolunteerFailText, std::move(callback),
                                   std::move(failure));
}

// The flag picks both the route and the success text. No failure text is given, so a refusal shows
// a toast only if its code has a text of its own.
void GetData::setUserIsVolunteer(bool join, std::function<void(const std::shared_ptr<CD_User_Protocol>&)> callback,
                                 TagFailure failure) {
    const QString uid = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), uid}};
    request(
        join ? kJoinVolunteerRoute : kQuitVolunteerRoute, params, RequestOptions{},
        [this, join, uid, callback](const QVariantMap& reply) {
            // The uid is the one captured when the request was made, so the answer is filed for
            // the user who asked. The person built from it is what the callback receives.
            const auto person =
                getUserObjectFromUid(uid, QStringLiteral("0"), reply.value(QStringLiteral("data")).toMap(), true, 1);
            GetDataHooks::current().showAlertBy(join ? kJoinedVolunteerText : kQuitVolunteerText);
            if (callback) callback(person);
        },
        tagRefused(QString(), std::move(failure)));
}

// The callback runs on both outcomes, so the caller tests the address for being empty. A
// successful reply without an address gives an empty one too.
void GetData::getZeltaVoicePublicEntrance(std::function<void(const QString& url)> callback) {
    setShowLoadingViewForNetAsk(true);
    // A failure is an empty address.
    request(
        kZeltaAuthRoute, {{QStringLiteral("my_uid"), myUid()}}, RequestOptions{true},
        [callback](const QVariantMap& reply) {
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            const QString url = data.value(QStringLiteral("url")).toString();
            const QString token = data.value(QStringLiteral("accessToken")).toString();
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            // Address and token are both replaced on each success, and before the callback, so
            // code started by it reads the new pair.
            defaults.setObject(url, kZeltaPublicUrlKey);
            defaults.synchronize();
            // A secret: kept out of the plain defaults.
            platform::Keychain::shared().setValue(kZeltaPublicTokenKey, token);
            if (callback) callback(url);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) {
            if (callback) callback(QString());
        }));
}

void GetData::checkUserIsBanned(std::function<void(bool banned)> callback, TagFailure failure) {
    const QString me = myUid();
    // No failure text of its own: a code without a text shows nothing.
    hobbyAndIntrestNetBaseBySocket(
        kZeltaBannedRoute, {{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), me}}, QString(),
        [callback](const QVariant& data) {
            // The "data" value is itself the flag: 1 gives true, and a missing value gives false.
            // A failed request never reaches this line, so an unknown state is reported through
            // failure and not as "not banned".
            if (callback) callback(data.toBool());
        },
        std::move(failure));
}

void GetData::getOrgNeverLoginUids(const QString& orgId, std::function<void(const QStringList& uids)> callback,
                                   TagFailure failure) {
    setShowLoadingViewForNetAsk(true);
    request(
        kNeverLoginRoute, {{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_id"), orgId}}, RequestOptions{true},
        [callback](const QVariantMap& reply) {
            QStringList uids;
            for (const QVariant& entry : reply.value(QStringLiteral("data")).toList()) {
                const QVariant uid = entry.toMap().value(QStringLiteral("uid"));
                // Entries without a uid are skipped, while order and duplicates are kept: uids 7,
                // none, 7 give the list "7", "7". A reply without a list gives an empty one, which
                // still counts as success.
                if (uid.isValid()) uids << uid.toString();
            }
            if (callback) callback(uids);
        },
        FailurePolicy::caller([failure](const RequestAnswer&) {
            // Only logged, with no toast, so telling the user is left to the caller's failure
            // handler.
            qCInfo(lcGetDataZelta) << "获取未登陆过的人员列表失败";
            if (failure) failure();
        }));
}
