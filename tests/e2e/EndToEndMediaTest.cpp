// Two app processes exchange every kind of message through the local server: each keeps every
// message once under the server's id, and the media that arrive are the bytes that left (a
// picture as the server keeps it after the sender's send path re-encoded it).
#include <algorithm>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::uidOf;
using e2e::withMsgId;

constexpr int kMediaTestWaitMs = 20000;

QString mediaTestSha1(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray mediaTestRead(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool mediaTestWrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A picture with structure in it (a plain fill would hide a scaling or cropping fault).
QImage mediaTestPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 80, 200));
    g.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(200, 30, 30));
    return image;
}

// One second of 12.2 kbit/s AMR: the magic and fifty frames of 32 bytes.
QByteArray mediaTestAmr() {
    QByteArray amr("#!AMR\n");
    for (int frame = 0; frame < 50; ++frame) {
        amr.append(char(0x3C));
        for (int i = 0; i < 31; ++i) amr.append(char((frame * 31 + i) & 0xFF));
    }
    return amr;
}

QByteArray mediaTestRandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char(generator.bounded(256));
    return bytes;
}

class EndToEndMediaTest : public e2e::EndToEndFixture {
protected:
    // Sends with a media command and answers the server's acceptance.
    static QVariantMap sendMedia(DriverProcess& from, const QString& command) {
        const int before = from.count(QStringLiteral("media_sent"));
        from.command(command);
        const auto sent = from.waitForNth(QStringLiteral("media_sent"), before, kMediaTestWaitMs);
        if (!sent) {
            ADD_FAILURE() << "no answer to " << command.toStdString();
            return {};
        }
        EXPECT_EQ(sent->value(QStringLiteral("state")).toString(), QStringLiteral("sent")) << command.toStdString();
        EXPECT_FALSE(sent->value(QStringLiteral("msg_id")).toString().isEmpty()) << command.toStdString();
        return *sent;
    }
    // The message as the receiver stored it.
    static QVariantMap storedAt(DriverProcess& at, const QString& msgId) {
        at.command(QStringLiteral("media-await ") + msgId);
        const auto stored = at.waitFor(QStringLiteral("media_message"), withMsgId(msgId), kMediaTestWaitMs);
        if (!stored) {
            ADD_FAILURE() << "message " << msgId.toStdString() << " never stored";
            return {};
        }
        return *stored;
    }
    // The event a fetch command answers for that message.
    static QVariantMap fetched(DriverProcess& at, const QString& verb, const QString& event, const QString& msgId) {
        at.command(verb + QLatin1Char(' ') + msgId);
        const auto answer = at.waitFor(event, withMsgId(msgId), kMediaTestWaitMs);
        if (!answer) {
            ADD_FAILURE() << "no " << event.toStdString() << " for " << msgId.toStdString();
            return {};
        }
        EXPECT_TRUE(answer->value(QStringLiteral("ok")).toBool()) << event.toStdString();
        return *answer;
    }
    static QVariantList listOf(DriverProcess& at, const QString& uid) {
        const auto list = at.ask(QStringLiteral("media-list ") + uid, QStringLiteral("media_list"));
        EXPECT_TRUE(list);
        return list ? list->value(QStringLiteral("messages")).toList() : QVariantList();
    }
    // What the server keeps behind one of its media addresses.
    QByteArray serverMedia(const QString& url) const {
        return mediaTestRead(QDir(server.dataDir()).filePath(QStringLiteral("media/") + QUrl(url).fileName()));
    }
    QString fixture(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(mediaTestWrite(path, bytes));
        return path;
    }
    QString pictureFixture(const QString& name, const QImage& image) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir files;
};

