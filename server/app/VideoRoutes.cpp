// System videos: the list newest first, one video's detail with its related entries and
// advertisements, and the media files themselves over HTTP with byte ranges (206), so that a
// player can seek. The videos come from `--seed-videos DIR`: DIR/videos.json lists them, oldest
// first, each with either a file of DIR ("file", served under media/video/) or an address as
// it stands ("video_url", say a live stream), and its flags and texts:
//
//   [{"title": "十秒", "file": "clip.mp4", "relevants": [{"title": "专题", "pic_url": "...",
//     "target_url": "http://..."}], "advertisements": [{"title": "广告", "target_url": ""}]},
//    {"title": "直播", "video_url": "http://127.0.0.1:40000/live.ts"},
//    {"title": "已关闭", "file": "clip.mp4", "is_video_close": true}]
//
// They are read once at start and only read afterwards, so they stay in memory.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <algorithm>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

const QString kVideoListRoute = QStringLiteral("api.orgNoticeHandler.get_system_videos");
const QString kVideoDetailRoute = QStringLiteral("api.orgNoticeHandler.get_system_video_detail");
// Serves both as the registered path and as the middle of the address built in shown(). The file
// name is appended directly, so the closing slash must stay.
const QString kVideoMediaPath = QStringLiteral("media/video/");
// Times are made from the position: video n gets kVideoFirstMt + n * kVideoMtStep, so the first
// has 1700000060000 and the second 1700000120000.
constexpr qint64 kVideoFirstMt = 1'700'000'000'000;
constexpr qint64 kVideoMtStep = 60'000;

const QList<FieldRule>& videoListRules() {
    static const QList<FieldRule> r{{"type", FieldType::Number},
                                    {"last_id", FieldType::Scalar, ServerLimits::kId},
                                    {"ct", FieldType::Number},
                                    {"mt", FieldType::Number}};
    return r;
}

const QList<FieldRule>& videoDetailRules() {
    static const QList<FieldRule> r{{"id", FieldType::Scalar, ServerLimits::kId}};
    return r;
}

// A missing key gives an empty text, and a longer one is cut to max characters without an error.
QString videoText(const QVariantMap& m, const char* key, int max) {
    return m.value(QLatin1String(key)).toString().left(max);
}

// Turns a seeded list into reply entries. An entry without its own "id" gets the prefix and its
// place counted from 1, so the second one under "svr3_" becomes "svr3_2". Entries that bring an id
// are counted too. A missing list gives an empty one.
QVariantList videoEntries(const QVariant& list, const QString& prefix) {
    QVariantList out;
    int n = 0;
    for (const QVariant& v : list.toList()) {
        if (out.size() >= ServerLimits::kVideoMaxEntries) break;
        const QVariantMap m = v.toMap();
        ++n;
        out.append(QVariantMap{
            {QStringLiteral("id"), m.value(QStringLiteral("id"), QStringLiteral("%1%2").arg(prefix).arg(n)).toString().left(ServerLimits::kId)},
            {QStringLiteral("title"), videoText(m, "title", ServerLimits::kVideoTitle)},
            {QStringLiteral("des"), videoText(m, "des", ServerLimits::kVideoTitle)},
            {QStringLiteral("pic_url"), videoText(m, "pic_url", ServerLimits::kAddress)},
            {QStringLiteral("target_url"), videoText(m, "target_url", ServerLimits::kAddress)},
        });
    }
    return out;
}

}  // namespace

struct SeededVideo {
    QVariantMap record;  // as the routes send it, "video_url" filled when asked
    QString file;        // a file of the seed folder, or empty
    QVariantList relevants;
    QVariantList advertisements;
};

// The constructor fills videos_ and nothing changes it afterwards. The other methods rely on that:
// list() holds pointers into it, and the order of the entries stands for their age.
class VideoModule : public ServerModule {
public:
    explicit VideoModule(ServerContext& context) : ServerModule(context) { seed(context.options.seedVideosDir); }

