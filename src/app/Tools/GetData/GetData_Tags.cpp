// The tag services: the sixteen operations of each tag kind and the shared settings calls,
// all through one sender. Routes and failure texts come from the kind table (TagKind.h).
#include "Foundation/RtData.h"
#include "Foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "Storage/CD_User_Protocol.h"
#include "Widgets/UINotify.h"

namespace {

const QString kDontDisturbFailText = QStringLiteral("修改免打扰设置失败");
const QString kOnlyVolunteerFailText = QStringLiteral("修改是否只显示志愿者设置失败");
const QString kJoinedVolunteerText = QStringLiteral("加入志愿者成功!");
const QString kQuitVolunteerText = QStringLiteral("退出志愿者成功!");

// A reply with no code, or with one that is not a number, reads as 0, because toLongLong returns 0
// when it cannot convert.
qint64 replyCode(const QVariantMap& reply) { return reply.value(QStringLiteral("code")).toLongLong(); }

}  // namespace

// The reply picks one of three ends: an empty reply runs failure without a message, a success
// hands the "data" value to callback, and a refusal shows a message and then runs failure. Both
// functions may be empty and are tested before each call.
void GetData::hobbyAndIntrestNetBaseBySocket(const QString& route, const QVariantMap& param,
                                             const QString& errorString, GetDataCallback callback,
                                             TagFailure failure) {
    // The lambda keeps its own copies of the text and both functions, so nothing in it refers to
    // this call's parameters once the method has returned.
    requestAnsweredOnce(route, param, false, [errorString, callback, failure](const QVariantMap& reply) {
        if (reply.isEmpty()) {  // no reply within the link's time-out: nothing to show
            if (failure) failure();
            return;
        }
        if (RtData::isSuccessReply(reply)) {
            if (callback) callback(reply.value(QStringLiteral("data")));
            return;
        }
        // The text known for the reply's code comes first; errorString stands in only when that
        // look-up gives an empty text.
        const QString own = ShareMethodsCore::getErrDescByCode(replyCode(reply));
        UINotify::notifyCenterWithText(own.isEmpty() ? errorString : own);
        if (failure) failure();
    });
}

// The HTTP counterpart has no failure function. Whatever isSuccessReply turns down ends in an
// alert with errorString, without a look-up by code, so the caller is not told that the request
// failed.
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
    // A kind and operation without a route end here before anything is sent. Neither callback nor
    // failure runs, so a caller must not wait for one of them in that case.
    if (route.isEmpty()) return;
    hobbyAndIntrestNetBaseBySocket(route, body, TagKinds::failureText(tagType, operation), std::move(callback),
                                   std::move(failure));
}

// Shares its route with setTagOnlyShowVolunteer. The body goes out unchanged and alone tells the
// two settings apart; the methods differ only in the text for a refusal.
void GetData::setTagDontDisturb(const QVariantMap& body, GetDataCallback callback, TagFailure failure) {
    hobbyAndIntrestNetBaseBySocket(kModifyUserTagInfoRoute, body, kDontDisturbFailText, std::move(callback),
                                   std::move(failure));
}

void GetData::setTagOnlyShowVolunteer(const QVariantMap& body, GetDataCallback callback, TagFailure failure) {
    hobbyAndIntrestNetBaseBySocket(kModifyUserTagInfoRoute, body, kOnlyVolunteerFailText, std::move(callback),
                                   std::move(failure));
}

void GetData::setUserIsVolunteer(bool join, std::function<void(const std::shared_ptr<CD_User_Protocol>&)> callback,
                                 TagFailure failure) {
    // Read once and captured by value, so the person built from the reply belongs to the user who
    // sent the request, even if myUid() gives another value by then.
    const QString uid = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), uid}};
    requestAnsweredOnce(join ? kJoinVolunteerRoute : kQuitVolunteerRoute, params, false,
                        [this, join, uid, callback, failure](const QVariantMap& reply) {
                            // Unlike the shared sender, this has no fixed text to fall back on: a
                            // code without a description shows nothing, and failure is then the
                            // only sign of the refusal.
                            if (!RtData::isSuccessReply(reply)) {
                                if (!reply.isEmpty()) {
                                    const QString own = ShareMethodsCore::getErrDescByCode(replyCode(reply));
                                    if (!own.isEmpty()) UINotify::notifyCenterWithText(own);
                                }
                                if (failure) failure();
                                return;
                            }
                            // The person object is built from the reply's data before the alert
                            // and the callback, so the callback receives the result of this reply.
                            const auto person = getUserObjectFromUid(
                                uid, QStringLiteral("0"), reply.value(QStringLiteral("data")).toMap(), true, 1);
                            GetDataHooks::current().showAlertBy(join ? kJoinedVolunteerText : kQuitVolunteerText);
                            if (callback) callback(person);
                        });
}
