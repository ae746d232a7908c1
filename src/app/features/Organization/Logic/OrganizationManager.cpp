/*
 * Builds the body of an organisation creation request, sends it and reports the outcome as RtData.
 * Both public methods take the user's uid from the session, fill the body through creationBody and
 * hand it to send, which differs for them only in route and loading view. On success send also
 * starts a request for the new organisation's management information, then runs the caller's
 * completion without waiting for that second answer.
 */
#include "OrganizationManager.h"

#include <QtCore/QBuffer>

#include "foundation/RtData.h"
#include "OrganizationNetManage.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/Photo.h"

namespace {

// Encodes the picture in memory at full JPEG quality. An empty result means the encoding failed.
QString jpegBase64(const QImage& image) {
    QImage drawn = image;
    const QSizeF bounded = Photo::uploadSizeFor(image.size());
    // The bound is rounded to whole pixels before the comparison, so a picture already within it
    // is encoded without a needless rescaling.
    if (bounded.toSize() != image.size())
        drawn = image.scaled(bounded.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!drawn.save(&buffer, "JPG", 100)) return {};
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

OrganizationManager& OrganizationManager::shareInstance() {
    static OrganizationManager manager;
    return manager;
}

QVariantMap OrganizationManager::creationBody(const QString& myUid, const QString& name, const QString& higherOrgId,
                                              const QString& introduction, const QString& administrativeId,
                                              const QImage& avatar, const QString& industryId) {
    QVariantMap body;
    const auto put = [&body](const char* key, const QString& value) {
        // Tests for null, not for empty: an empty string still sends its key, with an empty value.
        // A default-constructed QString is null and leaves the key out.
        if (!value.isNull()) body.insert(QLatin1String(key), value);
    };
    put("my_uid", myUid);
    put("industry_id", industryId);
    put("org_name", name);
    put("higher_org_id", higherOrgId);
    put("org_introduction", introduction);
    put("administrative_id", administrativeId);
    if (!avatar.isNull()) {
        const QString encoded = jpegBase64(avatar);
        // The picture and its file name go together or not at all; a failed encoding sends the
        // request without an avatar.
        if (!encoded.isEmpty()) {
            body.insert(QStringLiteral("avatar_img"), encoded);
            body.insert(QStringLiteral("avatar_file_name"), kAvatarFileName);
        }
    }
    return body;
}

void OrganizationManager::createOrg(const QString& name, const QString& higherOrgId, const QString& introduction,
                                    const QString& administrativeId, const QImage& avatar, Completion completion) {
    // Passes no industry id, so the default null value keeps "industry_id" out of the public body.
    send(kPublicRoute,
         creationBody(GetData::data().myUid(), name, higherOrgId, introduction, administrativeId, avatar), false,
         std::move(completion));
}

void OrganizationManager::createIndustryOrg(const QString& name, const QString& higherOrgId,
                                            const QString& introduction, const QString& administrativeId,
                                            const QImage& avatar, const QString& industryId,
                                            Completion completion) {
    // An industry request always names its industry, even an empty one.
    send(kIndustryRoute,
         creationBody(GetData::data().myUid(), name, higherOrgId, introduction, administrativeId, avatar,
                      industryId.isNull() ? QStringLiteral("") : industryId),
         true, std::move(completion));
}

void OrganizationManager::send(const QString& route, const QVariantMap& body, bool withLoadingView,
                               Completion completion) {
    // The creation screen waits for the outcome, a failure's included.
    GetData::data().request(
        route, body, RequestOptions{withLoadingView},
        [completion](const QVariantMap& reply) {
            const RtData result = RtData::dataWithServerData(reply);
            const QString orgId = result.data().toMap().value(QStringLiteral("org_id")).toString();
            // A reply without an "org_id" skips this request, yet the caller is still told the
            // result. The empty callback means nobody waits for the information; it is fetched for
            // the store.
            if (!orgId.isEmpty()) OrganizationNetManage::getOrgManageInfo(orgId, {});
            if (completion) completion(result);
        },
        FailurePolicy::caller([completion](const RequestAnswer& answer) {
            // A failure takes the same completion as a success, so the caller has to look at the
            // result to tell them apart.
            if (completion) completion(answer.rtData());
        }));
}