    // Type 1, also taken when the field is absent, gives the first page, and type 2 with a
    // "last_id" gives the page after that video. With sv1 to sv3 seeded the order is sv3, sv2,
    // sv1, so last_id "sv2" is found at index 1, start becomes 2 and the page holds sv1. Type 2
    // without "last_id" starts at the top as well.
    Reply list(const QString& me, const QVariantMap& body) {
        const int type = body.value(QStringLiteral("type"), 1).toInt();
        if (type != 1 && type != 2) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        // Newest first: by "mt", then by position for equal times.
        QList<const SeededVideo*> order;
        // Walking backwards is enough and no sort is needed, because seed() gives each later video
        // a greater "mt".
        for (auto it = videos_.crbegin(); it != videos_.crend(); ++it) order.append(&*it);
        int start = 0;
        const QString lastId = body.value(QStringLiteral("last_id")).toString();
        if (type == 2 && !lastId.isEmpty()) {
            const auto at = std::find_if(order.cbegin(), order.cend(), [&](const SeededVideo* v) {
                return v->record.value(QStringLiteral("id")).toString() == lastId;
            });
            if (at != order.cend()) {
                start = int(at - order.cbegin()) + 1;
            } else {
                // A video this server does not know: the page after its time.
                const double mt = body.value(QStringLiteral("mt")).toDouble();
                while (start < order.size() && order[start]->record.value(QStringLiteral("mt")).toDouble() >= mt) ++start;
            }
        }
        // Past the last video the reply is still ok, with an empty page.
        QVariantList page;
        for (int i = start; i < order.size() && page.size() < ServerLimits::kVideoPage; ++i)
            page.append(shown(*order[i]));
        return ok(page);
    }

    Reply detail(const QString& me, const QVariantMap& body) {
        const QString id = body.value(QStringLiteral("id")).toString();
        for (const SeededVideo& v : videos_) {
            if (v.record.value(QStringLiteral("id")).toString() != id) continue;
            QVariantMap d = shown(v);
            d.insert(QStringLiteral("relevants"), v.relevants);
            d.insert(QStringLiteral("advertisements"), v.advertisements);
            return ok(d);
        }
        return error(ReplyCode::NotFound, QStringLiteral("视频不存在"));
    }

    // A seeded file, whole (200) or the asked byte range (206); 416 for a range outside it.
    HttpResponse media(const QString& name, const HttpRequest& request) const {
        HttpResponse r;
        r.contentType = "text/plain";
        // The name must equal the "file" of a seeded video, so another file lying in the same
        // folder gives 404.
        const auto known = std::find_if(videos_.cbegin(), videos_.cend(), [&](const SeededVideo& v) { return v.file == name; });
        // The empty name needs its own test: videos seeded with an address have an empty file, and
        // the search above would match them.
        if (name.isEmpty() || known == videos_.cend()) {
            r.status = 404;
            return r;
        }
        QFile f(QDir(dir_).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            r.status = 404;
            return r;
        }
        const qint64 size = f.size();
        const QByteArray type = name.endsWith(QLatin1String(".ts")) ? "video/mp2t" : "video/mp4";
        r.contentType = type;
        // Goes out with the whole file too, so a player learns from its first request that it may
        // ask for ranges.
        r.headers.emplaceBack("Accept-Ranges", "bytes");
        const QByteArray range = request.header("range").trimmed();
        // Either number may be missing, but only one range is understood. A header such as
        // "bytes=0-99,200-299" does not match and gets the whole file.
        static const QRegularExpression re(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(range));
        if (range.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
            r.body = f.readAll();
            return r;
        }
        // Both ends are inclusive, so the last byte of a 1000-byte file is 999. For an empty file
        // last is -1, and any well-formed range ends in 416.
        qint64 first = 0, last = size - 1;
        // For 1000 bytes "bytes=-200" gives first = 800 and last = 999. Asking for more than the
        // file holds starts at 0, and "bytes=-0" gives first = 1000, which is refused below.
        if (m.captured(1).isEmpty()) {
            first = std::max<qint64>(0, size - m.captured(2).toLongLong());  // the last N bytes
        } else {
            first = m.captured(1).toLongLong();
            // An end beyond the file is lowered to its last byte: "bytes=900-5000" of 1000 bytes
            // sends 900 to 999.
            if (!m.captured(2).isEmpty()) last = std::min(last, m.captured(2).toLongLong());
        }
        // Catches a start at or after the end of the file, and a reversed range such as
        // "bytes=500-400". The 416 reply names the full size, from which the caller can form a
        // valid range.
        if (first >= size || first > last) {
            r.status = 416;
            r.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
            r.body.clear();
            return r;
        }
        f.seek(first);
        r.status = 206;
        // The +1 is there because last is included: 800 to 999 is 200 bytes.
        r.body = f.read(last - first + 1);
        r.headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                               QByteArray::number(size));
        return r;
    }

    // Compares with "cid" ("svn1"), not with the "id" ("sv1") that the list and detail routes use.
    bool carries(const QString& cid) const {
        return !cid.isEmpty() && std::any_of(videos_.cbegin(), videos_.cend(), [&cid](const SeededVideo& v) {
                   return v.record.value(QStringLiteral("cid")).toString() == cid;
               });
    }

    // The video's own "cmcc_url" goes first; without one the link is the "video_url" as the routes
    // send it, so a file of the folder gets its full media address. An unknown or empty cid gives
    // an empty text.
    QString carrierLink(const QString& cid) const {
        for (const SeededVideo& v : videos_) {
            if (cid.isEmpty() || v.record.value(QStringLiteral("cid")).toString() != cid) continue;
            const QString own = v.record.value(QStringLiteral("cmcc_url")).toString();
            return own.isEmpty() ? shown(v).value(QStringLiteral("video_url")).toString() : own;
        }
        return {};
    }

