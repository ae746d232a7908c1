#pragma once
// Media for the video tests, made with the ffmpeg command into a temporary folder that lives
// as long as the test program: a 10 s H.264/AAC MP4 (small picture, quick to make), a 2 s one,
// a truncated copy, a copy whose coded data is noise (it opens, but nothing decodes), an HTML
// page under a video's name, a picture too wide to play, a stream whose pictures grow too wide
// midway, and the seed list of the local server's system videos.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace videotest {

inline bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

inline bool runFfmpeg(const QStringList& args, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

// An H.264/AAC MP4 of `seconds` with the index at the front (it plays while it downloads).
inline bool makeClip(const QString& path, int seconds, const QString& size = QStringLiteral("320x180"),
                     int rate = 25) {
    const QString d = QString::number(seconds);
    return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(d),
                      "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(d),
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac",
                      "-shortest", "-movflags", "+faststart", path});
}

struct Media {
    QTemporaryDir dir;
    QString clip10, clip2, truncated, undecodable, html, tooWide, widensMidway;
    bool ok = false;
    QString error;

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    Media() {
        if (!haveFfmpeg()) {
            error = QStringLiteral("ffmpeg not installed");
            return;
        }
        clip10 = path("clip10.mp4");
        clip2 = path("clip2.mp4");
        truncated = path("truncated.mp4");
        undecodable = path("undecodable.mp4");
        html = path("page.mp4");
        tooWide = path("wide.nut");
        if (!makeClip(clip10, 10) || !makeClip(clip2, 2)) {
            error = QStringLiteral("ffmpeg could not make the clips");
            return;
        }
        // The index at the end, cut off: the file cannot be opened.
        const QString tail = path("tail.mp4");
        if (!runFfmpeg({"-i", clip2, "-c", "copy", tail}, &error)) return;
        QFile in(tail);
        if (!in.open(QIODevice::ReadOnly)) return;
        const QByteArray all = in.readAll();
        QFile out(truncated);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(all.left(all.size() / 2));
        out.close();
        // The index first (as made), then every byte of the coded data replaced by noise.
        {
            QFile clip(clip2);
            if (!clip.open(QIODevice::ReadOnly)) return;
            QByteArray bytes = clip.readAll();
            const qsizetype data = bytes.indexOf("mdat");
            if (data < 0) return;
            quint32 x = 2463534242u;
            for (qsizetype i = data + 4; i < bytes.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                bytes[i] = char(x & 0xff);
            }
            QFile noise(undecodable);
            if (!noise.open(QIODevice::WriteOnly)) return;
            noise.write(bytes);
        }
        QFile page(html);
        if (!page.open(QIODevice::WriteOnly)) return;
        page.write("<!DOCTYPE html><html><head><title>404</title></head><body>Not here</body></html>\n");
        page.close();
        if (!runFfmpeg({"-f", "lavfi", "-i", "color=size=9000x16:rate=5:duration=0.4", "-c:v", "rawvideo",
                        "-pix_fmt", "yuv420p", tooWide}, &error))
            return;
        // Motion JPEG pictures one after another, each with its own size: 320 by 180, then
        // three 9000 wide, then 320 by 180 again. The stream opens at the first size.
        widensMidway = path("widens.mjpeg");
        const auto jpegs = [this](const QString& name, const QString& size, int count) {
            return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25").arg(size), "-frames:v",
                              QString::number(count), "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mjpeg", path(name)},
                             &error);
        };
        if (!jpegs("small.mjpeg", "320x180", 10) || !jpegs("wide.mjpeg", "9000x16", 3)) return;
        QFile mixed(widensMidway);
        if (!mixed.open(QIODevice::WriteOnly)) return;
        for (const char* part : {"small.mjpeg", "wide.mjpeg", "small.mjpeg"}) {
            QFile f(path(part));
            if (!f.open(QIODevice::ReadOnly)) return;
            mixed.write(f.readAll());
        }
        mixed.close();
        ok = true;
    }

    // videos.json of a server seed folder: the 10 s clip with a related topic and two
    // advertisements, a closed video, and a live entry at `liveUrl` (when given), oldest first.
    bool writeSeed(const QString& liveUrl, int extraVideos = 0) const {
        QJsonArray list;
        list.append(QJsonObject{{"title", "十秒视频"}, {"content", "测试"}, {"file", "clip10.mp4"},
                                {"relevants", QJsonArray{QJsonObject{{"title", "相关专题"}, {"pic_url", ""},
                                                                     {"target_url", "http://127.0.0.1:9/topic"}}}},
                                {"advertisements", QJsonArray{QJsonObject{{"title", "广告一"}, {"target_url", "http://127.0.0.1:9/ad"}},
                                                              QJsonObject{{"title", "广告二"}, {"target_url", ""}}}}});
        list.append(QJsonObject{{"title", "已关闭"}, {"file", "clip2.mp4"}, {"is_video_close", true}});
        for (int i = 0; i < extraVideos; ++i)
            list.append(QJsonObject{{"title", QStringLiteral("视频%1").arg(i + 1)}, {"file", "clip2.mp4"}});
        if (!liveUrl.isEmpty()) list.append(QJsonObject{{"title", "直播"}, {"video_url", liveUrl}});
        QFile f(path("videos.json"));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(QJsonDocument(list).toJson());
        return true;
    }
};

// Whether something listens on the loopback TCP port (read from the kernel's table, so that
// asking does not take the one connection a `-listen 1` server accepts).
inline bool isListening(quint16 port) {
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray wanted = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + " ";
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() > 3 && (cols[1] + " ").endsWith(wanted) && cols[3] == "0A") return true;
    }
    return false;
}

// A live stream served by ffmpeg itself with `-listen 1`: MPEG-TS over HTTP, or FLV over RTMP.
// The address is free until the server listens on it (isListening).
inline QStringList liveServerArgs(const QString& url, bool rtmp) {
    return {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f",
            "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
            "zerolatency", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", rtmp ? "flv" : "mpegts", "-listen",
            "1", url};
}

// One set for the whole program: making media takes a few seconds.
inline const Media& media() {
    static Media m;
    return m;
}

}  // namespace videotest
