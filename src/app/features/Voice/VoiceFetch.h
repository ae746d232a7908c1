#pragma once
// Finding and fetching the voice file of a message or an announcement by its address. The
// voice cache holds one file per address (RecordBase's name rule); a download counts only when
// a 2xx reply brought a body that starts as a voice file (AMR or a 3GP recording), and it
// reaches the cache by rename, so a failed or refused fetch leaves no file behind and the next
// tap fetches again.
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace platform {
class FileDownload;
}

namespace VoiceFetch {

inline constexpr const char* kDownloadFailedText = "语音下载失败，请重试";
inline constexpr const char* kUnplayableText = "语音文件已损坏，无法播放";
// Voice files are small (five minutes of AMR is under half a megabyte); anything far beyond is
// not one.
inline constexpr qint64 kMaxVoiceFileBytes = 8LL * 1024 * 1024;

// Whether the first bytes of a body are those of a voice file: the AMR magic, or a 3GP
// recording's file-type box ("ftyp" at offset 4).
bool looksLikeVoiceFile(const QByteArray& head);

// The voice data of an address: the cache file of the address; else, when the address is a
// path that lies inside the voice cache, that file. Empty when neither holds anything.
QByteArray cachedData(const QString& soundUrl);

// Removes the cache file of an address (a file that turned out not to play).
void dropCachedFile(const QString& soundUrl);

// Fetches the address into its cache file. Automatic fetches (not asked for by a tap) refuse
// loopback, link-local and private addresses other than the configured servers'. `done` runs
// once on the main thread.
QPointer<platform::FileDownload> fetch(const QString& soundUrl, bool automatic, std::function<void(bool ok)> done);

}  // namespace VoiceFetch
