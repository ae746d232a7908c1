// Temporary resources: a picture from the image cache or a recording from the voice cache goes
// to the resource host, which answers the id ("sid") later requests name it by.
#include <QtCore/QFile>

#include "foundation/RtData.h"
#include "GetData.h"
#include "PNRequestWithProgress.h"
#include "client/Media/RecordBase.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNImageCache.h"
#include "foundation/Dispatch.h"

namespace {

// The resource as Base64 text, or empty when there is none to send.
QString resourceContent(const QString& fileName, int type) {
    if (fileName.isEmpty()) return {};
    if (type == GetData::kResourceVoice) {
        QFile f(RecordBase::getPathByFileName(fileName));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll().toBase64());
    }
    if (type == GetData::kResourcePicture) {
        // The cache reads the picture upright; the upload form scales and encodes it.
        const QImage image = PNImageCache::shared().imageFromDisk(fileName);
        return image.isNull() ? QString() : Photo::image2String(image);
    }
    return {};
}

}  // namespace

void GetData::uploadResourceByFileName(const QString& fileName, int type,
                                       std::function<void(const RtData&)> callback,
                                       std::function<void(double)> progress) {
    platform::runOnMain([this, fileName, type, callback = std::move(callback), progress = std::move(progress)] {
        const QString content = resourceContent(fileName, type);
        if (content.isEmpty()) return;
        const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                               {QStringLiteral("content"), content},
                               {QStringLiteral("token"), strHttpToken()}};
        // The resource host comes with the bootstrap document, which a returning start may
        // not have yet.
        whenAddressesKnown([this, body, callback, progress](bool known) {
            if (!known) {
                if (progress) progress(1.0);
                if (callback) callback(RtData::data(QVariant(), 0, kNetFailText));
                return;
            }
            auto request = std::make_shared<PNRequestWithProgress>();
            setRequestWithProgress(request);
            request->requestUploadResourceWithHttp(
                resourceHttpHost(), int(resourceHttpPort()), kResourceUploadRoute, body,
                [callback](const QVariant& reply) {
                    RtData result = RtData::dataWithServerData(reply.toMap());
                    const QVariant sid =
                        reply.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("sid"));
                    result.setData(sid.isNull() ? QVariant() : QVariant(sid.toString()));
                    if (callback) platform::runOnMainOrNow([callback, result] { callback(result); });
                },
                progress);
        });
    });
}
