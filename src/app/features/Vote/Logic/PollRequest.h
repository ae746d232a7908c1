#pragma once
// What the vote, score and sign-up logic share: one request by route whose callback runs
// exactly once on the main thread (the reply, or a time-out answer), the answer of a failed
// argument check, the diagnostic line of such a check, and the spreadsheet exports over HTTP
// whose file is written whole into the file cache or not at all.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class RtData;

namespace pollrequest {

using Callback = std::function<void(const RtData&)>;
using Progress = std::function<void(double)>;

// Codes of answers made here rather than by the server.
constexpr qint64 kArgumentErrorCode = -1;
constexpr qint64 kTimeoutCode = -1001;
inline const QString kArgumentErrorText = QStringLiteral("参数错误");
inline const QString kTimeoutText = QStringLiteral("请求超时，请稍后再试");
inline const QString kExportFailedText = QStringLiteral("导出失败，请稍后再试");

// Sends over the push link through the session's request base (loading view); `done` gets the
// reply as an RtData, or the time-out answer once the link's time-out has passed unanswered.
void ask(const QString& route, const QVariantMap& params, std::function<void(const RtData&)> done);

// Writes the check's diagnostic line ("file:%s, function:%s, line:%d ;" and the detail) and
// answers the argument error to the callback, when there is one.
void refuse(const char* file, const char* function, int line, const QString& detail,
            const Callback& callback);
// The same answer without a diagnostic line.
void refuseQuietly(const Callback& callback);

// Posts the export to the session's HTTP host. On success the reply's data holds "file_name"
// and the Base64 text under `base64Key`; the decoded bytes replace the file of that name in
// the file cache in one step and the callback gets the path. Missing or bad Base64, an unsafe
// or missing name or a failed write answer a failure (code 0 keeps a server code; nothing is
// written), never the path of an empty or older file. Progress and callback on the main thread.
void exportFile(const QString& route, const QVariantMap& params, const QString& base64Key,
                const Callback& callback, const Progress& progress);

// The decode-and-write step of an export: the path written, or empty when the text is not
// standard Base64, is empty, or the file could not be written whole.
QString writeExportFile(const QString& fileName, const QString& base64);

}  // namespace pollrequest
