// The driver's media area: one-to-one messages of every kind sent through the app's own
// composers and send operation, what the app stored of a conversation, and a received message's
// media fetched the way its bubble does (the thumbnail through the image cache, the full picture
// through the preview, the voice file through the voice fetch, a file through its file view).
//
//   media-caption <text...>         the caption of the next picture, voice or file
//   media-text <uid> <text...>       a text
//   media-picture <uid> <path>       a picture file, through the picture send screen
//   media-voice <uid> <path>         an AMR file, kept in the voice cache like a recording
//   media-file <uid> <path>          a file, copied into the file cache, through the file screen
//   media-resend <msg_id>            sends a stored failed message again, as its bubble does
//   media-list <uid>                 every stored message of the conversation with uid
//   media-await <msg_id>             the stored message once it is there
//   media-thumbnail <msg_id>         fetches a received picture's thumbnail
//   media-preview <msg_id>           opens the preview of a received picture until it has loaded
//   media-fetch-voice <msg_id>       fetches a received voice message's file
//   media-download <msg_id>          taps a received file's view, confirms, lets it download
//
// Events: media_sending (the provisional id), media_sent (the server's answer), media_list,
// media_message, media_thumbnail, media_picture, media_voice, media_progress, media_file; each
// reports a local file with its path, size and sha1.
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <memory>
#include <utility>

#include "features/Chat/Bubbles/FileShowView.h"
#include "stores/ChatTables.h"
#include "stores/Message.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/PNFileCache.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Picture/SendFile_VC.h"
#include "features/Picture/SendPictureViewController.h"
#include "client/Media/RecordBase.h"
#include "features/Voice/VoiceFetch.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "ui/Window.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

// How often a waiting command looks again, and how long it waits at most.
constexpr int kMediaPollMs = 20;
constexpr int kMediaWaitMs = 15000;

QString mediaKindName(quint64 contentType) {
    switch (contentType) {
    case Message::kContentText: return QStringLiteral("text");
    case Message::kContentPicture: return QStringLiteral("picture");
    case Message::kContentVoice: return QStringLiteral("voice");
    case Message::kContentVideo: return QStringLiteral("video");
    case Message::kContentFile: return QStringLiteral("file");
    default: return QString::number(contentType);
    }
}

QString mediaState(const Message& m) {
    if (m.isFailed) return QStringLiteral("failed");
    return m.isSend ? QStringLiteral("sent") : QStringLiteral("sending");
}

// "path", "size" and "sha1" of a local file; only "path" when there is none.
QVariantMap mediaFileFacts(const QString& path, const QString& prefix = QString()) {
    QVariantMap out{{prefix + QStringLiteral("path"), path}};
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return out;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    out.insert(prefix + QStringLiteral("size"), f.size());
    out.insert(prefix + QStringLiteral("sha1"), QString::fromLatin1(hash.result().toHex()));
    return out;
}

QString existingOrEmpty(const QString& path) { return QFileInfo(path).isFile() ? path : QString(); }

// Where the app keeps a message's media on this device, empty when it has none yet.
QString mediaLocalPath(const Message& m) {
    PNImageCache& images = PNImageCache::shared();
    switch (m.contentType) {
    case Message::kContentPicture: {
        QString path = m.image_url.isEmpty() ? QString() : existingOrEmpty(images.diskPathForKey(m.image_url));
        if (path.isEmpty() && m.isMyMessage) path = existingOrEmpty(images.diskPathForKey(m.textContent));
        return path;
    }
    case Message::kContentVoice: {
        QString path = m.sound_url.isEmpty() ? QString() : existingOrEmpty(RecordBase::getPathByFileName(m.sound_url));
        if (path.isEmpty() && m.isMyMessage) path = existingOrEmpty(RecordBase::getPathByFileName(m.textContent));
        return path;
    }
    case Message::kContentFile: return PNFileCache::existingMessageFile(m);
    default: return QString();
    }
}

