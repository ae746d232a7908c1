// The driver's composer area: announcements published through the screens a person uses (the
// kind chooser, the composer, its confirmations), and what a receiver stored of them.
//
//   compose <kind> <org> <title> <media> [content...]
//       kind: text, picture, voice, video, file or sms. media: "-" for none; a picture file
//       (picture); a WAV file used as the microphone for 2.5 s (voice); "<address>,<picture>"
//       (video, with a main picture); a file (file). Every confirmation is answered "确定",
//       and a "充值" offer is taken.
//   compose-rows <type>    how many copies of that local type the user has stored
//   compose-received <type> every stored copy of that type with its media fetched
//
// Events: annlist_state (the announcement page the app went back to, once published), compose_sid (the video's main picture was uploaded: sid), compose_sent (sha1 of the
// media the request carried), composed (ok, or the alert text), charge_opened (org, type),
// compose_rows (count), compose_received (rows: id, title, url, sha1, video_url, top_pic_url).
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include "basescreens/ShareMethods.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/Announcement/AnnouncementListScreens.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Activity/AlertView_SMSConfirm.h"
#include "features/AnnouncementCompose/Annment_NewAudio_VC.h"
#include "features/AnnouncementCompose/Annment_NewVideo_VC.h"
#include "features/AnnouncementCompose/Annment_New_VC.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "stores/DBDataAccess.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "client/Media/RecordBase.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/DocumentPicker.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNImageCache.h"
#include "uikit/UITextFieldEx.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

constexpr int kTickMs = 50;
constexpr int kGiveUpMs = 20000;
constexpr int kVoiceMs = 2500;

