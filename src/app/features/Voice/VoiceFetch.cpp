/*
 * Ties a sound address to its cache file and reads, deletes or downloads that file. Reading,
 * dropping and fetching all derive the path with the same RecordBase call, so a finished download
 * is what the next read finds. One size limit covers both the file read and the download.
 */
#include "features/Voice/VoiceFetch.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include "client/GetData/GetData.h"
#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "foundation/FileDownload.h"

Q_LOGGING_CATEGORY(lcVoiceFetch, "pellion.voice.fetch")

namespace VoiceFetch {

namespace {

QByteArray readVoiceFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Checked before reading, so an oversized file is never loaded into memory; exactly 8 MiB
    // still passes.
    if (f.size() > kMaxVoiceFileBytes) {
        qCWarning(lcVoiceFetch) << "voice file too large, ignored";
        return {};
    }
    return f.readAll();
}

}  // namespace

bool looksLikeVoiceFile(const QByteArray& head) {
    // Bytes 4 to 7 are compared, so a 3GP head needs at least eight bytes.
    return head.startsWith(voicefile::kAmrMagic) || (head.size() >= 8 && head.mid(4, 4) == "ftyp");
}

QByteArray cachedData(const QString& soundUrl) {
    if (soundUrl.isEmpty()) return {};
    QByteArray data = readVoiceFile(RecordBase::getPathByFileName(soundUrl));
    // A missing, empty or oversized cache file gives the same empty result and falls through to
    // the local path.
    if (!data.isEmpty()) return data;
    // A local path is honoured only inside the voice cache: an address from a peer must not
    // make the app read (and later send or play) any other file.
    if (!RecordBase::isInsideCache(soundUrl)) return {};
    return readVoiceFile(soundUrl);
}

void dropCachedFile(const QString& soundUrl) {
    if (soundUrl.isEmpty()) return;
    RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(soundUrl));
}

QPointer<platform::FileDownload> fetch(const QString& soundUrl, bool automatic, std::function<void(bool ok)> done) {
    platform::FileDownload::Options options;
    options.destination = RecordBase::getPathByFileName(soundUrl);
    options.maxBytes = kMaxVoiceFileBytes;
    options.acceptBody = looksLikeVoiceFile;
    if (automatic) options.addressRule = GetData::data().automaticFetchRule();
    return platform::FileDownload::start(QUrl(soundUrl), std::move(options), [done](bool ok, const QString& error) {
        if (!ok) qCInfo(lcVoiceFetch) << "voice download failed:" << error;
        if (done) done(ok);
    });
}

}  // namespace VoiceFetch
