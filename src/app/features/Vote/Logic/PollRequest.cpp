/*
 * Carries the requests of the poll logic and turns their outcomes into one RtData answer. ask()
 * sends by route through annrequest, while exportFile() posts over HTTP and hands a successful
 * reply to writeExportFile(), which decodes it into the file cache. Both replace a missing reply
 * with the same time-out answer, so callers need to handle only one kind of result. The refuse
 * functions answer a failed check without sending anything.
 */
#include "PollRequest.h"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <memory>

#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementRequest.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/PNFileCache.h"

Q_LOGGING_CATEGORY(lcPolls, "pellion.polls")

namespace pollrequest {

void ask(const QString& route, const QVariantMap& params, std::function<void(const RtData&)> done) {
    // Both outcomes end in `done`. A failure that carries a reply keeps the server's code and text
    // through answer.rtData(); an empty one becomes the time-out answer.
    annrequest::ask(
        route, params, RequestOptions{true}, [done](const QVariantMap& reply) { done(RtData::dataWithServerData(reply)); },
        FailurePolicy::caller([done](const RequestAnswer& answer) {
            // No reply at all (no link, or none in time) is the poll's own time-out result.
            done(answer.reply().isEmpty() ? RtData::data(QVariant(), kTimeoutCode, kTimeoutText) : answer.rtData());
        }));
}

void refuse(const char* file, const char* function, int line, const QString& detail,
            const Callback& callback) {
    qCWarning(lcPolls).noquote() << QString::asprintf("file:%s, function:%s, line:%d ;", file, function, line) + detail;
    refuseQuietly(callback);
}

void refuseQuietly(const Callback& callback) {
    if (callback) callback(RtData::data(QVariant(), kArgumentErrorCode, kArgumentErrorText));
}

QString writeExportFile(const QString& fileName, const QString& base64) {
    // Trimming serves the test only: a name of blanks is rejected, but any other name is used
    // exactly as it came.
    if (fileName.trimmed().isEmpty() || base64.isEmpty()) return {};
    // Without the abort flag Qt skips characters outside the Base64 alphabet, and a damaged reply
    // would be written as a damaged spreadsheet.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return {};
    if (!PNFileCache::createFileByName(fileName, decoded.decoded)) return {};
    return PNFileCache::getFilePath(fileName);
}

void exportFile(const QString& route, const QVariantMap& params, const QString& base64Key,
                const Callback& callback, const Progress& progress) {
    GetData& session = GetData::data();
    Velaro::requestWithHttp(
        session.strHttpHost(), session.strHttpPort().toInt(), route, params,
        [callback, base64Key](const QVariant& reply) {
            // An invalid QVariant means that no reply came. A valid one may still carry a failed
            // status, which then passes on unchanged.
            RtData r = reply.isValid() ? RtData::dataWithServerData(reply.toMap())
                                       : RtData::data(QVariant(), kTimeoutCode, kTimeoutText);
            if (r.status()) {
                const QVariantMap data = r.data().toMap();
                const QString path = writeExportFile(data.value(QStringLiteral("file_name")).toString(),
                                                     data.value(base64Key).toString());
                if (path.isEmpty()) qCWarning(lcPolls) << "export reply without a file that could be written";
                // From here the data is the path alone; the decoded text and the name from the
                // reply are dropped. A failed write turns the server's success into a failure with
                // code 0.
                r = path.isEmpty() ? RtData::data(QVariant(), 0, kExportFailedText) : RtData::data(path);
            }
            if (callback) callback(r);
        },
        nullptr, progress);
}

}  // namespace pollrequest