QString sha1(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One compose run, through the controls a person uses: the organisation's announcement page and
// its menu's "发布公告", the kind's tile, the picker's menu (the file dialog answering `media`),
// keys typed into the composer, its "发布", and a finger on "确定" of whatever the screens ask,
// until the composer has gone (published) or a failure is shown.
class ComposeRun : public QObject {
public:
    ComposeRun(QString kind, QString org, QString title, QString media, QString content)
        : kind_(std::move(kind)), org_(std::move(org)), title_(std::move(title)), media_(std::move(media)),
          content_(std::move(content)) {}

    void start() {
        e2e::screenNavigation();
        ShareMethodsSeams::update([](ShareMethodsSeams& s) {
            s.openCharge = [](const QString& id, int type) {
                e2e::emitEvent(QStringLiteral("charge_opened"), {{QStringLiteral("org"), id}, {QStringLiteral("type"), type}});
            };
        });
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
        QTimer::singleShot(kGiveUpMs, this, [this] { finish(false, QStringLiteral("timed out")); });
        static const QHash<QString, QString> kTiles{{"text", "文本"}, {"picture", "图片"}, {"voice", "语音"},
                                                   {"video", "视频"}, {"file", "文件"},   {"sms", "短信"}};
        QPointer<ComposeRun> self(this);
        e2e::openAnnouncementKind(org_, kTiles.value(kind_), [self](bool tapped) {
            if (!self || self->done_) return;
            if (!tapped) return self->finish(false, QStringLiteral("no tile ") + self->kind_);
            self->afterTile();
        });
    }

private:
    Annment_New_VC* composerOnTop() const {
        e2e::screenNavigation().finishTransition();
        return qobject_cast<Annment_New_VC*>(e2e::screenNavigation().topViewController());
    }

    // then() once `ready` holds while this run goes on; the run fails with `missing` when it
    // never does.
    void whenShown(std::function<bool()> ready, std::function<void()> then, const QString& missing) {
        QPointer<ComposeRun> self(this);
        e2e::whenReady([self, ready] { return !self || self->done_ || ready(); },
                       [self, then, missing](bool shown) {
                           if (!self || self->done_) return;
                           if (!shown) return self->finish(false, missing);
                           then();
                       });
    }

    // Once the menu on top offers `item`, the path is what the file dialog it opens will answer,
    // and a finger on the item.
    void pickFromMenu(const QString& item, const QString& path, std::function<void()> then) {
        const auto offered = [item]() -> platform::Button* {
            const auto alerts = AlertView_Manager::shared().alertViews();
            auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
            return menu && menu->isVisible() ? menu->itemButtonWithItem(item) : nullptr;
        };
        whenShown([offered] { return offered() != nullptr; },
                  [offered, path, then] {
                      platform::FilePicker::setNextChoice(path);
                      if (e2e::tapShown(offered())) then();
                  },
                  QStringLiteral("no menu item ") + item);
    }

    // The kind's tile has been tapped: its picker first where it has one, then the composer.
    void afterTile() {
        const auto thenFill = [this] {
            whenShown([this] { return composerOnTop() != nullptr; }, [this] { fill(); }, QStringLiteral("no composer"));
        };
        if (kind_ == QLatin1String("picture"))
            pickFromMenu(QString::fromUtf8(PicturePicker::kAlbumTitle), media_, thenFill);
        else if (kind_ == QLatin1String("file"))
            pickFromMenu(QString::fromUtf8(DocumentPicker::kCloudTitle), media_, thenFill);
        else
            thenFill();
    }

    void fill() {
        composer_ = composerOnTop();
        if (!composer_) return finish(false, QStringLiteral("no composer"));
        e2e::typeKeys(composer_->annBar()->titleView()->internalTextView(), title_);
        e2e::typeKeys(composer_->annBar()->textView()->internalTextView(), content_);
        if (auto* voice = qobject_cast<Annment_NewAudio_VC*>(composer_)) {
            const QString wav = media_;
            platform::AudioDevices::setInputFactory([wav] { return std::make_unique<platform::FileAudioInput>(wav); });
            if (!e2e::tapShown(voice->recordBtn())) return finish(false, QStringLiteral("no record button"));
            // "发布" while recording: stopped, converted, then published.
            QTimer::singleShot(kVoiceMs, this, [this] {
                if (composer_) e2e::tapShown(composer_->navigationItem()->rightItem());
                filled_ = true;
            });
            return;
        }
        if (auto* video = qobject_cast<Annment_NewVideo_VC*>(composer_)) {
            e2e::typeKeys(video->videoTextView(), media_.section(QLatin1Char(','), 0, 0));
            auto* add = video->view()->findChild<platform::Button*>(QStringLiteral("addPic"));
            if (!e2e::tapShown(add)) return finish(false, QStringLiteral("no main picture button"));
            pickFromMenu(QString::fromUtf8(PicturePicker::kAlbumTitle), media_.section(QLatin1Char(','), 1),
                         [this] { waitingSid_ = true; });
            return;
        }
        e2e::tapShown(composer_->navigationItem()->rightItem());
        filled_ = true;
    }

    void tick() {
        if (done_) return;
        if (waitingSid_) {
            auto* video = qobject_cast<Annment_NewVideo_VC*>(composer_);
            if (!video || !video->imgView()) return;
            if (video->imgView()->status() == VoteImageItemView::kUploadFailed) return finish(false, QStringLiteral("upload failed"));
            if (video->imgView()->status() != VoteImageItemView::kUploaded) return;
            e2e::emitEvent(QStringLiteral("compose_sid"), {{QStringLiteral("sid"), video->imgView()->sid()}});
            waitingSid_ = false;
            e2e::tapShown(composer_->navigationItem()->rightItem());
            filled_ = true;
            return;
        }
        if (!filled_) return;
        if (composer_ && !composer_->submitData().annResourceName.isEmpty()) resource_ = composer_->submitData().annResourceName;
        answerAlerts();
        if (!composer_ || !e2e::screenNavigation().viewControllers().contains(composer_.data())) {
            // The app has gone back to the announcement page: what the publisher meets there.
            e2e::screenNavigation().finishTransition();
            QCoreApplication::processEvents();
            e2e::reportAnnouncementList();
            reportSentMedia();
            finish(true, QString());
        }
    }

    void answerAlerts() {
        for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
            if (!a->isVisible() || answered_.contains(a)) continue;
            answered_.insert(a);
            if (auto* edit = qobject_cast<AlertView_EditSMS*>(a)) {
                press(edit, QStringLiteral("确定"));
            } else if (auto* alert = qobject_cast<AlertView_Alert*>(a)) {
                if (alert->sure() == QString::fromUtf8(ShareMethods::kChargeTitle)) {
                    press(alert, alert->sure());
                    return finish(false, alert->message());
                }
                if (alert->sure() == QStringLiteral("确定") && alert->cancel() == QStringLiteral("取消")) {
                    press(alert, alert->sure());
                } else {
                    return finish(false, alert->message());
                }
            }
        }
    }

    // A finger on the alert's button titled `title`.
    static void press(AlertView_Base* alert, const QString& title) { e2e::tapShown(alert->buttonWithTitle(title)); }

    void reportSentMedia() {
        QByteArray sent;
        if (kind_ == QLatin1String("picture"))
            sent = QByteArray::fromBase64(Photo::image2String(PNImageCache::shared().imageFromDisk(resource_)).toLatin1());
        else if (kind_ == QLatin1String("voice"))
            sent = fileBytes(RecordBase::getPathByFileName(resource_));
        else if (kind_ == QLatin1String("file"))
            sent = fileBytes(resource_);
        if (!sent.isEmpty()) e2e::emitEvent(QStringLiteral("compose_sent"), {{QStringLiteral("sha1"), sha1(sent)}});
    }

    void finish(bool ok, const QString& alert) {
        if (done_) return;
        done_ = true;
        timer_.stop();
        e2e::emitEvent(QStringLiteral("composed"), {{QStringLiteral("ok"), ok}, {QStringLiteral("alert"), alert}});
        AlertView_Manager::shared().removeAllAlertViews();
        e2e::screenNavigation().popToRootViewController(false);
        deleteLater();
    }

    QString kind_, org_, title_, media_, content_, resource_;
    QPointer<Annment_New_VC> composer_;
    QTimer timer_;
    QSet<AlertView_Base*> answered_;
    bool filled_ = false;
    bool waitingSid_ = false;
    bool done_ = false;
};

}  // namespace