TEST_F(EndToEndMediaTest, TwoClientsExchangeEveryKindOnceUnderTheServersIdWithTheSameBytes) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    const QImage picture = mediaTestPicture(640, 480);
    const QByteArray voice = mediaTestAmr();
    const QByteArray file = mediaTestRandomBytes(200 * 1024);

    const QVariantMap text = sendMedia(*a, QStringLiteral("media-text %1 你好，带图的消息").arg(uidOf(2)));
    a->command(QStringLiteral("media-caption 夕阳 西下"));
    const QVariantMap pic = sendMedia(*a, QStringLiteral("media-picture %1 %2").arg(uidOf(2), pictureFixture("photo.png", picture)));
    const QVariantMap reply = sendMedia(*b, QStringLiteral("media-text %1 收到").arg(uidOf(1)));
    b->command(QStringLiteral("media-caption 听听"));
    const QVariantMap amr = sendMedia(*b, QStringLiteral("media-voice %1 %2").arg(uidOf(1), fixture("hello.amr", voice)));
    const QVariantMap doc = sendMedia(*b, QStringLiteral("media-file %1 %2").arg(uidOf(1), fixture("report 1.pdf", file)));
    const QString textId = text.value("msg_id").toString(), picId = pic.value("msg_id").toString();
    const QString replyId = reply.value("msg_id").toString(), amrId = amr.value("msg_id").toString();
    const QString docId = doc.value("msg_id").toString();

    // What each sender offered is what left: the voice and the file byte for byte.
    EXPECT_EQ(amr.value("sent_sha1").toString(), mediaTestSha1(voice));
    EXPECT_EQ(doc.value("sent_sha1").toString(), mediaTestSha1(file));
    EXPECT_EQ(mediaTestSha1(serverMedia(amr.value("sound_url").toString())), mediaTestSha1(voice));
    EXPECT_EQ(mediaTestSha1(serverMedia(doc.value("file_url").toString())), mediaTestSha1(file));

    const QVariantMap gotText = storedAt(*b, textId);
    EXPECT_EQ(gotText.value("kind").toString(), "text");
    EXPECT_EQ(gotText.value("text").toString(), "你好，带图的消息");
    EXPECT_FALSE(gotText.value("mine").toBool());
    EXPECT_EQ(storedAt(*a, replyId).value("text").toString(), "收到");

    // The picture: the full picture B fetches is the server's, whole, in the sent proportions.
    const QVariantMap gotPic = storedAt(*b, picId);
    EXPECT_EQ(gotPic.value("kind").toString(), "picture");
    EXPECT_EQ(gotPic.value("image_url").toString(), pic.value("image_url").toString());
    EXPECT_EQ(gotPic.value("caption").toString(), "夕阳 西下");
    const QByteArray serverPicture = serverMedia(pic.value("image_url").toString());
    const QImage serverImage = QImage::fromData(serverPicture);
    ASSERT_FALSE(serverImage.isNull());
    EXPECT_EQ(serverImage.size(), picture.size());  // within the upload bounds: not scaled
    const QVariantMap full = fetched(*b, "media-preview", "media_picture", picId);
    EXPECT_EQ(full.value("sha1").toString(), mediaTestSha1(serverPicture));
    EXPECT_EQ(QSize(full.value("width").toInt(), full.value("height").toInt()), serverImage.size());

    // The voice and the file A fetches are what B sent.
    const QVariantMap gotAmr = storedAt(*a, amrId);
    EXPECT_EQ(gotAmr.value("kind").toString(), "voice");
    EXPECT_EQ(gotAmr.value("caption").toString(), "听听");
    EXPECT_DOUBLE_EQ(gotAmr.value("audio_length").toDouble(), 1.0);  // fifty frames of 20 ms
    EXPECT_EQ(fetched(*a, "media-fetch-voice", "media_voice", amrId).value("sha1").toString(), mediaTestSha1(voice));
    const QVariantMap gotDoc = storedAt(*a, docId);
    EXPECT_EQ(gotDoc.value("kind").toString(), "file");
    EXPECT_EQ(gotDoc.value("text").toString(), "report 1.pdf");
    EXPECT_FALSE(gotDoc.value("file_downloaded").toBool());
    EXPECT_TRUE(gotDoc.value("caption").toString().isEmpty());  // a caption is used once
    const QVariantMap downloaded = fetched(*a, "media-download", "media_file", docId);
    EXPECT_EQ(downloaded.value("sha1").toString(), mediaTestSha1(file));
    EXPECT_EQ(downloaded.value("state_text").toString(), "点击查看");

    // Each side holds the five messages once, every one under the server's id, its own marked
    // sent, and the media it has on disk are the bytes exchanged.
    const QSet<QString> serverIds{textId, picId, replyId, amrId, docId};
    for (const auto& [side, peer] : {std::pair{a.get(), uidOf(2)}, std::pair{b.get(), uidOf(1)}}) {
        const QVariantList stored = listOf(*side, peer);
        QStringList ids;
        for (const QVariant& v : stored) {
            const QVariantMap m = v.toMap();
            ids << m.value("msg_id").toString();
            EXPECT_EQ(m.value("state").toString(), "sent") << m.value("msg_id").toString().toStdString();
        }
        EXPECT_EQ(ids.size(), 5) << ids.join(',').toStdString();
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), serverIds) << ids.join(',').toStdString();
    }
    const auto expectLocalBytes = [](DriverProcess& side, const QString& peer, const QMap<QString, QString>& sha1ById) {
        for (const QVariant& v : listOf(side, peer)) {
            const QString id = v.toMap().value("msg_id").toString();
            if (sha1ById.contains(id)) {
                EXPECT_EQ(v.toMap().value("local_sha1").toString(), sha1ById[id]) << id.toStdString();
            }
        }
    };
    expectLocalBytes(*a, uidOf(2), {{amrId, mediaTestSha1(voice)}, {docId, mediaTestSha1(file)}});
    expectLocalBytes(*b, uidOf(1), {{picId, mediaTestSha1(serverPicture)}, {amrId, mediaTestSha1(voice)},
                                    {docId, mediaTestSha1(file)}});
}