QVariantMap mediaMessageFacts(const Message& m) {
    QVariantMap out{{QStringLiteral("msg_id"), m.messageId},
                    {QStringLiteral("seq"), m.messageSeq},
                    {QStringLiteral("conversation"), m.u_org_qun_Id},
                    {QStringLiteral("kind"), mediaKindName(m.contentType)},
                    {QStringLiteral("mine"), m.isMyMessage},
                    {QStringLiteral("state"), mediaState(m)},
                    {QStringLiteral("text"), m.textContent},
                    {QStringLiteral("caption"), m.audioText},
                    {QStringLiteral("image_url"), m.image_url},
                    {QStringLiteral("thumbnail_image_url"), m.thumbnail_image_url},
                    {QStringLiteral("sound_url"), m.sound_url},
                    {QStringLiteral("file_url"), m.file_url},
                    {QStringLiteral("file_downloaded"), m.fileIsDownloaded},
                    {QStringLiteral("audio_length"), m.audio_length}};
    out.insert(mediaFileFacts(mediaLocalPath(m), QStringLiteral("local_")));
    return out;
}

// The media area's state: the messages on their way and the window the bubbles' views need.
class MediaArea {
public:
    static MediaArea& shared() {
        static MediaArea area;
        return area;
    }

    // Reports the message's answer once the session has one. A first send that failed at once
    // has its answer already; a resent message is still marked failed until its answer comes.
    void track(const MessagePtr& m, const QVariantMap& extra = {}, bool resend = false) {
        if (!m) return emitError(QStringLiteral("nothing sent"));
        QVariantMap facts = extra;
        facts.insert(QStringLiteral("local_id"), m->messageId);
        facts.insert(QStringLiteral("kind"), mediaKindName(m->contentType));
        emitEvent(QStringLiteral("media_sending"), facts);
        if (m->isFailed && !resend) return answered(m, facts);
        pending_.insert(m.get(), {m, facts});
    }

    // Calls `then` with the stored message of that id, once it is stored; an error after the wait.
    static void withStored(const QString& id, std::function<void(const MessagePtr&)> then) {
        if (const MessagePtr m = UserChat::getUserMessageByMessageId(id)) return then(m);
        auto* timer = new QTimer;
        auto waited = std::make_shared<int>(0);
        timer->setInterval(kMediaPollMs);
        QObject::connect(timer, &QTimer::timeout, [timer, waited, id, then] {
            const MessagePtr m = UserChat::getUserMessageByMessageId(id);
            *waited += kMediaPollMs;
            if (!m && *waited < kMediaWaitMs) return;
            timer->stop();
            timer->deleteLater();
            if (m) then(m);
            else emitError(QStringLiteral("no stored message ") + id);
        });
        timer->start();
    }

    // The caption the next media message's composer is given; taken once.
    void setCaption(const QString& caption) { caption_ = caption; }
    QString takeCaption() { return std::exchange(caption_, QString()); }

    // The bubbles' views and alerts live on the app's main window.
    QWidget* window() {
        if (!window_) {
            window_ = std::make_unique<platform::Window>();
            window_->resize(375, 667);
            window_->show();
        }
        return window_.get();
    }

private:
    struct Pending {
        MessagePtr message;
        QVariantMap facts;
    };

    MediaArea() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, GetData::kPostMyRefreshMessageToCell, [this](const platform::Notification& n) {
                const MessagePtr m = n.object.value<MessagePtr>();
                const auto found = m ? pending_.find(m.get()) : pending_.end();
                if (found == pending_.end() || !(m->isSend || m->isFailed)) return;
                const Pending p = found.value();
                pending_.erase(found);
                answered(p.message, p.facts);
            });
    }

    static void answered(const MessagePtr& m, QVariantMap facts) {
        facts.insert(QStringLiteral("state"), mediaState(*m));
        facts.insert(QStringLiteral("msg_id"), m->succeedMessageId);
        if (!m->succeedMessageId.isEmpty()) {
            if (const MessagePtr stored = UserChat::getUserMessageByMessageId(m->succeedMessageId))
                facts.insert(mediaMessageFacts(*stored));
        }
        emitEvent(QStringLiteral("media_sent"), facts);
    }

    QHash<const Message*, Pending> pending_;
    std::unique_ptr<platform::Window> window_;
    QString caption_;
};

GetData& mediaSession() { return e2e::session(); }