void e2e::openAnnouncementKind(const QString& orgId, const QString& tile, std::function<void(bool)> then) {
    // As the app's start wires it: the announcement page's "发布公告" opens the kind chooser.
    AnnouncementListScreens::install();
    openAnnouncementPage(orgId, [tile, then](platform::ViewController* page) {
        if (!page || !chooseMenuItem(page, AnnouncementListRules::kPublishItem)) return then(false);
        const auto chooser = [] {
            screenNavigation().finishTransition();
            return qobject_cast<Annment_Sel_VC*>(screenNavigation().topViewController());
        };
        whenReady([chooser] { return chooser() != nullptr; },
                  [chooser, tile, then](bool shown) {
                      Annment_Sel_VC* sel = shown ? chooser() : nullptr;
                      const auto item = sel ? sel->itemWithText(tile) : nullptr;
                      if (!item) {
                          emitError(QStringLiteral("the kind chooser offers no ") + tile);
                          return then(false);
                      }
                      then(tapShown(item->roundButton()));
                  });
    });
}

namespace {

const e2e::DriverCommand kCompose(
    QStringLiteral("compose"), QStringLiteral("compose <kind> <org> <title> <media> [content...]"),
    [](const QString& line) {
        const QString media = e2e::word(line, 4);
        if (media.isEmpty()) return e2e::emitError(QStringLiteral("compose needs four arguments"));
        auto* run = new ComposeRun(e2e::word(line, 1), e2e::word(line, 2), e2e::word(line, 3),
                                   media == QLatin1String("-") ? QString() : media, e2e::rest(line, 5));
        run->start();
    });

QVariantList storedRows(int type, bool ownOnly) {
    QString sql = QStringLiteral("SELECT org_notice_board_id, org_notice_board_title, original_img_url, voice_url, "
                                 "file_url, video_url, top_pic_url, status FROM AnnouncementChat WHERE myuid = ? AND type = ?");
    if (ownOnly) sql += QStringLiteral(" AND user_id = ?");
    QVariantList params{StorageSession::myUid(), type};
    if (ownOnly) params << StorageSession::myUid();
    return DBDataAccess::shareInstance()->ExecuteQueryWithParam(sql, params);
}

const e2e::DriverCommand kComposeRows(QStringLiteral("compose-rows"), QStringLiteral("compose-rows <type>"),
                                      [](const QString& line) {
                                          e2e::emitEvent(QStringLiteral("compose_rows"),
                                                         {{QStringLiteral("count"),
                                                           int(storedRows(e2e::word(line, 1).toInt(), false).size())}});
                                      });

const e2e::DriverCommand kComposeReceived(
    QStringLiteral("compose-received"), QStringLiteral("compose-received <type>"), [](const QString& line) {
        const int type = e2e::word(line, 1).toInt();
        auto rows = std::make_shared<QVariantList>();
        auto pending = std::make_shared<int>(0);
        static QNetworkAccessManager* nam = new QNetworkAccessManager;
        const auto report = [rows] { e2e::emitEvent(QStringLiteral("compose_received"), {{QStringLiteral("rows"), *rows}}); };
        for (const QVariant& r : storedRows(type, false)) {
            const QVariantMap row = r.toMap();
            QString url;
            for (const char* key : {"original_img_url", "voice_url", "file_url"})
                if (url.isEmpty()) url = row.value(QLatin1String(key)).toString();
            QVariantMap out{{QStringLiteral("id"), row.value(QStringLiteral("org_notice_board_id"))},
                            {QStringLiteral("title"), row.value(QStringLiteral("org_notice_board_title"))},
                            {QStringLiteral("url"), url},
                            {QStringLiteral("video_url"), row.value(QStringLiteral("video_url"))},
                            {QStringLiteral("top_pic_url"), row.value(QStringLiteral("top_pic_url"))}};
            const int index = int(rows->size());
            rows->append(out);
            if (!url.startsWith(QLatin1String("http://127.0.0.1:"))) continue;
            ++*pending;
            QNetworkReply* reply = nam->get(QNetworkRequest(QUrl(url)));
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, rows, pending, index, report] {
                QVariantMap m = (*rows)[index].toMap();
                m.insert(QStringLiteral("sha1"), sha1(reply->readAll()));
                (*rows)[index] = m;
                reply->deleteLater();
                if (--*pending == 0) report();
            });
        }
        if (*pending == 0) report();
    });

}  // namespace