private:
    // Works on a copy of the record. The seeded watch figure therefore stays the base, and
    // viewings are added to it once per reply instead of piling up: 40 seeded and 3 reported show
    // as 43. An entry that has both a file and a "video_url" is sent with the file's address.
    QVariantMap shown(const SeededVideo& v) const {
        QVariantMap d = v.record;
        // The seeded figure plus every viewing the screens reported since.
        d.insert(QStringLiteral("watch_user_count"),
                 v.record.value(QStringLiteral("watch_user_count")).toLongLong() +
                     videoWatchCount(ctx, v.record.value(QStringLiteral("cid")).toString()));
        if (!v.file.isEmpty()) d.insert(QStringLiteral("video_url"), ctx.httpBase() + kVideoMediaPath + v.file);
        return d;
    }

    // Without a folder, or without a readable videos.json in it, videos_ stays empty and the
    // routes still answer: the list with an empty page, a detail or a file as not found.
    void seed(const QString& dir) {
        if (dir.isEmpty()) return;
        dir_ = dir;
        QFile f(QDir(dir).filePath(QStringLiteral("videos.json")));
        if (!f.open(QIODevice::ReadOnly)) {
            qWarning("seed-videos: no videos.json in the folder");
            return;
        }
        // These characters can stand in an address as they are, which matters because shown()
        // appends the name without encoding it.
        static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
        // At most kVideoSeedBytes are read. Text cut off inside the array no longer parses, and
        // then no video is seeded; a root that is not an array gives none either.
        const QVariantList entries = QJsonDocument::fromJson(f.read(ServerLimits::kVideoSeedBytes)).array().toVariantList();
        for (const QVariant& e : entries) {
            // The file lists the oldest first, so beyond the limit it is the newest entries that
            // are left out.
            if (videos_.size() >= ServerLimits::kVideoMaxSeeded) break;
            const QVariantMap m = e.toMap();
            SeededVideo v;
            const QString file = m.value(QStringLiteral("file")).toString();
            if (!file.isEmpty()) {
                // Only plain names of files in the folder itself, and not larger than one reply.
                const QFileInfo info(QDir(dir).filePath(file));
                // The pattern has no slash, which keeps the name inside the folder. It would
                // accept "..", so names that begin with a dot are refused separately.
                if (!fileName.match(file).hasMatch() || file.startsWith(QLatin1Char('.')) || !info.isFile() ||
                    info.size() > ServerLimits::kVideoMaxFileBytes) {
                    qWarning("seed-videos: a file entry was skipped");
                    continue;
                }
                v.file = file;
            }
            // Counts the videos accepted so far, not the places in the file: if the second of
            // three entries is skipped, the third becomes sv2. Ids therefore shift when an earlier
            // entry is added or removed.
            const int n = int(videos_.size()) + 1;
            const qint64 mt = kVideoFirstMt + qint64(n) * kVideoMtStep;
            // A flag missing from the entry reads as false.
            auto flag = [&m](const char* key) { return m.value(QLatin1String(key)).toBool(); };
            // "id", "cid", "ct" and "mt" come from n and are not taken from the entry. "mt" is in
            // milliseconds and "ct" is the same moment in seconds.
            v.record = QVariantMap{
                {QStringLiteral("id"), QStringLiteral("sv%1").arg(n)},
                {QStringLiteral("cid"), QStringLiteral("svn%1").arg(n)},
                {QStringLiteral("org_id"), m.value(QStringLiteral("org_id"), QStringLiteral("1")).toString().left(ServerLimits::kId)},
                {QStringLiteral("shorthand_panel_id"), videoText(m, "shorthand_panel_id", ServerLimits::kId)},
                {QStringLiteral("title"), videoText(m, "title", ServerLimits::kVideoTitle)},
                {QStringLiteral("content"), videoText(m, "content", ServerLimits::kVideoContent)},
                {QStringLiteral("top_pic_url"), videoText(m, "top_pic_url", ServerLimits::kAddress)},
                {QStringLiteral("org_name"), m.value(QStringLiteral("org_name"), QStringLiteral("佩利恩总部")).toString().left(ServerLimits::kVideoTitle)},
                {QStringLiteral("watch_user_count"), m.value(QStringLiteral("watch_user_count"), 0).toLongLong()},
                {QStringLiteral("is_my_eulogized"), m.value(QStringLiteral("is_my_eulogized"), 0).toLongLong()},
                {QStringLiteral("eulogize_count"), m.value(QStringLiteral("eulogize_count"), 0).toLongLong()},
                {QStringLiteral("ct"), double(mt) / 1000.0},
                {QStringLiteral("mt"), double(mt)},
                {QStringLiteral("is_replay"), flag("is_replay")},
                {QStringLiteral("video_url"), videoText(m, "video_url", ServerLimits::kAddress)},
                {QStringLiteral("is_cmcc"), flag("is_cmcc")},
                {QStringLiteral("cmcc_url"), videoText(m, "cmcc_url", ServerLimits::kAddress)},
                {QStringLiteral("replay_url"), videoText(m, "replay_url", ServerLimits::kAddress)},
                {QStringLiteral("is_video_close"), flag("is_video_close")},
                {QStringLiteral("is_comment_close"), flag("is_comment_close")},
                {QStringLiteral("is_comment_not_display"), flag("is_comment_not_display")},
            };
            // The number in the prefix keeps generated ids apart between videos, and "svr" and
            // "sva" keep them apart between the two lists of one video.
            v.relevants = videoEntries(m.value(QStringLiteral("relevants")), QStringLiteral("svr%1_").arg(n));
            v.advertisements = videoEntries(m.value(QStringLiteral("advertisements")), QStringLiteral("sva%1_").arg(n));
            videos_.append(v);
        }
    }

    // Kept from seed() so that media() can open the files later.
    QString dir_;
    QList<SeededVideo> videos_;
};

// The module seeds itself while it is built, so the videos are in place before a hook or route can
// ask for them. The routes and both context hooks share this one module through the captured
// pointer. The hooks' id is matched against "cid".
void registerVideoRoutes(RouteTable& table, ServerContext& context) {
    auto module = std::make_shared<VideoModule>(context);
    context.isSystemVideo = [module](const QString& id) { return module->carries(id); };
    context.systemVideoLink = [module](const QString& id) { return module->carrierLink(id); };
    table.link(kVideoListRoute, [module](const LinkCall& call) { return module->list(call.me, call.body); });
    table.fields(kVideoListRoute, videoListRules());
    table.link(kVideoDetailRoute, [module](const LinkCall& call) { return module->detail(call.me, call.body); });
    table.fields(kVideoDetailRoute, videoDetailRules());
    table.getWithRequest(kVideoMediaPath, [module](const QString& rest, const HttpRequest& request) {
        return module->media(rest, request);
    });
}

}  // namespace pserver
