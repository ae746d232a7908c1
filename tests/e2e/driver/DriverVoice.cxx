// Voice messages in the driver: a WAV file stands in for the microphone and a counting speaker
// for the loudspeaker (the platform media layer's own devices), so that a recording goes
// through the real recording screen and its timers, and a received voice plays through its
// chat bubble and the shared voice player.
//   record <name> <wav> <seconds>  opens the friend's chat and taps its bar's voice button,
//                                  taps the recording screen's record button with the WAV as
//                                  the microphone, and after that long its send button: "voice_recorded" (ok, frames) after the conversion,
//                                  "voice_sent" (ok, msg_id, sound_url, audio_length) after
//                                  the server's answer
//   play <uid> <msg_id>            shows the stored message of the chat with uid in a bubble
//                                  and taps it: "played" (ok, or why not: the alert's text;
//                                  samples the speaker got, the length text, the unheard dot
//                                  before and after the tap, whether the voice cache held it
//                                  before the tap and holds it after)
//   heard <msg_id>                 "heard" (found, heard): the stored heard mark
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cmath>
#include <memory>

#include "basescreens/ChatToolbarSeam.h"
#include "foundation/PNNotificationCenter.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/ChatBubbleList.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "features/Chat/UserChatEx_VC.h"
#include "stores/ChatTables.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "features/Voice/RecordAndSendViewController.h"
#include "client/Media/RecordBase.h"
#include "features/Voice/VoiceFetch.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"
#include "TestHelpers.h"

namespace {

using e2e::emitEvent;

// How often a playing bubble is looked at; and how long a tap may take to start sound (a fetch
// from the local server) before the driver calls it failed.
constexpr int kVoicePollMs = 20;
constexpr int kVoiceStartLimitMs = 15000;

void useFakeSpeaker() {
    platform::AudioDevices::setOutputFactory([] { return std::make_unique<platform::CountingAudioOutput>(); });
}

int voiceFrames(const QString& amrPath) { return int(std::lround(GetData::voiceFileDuration(amrPath) / 0.02)); }

// One recording at a time: the screen, and the answer of the send it ends with.
class VoiceRecording : public QObject {
public:
    VoiceRecording(const QString& friendName, const QString& wavPath, double seconds) {
        platform::AudioDevices::setInputFactory(
            [wavPath] { return std::make_unique<platform::FileAudioInput>(wavPath); });
        useFakeSpeaker();
        // As the app's start wires it: the chat bar's voice button opens the recording screen.
        RecordAndSendViewController::installComposer();
        // The friend's chat, and a finger on its bar's voice button: the recording screen comes
        // over the chat, and hands the recording back to it to send.
        UserChatEx_VC* chat = e2e::openFriendChat(friendName);
        auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->messageToolbar()) : nullptr;
        platform::Button* voice = bar ? bar->bottomButtonByType(UIChatToolbarButtonVoice) : nullptr;
        if (!chat || !e2e::tapShown(voice)) {
            failed();
            return;
        }
        e2e::screenNavigation().finishTransition();
        auto* screen = qobject_cast<RecordAndSendViewController*>(e2e::screenNavigation().topViewController());
        if (!screen) {
            e2e::emitError(QStringLiteral("the voice button opened no recording screen"));
            failed();
            return;
        }
        screen_ = screen;
        QObject::connect(screen, &RecordAndSendViewController::conversionFinished, this, [this](bool ok) {
            if (ok && screen_) name_ = screen_->recordName();
            emitEvent(QStringLiteral("voice_recorded"),
                      {{QStringLiteral("ok"), ok},
                       {QStringLiteral("frames"), ok ? voiceFrames(RecordBase::getPathByFileName(name_)) : 0}});
            if (!ok) emitEvent(QStringLiteral("voice_sent"), {{QStringLiteral("ok"), false}});
        });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, GetData::kPostMyRefreshMessageToCell,
            [this](const platform::Notification& n) { sendSettled(n.object.value<MessagePtr>()); });
        if (!e2e::tapShown(screen->recordButton())) {
            failed();
            return;
        }
        sendTimer_ = platform::Timer::schedule(qint64(seconds * 1000), false, [this] {
            // The send button while recording: the recorder stops and the send follows the
            // conversion.
            if (screen_ && screen_->toolbar()) e2e::tapShown(screen_->toolbar()->sendBtn());
        });
    }
    ~VoiceRecording() override {
        if (sendTimer_) sendTimer_->invalidate();
    }

private:
    static void failed() { emitEvent(QStringLiteral("voice_recorded"), {{QStringLiteral("ok"), false}}); }

    void sendSettled(const MessagePtr& m) {
        if (reported_ || !m || m->contentType != Message::kContentVoice || name_.isEmpty() || m->textContent != name_)
            return;
        const bool ok = m->isSend && !m->isFailed && !m->succeedMessageId.isEmpty();
        if (!ok && !m->isFailed) return;  // still on its way
        reported_ = true;
        const MessagePtr stored = ok ? UserChat::getMessageByMessageId(m->succeedMessageId) : nullptr;
        emitEvent(QStringLiteral("voice_sent"),
                  {{QStringLiteral("ok"), ok},
                   {QStringLiteral("msg_id"), m->succeedMessageId},
                   {QStringLiteral("sound_url"), stored ? stored->sound_url : QString()},
                   {QStringLiteral("audio_length"), stored ? stored->audio_length : 0.0}});
    }

    QPointer<RecordAndSendViewController> screen_;
    QString name_;  // the recording's file name once converted: what the sent message carries
    platform::TimerPtr sendTimer_;
    bool reported_ = false;
};