MessagePtr sendToUser(const QString& uid, quint64 contentType, const QString& textOrName) {
    return mediaSession().sendMessageToServerById(uid, contentType, textOrName, Message::kCommunicateUser);
}

// ---------------------------------------------------------------------------------------------
// Sending

e2e::DriverCommand mediaCaptionCommand(QStringLiteral("media-caption"), QStringLiteral("media-caption <text...>"),
                                       [](const QString& line) { MediaArea::shared().setCaption(e2e::rest(line, 1)); });

e2e::DriverCommand mediaTextCommand(QStringLiteral("media-text"), QStringLiteral("media-text <uid> <text...>"),
                                    [](const QString& line) {
                                        MediaArea::shared().track(sendToUser(e2e::word(line, 1),
                                                                             Message::kContentText, e2e::rest(line, 2)));
                                    });

e2e::DriverCommand mediaPictureCommand(
    QStringLiteral("media-picture"), QStringLiteral("media-picture <uid> <path>"), [](const QString& line) {
        const QString uid = e2e::word(line, 1);
        const QImage picture = Photo::readImage(e2e::rest(line, 2));
        if (picture.isNull()) return emitError(QStringLiteral("not a picture"));
        // The send screen of a chat's bar: it stores the picture and its thumbnail in the image
        // cache under a name of its own and hands the name back to the chat, which sends it.
        SendPictureViewController screen;
        screen.setSendPictureImage(picture);
        screen.setToId(uid);
        screen.setCommunicateType(Message::kCommunicateUser);
        screen.setIsSendAnnouncement(true);
        screen.setSendText(MediaArea::shared().takeCaption());
        QString name;
        screen.setCallback([&name](const QString& stored) { name = stored; });
        screen.send();
        if (name.isEmpty()) return emitError(QStringLiteral("the picture was not stored"));
        MediaArea::shared().track(sendToUser(uid, Message::kContentPicture, name),
                                  {{QStringLiteral("name"), name},
                                   {QStringLiteral("width"), picture.width()},
                                   {QStringLiteral("height"), picture.height()}});
    });

e2e::DriverCommand mediaVoiceCommand(
    QStringLiteral("media-voice"), QStringLiteral("media-voice <uid> <amr path>"), [](const QString& line) {
        const QString uid = e2e::word(line, 1);
        const QString source = e2e::rest(line, 2);
        // Kept in the voice cache under a recording's kind of name, as the recorder leaves it.
        const QString name = QStringLiteral("%1_to_%2_%3.amr").arg(mediaSession().myUid(), uid).arg(platform::nowMs());
        const QString path = RecordBase::getPathByFileName(name);
        QFile::remove(path);
        if (!QFile::copy(source, path)) return emitError(QStringLiteral("voice file not kept"));
        // The recording screen leaves its bar's text as the caption when it sends.
        mediaSession().setAudioOrPictureText(MediaArea::shared().takeCaption());
        MediaArea::shared().track(sendToUser(uid, Message::kContentVoice, name),
                                  mediaFileFacts(path, QStringLiteral("sent_")));
    });

e2e::DriverCommand mediaFileCommand(
    QStringLiteral("media-file"), QStringLiteral("media-file <uid> <path>"), [](const QString& line) {
        const QString uid = e2e::word(line, 1);
        const QString source = e2e::rest(line, 2);
        QFile in(source);
        // The document picker offers the files of the user's file cache.
        if (!in.open(QIODevice::ReadOnly) || !PNFileCache::createFileByName(QFileInfo(source).fileName(), in.readAll()))
            return emitError(QStringLiteral("file not kept in the cache"));
        SendFile_VC screen;
        screen.setFileData(PNFileData::fileDataWithFilePath(PNFileCache::getFilePath(QFileInfo(source).fileName())));
        screen.setText(MediaArea::shared().takeCaption());
        QString path;
        screen.setCallback([&path](const QString& picked) { path = picked; });
        screen.send();
        if (path.isEmpty()) return emitError(QStringLiteral("the file screen refused the file"));
        MediaArea::shared().track(sendToUser(uid, Message::kContentFile, path),
                                  mediaFileFacts(path, QStringLiteral("sent_")));
    });

