#pragma once
// A self-contained play button for voice files of announcements, comments and reviews: a
// progress bar of the playing position, the length beside the button, a spinner while the
// file is fetched into the voice cache. One button plays at a time: starting one stops the
// button that played before.
#include <QtCore/QPointer>

#include <memory>

#include "foundation/Dispatch.h"
#include "foundation/FileDownload.h"
#include "ui/Button.h"
#include "ui/Controls.h"

class QLabel;
class QProgressBar;
namespace platform {
class AudioPlayer;
}  // namespace platform

class AudioButton : public platform::Button {
    Q_OBJECT
public:
    static constexpr double kWidth = 180;
    static constexpr double kHeight = 57;
    static constexpr int kProgressIntervalMs = 10;
    static constexpr int kProgressSteps = 1000;

    explicit AudioButton(const QString& url, QWidget* parent = nullptr);
    ~AudioButton() override;
    static AudioButton* initWithFileUrl(const QString& url, QWidget* parent = nullptr);

    QString url() const { return url_; }
    double duration() const { return duration_; }
    // Shows the whole seconds right of the button, "%ld''".
    void setDuration(double seconds);
    bool playStatus() const { return playStatus_; }
    void setPlayStatus(bool play);
    void stopPlay() { setPlayStatus(false); }

    QProgressBar* processView() const { return processView_; }
    QLabel* timeLbl() const { return timeLbl_; }
    platform::ActivityIndicator* loadView() const { return loadView_; }
    platform::AudioPlayer* player() const { return player_.get(); }

    // The button that started playing last, if it still exists.
    static AudioButton* playingButton();

private:
    void _initAudioWithUrl(const QString& url);
    void _handleClick();
    void playProgress();
    void buildPlayer();
    void stopTimer();

    QProgressBar* processView_ = nullptr;
    double duration_ = 0;
    QLabel* timeLbl_ = nullptr;
    bool playStatus_ = false;
    platform::TimerPtr timer_;
    QPointer<platform::ActivityIndicator> loadView_;
    QString url_;
    std::unique_ptr<platform::AudioPlayer> player_;
    QPointer<platform::FileDownload> download_;
};