std::unique_ptr<VoiceRecording>& currentRecording() {
    static std::unique_ptr<VoiceRecording> recording;
    return recording;
}

// The chat's bubble table holding one stored message, tapped once; reports when the sound ends.
class VoicePlayback : public QObject {
public:
    explicit VoicePlayback(const MessagePtr& message) {
        AudioShowView::installAsBubbleContent();
        useFakeSpeaker();
        platform::CountingAudioOutput::resetTotal();
        window_ = std::make_unique<QWidget>();
        window_->resize(375, 600);
        table_ = new MsgBubbleTableView(QRectF(0, 0, 375, 600), window_.get());
        table_->setBubbleDataSource(&list_);
        const MsgBubbleDataPtr bubble = list_.addMessage(message);
        window_->show();
        table_->reloadData();
        MsgBubbleTableViewCell* cell = table_->cellForBubbleData(bubble);
        view_ = cell ? qobject_cast<AudioShowView*>(cell->customView()) : nullptr;
        if (!view_) {
            finish(false, QStringLiteral("no voice bubble"));
            return;
        }
        dotBefore_ = view_->unreadView() != nullptr;
        cachedBefore_ = !VoiceFetch::cachedData(message->sound_url).isEmpty();
        AlertView_Manager::shared().removeAllAlertViews();
        tap(view_);
        poll_.setInterval(kVoicePollMs);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start();
        limit_.start();
    }

private:
    static void tap(QWidget* w) { testsupport::tap(w); }

    void look() {
        ChatVoicePlayer& player = ChatVoicePlayer::instance();
        if (player.isPlaying()) {
            started_ = true;
            return;
        }
        if (started_) return finish(true);
        // A failed fetch or data that does not decode plays nothing and tells the user.
        for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
            if (auto* alert = qobject_cast<AlertView_Alert*>(a)) return finish(false, alert->message());
        if (!view_ || limit_.elapsed() > kVoiceStartLimitMs) finish(false, QStringLiteral("the voice did not play"));
    }

    void finish(bool ok, const QString& why = QString()) {
        poll_.stop();
        emitEvent(QStringLiteral("played"),
                  {{QStringLiteral("ok"), ok},
                   {QStringLiteral("why"), why},
                   {QStringLiteral("samples"), platform::CountingAudioOutput::totalFramesPlayed()},
                   {QStringLiteral("length_text"), view_ && view_->timeLbl() ? view_->timeLbl()->text() : QString()},
                   {QStringLiteral("dot_before"), dotBefore_},
                   {QStringLiteral("cached_before"), cachedBefore_},
                   {QStringLiteral("dot_after"), view_ && view_->unreadView() != nullptr},
                   {QStringLiteral("cached"), view_ && !VoiceFetch::cachedData(view_->message()->sound_url).isEmpty()}});
    }

    ChatBubbleList list_;
    std::unique_ptr<QWidget> window_;
    MsgBubbleTableView* table_ = nullptr;
    QPointer<AudioShowView> view_;
    QTimer poll_;
    QElapsedTimer limit_;
    bool started_ = false;
    bool dotBefore_ = false;
    bool cachedBefore_ = false;
};

std::unique_ptr<VoicePlayback>& currentPlayback() {
    static std::unique_ptr<VoicePlayback> playback;
    return playback;
}

const e2e::DriverCommand recordVoiceCommand(
    QStringLiteral("record"), QStringLiteral("record <name> <wav> <seconds>"), [](const QString& line) {
        bool number = false;
        const double seconds = e2e::word(line, 3).toDouble(&number);
        const QString wav = e2e::word(line, 2);
        if (e2e::word(line, 1).isEmpty() || !number || seconds <= 0 || !QFileInfo(wav).isFile())
            return e2e::emitError(QStringLiteral("record needs a friend's name, a WAV file and seconds"));
        currentRecording().reset();
        currentRecording() = std::make_unique<VoiceRecording>(e2e::word(line, 1), wav, seconds);
    });

const e2e::DriverCommand playVoiceCommand(
    QStringLiteral("play"), QStringLiteral("play <uid> <msg_id>"), [](const QString& line) {
        const MessagePtr m = UserChat::getMessageByMessageId(e2e::word(line, 2));
        if (!m || m->contentType != Message::kContentVoice || m->u_org_qun_Id != e2e::word(line, 1))
            return emitEvent(QStringLiteral("played"), {{QStringLiteral("ok"), false},
                                                        {QStringLiteral("why"), QStringLiteral("no such voice message")}});
        m->communicateType = Message::kCommunicateUser;
        ChatVoicePlayer::instance().stopAudio();
        currentPlayback().reset();
        currentPlayback() = std::make_unique<VoicePlayback>(m);
    });

const e2e::DriverCommand heardVoiceCommand(
    QStringLiteral("heard"), QStringLiteral("heard <msg_id>"), [](const QString& line) {
        const MessagePtr m = UserChat::getMessageByMessageId(e2e::word(line, 1));
        emitEvent(QStringLiteral("heard"),
                  {{QStringLiteral("found"), m != nullptr}, {QStringLiteral("heard"), m && m->isRead}});
    });

}  // namespace