e2e::DriverCommand mediaResendCommand(
    QStringLiteral("media-resend"), QStringLiteral("media-resend <msg_id>"), [](const QString& line) {
        // The bubble's resend works on the message as the chat page read it from the store.
        const MessagePtr m = UserChat::getUserMessageByMessageId(e2e::word(line, 1));
        if (!m || !m->isFailed) return emitError(QStringLiteral("no failed message ") + e2e::word(line, 1));
        MediaArea::shared().track(m, {}, true);
        mediaSession().resendMessageBy(m);
    });

// ---------------------------------------------------------------------------------------------
// What is stored

e2e::DriverCommand mediaListCommand(QStringLiteral("media-list"), QStringLiteral("media-list <uid>"),
                                    [](const QString& line) {
                                        const QString uid = e2e::word(line, 1);
                                        QVariantList messages;
                                        for (const MessagePtr& m : UserChat::getUserMessagesByFriendUid(uid, {}, 1000))
                                            if (m) messages << mediaMessageFacts(*m);
                                        emitEvent(QStringLiteral("media_list"), {{QStringLiteral("uid"), uid},
                                                                                 {QStringLiteral("messages"), messages}});
                                    });

e2e::DriverCommand mediaAwaitCommand(QStringLiteral("media-await"), QStringLiteral("media-await <msg_id>"),
                                     [](const QString& line) {
                                         MediaArea::withStored(e2e::word(line, 1), [](const MessagePtr& m) {
                                             emitEvent(QStringLiteral("media_message"), mediaMessageFacts(*m));
                                         });
                                     });

// ---------------------------------------------------------------------------------------------
// A received message's media

QVariantMap mediaPictureFacts(const QString& id, const QString& url, const QImage& image, const QString& error) {
    QVariantMap out{{QStringLiteral("msg_id"), id},
                    {QStringLiteral("ok"), !image.isNull() && error.isEmpty()},
                    {QStringLiteral("url"), url},
                    {QStringLiteral("width"), image.width()},
                    {QStringLiteral("height"), image.height()}};
    if (!error.isEmpty()) out.insert(QStringLiteral("error"), error);
    out.insert(mediaFileFacts(existingOrEmpty(PNImageCache::shared().diskPathForKey(url))));
    return out;
}

e2e::DriverCommand mediaThumbnailCommand(
    QStringLiteral("media-thumbnail"), QStringLiteral("media-thumbnail <msg_id>"), [](const QString& line) {
        MediaArea::withStored(e2e::word(line, 1), [](const MessagePtr& m) {
            const QString url = m->thumbnail_image_url;
            const QString id = m->messageId;
            if (const QImage cached = PNImageCache::shared().imageFromCache(url); !cached.isNull())
                return emitEvent(QStringLiteral("media_thumbnail"), mediaPictureFacts(id, url, cached, QString()));
            // The bubble's picture view asks the shared downloader, bound to the view.
            auto* view = new QLabel(MediaArea::shared().window());
            PNImageDownloader::shared().downloadImageForView(view, QUrl(url), [view, id, url](const QImage& image,
                                                                                              const QString& error) {
                emitEvent(QStringLiteral("media_thumbnail"), mediaPictureFacts(id, url, image, error));
                view->deleteLater();
            });
        });
    });

e2e::DriverCommand mediaPreviewCommand(
    QStringLiteral("media-preview"), QStringLiteral("media-preview <msg_id>"), [](const QString& line) {
        MediaArea::withStored(e2e::word(line, 1), [](const MessagePtr& m) {
            MediaArea::shared().window();
            const QString url = m->image_url;
            const QString id = m->messageId;
            QPointer<PicturePreviewView> preview = PicturePreviewView::showPicture(
                PNImageCache::shared().imageFromCache(m->thumbnail_image_url), nullptr, url, {});
            // The preview tells no one when its picture arrived: watch it until it shows the
            // full picture or gave up on it.
            auto* timer = new QTimer;
            auto waited = std::make_shared<int>(0);
            timer->setInterval(kMediaPollMs);
            QObject::connect(timer, &QTimer::timeout, [timer, waited, preview, id, url] {
                *waited += kMediaPollMs;
                const bool loaded = preview && preview->downloaded();
                const bool gaveUp = !preview || (preview->animationFinished() && !preview->indicatorShown());
                if (!loaded && !gaveUp && *waited < kMediaWaitMs) return;
                timer->stop();
                timer->deleteLater();
                const QImage shown = loaded ? preview->shownImage() : QImage();
                emitEvent(QStringLiteral("media_picture"),
                          mediaPictureFacts(id, url, shown, loaded ? QString() : QStringLiteral("not loaded")));
                if (preview) PicturePreviewViewManager::shared().popPicturePreviewView(preview);
            });
            timer->start();
        });
    });

