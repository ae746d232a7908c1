#pragma once
// The voice announcement: a level meter, minutes and seconds, and a record button whose tap
// follows the state (0 record, 1 stop, 2 play, 3 stop playing) with a retake button beside it.
// One message of up to five minutes is recorded as WAV, converted to AMR off the main thread
// when it stops, and published by its AMR name. A recording shorter than a second is dropped;
// "发布" while recording stops it and publishes once it is converted. A recording that yields
// no sound (no microphone, no frames) is refused with an alert and nothing is sent.
#include <QtCore/QPointer>
#include <memory>

#include "Annment_New_VC.h"
#include "foundation/Dispatch.h"

class QLabel;
class PNAnimatedImageView;
namespace platform {
class AudioPlayer;
class AudioRecorder;
class Button;
}  // namespace platform

class Annment_NewAudio_VC : public Annment_New_VC {
    Q_OBJECT
public:
    enum AudioStatus : unsigned { kIdle = 0, kRecording = 1, kRecorded = 2, kPlaying = 3 };
    static constexpr const char* kTitle = "编辑语音公告";
    static constexpr int kMaxRecordSeconds = 300;
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kMeterMs = 100;
    static constexpr qint64 kScopeCycleMs = 1500;
    static constexpr const char* kLimitText = "已经达到最大录音时限5分钟！";
    static constexpr const char* kNoRecordingText = "请录入您要说的话!";
    static constexpr const char* kInvalidText = "录制的音频无效，请重新录制";
    static constexpr const char* kRecordFailedText = "录音失败，请重新录音";
    static constexpr const char* kConvertingText = "处理中...";

    explicit Annment_NewAudio_VC(QObject* parent = nullptr);
    ~Annment_NewAudio_VC() override;
    quint64 msgType() const override { return 3; }

    unsigned audioStatus() const { return audioStatus_; }
    void setAudioStatus(unsigned status);
    double recordDuration() const { return recordDuration_; }
    QString recordName() const { return recordName_; }
    QLabel* statusLbl() const { return statusLbl_; }
    QLabel* minuteLbl() const { return minuteLbl_; }
    QLabel* secondLbl() const { return secondLbl_; }
    platform::Button* recordBtn() const { return recordBtn_; }
    platform::Button* resetBtn() const { return resetBtn_; }
    // The meter picture shown now ("record_scope_<n>.png").
    QString meterImageName() const { return meterImageName_; }
    // The meter picture for an average power in decibels.
    static int meterIndexForPower(double decibels);

    void recordStartAction();
    void recordStopAction();
    void recordPlayAction();
    void recordStopPlayAction();
    void recordRetake();
    void handleSubmit() override;

signals:
    // The conversion after a recording ended (ok: an AMR file with sound was written).
    void conversionFinished(bool ok);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void _initNewAudioView();
    void _updateTimeWithSecond(qint64 seconds);
    void handleRecordAudio();
    void handlePlayRecordAudio();
    void handleUpdateVolume();
    void audioRecorderDidFinishRecording();
    void conversionDone(bool ok, quint64 generation);
    void audioPlayerDidFinishPlaying();
    void stopTimers();
    void setMeter(int index);
    bool isRecording() const;
    bool isPlaying() const;

    unsigned audioStatus_ = kIdle;
    double recordDuration_ = 0;
    QString recordName_;
    std::unique_ptr<platform::AudioRecorder> recorder_;
    std::unique_ptr<platform::AudioPlayer> player_;
    platform::TimerPtr recordOrPlayTimer_;
    platform::TimerPtr updateMetersTimer_;
    PNAnimatedImageView* volumeImageView_ = nullptr;
    QLabel* minuteLbl_ = nullptr;
    QLabel* minuteTextLbl_ = nullptr;
    QLabel* secondLbl_ = nullptr;
    QLabel* secondTextLbl_ = nullptr;
    QLabel* statusLbl_ = nullptr;
    platform::Button* recordBtn_ = nullptr;
    platform::Button* resetBtn_ = nullptr;
    QString meterImageName_;
    // Counts retakes: a conversion that ends after one is thrown away.
    quint64 generation_ = 0;
    double scale_ = 1;
};
