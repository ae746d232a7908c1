#pragma once
// The two requests that create an organisation: in the public scope, or inside an industry.
// A successful reply asks for the new organisation's management information (which stores it)
// before the caller hears; the completion runs exactly once on the main thread, a time-out
// being a failed result.
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <functional>

class RtData;

class OrganizationManager {
public:
    using Completion = std::function<void(const RtData&)>;
    static inline const QString kPublicRoute = QStringLiteral("api.orgHandler.create_org");
    static inline const QString kIndustryRoute = QStringLiteral("api.industryHandler.create_org");
    static inline const QString kAvatarFileName = QStringLiteral("i.jpg");

    static OrganizationManager& shareInstance();

    // The request body: a null value leaves its key out ("higher_org_id" is sent as given);
    // an avatar goes as a quality-1.0 JPEG in Base64 with "avatar_file_name" "i.jpg", drawn
    // no larger than an uploaded picture may be. A null industry id: the public body.
    static QVariantMap creationBody(const QString& myUid, const QString& name, const QString& higherOrgId,
                                    const QString& introduction, const QString& administrativeId,
                                    const QImage& avatar, const QString& industryId = {});

    void createOrg(const QString& name, const QString& higherOrgId, const QString& introduction,
                   const QString& administrativeId, const QImage& avatar, Completion completion);
    void createIndustryOrg(const QString& name, const QString& higherOrgId, const QString& introduction,
                           const QString& administrativeId, const QImage& avatar, const QString& industryId,
                           Completion completion);

private:
    OrganizationManager() = default;
    void send(const QString& route, const QVariantMap& body, bool withLoadingView, Completion completion);
};