e2e::DriverCommand mediaFetchVoiceCommand(
    QStringLiteral("media-fetch-voice"), QStringLiteral("media-fetch-voice <msg_id>"), [](const QString& line) {
        MediaArea::withStored(e2e::word(line, 1), [](const MessagePtr& m) {
            const QString id = m->messageId;
            const QString url = m->sound_url;
            // What a tap on the voice bubble does when the cache has no file for the address.
            VoiceFetch::fetch(url, false, [id, url](bool ok) {
                QVariantMap facts = mediaFileFacts(existingOrEmpty(RecordBase::getPathByFileName(url)));
                facts.insert(QStringLiteral("msg_id"), id);
                facts.insert(QStringLiteral("ok"), ok);
                emitEvent(QStringLiteral("media_voice"), facts);
            });
        });
    });

e2e::DriverCommand mediaDownloadCommand(
    QStringLiteral("media-download"), QStringLiteral("media-download <msg_id>"), [](const QString& line) {
        MediaArea::withStored(e2e::word(line, 1), [](const MessagePtr& m) {
            // A tap on a file that is here opens it (on the desktop, for most kinds): not here.
            if (const QString here = PNFileCache::existingMessageFile(*m); m->fileIsDownloaded && !here.isEmpty()) {
                QVariantMap facts = mediaFileFacts(here);
                facts.insert(QStringLiteral("msg_id"), m->messageId);
                facts.insert(QStringLiteral("ok"), true);
                facts.insert(QStringLiteral("file_downloaded"), true);
                return emitEvent(QStringLiteral("media_file"), facts);
            }
            auto* view = new FileShowView(m, MediaArea::shared().window());
            view->show();
            const QString id = m->messageId;
            auto lastPercent = std::make_shared<int>(-1);
            QObject::connect(view, &FileShowView::downloadProgressed, [id, lastPercent](qint64 received, qint64 total) {
                const int percent = total > 0 ? int(received * 100 / total) : -1;
                if (percent == *lastPercent) return;
                *lastPercent = percent;
                emitEvent(QStringLiteral("media_progress"), {{QStringLiteral("msg_id"), id},
                                                             {QStringLiteral("received"), received},
                                                             {QStringLiteral("total"), total},
                                                             {QStringLiteral("percent"), percent}});
            });
            QObject::connect(view, &FileShowView::downloadEnded, [view, id](bool ok) {
                QVariantMap facts = mediaFileFacts(ok ? PNFileCache::existingMessageFile(*view->fileMessage()) : QString());
                facts.insert(QStringLiteral("msg_id"), id);
                facts.insert(QStringLiteral("ok"), ok);
                facts.insert(QStringLiteral("state_text"), view->extLbl() ? view->extLbl()->text() : QString());
                facts.insert(QStringLiteral("file_downloaded"), view->fileMessage()->fileIsDownloaded);
                emitEvent(QStringLiteral("media_file"), facts);
                AlertView_Manager::shared().removeAllAlertViews();
                view->deleteLater();
            });
            // The tap asks first; the user agrees.
            if (!e2e::tapControl(view)) return e2e::emitError(QStringLiteral("the file card is not shown"));
            const auto alerts = AlertView_Manager::shared().alertViews();
            auto* question = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
            if (!question || !question->callback()) {
                view->deleteLater();
                return emitError(QStringLiteral("the file view asked nothing"));
            }
            question->callback()(QStringLiteral("确定"), question);
            AlertView_Manager::shared().removeAllAlertViews();
            if (!view->downloading()) emitError(QStringLiteral("the file view did not download"));
        });
    });

}  // namespace
