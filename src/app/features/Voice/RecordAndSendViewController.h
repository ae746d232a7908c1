#pragma once
// The voice recording screen: record a voice message of at most five minutes, listen to it,
// discard and record again, write a coloured description, and send it. The recording is made
// as WAV in the voice cache and converted to AMR off the main thread when it ends; then it is
// either handed back to the opener (isSendAnnouncement with a callback) or sent by the screen
// to the chat it was opened for.
//
// States: Idle → Recording (record button) → Converting (recorder finished after at least one
// second; a shorter recording is dropped silently) → Recorded ⇄ Playing. Discard returns to
// Idle from anywhere. Send while recording stops the recorder and sends once the conversion is
// done; a conversion that yields no AMR file tells the user, returns to Idle and sends nothing.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "foundation/Dispatch.h"
#include "store/Entity.h"

class PNAnimatedImageView;
class QLabel;
class UIColorChatToolBar;
namespace platform {
class AudioPlayer;
class AudioRecorder;
class Button;
}  // namespace platform

class RecordAndSendViewController : public BaseViewController, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxRecordSeconds = 300;
    static constexpr qint64 kRecordOrPlayIntervalMs = 1000;
    static constexpr qint64 kMetersIntervalMs = 100;
    static constexpr qint64 kScopeCycleMs = 1500;
    static constexpr double kRecordButtonBottomInset = 70;
    static inline const QString kPlaceholder = QStringLiteral("请输入语音描述");
    static inline const QString kTitle = QStringLiteral("发送语音");
    static inline const QString kStatusIdle = QStringLiteral("单击录音");
    static inline const QString kStatusRecording = QStringLiteral("单击终止");
    static inline const QString kStatusConverting = QStringLiteral("处理中");
    static inline const QString kStatusRecorded = QStringLiteral("单击播放");
    static inline const QString kStatusPlaying = QStringLiteral("单击停止");
    static inline const QString kNoRecordingText = QStringLiteral("请录入您要说的话!");
    static inline const QString kLimitText = QStringLiteral("已经达到最大录音时限5分钟！ ");
    static inline const QString kRecordFailedText = QStringLiteral("录音失败，请重新录音");

    explicit RecordAndSendViewController(QObject* parent = nullptr);
    ~RecordAndSendViewController() override;

    // --- Set by the opener before the screen shows ---
    int communicateType() const { return communicateType_; }
    void setCommunicateType(int type) { communicateType_ = type; }
    // The person, organisation, qun or activity the recording is for.
    platform::store::ObjectPtr chatObject() const { return chatObject_; }
    void setChatObject(platform::store::ObjectPtr object) { chatObject_ = std::move(object); }
    // The description: the starting text, then the bar's current text.
    QString text() const;
    void setText(const QString& text);
    bool isSendAnnouncement() const { return isSendAnnouncement_; }
    void setIsSendAnnouncement(bool on) { isSendAnnouncement_ = on; }
    void setCallback(std::function<void(const QString& recordName)> callback) { callback_ = std::move(callback); }
    QString toId() const { return toId_; }
    void setToId(const QString& id) { toId_ = id; }

    // --- What the screen shows and holds ---
    UIColorChatToolBar* toolbar() const { return toolbar_; }
    QLabel* timeLabel() const { return timeLabel_; }
    platform::Button* recordButton() const { return recordButton_; }
    platform::Button* playButton() const { return playButton_; }
    QLabel* changeStatusLabel() const { return changeStatusLabel_; }
    PNAnimatedImageView* VOLImageView() const { return volImageView_; }
    QString recordName() const { return recordName_; }
    int recordOrPlaySecond() const { return recordOrPlaySecond_; }
    bool isClickedSend() const { return isClickedSend_; }
    QString textColor() const { return textColor_; }
    platform::AudioRecorder* recorder() const { return recorder_.get(); }
    platform::AudioPlayer* player() const { return player_.get(); }
    // The name of the level picture shown now ("record_scope_<n>.png").
    QString levelImageName() const { return levelImageName_; }

    // --- Operations ---
    void startOrStopRecord();
    void startRecord();
    void stopRecord();
    void recordOrPlayAudio();
    void updateMicVOL();
    void showTimeLabelBySecond(int seconds);
    void playhadRecordedAudio();
    void recordRetake();
    void backPrevViewController();
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;

    // The level picture for an average power in decibels: 0 below -40 up to 5 from -10.
    static int levelForPower(double decibels);
    // "00  07", "00  42", "01  05", "05  00".
    static QString timeTextForSecond(int seconds);

    // Makes the chat input bar's voice button open this screen in hand-back mode.
    static void installComposer();

signals:
    // The conversion after a recording ended: ok with the AMR file written, else not.
    void conversionFinished(bool ok);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void audioRecorderDidFinishRecording();
    void conversionDone(bool ok, quint64 generation);
    void audioPlayerDidFinishPlaying();
    // What stopRecord does but keeping isClickedSend: the button back to "speak", the
    // recorder stopped, the play button shown.
    void endRecording();
    void stopTimers();
    void setLevelImage(int level);
    void setStatus(const QString& text);
    void showPlayButton(bool show);
    void stopScopeAnimation();
    QString newRecordName() const;
    bool isRecording() const;
    bool isPlaying() const;

    UIColorChatToolBar* toolbar_ = nullptr;
    QString text_;
    int communicateType_ = 0;
    platform::store::ObjectPtr chatObject_;
    QString toId_;
    QLabel* timeLabel_ = nullptr;
    platform::Button* recordButton_ = nullptr;
    platform::Button* playButton_ = nullptr;
    QLabel* changeStatusLabel_ = nullptr;
    PNAnimatedImageView* volImageView_ = nullptr;
    bool isClickedSend_ = false;
    std::unique_ptr<platform::AudioPlayer> player_;
    QString textColor_;
    std::unique_ptr<platform::AudioRecorder> recorder_;
    bool isSendAnnouncement_ = false;
    QString recordName_;
    std::function<void(const QString&)> callback_;
    int recordOrPlaySecond_ = 0;
    platform::TimerPtr recordOrPlayTimer_;
    platform::TimerPtr updateMetersTimer_;
    bool recordFlag_ = false;  // the record button's start/stop flag
    QString levelImageName_;
    // Counts discards, so that a conversion finishing after one is thrown away.
    quint64 generation_ = 0;
};