TEST_F(EndToEndMediaTest, ALargePictureShowsItsThumbnailAndPreviewAndABigFileDownloadsWithProgress) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    const QByteArray file = mediaTestRandomBytes(5 * 1024 * 1024);
    const QVariantMap pic = sendMedia(
        *a, QStringLiteral("media-picture %1 %2").arg(uidOf(2), pictureFixture("big.jpg", mediaTestPicture(3000, 2000))));
    EXPECT_EQ(pic.value("width").toInt(), 3000);
    const QVariantMap doc = sendMedia(*a, QStringLiteral("media-file %1 %2").arg(uidOf(2), fixture("data.bin", file)));
    const QString picId = pic.value("msg_id").toString(), docId = doc.value("msg_id").toString();
    storedAt(*b, picId);
    storedAt(*b, docId);

    // The thumbnail the bubble shows: the server's small copy, in the picture's proportions.
    const QByteArray serverThumb = serverMedia(pic.value("thumbnail_image_url").toString());
    const QVariantMap thumb = fetched(*b, "media-thumbnail", "media_thumbnail", picId);
    EXPECT_EQ(thumb.value("sha1").toString(), mediaTestSha1(serverThumb));
    const int thumbW = thumb.value("width").toInt(), thumbH = thumb.value("height").toInt();
    EXPECT_GT(thumbW, 0);
    EXPECT_LE(std::max(thumbW, thumbH), 200);
    EXPECT_NEAR(double(thumbW) / thumbH, 1.5, 0.02);

    // The preview loads the full picture: bigger than the thumbnail, the server's bytes.
    const QByteArray serverPicture = serverMedia(pic.value("image_url").toString());
    const QVariantMap full = fetched(*b, "media-preview", "media_picture", picId);
    EXPECT_EQ(full.value("sha1").toString(), mediaTestSha1(serverPicture));
    EXPECT_EQ(QSize(full.value("width").toInt(), full.value("height").toInt()), QImage::fromData(serverPicture).size());
    // The send path fits a picture within 900 x 1200 before it leaves.
    EXPECT_EQ(QSize(full.value("width").toInt(), full.value("height").toInt()), QSize(900, 600));

    // The file: progress reported along the way (how many reports depends on how the bytes
    // happen to arrive), then the whole file in B's cache.
    const QVariantMap downloaded = fetched(*b, "media-download", "media_file", docId);
    EXPECT_EQ(downloaded.value("size").toLongLong(), file.size());
    EXPECT_EQ(downloaded.value("sha1").toString(), mediaTestSha1(file));
    QList<qint64> received;
    for (const QVariantMap& e : b->events) {
        if (e.value("event").toString() != "media_progress" || e.value("msg_id").toString() != docId) continue;
        EXPECT_EQ(e.value("total").toLongLong(), file.size());
        received << e.value("received").toLongLong();
    }
    ASSERT_FALSE(received.isEmpty());
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.last(), file.size());
}

// A picture that could not leave while the link was down goes again once it is back: over the
// link, whole, and held once under the server's id on both sides.
TEST_F(EndToEndMediaTest, APictureThatFailedWithTheLinkDownIsResentOnceItIsBack) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    ASSERT_TRUE(stopServerFor({a.get(), b.get()}));
    a->command(QStringLiteral("media-picture %1 %2").arg(uidOf(2), pictureFixture("late.png", mediaTestPicture(300, 200))));
    const auto failed = a->waitFor(QStringLiteral("media_sent"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->value("state").toString(), "failed");
    const QString localId = failed->value("local_id").toString();

    // Counted before the restart: an app may find the server again by itself before it is asked.
    const int beforeA = a->count(QStringLiteral("connected"));
    const int beforeB = b->count(QStringLiteral("connected"));
    ASSERT_TRUE(server.restart());
    for (auto [d, before] : {std::pair{a.get(), beforeA}, std::pair{b.get(), beforeB}}) {
        d->command(QStringLiteral("foreground"));
        ASSERT_TRUE(d->waitForNth(QStringLiteral("connected"), before, e2e::kStepMs));
    }
    const QVariantMap resent = sendMedia(*a, QStringLiteral("media-resend ") + localId);
    const QString msgId = resent.value("msg_id").toString();
    ASSERT_FALSE(msgId.isEmpty());
    EXPECT_NE(msgId, localId);

    const QByteArray serverPicture = serverMedia(resent.value("image_url").toString());
    EXPECT_EQ(QImage::fromData(serverPicture).size(), QSize(300, 200));
    EXPECT_EQ(storedAt(*b, msgId).value("kind").toString(), "picture");
    EXPECT_EQ(fetched(*b, "media-preview", "media_picture", msgId).value("sha1").toString(),
              mediaTestSha1(serverPicture));
    for (const auto& [side, peer] : {std::pair{a.get(), uidOf(2)}, std::pair{b.get(), uidOf(1)}}) {
        const QVariantList stored = listOf(*side, peer);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].toMap().value("msg_id").toString(), msgId);
        EXPECT_EQ(stored[0].toMap().value("state").toString(), "sent");
    }
}

}  // namespace
